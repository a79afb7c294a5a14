/*
 * Holds the slower paths of the pool, taken when the inline one-entry cache does not match. A
 * small request looks first at its class's free list, then at the rest of the class's newest
 * chunk, then commits a new chunk, and ends at the heap if none can be had. The first small
 * request also claims ownership and reserves the range. Free lists, carve positions and region
 * classes are plain fields for the owner thread; other threads hand blocks over through the locked
 * pending list.
 */
#include "memorylib/pool_allocator.h"

#include <new>
#include <thread>

#include "platform/debug_output.h"
#include "platform/virtual_memory.h"

namespace NMemory
{
namespace NDetail
{
std::uint64_t AssignThreadSerial()
{
	// Serials start at 1, since 0 means no serial yet and, in ownerThread, no owner. Only
	// uniqueness matters, so relaxed order is enough.
	constinit static std::atomic<std::uint64_t> lastSerial{0};
	threadSerial = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
	return threadSerial;
}
} // namespace NDetail

void *CPoolAllocator::Allocate(std::size_t size)
{
	void *block = AllocateNoThrow(size);
	if (block == nullptr)
		throw std::bad_alloc();
	return block;
}

void *CPoolAllocator::AllocateAligned(std::size_t size, std::size_t alignment)
{
	void *block = AllocateAlignedNoThrow(size, alignment);
	if (block == nullptr)
		throw std::bad_alloc();
	return block;
}

void *CPoolAllocator::AllocateAlignedNoThrow(std::size_t size, std::size_t alignment) noexcept
{
	// posix_memalign may answer a zero size with null, which would look like exhaustion, so 0
	// becomes 1.
	if (alignment > POOL_ALIGNMENT)
		return heap.allocateAligned(size == 0 ? 1 : size, alignment);
	// Only blocks above 8 bytes are 16-aligned.
	return AllocateNoThrow(size <= 8 ? POOL_ALIGNMENT : size);
}

void *CPoolAllocator::AllocateSlow(std::size_t size) noexcept
{
	if (size == 0)
		size = 1;
	// Tested before ownership is claimed: a first request of 40000 bytes leaves the pool unowned.
	if (size > LARGEST_POOL_REQUEST)
		return heap.allocate(size);
	if (ownerThread.load(std::memory_order_relaxed) == 0)
	{
		// The first caller owns the pool; should two threads race for it, the
		// loser is served by the heap like any other thread.
		std::uint64_t noOwner = 0;
		if (!ownerThread.compare_exchange_strong(noOwner, NDetail::CurrentThreadSerial(), std::memory_order_relaxed))
			return heap.allocate(size);
		ReserveArea();
	}
	else if (!IsOwnerThread())
		return heap.allocate(size);

	// A failed reservation is not retried, because ownerThread stays set.
	if (!IsReserved())
		return heap.allocate(size);

	const int sizeClass = SizeClassOf(size);
	if (freeLists[sizeClass] != nullptr)
	{
		// The cache keeps the request, not the block size: 100 and then 101 miss it, though both
		// are class 7.
		lastSize = size;
		lastClass = sizeClass;
		return Pop(sizeClass);
	}
	if (carveNext[sizeClass] == 0 && !CarveChunk(sizeClass))
	{
		lastSize = NO_LAST_SIZE;
		lastClass = NO_CLASS;
		return heap.allocate(size);
	}
	lastSize = size;
	lastClass = sizeClass;
	return TakeCarved(sizeClass);
}

void CPoolAllocator::ReserveArea()
{
	void *base = NPlatform::ReserveAddressSpace(AREA_SIZE);
	if (base == nullptr)
	{
		NPlatform::OutputDebugText("Fast memory manager failed to find contigous memory block\n");
		for (std::uintptr_t &pointer : commitPointers)
			pointer = 0;
		return;
	}
	const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base);
	for (int region = 0; region < REGION_COUNT; ++region)
	{
		commitPointers[region] = start + region * REGION_SIZE;
		regionClasses[region] = UNBOUND;
	}
	// Stored last: this switches on IsReserved and Contains.
	areaBase.store(start, std::memory_order_relaxed);
}

