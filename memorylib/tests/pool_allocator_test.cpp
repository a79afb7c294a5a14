// The pool through instances of its own: size classes, block layout, reuse,
// other threads, reservation failure, the range test and heap exhaustion.
#include "memorylib/pool_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/debug_output.h"
#include "platform/virtual_memory.h"

namespace
{
using NMemory::CPoolAllocator;

// The pool declares no destructor that returns its range, so a plain delete would leave the
// address space reserved. As a deleter this also runs when an ASSERT leaves the test early. Pool
// blocks still out go with the range, but heap blocks must be freed by the test itself.
struct SReleasePool
{
	void operator()(CPoolAllocator *pool) const
	{
		pool->ReleaseArea();
		delete pool;
	}
};
using TPoolPtr = std::unique_ptr<CPoolAllocator, SReleasePool>;

// Nothing is reserved yet: that happens at the first request of at most 32768 bytes.
TPoolPtr MakePool(const NMemory::SHeapFunctions &heap = NMemory::SYSTEM_HEAP)
{
	return TPoolPtr(new CPoolAllocator(heap));
}

// Measured from AreaStart, because regions are counted from there and not from round addresses.
// The block must lie in the range of a reserved pool. An offset of 0x10000 or more means a later
// chunk of the region.
std::uintptr_t OffsetInRegion(const CPoolAllocator &pool, const void *block)
{
	const auto address = reinterpret_cast<std::uintptr_t>(block);
	const auto base = reinterpret_cast<std::uintptr_t>(pool.AreaStart());
	return (address - base) % CPoolAllocator::REGION_SIZE;
}

// Captures the debugger output for the life of the object.
class CDebugCapture
{
public:
	CDebugCapture()
	{
		// The sink holds a pointer to this object, so the destructor must put the previous sink
		// back before text is gone.
		previous = NPlatform::SetDebugSink([this](const char *line) { text += line; });
	}
	~CDebugCapture() { NPlatform::SetDebugSink(previous); }
	std::string text;

private:
	NPlatform::TDebugSink previous;
};

TEST(SizeClassOf, PicksSmallestClassAfterSixteenByteRounding)
{
	// The pairs sit on both sides of class limits. 17 rounds up to 32 and so skips the 24-byte
	// class 2, while 1025 rounds to 1040 and needs the 1536-byte class 14.
	const struct
	{
		std::size_t size;
		int sizeClass;
	} cases[] = {{1, 0},     {8, 0},     {9, 1},     {16, 1},     {17, 3},     {24, 3},     {33, 4},
				 {1024, 13}, {1025, 14}, {8192, 19}, {24575, 22}, {24576, 22}, {24577, 23}, {32768, 23}};
	for (const auto &c : cases)
		EXPECT_EQ(NMemory::SizeClassOf(c.size), c.sizeClass) << c.size;
}

TEST(PoolAllocator, LargestClassHoldsTwoBlocksPerChunkAndLargerGoesToHeap)
{
	TPoolPtr pool = MakePool();
	// Blocks come from the top of each freshly carved chunk down.
	const std::uintptr_t expected[] = {32768, 0, 0x10000 + 32768, 0x10000};
	// A chunk of 65536 bytes holds two such blocks, at 32768 and 0; the third request commits the
	// region's second chunk.
	for (std::uintptr_t offset : expected)
	{
		void *block = pool->Allocate(32768);
		ASSERT_TRUE(pool->Contains(block));
		EXPECT_EQ(OffsetInRegion(*pool, block), offset);
		EXPECT_EQ(pool->RegionClass(pool->RegionOf(block)), 23);
	}
	// One byte above the largest pool request. Filling it shows that the heap block is usable over
	// its full size.
	void *big = pool->Allocate(32769);
	EXPECT_FALSE(pool->Contains(big));
	std::memset(big, 0xab, 32769);
	pool->Free(big);
}

TEST(PoolAllocator, Class22LeavesTheLastSixteenKilobytesOfEachChunkUnused)
{
	TPoolPtr pool = MakePool();
	// Two blocks take 49152 of 65536 bytes. The third therefore starts at 0x10000 + 24576 in the
	// next chunk, not at offset 49152, where it would run over the chunk's end.
	const std::uintptr_t expected[] = {24576, 0, 0x10000 + 24576, 0x10000, 0x20000 + 24576};
	for (std::uintptr_t offset : expected)
	{
		void *block = pool->Allocate(24576);
		EXPECT_EQ(OffsetInRegion(*pool, block), offset);
		EXPECT_EQ(pool->RegionClass(pool->RegionOf(block)), 22);
	}
}

TEST(PoolAllocator, BlocksAreAlignedForTheirSize)
{
	TPoolPtr pool = MakePool();
	for (std::size_t size = 0; size <= 600; ++size)
	{
		// One block could be aligned by luck. Blocks 24 bytes apart would alternate between
		// aligned and misaligned, so neighbours expose a class that breaks the 16-byte rule.
		for (int repeat = 0; repeat < 3; ++repeat)
		{
			void *block = pool->Allocate(size);
			ASSERT_TRUE(pool->Contains(block)) << size;
			const std::uintptr_t alignment = size > 8 ? 16 : 8;
			EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << size;
		}
	}
	// Plain requests of 1 and 8 bytes get 8-byte blocks with 8-byte alignment; AllocateAligned has
	// to ask for 16 bytes instead to keep its promise.
	for (std::size_t size : {1u, 8u, 24u, 100u})
	{
		void *block = pool->AllocateAligned(size, 16);
		EXPECT_TRUE(pool->Contains(block));
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
		void *wide = pool->AllocateAligned(size, 256);
		EXPECT_FALSE(pool->Contains(wide));
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 256, 0u);
		// ReleaseArea gives back only the range, so heap blocks are freed here.
		pool->Free(wide);
	}
}

