#include "memorylib/heap.h"

#include <malloc.h>

#include <cstdlib>

namespace NMemory
{
namespace
{
// Only blocks above the pool's largest class (and other threads' blocks) come
// here, and the large ones come and go at the pace of the game's work. Left
// to its defaults, glibc maps blocks above its threshold one by one and hands
// the top of its heap back to the system once 128 KB of it are free, so each
// new large block is faulted in again page by page. With the thresholds fixed
// high the freed memory stays with the process for the next block.
constexpr int MMAP_THRESHOLD = 32 << 20;
constexpr int TRIM_THRESHOLD = 256 << 20;

bool KeepFreedMemory()
{
	mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
	mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
	return true;
}

// Set once, before the first block of the heap is made.
void KeepFreedMemoryOnce()
{
	static const bool kept = KeepFreedMemory();
	(void)kept;
}
} // namespace

void *SystemHeapAllocate(std::size_t size)
{
	KeepFreedMemoryOnce();
	return std::malloc(size);
}

void *SystemHeapAllocateAligned(std::size_t size, std::size_t alignment)
{
	KeepFreedMemoryOnce();
	void *block = nullptr;
	return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void SystemHeapRelease(void *block)
{
	std::free(block);
}
} // namespace NMemory
