#pragma once
// Raw storage and element copying shared by the containers. Storage comes
// from the global allocation; plain element types are copied as raw words.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace nstl
{
namespace NDetail
{
template <class T> T *AllocateRaw(size_t count)
{
	if (count == 0)
		return nullptr;
	if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		return static_cast<T *>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
	else
		return static_cast<T *>(::operator new(count * sizeof(T)));
}

template <class T> void FreeRaw(T *p)
{
	if (p == nullptr)
		return;
	if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		::operator delete(static_cast<void *>(p), std::align_val_t(alignof(T)));
	else
		::operator delete(static_cast<void *>(p));
}


// Copy-constructs [first, last) into raw storage at dst; returns the end of
// the copies. For plain types the compiler turns this into a block copy.
template <class T, class TIter> T *CopyConstruct(TIter first, TIter last, T *dst)
{
	for (; first != last; ++first, ++dst)
		new (static_cast<void *>(dst)) T(*first);
	return dst;
}

template <class T> T *FillConstruct(T *dst, size_t count, const T &value)
{
	for (size_t i = 0; i < count; ++i, ++dst)
		new (static_cast<void *>(dst)) T(value);
	return dst;
}

// Value-initialises: zero for plain values, null for pointers.
template <class T> T *DefaultConstruct(T *dst, size_t count)
{
	for (size_t i = 0; i < count; ++i, ++dst)
		new (static_cast<void *>(dst)) T();
	return dst;
}

template <class T> void Destroy(T *first, T *last)
{
	if constexpr (!std::is_trivially_destructible_v<T>)
	{
		for (; first != last; ++first)
			first->~T();
	}
}

inline size_t MaxSize(size_t a, size_t b) { return a > b ? a : b; }
} // namespace NDetail
} // namespace nstl
