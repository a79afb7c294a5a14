#pragma once
// A pool allocator built for one thread. The thread that allocates first owns
// the pool: its small blocks come from per-size chunks of one large reserved
// range, and once freed from per-size free lists, with no block header and no
// lock. Other threads, big requests and requests the range can no longer
// serve go to the heap. Blocks that other threads free back are parked on a
// spin-locked list that the owner takes back every 4096 of its own frees.
//
// Every member starts at a constant value, so the program's pool works during
// static initialisation, before any constructor has run.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "memorylib/heap.h"
#include "memorylib/size_classes.h"

namespace NMemory
{
namespace NDetail
{
// A number for the calling thread, unique for the life of the process (thread
// ids and thread-local addresses are reused once a thread ends).
inline thread_local std::uint64_t threadSerial = 0;
std::uint64_t AssignThreadSerial();
inline std::uint64_t CurrentThreadSerial()
{
	const std::uint64_t serial = threadSerial;
	return serial != 0 ? serial : AssignThreadSerial();
}
} // namespace NDetail

class CPoolAllocator
{
public:
	static constexpr std::size_t AREA_SIZE = 0x18000000;
	static constexpr std::size_t REGION_SIZE = 0x400000;
	static constexpr int REGION_COUNT = 96;
	static constexpr std::size_t CHUNK_SIZE = 0x10000;
	static constexpr std::uint32_t PENDING_TAKE_BACK_PERIOD = 4096;
	static constexpr int UNBOUND = 255;

	constexpr CPoolAllocator() = default;
	constexpr explicit CPoolAllocator(const SHeapFunctions &heapFunctions) : heap(heapFunctions) {}
	CPoolAllocator(const CPoolAllocator &) = delete;
	CPoolAllocator &operator=(const CPoolAllocator &) = delete;

	// A block of at least size bytes; a request of 0 bytes gets a block of its
	// own. Throws std::bad_alloc when the heap has nothing left.
	void *Allocate(std::size_t size);
	// The same, returning null instead of throwing.
	void *AllocateNoThrow(std::size_t size) noexcept;
	// Blocks aligned beyond 16 bytes come from the heap; Free releases them too.
	void *AllocateAligned(std::size_t size, std::size_t alignment);
	void *AllocateAlignedNoThrow(std::size_t size, std::size_t alignment) noexcept;
	// Takes back a block of this pool or of the heap; null does nothing.
	void Free(void *block) noexcept;

	// Whether block lies in the reserved range [base, base + AREA_SIZE).
	bool Contains(const void *block) const
	{
		return reinterpret_cast<std::uintptr_t>(block) - areaBase.load(std::memory_order_relaxed) < AREA_SIZE;
	}
	bool IsOwnerThread() const
	{
		return ownerThread.load(std::memory_order_relaxed) == NDetail::CurrentThreadSerial();
	}
	// True once the range has been reserved; false before and after a failure.
	bool IsReserved() const { return areaBase.load(std::memory_order_relaxed) != NO_AREA; }
	// Start of the reserved range; null unless reserved.
	const void *AreaStart() const
	{
		return IsReserved() ? reinterpret_cast<const void *>(areaBase.load(std::memory_order_relaxed)) : nullptr;
	}
	// Region of a block in the range, -1 outside.
	int RegionOf(const void *block) const;
	// Size class a region is bound to, UNBOUND before its first chunk.
	int RegionClass(int region) const { return regionClasses[region]; }
	std::uint32_t OwnerFreeCount() const { return ownerFreeCount; }

	// Writes the per-region utilisation report to the debugger output; prints
	// nothing unless the range was reserved.
	void DumpUtilisation() const;

