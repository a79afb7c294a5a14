// The pool's utilisation report: per bound region, how much is committed, how
// much of it is free (on the free list or not handed out yet), and how many
// 4 KB pages mix free and used blocks (pages the pool can never give back).
#include "memorylib/debug_printf.h"
#include "memorylib/pool_allocator.h"

namespace NMemory
{
namespace
{
constexpr std::size_t PAGE_SIZE = 4096;
constexpr int PAGES_PER_REGION = static_cast<int>(CPoolAllocator::REGION_SIZE / PAGE_SIZE);
constexpr int CHUNKS_PER_REGION = static_cast<int>(CPoolAllocator::REGION_SIZE / CPoolAllocator::CHUNK_SIZE);

// Per page: how many block slots overlap it and how many of those are free.
struct SPageCounts
{
	std::uint16_t slots[PAGES_PER_REGION] = {};
	std::uint16_t freeSlots[PAGES_PER_REGION] = {};

	void AddSlot(std::size_t offset, std::size_t blockSize, bool isFree)
	{
		for (std::size_t page = offset / PAGE_SIZE; page <= (offset + blockSize - 1) / PAGE_SIZE; ++page)
		{
			++slots[page];
			if (isFree)
				++freeSlots[page];
		}
	}
	void AddFreeBlock(std::size_t offset, std::size_t blockSize)
	{
		for (std::size_t page = offset / PAGE_SIZE; page <= (offset + blockSize - 1) / PAGE_SIZE; ++page)
			++freeSlots[page];
	}
};
} // namespace

void CPoolAllocator::ReportRegion(int region, int &allocated, int &freeBytes, int &usedPages, int &fragmentedPages) const
{
	const int sizeClass = regionClasses[region];
	const std::size_t blockSize = SIZE_CLASS_BYTES[sizeClass];
	const std::uintptr_t start = areaBase.load(std::memory_order_relaxed) + region * REGION_SIZE;
	const std::uintptr_t end = commitPointers[region] != 0 ? commitPointers[region] : start + REGION_SIZE;
	const int committedChunks = static_cast<int>((end - start) / CHUNK_SIZE);

	// Every slot of the region; slots of uncommitted chunks count as free.
	SPageCounts pages;
	for (int chunk = 0; chunk < CHUNKS_PER_REGION; ++chunk)
	{
		for (std::size_t slot = 0; slot + blockSize <= CHUNK_SIZE; slot += blockSize)
			pages.AddSlot(chunk * CHUNK_SIZE + slot, blockSize, chunk >= committedChunks);
	}
	int freeBlocks = 0;
	for (const void *block = freeLists[sizeClass]; block != nullptr; block = *static_cast<void *const *>(block))
	{
		const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
		if (address < start || address >= end)
			continue;
		++freeBlocks;
		pages.AddFreeBlock(address - start, blockSize);
	}
	// Blocks of the newest chunk not handed out yet are free as well.
	if (carveNext[sizeClass] != 0 && carveLow[sizeClass] >= start && carveLow[sizeClass] < end)
	{
		for (std::uintptr_t address = carveLow[sizeClass]; address <= carveNext[sizeClass]; address += blockSize)
		{
			++freeBlocks;
			pages.AddFreeBlock(address - start, blockSize);
		}
	}

	int regionUsedPages = 0;
	int regionFragmentedPages = 0;
	for (int page = 0; page < PAGES_PER_REGION; ++page)
	{
		// 1: only free blocks, 2: only used ones, 3: both, 0: no block at all
		// (the unusable tail of a chunk, counted as used).
		const bool hasFree = pages.freeSlots[page] > 0;
		const bool hasUsed = pages.freeSlots[page] < pages.slots[page];
		const int state = (hasFree ? 1 : 0) | (hasUsed ? 2 : 0);
		if (state != 1)
			++regionUsedPages;
		if (state == 3)
			++regionFragmentedPages;
	}

	const int regionAllocated = static_cast<int>(end - start);
	const int regionFree = freeBlocks * static_cast<int>(blockSize);
	DebugPrintf("chunk = %d; size = %d; allocated = %d, free = %d; utilisation = %g, fragmentation = %g\n", region,
				static_cast<int>(blockSize), regionAllocated, regionFree,
				(regionAllocated - regionFree) * 100.0 / regionAllocated, regionFragmentedPages * 0.09765625);
	allocated += regionAllocated;
	freeBytes += regionFree;
	usedPages += regionUsedPages;
	fragmentedPages += regionFragmentedPages;
}

void CPoolAllocator::DumpUtilisation() const
{
	if (!IsReserved())
		return;
	DebugPrintf("memory blocks utilisation stats:\n");
	int allocated = 0;
	int freeBytes = 0;
	int usedPages = 0;
	int fragmentedPages = 0;
	for (int region = 0; region < REGION_COUNT; ++region)
	{
		if (regionClasses[region] != UNBOUND)
			ReportRegion(region, allocated, freeBytes, usedPages, fragmentedPages);
	}
	// No bound region yet (only big requests so far): nothing is committed.
	const double utilisation = allocated != 0 ? (allocated - freeBytes) * 100.0 / allocated : 0.0;
	DebugPrintf("Total allocated = %d, free = %d, utilisation = %g, fragmentation = %g\n", allocated, freeBytes,
				utilisation, fragmentedPages * 100.0 / (REGION_COUNT * PAGES_PER_REGION));
	DebugPrintf("Total bytes in used pages = %d\n", usedPages * static_cast<int>(PAGE_SIZE));
}
} // namespace NMemory
