// The program's global operator new and delete, every form, served by the
// program's pool. Linked into executables only when the pool replaces the
// run-time library's allocator.
#include <cstddef>
#include <new>

#include "memorylib/memory.h"

namespace
{
std::size_t Alignment(std::align_val_t alignment)
{
	return static_cast<std::size_t>(alignment);
}
} // namespace

void *operator new(std::size_t size)
{
	return NMemory::Allocate(size);
}

void *operator new[](std::size_t size)
{
	return NMemory::Allocate(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
	return NMemory::AllocateNoThrow(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
	return NMemory::AllocateNoThrow(size);
}

void *operator new(std::size_t size, std::align_val_t alignment)
{
	return NMemory::AllocateAligned(size, Alignment(alignment));
}

void *operator new[](std::size_t size, std::align_val_t alignment)
{
	return NMemory::AllocateAligned(size, Alignment(alignment));
}

void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
	return NMemory::AllocateAlignedNoThrow(size, Alignment(alignment));
}

void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
	return NMemory::AllocateAlignedNoThrow(size, Alignment(alignment));
}

// A block knows its size class from the region it lies in, and heap blocks are
// recognised by lying outside the range: every delete form is the same free.
void operator delete(void *block) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block) noexcept
{
	NMemory::Free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
	NMemory::Free(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
	NMemory::Free(block);
}

void operator delete(void *block, std::align_val_t) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block, std::align_val_t) noexcept
{
	NMemory::Free(block);
}

void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
	NMemory::Free(block);
}

void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
	NMemory::Free(block);
}

void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
	NMemory::Free(block);
}
