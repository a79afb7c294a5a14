#pragma once
// Address space reserved now and backed by memory later: a large range is set
// aside without costing anything, then committed a chunk at a time as it fills.
#include <cstddef>

namespace NPlatform
{
// Sets aside size bytes of address space with no access and no memory behind
// it. Returns the page-aligned start, or null when no such range is free.
void *ReserveAddressSpace(std::size_t size);

// Makes [address, address + size) of a reserved range readable and writable.
// address and size must be multiples of the page size.
bool CommitMemory(void *address, std::size_t size);

// Returns a whole reserved range, committed parts included, to the system.
void ReleaseAddressSpace(void *address, std::size_t size);

// The large page: blocks of this size and more are worth asking for large
// pages, which the system faults in one at a time instead of 512 small ones.
constexpr std::size_t LARGE_PAGE_BYTES = std::size_t(2) << 20;

// A zero-filled block of at least size bytes, aligned to a large page, that
// the system may back with large pages. Null when there is no memory.
void *AllocateLargePageBlock(std::size_t size);

// The block grown to newSize bytes, its contents kept: the old pages move to
// the start of the new block instead of being copied. Null when there is no
// memory (the old block then stays as it was).
void *GrowLargePageBlock(void *block, std::size_t oldSize, std::size_t newSize);

// Returns a block of AllocateLargePageBlock (size as asked) to the system.
void ReleaseLargePageBlock(void *block, std::size_t size);

// While set, ReserveAddressSpace fails as if the address space were too
// fragmented: lets tests drive the callers' fall-back paths.
void SetReservationFailure(bool fail);
} // namespace NPlatform
