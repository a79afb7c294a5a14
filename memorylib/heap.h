#pragma once
// The run-time library's heap, as the pool sees it: where it sends whatever it
// does not serve itself. Tests put a heap of their own in its place.
#include <cstddef>

namespace NMemory
{
struct SHeapFunctions
{
	void *(*allocate)(std::size_t size);
	// alignment is a power of two above 16.
	void *(*allocateAligned)(std::size_t size, std::size_t alignment);
	void (*release)(void *block);
};

void *SystemHeapAllocate(std::size_t size);
void *SystemHeapAllocateAligned(std::size_t size, std::size_t alignment);
void SystemHeapRelease(void *block);

inline constexpr SHeapFunctions SYSTEM_HEAP = {&SystemHeapAllocate, &SystemHeapAllocateAligned, &SystemHeapRelease};
} // namespace NMemory
