// The world checksum and the small shared rules.
#include <algorithm>

#include <gtest/gtest.h>

#include <zlib.h>

#include "fileio/data_stream.h"
#include "world/rules/world_rules.h"
#include "world/state/world_checksum.h"

using namespace NWorld;

TEST(WorldChecksum, ReferenceValueAndTable)
{
	// A stream holding "abc": its length as four bytes, then the text.
	CMemoryStream stream;
	stream.Write("abc", 3);
	EXPECT_EQ(StreamChecksum(0, &stream), 0xBA546F4Du);
	const z_crc_t *zlibTable = get_crc_table();
	for (int i = 0; i < 256; ++i)
		ASSERT_EQ(GetChecksumTable()[i], uint32_t(zlibTable[i])) << i;
}

TEST(WorldChecksum, ShiftKeepsTheSignBit)
{
	// An unsigned shift would give 0xCA6598D0 here.
	EXPECT_EQ(BufferChecksum(0, "abc", 3), 0x356598D0u);
	// Continuing from a start value is the same as feeding in one go.
	EXPECT_EQ(BufferChecksum(BufferChecksum(0, "ab", 2), "c", 1), 0x356598D0u);
}

// The checksum taken a block of bytes at a time equals the plain byte step on the
// table, for every length remainder and for starts with the sign bit set.
TEST(WorldChecksum, BlockStepsEqualTheByteStep)
{
	auto byteStep = [](uint32_t crc, const uint8_t *bytes, size_t length)
	{
		for (size_t i = 0; i < length; ++i)
			crc = static_cast<uint32_t>(static_cast<int32_t>(crc) >> 8) ^ GetChecksumTable()[(bytes[i] ^ crc) & 0xFF];
		return crc;
	};
	uint8_t data[300];
	uint32_t x = 0x12345678u;
	for (uint8_t &b : data)
	{
		x = x * 1103515245u + 12345u;
		b = static_cast<uint8_t>(x >> 23);
	}
	for (uint32_t start : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x7E3A91C5u})
		for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 255, 300})
			for (size_t offset : {0, 3})
			{
				const size_t n = std::min(length, sizeof(data) - offset);
				ASSERT_EQ(BufferChecksum(start, data + offset, n), byteStep(start, data + offset, n))
					<< start << " " << n << " " << offset;
			}
}

TEST(WorldChecksum, StreamFeedsItsLengthThenItsBytes)
{
	CMemoryStream empty;
	EXPECT_EQ(StreamChecksum(0, &empty), 0u);
	CMemoryStream stream;
	stream.Write("abc", 3);
	const uint8_t expected[] = {3, 0, 0, 0, 'a', 'b', 'c'};
	EXPECT_EQ(StreamChecksum(0, &stream), BufferChecksum(0, expected, sizeof(expected)));
	// The size is the furthest point written, even after seeking back.
	stream.Seek(1);
	EXPECT_EQ(StreamChecksum(0, &stream), BufferChecksum(0, expected, sizeof(expected)));
}

TEST(WorldRules, WeeksNumbersLuckAndDistance)
{
	EXPECT_TRUE(GetWeekName(14) == u"Regular week");
	EXPECT_TRUE(GetWeekName(-1) == u"Regular week");
	EXPECT_TRUE(GetWeekName(13) == u"Week of angel");
	EXPECT_EQ(GetWeekCreature(6), 0);
	EXPECT_EQ(GetWeekCreature(8), 5);
	EXPECT_TRUE(FormatSignedNumber(5) == u"+5");
	EXPECT_TRUE(FormatSignedNumber(-5) == u"-5");
	EXPECT_TRUE(FormatSignedNumber(0) == u"0");
	EXPECT_EQ(LuckIndex(-3), 0);
	EXPECT_EQ(LuckIndex(0), 1);
	EXPECT_EQ(LuckIndex(2), 2);
	EXPECT_EQ(CellDistance(0, 0, 3, 4), 10.0f);
	nstl::string name;
	EXPECT_TRUE(MakeTerrainInfoName(&name, 2, 0));
	EXPECT_STREQ(name.c_str(), "TerrainInfo/2");
	EXPECT_TRUE(MakeTerrainInfoName(&name, 2, 1));
	EXPECT_STREQ(name.c_str(), "TerrainInfo/2-1");
	EXPECT_FALSE(MakeTerrainInfoName(&name, 2, 2));
}

TEST(WorldRules, SeededRandomInRange)
{
	// By hand: s = 1*1*214013 + 2531011 = 2745024; next = s * 0xD0FF40 + 0x9A7B0C0;
	// v = next ^ (s >> 7); result = low + v mod 10.
	const uint32_t s = 2745024u;
	const uint32_t v = (s * 0xD0FF40u + 0x9A7B0C0u) ^ (s >> 7);
	EXPECT_EQ(SeededRandomInRange(1, 1, 0, 9), int(v % 10));
	EXPECT_EQ(SeededRandomInRange(1, 1, 0, 9), SeededRandomInRange(1, 1, 0, 9));
	for (int a = -50; a < 50; ++a)
	{
		const int r = SeededRandomInRange(a, 77, -3, 3);
		EXPECT_GE(r, -3);
		EXPECT_LE(r, 3);
	}
	EXPECT_EQ(SeededRandomInRange(5, 6, 10, 2), 10); // low above high gives the low bound
	EXPECT_EQ(SeededRandomInRange(5, 6, 4, 4), 4);
	const int full = SeededRandomInRange(5, 6, INT32_MIN, INT32_MAX); // the whole range does not overflow
	(void)full;
}
