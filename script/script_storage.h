#pragma once
// Storage of the large arrays of a state (string index, record blocks, table
// nodes). Big ones are filled soon after they are made, so they are taken on
// large pages: one fault per large page instead of one per small page.
#include <cstddef>

namespace NScript
{
// A zero-filled block of bytes; throws std::bad_alloc when there is no memory.
void *AllocateStorage(size_t bytes);
// The same without the zeros where they would cost a write (small blocks):
// a block that is written before it is read need not touch its pages now.
void *AllocateRawStorage(size_t bytes);
// A large block of AllocateStorage grown to newBytes (also large), its
// contents kept without a copy; throws std::bad_alloc when there is no memory.
void *GrowLargeStorage(void *block, size_t oldBytes, size_t newBytes);
// Returns a block of AllocateStorage (bytes as asked).
void ReleaseStorage(void *block, size_t bytes);
// Whether blocks of this size are on large pages.
bool IsLargeStorage(size_t bytes);
} // namespace NScript