TEST(PoolAllocator, ZeroByteRequestsGetDistinctBlocks)
{
	TPoolPtr pool = MakePool();
	// AllocateSlow raises 0 to 1, which puts both blocks in the 8-byte class.
	void *first = pool->Allocate(0);
	void *second = pool->Allocate(0);
	ASSERT_NE(first, nullptr);
	EXPECT_NE(first, second);
	EXPECT_TRUE(pool->Contains(first));
	EXPECT_EQ(pool->RegionClass(pool->RegionOf(first)), 0);
}

TEST(PoolAllocator, FreedBlocksAreReusedLastInFirstOutWithinTheirClass)
{
	TPoolPtr pool = MakePool();
	void *a = pool->Allocate(64);
	void *b = pool->Allocate(64);
	void *other = pool->Allocate(100); // another class between: the cache must follow
	pool->Free(a);
	pool->Free(b);
	// The request for 100 bytes left the cache on class 7, so this one goes through AllocateSlow,
	// which moves the cache to 64. The next one is then served by the inline path.
	EXPECT_EQ(pool->Allocate(64), b);
	EXPECT_EQ(pool->Allocate(64), a);
	EXPECT_NE(pool->RegionOf(other), pool->RegionOf(a));
	EXPECT_EQ(pool->RegionClass(pool->RegionOf(other)), 7);
	// Regions are bound in order of first use.
	EXPECT_EQ(pool->RegionOf(a), 0);
	// Region 0 is already bound to the 64-byte class, so the first block of another class binds
	// the next region.
	EXPECT_EQ(pool->RegionOf(other), 1);
}

TEST(PoolAllocator, FreedBlocksComeBeforeTheChunksUntouchedOnes)
{
	TPoolPtr pool = MakePool();
	void *top = pool->Allocate(64);
	void *middle = pool->Allocate(64);
	void *low = pool->Allocate(64);
	// 64 divides the chunk evenly, so the first block ends exactly at the chunk's end.
	EXPECT_EQ(OffsetInRegion(*pool, top), 0x10000u - 64);
	pool->Free(middle);
	EXPECT_EQ(pool->Allocate(64), middle);
	// The free list is empty again and carving goes on where it stopped: low lies 192 bytes below
	// the chunk's end, this block 256.
	EXPECT_EQ(OffsetInRegion(*pool, pool->Allocate(64)), OffsetInRegion(*pool, low) - 64);
}

// A class's first chunk is committed whole, but only the pages of the blocks
// in use are ever touched: a short program pays for what it uses.
TEST(PoolAllocator, FirstBlockOfAClassTouchesOnlyItsOwnPage)
{
	TPoolPtr pool = MakePool();
	// The block starts at offset 65472 and ends at 65520, inside the chunk's last page.
	auto *block = static_cast<unsigned char *>(pool->Allocate(48));
	std::memset(block, 0x5a, 48);
	const long pageSize = sysconf(_SC_PAGESIZE);
	std::vector<unsigned char> resident(CPoolAllocator::CHUNK_SIZE / pageSize);
	// mincore wants a page-aligned start and fills one byte per page, 16 of them with 4 KB pages.
	ASSERT_EQ(mincore(const_cast<void *>(pool->AreaStart()), CPoolAllocator::CHUNK_SIZE, resident.data()), 0);
	int residentPages = 0;
	// Only the lowest bit tells whether the page is resident; the others are reserved.
	for (unsigned char page : resident)
		residentPages += page & 1;
	// Linking all blocks of the chunk into a free list up front would write to each page and fail
	// here.
	EXPECT_EQ(residentPages, 1);
}