	// Gives the range back to the system and starts over. Only for pools none
	// of whose blocks are still in use (tests); the program's pool never does.
	void ReleaseArea();

private:
	// No user block can lie in the top of the address space (the kernel's half
	// on x86-64), so a range starting there contains nothing we handed out.
	static constexpr std::uintptr_t NO_AREA = ~std::uintptr_t(0) - AREA_SIZE + 1;
	static constexpr std::size_t NO_LAST_SIZE = ~std::size_t(0);
	// Index of a free-list head that stays empty: the cache's "nothing cached".
	static constexpr int NO_CLASS = SIZE_CLASS_COUNT;

	static void *&Link(void *block) { return *static_cast<void **>(block); }
	void Push(int sizeClass, void *block)
	{
		Link(block) = freeLists[sizeClass];
		freeLists[sizeClass] = block;
	}
	void *Pop(int sizeClass)
	{
		void *block = freeLists[sizeClass];
		freeLists[sizeClass] = Link(block);
		return block;
	}

	void *AllocateSlow(std::size_t size) noexcept;
	void ReserveArea();
	bool CarveChunk(int sizeClass);
	// The highest untouched block of the class's newest chunk; blocks are carved from the top down.
	void *TakeCarved(int sizeClass)
	{
		const std::uintptr_t block = carveNext[sizeClass];
		carveNext[sizeClass] = block == carveLow[sizeClass] ? 0 : block - SIZE_CLASS_BYTES[sizeClass];
		return reinterpret_cast<void *>(block);
	}
	void FreeFromOtherThread(void *block) noexcept;
	void TakeBackPending() noexcept;
	void LockPending() noexcept;
	void UnlockPending() noexcept { pendingLock.store(0, std::memory_order_release); }
	void ReportRegion(int region, int &allocated, int &freeBytes, int &usedPages, int &fragmentedPages) const;

	SHeapFunctions heap = SYSTEM_HEAP;
	std::atomic<std::uintptr_t> areaBase{NO_AREA};
	// Serial of the owner thread; 0 until the first allocation.
	std::atomic<std::uint64_t> ownerThread{0};
	// Per region: the next uncommitted chunk, 0 once the region is full.
	std::uintptr_t commitPointers[REGION_COUNT] = {};
	std::uint8_t regionClasses[REGION_COUNT] = {};
	// Free blocks per class, linked through their first word; one more head
	// that is always empty.
	void *freeLists[SIZE_CLASS_COUNT + 1] = {};
	// Per class, the part of its newest chunk never handed out: blocks go from
	// carveNext down to carveLow, the chunk's start; 0 when none is left. A
	// chunk's pages are touched only as its blocks are first used, and the
	// order is the one a free list threaded over the whole chunk would give.
	std::uintptr_t carveNext[SIZE_CLASS_COUNT] = {};
	std::uintptr_t carveLow[SIZE_CLASS_COUNT] = {};
	// The last request of the slow path and its class: repeating a request
	// costs one comparison and one pop.
	std::size_t lastSize = NO_LAST_SIZE;
	int lastClass = NO_CLASS;
	std::uint32_t ownerFreeCount = 0;
	// Blocks freed by other threads, guarded by the spin lock.
	void *pendingList = nullptr;
	std::atomic<std::uint32_t> pendingLock{0};
};

inline void *CPoolAllocator::AllocateNoThrow(std::size_t size) noexcept
{
	// The owner test comes first: only the owner may read the cache.
	if (IsOwnerThread() && size == lastSize && freeLists[lastClass] != nullptr)
		return Pop(lastClass);
	return AllocateSlow(size);
}

inline void CPoolAllocator::Free(void *block) noexcept
{
	if (!Contains(block))
	{
		if (block != nullptr)
			heap.release(block);
		return;
	}
	if (!IsOwnerThread())
	{
		FreeFromOtherThread(block);
		return;
	}
	const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(block) - areaBase.load(std::memory_order_relaxed);
	Push(regionClasses[offset / REGION_SIZE], block);
	if (++ownerFreeCount % PENDING_TAKE_BACK_PERIOD == 0)
		TakeBackPending();
}
} // namespace NMemory
