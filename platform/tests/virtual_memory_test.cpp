#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
TEST(VirtualMemory, ReservesLargeRangeAndCommitsChunksOfIt)
{
	const std::size_t size = std::size_t(384) << 20;
	char *base = static_cast<char *>(NPlatform::ReserveAddressSpace(size));
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % 4096, 0u);
	const std::size_t chunk = 0x10000;
	ASSERT_TRUE(NPlatform::CommitMemory(base + size - chunk, chunk));
	std::memset(base + size - chunk, 0x7f, chunk);
	EXPECT_EQ(base[size - 1], 0x7f);
	// A freshly committed chunk reads as zeros.
	ASSERT_TRUE(NPlatform::CommitMemory(base, chunk));
	EXPECT_EQ(base[chunk - 1], 0);
	NPlatform::ReleaseAddressSpace(base, size);
}

TEST(VirtualMemory, ReservationFailureCanBeInjected)
{
	NPlatform::SetReservationFailure(true);
	EXPECT_EQ(NPlatform::ReserveAddressSpace(0x10000), nullptr);
	NPlatform::SetReservationFailure(false);
	void *base = NPlatform::ReserveAddressSpace(0x10000);
	EXPECT_NE(base, nullptr);
	NPlatform::ReleaseAddressSpace(base, 0x10000);
	EXPECT_FALSE(NPlatform::CommitMemory(nullptr, 0x10000));
}

// Sizes below, at and above whole large pages: aligned, zero-filled and
// writable to the last byte asked for.
TEST(VirtualMemory, LargePageBlocksAreAlignedZeroedAndWritable)
{
	for (const std::size_t size : {std::size_t(100), NPlatform::LARGE_PAGE_BYTES, NPlatform::LARGE_PAGE_BYTES * 3 + 5})
	{
		char *block = static_cast<char *>(NPlatform::AllocateLargePageBlock(size));
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % NPlatform::LARGE_PAGE_BYTES, 0u);
		EXPECT_EQ(block[0], 0);
		EXPECT_EQ(block[size - 1], 0);
		std::memset(block, 0x5a, size);
		EXPECT_EQ(block[size - 1], 0x5a);
		NPlatform::ReleaseLargePageBlock(block, size);
	}
	EXPECT_EQ(NPlatform::AllocateLargePageBlock(0), nullptr);
}

// A grown block keeps what was written (within its old pages or moved) and
// reads as zeros beyond.
TEST(VirtualMemory, GrownLargePageBlockKeepsItsContents)
{
	const std::size_t page = NPlatform::LARGE_PAGE_BYTES;
	char *block = static_cast<char *>(NPlatform::AllocateLargePageBlock(page + 100));
	ASSERT_NE(block, nullptr);
	for (std::size_t i = 0; i < page + 100; i += 4096)
		block[i] = static_cast<char>(i / 4096 + 1);
	block[page + 99] = 'z';
	// Within the same whole pages: the same block.
	EXPECT_EQ(NPlatform::GrowLargePageBlock(block, page + 100, page * 2), block);
	char *grown = static_cast<char *>(NPlatform::GrowLargePageBlock(block, page * 2, page * 5 + 1));
	ASSERT_NE(grown, nullptr);
	EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % page, 0u);
	for (std::size_t i = 0; i < page + 100; i += 4096)
		ASSERT_EQ(grown[i], static_cast<char>(i / 4096 + 1)) << i;
	EXPECT_EQ(grown[page + 99], 'z');
	EXPECT_EQ(grown[page * 2], 0);
	EXPECT_EQ(grown[page * 5], 0);
	NPlatform::ReleaseLargePageBlock(grown, page * 5 + 1);
}
} // namespace