// Commits the next chunk of the first region that serves the class or is still
// unbound and makes it the class's chunk to carve. A tail shorter than a block
// stays unused.
bool CPoolAllocator::CarveChunk(int sizeClass)
{
	int region = 0;
	while (region < REGION_COUNT &&
		   (commitPointers[region] == 0 || (regionClasses[region] != sizeClass && regionClasses[region] != UNBOUND)))
		++region;
	if (region == REGION_COUNT)
		return false;
	const std::uintptr_t chunk = commitPointers[region];
	// Commit comes before any bookkeeping, so a failure leaves the region and class as they were.
	if (!NPlatform::CommitMemory(reinterpret_cast<void *>(chunk), CHUNK_SIZE))
		return false;
	regionClasses[region] = static_cast<std::uint8_t>(sizeClass);
	const std::size_t blockSize = SIZE_CLASS_BYTES[sizeClass];
	carveLow[sizeClass] = chunk;
	// Start of the topmost whole block: for 48 bytes, 65536 / 48 gives 1365 blocks and offset 1364
	// * 48 = 65472.
	carveNext[sizeClass] = chunk + (CHUNK_SIZE / blockSize - 1) * blockSize;
	const std::uintptr_t next = chunk + CHUNK_SIZE;
	// After a region's 64th chunk, next falls on a region boundary and 0 marks it full.
	commitPointers[region] = (next - areaBase.load(std::memory_order_relaxed)) % REGION_SIZE == 0 ? 0 : next;
	return true;
}

void CPoolAllocator::FreeFromOtherThread(void *block) noexcept
{
	LockPending();
	Link(block) = pendingList;
	pendingList = block;
	UnlockPending();
}

// Every block other threads freed goes back on its class's free list, in the
// order of the pending list.
void CPoolAllocator::TakeBackPending() noexcept
{
	// Detaching the whole list keeps the lock short; the walk below needs none.
	LockPending();
	void *block = pendingList;
	pendingList = nullptr;
	UnlockPending();
	const std::uintptr_t base = areaBase.load(std::memory_order_relaxed);
	while (block != nullptr)
	{
		// Read before Push overwrites the same word.
		void *next = Link(block);
		Push(regionClasses[(reinterpret_cast<std::uintptr_t>(block) - base) / REGION_SIZE], block);
		block = next;
	}
}

void CPoolAllocator::LockPending() noexcept
{
	// Acquire pairs with the release in UnlockPending, so the previous holder's list writes are
	// visible here.
	while (pendingLock.exchange(1, std::memory_order_acquire) == 1)
		std::this_thread::yield();
}

int CPoolAllocator::RegionOf(const void *block) const
{
	if (!Contains(block))
		return -1;
	return static_cast<int>((reinterpret_cast<std::uintptr_t>(block) - areaBase.load(std::memory_order_relaxed)) / REGION_SIZE);
}

void CPoolAllocator::ReleaseArea()
{
	if (IsReserved())
		NPlatform::ReleaseAddressSpace(reinterpret_cast<void *>(areaBase.load(std::memory_order_relaxed)), AREA_SIZE);
	// From here on Contains rejects every old block, and the next small request from whichever
	// thread claims the pool anew.
	areaBase.store(NO_AREA, std::memory_order_relaxed);
	ownerThread.store(0, std::memory_order_relaxed);
	for (int region = 0; region < REGION_COUNT; ++region)
	{
		commitPointers[region] = 0;
		regionClasses[region] = 0;
	}
	for (void *&head : freeLists)
		head = nullptr;
	for (int sizeClass = 0; sizeClass < SIZE_CLASS_COUNT; ++sizeClass)
	{
		carveNext[sizeClass] = 0;
		carveLow[sizeClass] = 0;
	}
	lastSize = NO_LAST_SIZE;
	lastClass = NO_CLASS;
	ownerFreeCount = 0;
	pendingList = nullptr;
}
} // namespace NMemory
