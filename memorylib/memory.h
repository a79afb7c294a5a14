#pragma once
// The program's pool: the one behind global operator new and delete. It is
// owned by the thread that allocates first, the main thread during static
// initialisation.
#include <cstddef>

#include "memorylib/pool_allocator.h"

namespace NMemory
{
CPoolAllocator &GlobalPool();

// Throw std::bad_alloc when the heap has nothing left.
void *Allocate(std::size_t size);
void *AllocateAligned(std::size_t size, std::size_t alignment);
// Return null instead.
void *AllocateNoThrow(std::size_t size) noexcept;
void *AllocateAlignedNoThrow(std::size_t size, std::size_t alignment) noexcept;
void Free(void *block) noexcept;
} // namespace NMemory

// The utilisation report of the program's pool on the debugger output (the
// console command "dump_memory").
void DumpMemoryUtilisation();
