#include "script/script_storage.h"

#include <cstdlib>
#include <new>

#include "platform/virtual_memory.h"

namespace NScript
{
// From half a large page on: the rest of the page is address space only
// until something is written there.
bool IsLargeStorage(size_t bytes)
{
	return bytes >= NPlatform::LARGE_PAGE_BYTES / 2;
}

void *AllocateStorage(size_t bytes)
{
	void *block = IsLargeStorage(bytes) ? NPlatform::AllocateLargePageBlock(bytes) : calloc(bytes, 1);
	if (block == nullptr)
		throw std::bad_alloc();
	return block;
}

void *AllocateRawStorage(size_t bytes)
{
	void *block = IsLargeStorage(bytes) ? NPlatform::AllocateLargePageBlock(bytes) : malloc(bytes);
	if (block == nullptr)
		throw std::bad_alloc();
	return block;
}

void *GrowLargeStorage(void *block, size_t oldBytes, size_t newBytes)
{
	void *grown = NPlatform::GrowLargePageBlock(block, oldBytes, newBytes);
	if (grown == nullptr)
		throw std::bad_alloc();
	return grown;
}

void ReleaseStorage(void *block, size_t bytes)
{
	if (IsLargeStorage(bytes))
		NPlatform::ReleaseLargePageBlock(block, bytes);
	else
		free(block);
}
} // namespace NScript
