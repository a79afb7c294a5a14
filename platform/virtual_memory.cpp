#include "platform/virtual_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace NPlatform
{
namespace
{
constinit std::atomic<bool> failReservations{false};

std::size_t WholeLargePages(std::size_t size)
{
	return (size + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
}
} // namespace

void *ReserveAddressSpace(std::size_t size)
{
	if (size == 0 || failReservations.load(std::memory_order_relaxed))
		return nullptr;
	// PROT_NONE with MAP_NORESERVE costs neither memory nor swap until committed.
	void *base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	return base == MAP_FAILED ? nullptr : base;
}

bool CommitMemory(void *address, std::size_t size)
{
	return address != nullptr && mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void *address, std::size_t size)
{
	if (address != nullptr && size != 0)
		munmap(address, size);
}

void *AllocateLargePageBlock(std::size_t size)
{
	if (size == 0)
		return nullptr;
	const std::size_t bytes = WholeLargePages(size);
	// One large page more, so that an aligned start lies inside; the
	// unaligned head and the tail beyond go back at once.
	char *mapped = static_cast<char *>(
		mmap(nullptr, bytes + LARGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
	if (mapped == MAP_FAILED)
		return nullptr;
	const std::size_t head = (LARGE_PAGE_BYTES - reinterpret_cast<std::uintptr_t>(mapped) % LARGE_PAGE_BYTES) % LARGE_PAGE_BYTES;
	if (head != 0)
		munmap(mapped, head);
	munmap(mapped + head + bytes, LARGE_PAGE_BYTES - head);
	char *block = mapped + head;
	// Advice only: without large pages the block works the same.
	madvise(block, bytes, MADV_HUGEPAGE);
	return block;
}

void *GrowLargePageBlock(void *block, std::size_t oldSize, std::size_t newSize)
{
	const std::size_t oldBytes = WholeLargePages(oldSize);
	if (WholeLargePages(newSize) <= oldBytes)
		return block;
	void *grown = AllocateLargePageBlock(newSize);
	if (grown == nullptr)
		return nullptr;
	// Both starts are aligned to a large page, so whole large pages move.
	if (mremap(block, oldBytes, oldBytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED)
	{
		std::memcpy(grown, block, oldSize);
		munmap(block, oldBytes);
	}
	return grown;
}

void ReleaseLargePageBlock(void *block, std::size_t size)
{
	if (block != nullptr && size != 0)
		munmap(block, WholeLargePages(size));
}

void SetReservationFailure(bool fail)
{
	failReservations.store(fail, std::memory_order_relaxed);
}
} // namespace NPlatform
