#include "platform/virtual_memory.h"

#include <atomic>
#include <sys/mman.h>

namespace NPlatform
{
namespace
{
constinit std::atomic<bool> failReservations{false};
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

void SetReservationFailure(bool fail)
{
	failReservations.store(fail, std::memory_order_relaxed);
}
} // namespace NPlatform
