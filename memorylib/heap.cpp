#include "memorylib/heap.h"

#include <cstdlib>

namespace NMemory
{
void *SystemHeapAllocate(std::size_t size)
{
	return std::malloc(size);
}

void *SystemHeapAllocateAligned(std::size_t size, std::size_t alignment)
{
	void *block = nullptr;
	return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void SystemHeapRelease(void *block)
{
	std::free(block);
}
} // namespace NMemory
