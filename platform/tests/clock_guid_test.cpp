/*
 * Checks that the time functions all answer from one installed clock and that GUIDs carry the
 * right layout and fixed bits. A CFakeClock takes over while a CScopedClock lives, so time moves
 * only by AdvanceMs or SleepMs and the expected values are exact. The real-clock case can only set
 * lower bounds. The GUID cases go from fixed input bytes to freshly drawn ones.
 */
#include "platform/clock.h"
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace NPlatform;

TEST(FakeClock, AllSourcesAdvanceTogether)
{
	CFakeClock fake(2000000000ull, 100);
	CScopedClock scope(&fake);
	const uint32_t tick0 = GetTickCountMs();
	const int64_t pc0 = GetPerformanceCounter();
	const uint64_t tsc0 = ReadTimeStampCounter();
	fake.AdvanceMs(1500);
	EXPECT_EQ(GetTickCountMs() - tick0, 1500u);
	EXPECT_EQ(GetPerformanceCounter() - pc0, 1500000000);
	EXPECT_EQ(GetPerformanceFrequency(), 1000000000);
	// 1.5 s at the constructor's rate of 2000000000 per second gives 3000000000.
	EXPECT_EQ(ReadTimeStampCounter() - tsc0, 3000000000ull);
	SleepMs(250);
	EXPECT_EQ(fake.GetSleptMs(), 250u);
	EXPECT_EQ(GetTickCountMs() - tick0, 1750u);
}

TEST(FakeClock, TickCountWrapsAt32Bits)
{
	// The count starts 16 ms below the wrap, so 0x20 ms later it has passed zero and stands at
	// 0x10.
	CFakeClock fake(1000000000ull, 0xFFFFFFF0u);
	CScopedClock scope(&fake);
	const uint32_t before = GetTickCountMs();
	fake.AdvanceMs(0x20);
	EXPECT_EQ(GetTickCountMs(), 0x10u);
	// Unsigned differences stay right across the wrap.
	EXPECT_EQ(GetTickCountMs() - before, 0x20u);
}

TEST(FakeClock, ScopeRestoresPreviousClock)
{
	CFakeClock outer(1000000000ull, 7);
	CScopedClock outerScope(&outer);
	{
		CFakeClock inner(1000000000ull, 99);
		CScopedClock innerScope(&inner);
		EXPECT_EQ(GetTickCountMs(), 99u);
	}
	EXPECT_EQ(GetTickCountMs(), 7u);
}

TEST(RealClock, SourcesMoveForwardAcrossASleep)
{
	ASSERT_EQ(SetClock(nullptr), nullptr);
	const uint32_t tick0 = GetTickCountMs();
	const int64_t pc0 = GetPerformanceCounter();
	const uint64_t tsc0 = ReadTimeStampCounter();
	SleepMs(20);
	EXPECT_GE(GetPerformanceCounter() - pc0, 20 * 1000000);
	// One millisecond of slack, since this count has only whole milliseconds.
	EXPECT_GE(GetTickCountMs() - tick0, 19u);
	EXPECT_GT(ReadTimeStampCounter(), tsc0);
	EXPECT_EQ(GetPerformanceFrequency(), 1000000000);
}

TEST(Guid, FieldsAreReadLittleEndianWithVersionAndVariantBits)
{
	const uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 0xFF, 0xFF,
	                           0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
	const SGuid guid = MakeRandomGuid(bytes);
	EXPECT_EQ(guid.Data1, 0x12345678u);
	EXPECT_EQ(guid.Data2, 0xABCDu);
	// The bytes FF FF give 0xFFFF, and the version 4 replaces the top four bits.
	EXPECT_EQ(guid.Data3, 0x4FFFu);
	// The variant sets the top two bits to binary 10, so 0xFF becomes 0xBF.
	EXPECT_EQ(guid.Data4[0], 0xBFu);
	EXPECT_EQ(guid.Data4[7], 0x07u);
}

TEST(Guid, NewGuidsAreVersion4AndDistinct)
{
	std::set<std::tuple<uint32_t, uint16_t, uint16_t, uint64_t>> seen;
	for (int i = 0; i < 64; ++i)
	{
		SGuid guid;
		ASSERT_TRUE(CreateGuid(&guid));
		EXPECT_EQ(guid.Data3 >> 12, 4);
		EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
		// Packs the eight bytes of Data4 into one integer so that the set can compare whole GUIDs.
		uint64_t tail = 0;
		for (uint8_t b : guid.Data4)
			tail = tail << 8 | b;
		EXPECT_TRUE(seen.emplace(guid.Data1, guid.Data2, guid.Data3, tail).second);
	}
	EXPECT_FALSE(CreateGuid(nullptr));
}
