#pragma once
// One pass of a bottom-up merge sort and the sort built from it. A pass
// merges neighbouring runs of runLength elements from src into dst, taking the
// left run's element when less(left, right) is true and the right one
// otherwise; a last run without a partner is copied unchanged. With a
// comparison that answers true for equal elements the sort is stable.
#include "misc/nstl/vector.h"
#include <cstddef>

namespace nstl
{
template <class T, class TLess> void StableMergePass(const T *src, T *dst, size_t count, size_t runLength, TLess less)
{
	for (size_t start = 0; start < count; start += 2 * runLength)
	{
		const size_t mid = start + runLength < count ? start + runLength : count;
		const size_t stop = mid + runLength < count ? mid + runLength : count;
		size_t l = start, r = mid, d = start;
		while (l < mid && r < stop)
			dst[d++] = less(src[l], src[r]) ? src[l++] : src[r++];
		while (l < mid)
			dst[d++] = src[l++];
		while (r < stop)
			dst[d++] = src[r++];
	}
}

// Sorts with repeated passes through a scratch buffer. The elements are
// pointers or plain values. With a strict "less" the order of equal elements
// is preserved only when less is given as !less(right, left); StableSort does that.
template <class T, class TLessOrEqual> void MergeSortWith(T *data, size_t count, TLessOrEqual lessOrEqual)
{
	if (count < 2)
		return;
	vector<T> scratch(data, data + count);
	T *src = data;
	T *dst = scratch.data();
	for (size_t run = 1; run < count; run *= 2)
	{
		StableMergePass(static_cast<const T *>(src), dst, count, run, lessOrEqual);
		T *t = src;
		src = dst;
		dst = t;
	}
	if (src != data)
		for (size_t i = 0; i < count; ++i)
			data[i] = src[i];
}

template <class T, class TLess> void StableSort(T *data, size_t count, TLess less)
{
	MergeSortWith(data, count, [&less](const T &left, const T &right) { return !less(right, left); });
}
} // namespace nstl
