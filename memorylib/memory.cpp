#include "memorylib/memory.h"

namespace NMemory
{
namespace
{
// Constant-initialised: ready before any constructor of the program runs, and
// never destroyed, since blocks are freed until the very end.
constinit CPoolAllocator globalPool;
} // namespace

CPoolAllocator &GlobalPool()
{
	return globalPool;
}

void *Allocate(std::size_t size)
{
	return globalPool.Allocate(size);
}

void *AllocateAligned(std::size_t size, std::size_t alignment)
{
	return globalPool.AllocateAligned(size, alignment);
}

void *AllocateNoThrow(std::size_t size) noexcept
{
	return globalPool.AllocateNoThrow(size);
}

void *AllocateAlignedNoThrow(std::size_t size, std::size_t alignment) noexcept
{
	return globalPool.AllocateAlignedNoThrow(size, alignment);
}

void Free(void *block) noexcept
{
	globalPool.Free(block);
}
} // namespace NMemory

void DumpMemoryUtilisation()
{
	NMemory::GlobalPool().DumpUtilisation();
}