TEST(PoolAllocator, FirstAllocatingThreadOwnsThePool)
{
	TPoolPtr pool = MakePool();
	void *fromWorker = nullptr;
	// The join orders the worker's writes to the pool's plain fields before the reads below.
	std::thread([&] { fromWorker = pool->Allocate(64); }).join();
	EXPECT_TRUE(pool->Contains(fromWorker));
	// Ownership stays with the ended worker. Serials are not reused, so no later thread can be
	// taken for it.
	EXPECT_FALSE(pool->IsOwnerThread());
	void *fromMain = pool->Allocate(64);
	EXPECT_FALSE(pool->Contains(fromMain));
	pool->Free(fromMain);
}

TEST(PoolAllocator, OtherThreadsAllocateFromTheHeapAndFreeBothKinds)
{
	TPoolPtr pool = MakePool();
	void *poolBlock = pool->Allocate(64);
	std::thread([&] {
		void *block = pool->Allocate(64);
		EXPECT_FALSE(pool->Contains(block));
		std::memset(block, 0, 64);
		pool->Free(block);
		// The pool block is only parked on the pending list; the heap block above went straight
		// back to the heap.
		pool->Free(poolBlock);
	}).join();
	// Neither free came from the owner, and only the owner's frees of pool blocks are counted.
	EXPECT_EQ(pool->OwnerFreeCount(), 0u);
}

TEST(PoolAllocator, BlockFreedByAnotherThreadWaitsForTheOwnersTakeBack)
{
	TPoolPtr pool = MakePool();
	void *parked = pool->Allocate(64);
	// From here the block is on the pending list, out of reach of the owner's free lists.
	std::thread([&] { pool->Free(parked); }).join();

	void *kept = pool->Allocate(64);
	EXPECT_NE(kept, parked);
	// Churn another class until the next owner free is the 4096th.
	pool->Free(kept);
	// One free is counted already, so the loop runs 4094 times and stops at 4095. Blocks of 48
	// bytes have their own class, which leaves the 64-byte list holding just kept.
	while (pool->OwnerFreeCount() % CPoolAllocator::PENDING_TAKE_BACK_PERIOD != CPoolAllocator::PENDING_TAKE_BACK_PERIOD - 1)
		pool->Free(pool->Allocate(48));
	kept = pool->Allocate(64);
	EXPECT_NE(kept, parked);
	// Free pushes the block first and takes the pending list back afterwards, hence parked comes
	// out before kept.
	pool->Free(kept); // the 4096th free takes the parked block back, on top
	EXPECT_EQ(pool->Allocate(64), parked);
	EXPECT_EQ(pool->Allocate(64), kept);
}

class PoolReservationFailure : public ::testing::Test
{
protected:
	void SetUp() override { NPlatform::SetReservationFailure(true); }
	// Without the reset, pools in later tests could not reserve their range either.
	void TearDown() override { NPlatform::SetReservationFailure(false); }
};

TEST_F(PoolReservationFailure, EverythingIsServedByTheHeap)
{
	CDebugCapture capture;
	TPoolPtr pool = MakePool();
	std::vector<void *> blocks;
	// The sizes cover zero, the pool's classes, its upper limit and one request above it. The
	// repeated 8 at the end checks that a heap-served size is not taken for a cached one.
	for (std::size_t size : {0u, 8u, 64u, 24576u, 32768u, 40000u, 8u, 8u})
	{
		void *block = pool->Allocate(size);
		ASSERT_NE(block, nullptr);
		EXPECT_FALSE(pool->Contains(block));
		std::memset(block, 0x5a, size);
		blocks.push_back(block);
	}
	EXPECT_FALSE(pool->IsReserved());
	// Eight requests give one message, because the reservation is tried only once.
	EXPECT_EQ(capture.text, "Fast memory manager failed to find contigous memory block\n");
	for (void *block : blocks)
		pool->Free(block);
	pool->DumpUtilisation();
	// The report added nothing, as there is no range to describe.
	EXPECT_EQ(capture.text, "Fast memory manager failed to find contigous memory block\n");
}

// A heap that records what it is asked to release, and can run dry.
struct SRecordingHeap
{
	// SHeapFunctions holds plain function pointers without a context argument, so this state is
	// static and shared; the fixture resets it around each test.
	static inline bool dry = false;
	static inline std::vector<void *> released;

	static void *Allocate(std::size_t size) { return dry ? nullptr : std::malloc(size); }
	static void *AllocateAligned(std::size_t size, std::size_t alignment)
	{
		return dry ? nullptr : NMemory::SystemHeapAllocateAligned(size, alignment);
	}
	// Records without freeing, which lets a test pass in an address that malloc never returned.
	static void Release(void *block) { released.push_back(block); }
	static constexpr NMemory::SHeapFunctions FUNCTIONS = {&Allocate, &AllocateAligned, &Release};
};

class PoolWithRecordingHeap : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SRecordingHeap::dry = false;
		SRecordingHeap::released.clear();
	}
	void TearDown() override { SRecordingHeap::dry = false; }
};

TEST_F(PoolWithRecordingHeap, RangeTestIsHalfOpen)
{
	TPoolPtr pool = MakePool(SRecordingHeap::FUNCTIONS);
	// Only there to make the pool reserve its range; AreaStart is null before the first small
	// request.
	pool->Free(pool->Allocate(8));
	const char *base = static_cast<const char *>(pool->AreaStart());
	ASSERT_NE(base, nullptr);
	EXPECT_TRUE(pool->Contains(base));
	EXPECT_TRUE(pool->Contains(base + CPoolAllocator::AREA_SIZE - 1));
	EXPECT_FALSE(pool->Contains(base + CPoolAllocator::AREA_SIZE));
	// The subtraction in Contains is unsigned: base - 1 wraps to the largest value, so one
	// comparison covers both ends.
	EXPECT_FALSE(pool->Contains(base - 1));
	EXPECT_EQ(pool->RegionOf(base + CPoolAllocator::AREA_SIZE - 1), CPoolAllocator::REGION_COUNT - 1);
	EXPECT_EQ(pool->RegionOf(base + CPoolAllocator::AREA_SIZE), -1);

	// Only pointers outside the range reach the heap; null reaches nothing.
	void *justPast = const_cast<char *>(base) + CPoolAllocator::AREA_SIZE;
	// The address is only recorded by Release, never read or freed.
	pool->Free(justPast);
	pool->Free(nullptr);
	EXPECT_EQ(SRecordingHeap::released, std::vector<void *>{justPast});
}

TEST_F(PoolWithRecordingHeap, ExhaustedHeapThrowsOrReturnsNull)
{
	TPoolPtr pool = MakePool(SRecordingHeap::FUNCTIONS);
	SRecordingHeap::dry = true;
	EXPECT_THROW(pool->Allocate(40000), std::bad_alloc);
	EXPECT_EQ(pool->AllocateNoThrow(40000), nullptr);
	// 64 bytes would fit the pool, but an alignment above 16 sends the request to the heap.
	EXPECT_THROW(pool->AllocateAligned(64, 128), std::bad_alloc);
	EXPECT_EQ(pool->AllocateAlignedNoThrow(64, 128), nullptr);
	// The pool itself still serves small requests.
	EXPECT_TRUE(pool->Contains(pool->Allocate(8)));
}

TEST_F(PoolWithRecordingHeap, FullPoolFallsBackToTheHeap)
{
	TPoolPtr pool = MakePool(SRecordingHeap::FUNCTIONS);
	// 96 regions of 64 chunks, two 32 KB blocks each.
	const int capacity = CPoolAllocator::REGION_COUNT * 64 * 2;
	std::set<void *> blocks;
	for (int i = 0; i < capacity; ++i)
	{
		void *block = pool->Allocate(32768);
		ASSERT_TRUE(pool->Contains(block)) << i;
		blocks.insert(block);
	}
	// A set drops duplicates, so equal counts prove that no block was handed out twice. The 12288
	// blocks of 32 KB fill the range exactly.
	EXPECT_EQ(blocks.size(), std::size_t(capacity));
	void *spill = pool->Allocate(32768);
	// All commit pointers are 0 by now, so CarveChunk finds no region and the request goes on to
	// the heap.
	EXPECT_FALSE(pool->Contains(spill));
	// Every region is bound now, so other classes spill too.
	void *small = pool->Allocate(8);
	EXPECT_FALSE(pool->Contains(small));
	// Freed directly, since the recording heap's Release would keep them.
	std::free(spill);
	std::free(small);
	// A freed pool block is served again.
	void *any = *blocks.begin();
	pool->Free(any);
	// After a fall-back the one-entry cache holds nothing: a request of the
	// largest size must not be mistaken for a cached one.
	SRecordingHeap::dry = true;
	EXPECT_EQ(pool->AllocateNoThrow(~std::size_t(0)), nullptr);
	// The block freed above is still on its class's list, and popping it makes 32768 the cached
	// size.
	EXPECT_EQ(pool->Allocate(32768), any);
	// The cached size matches, but the list is empty, nothing is left to carve and the heap is
	// dry.
	EXPECT_THROW(pool->Allocate(32768), std::bad_alloc);
}
} // namespace
