#pragma once
// The sort of the scrollable containers: passes of halving step over the
// items, each merging the chains j, j + 2s, j + 4s... and j + s, j + 3s...
// into the positions j, j + s, j + 2s... It is not stable: when neither item
// goes before the other, the item of the second chain comes first. Items are
// reordered in place; compare(a, b) is true when a goes before b.
#include <cstddef>
#include <utility>

#include "misc/nstl/vector.h"

namespace NWidgets
{
namespace NChainSort
{
// One pass with the step from the order in from into to.
template <class TCompare> void Pass(const nstl::vector<size_t> &from, nstl::vector<size_t> *to, size_t step, TCompare &compare)
{
	const size_t n = from.size();
	if (2 * step > n)
		for (size_t i = 0; i < step; ++i)
			(*to)[n - step + i] = from[n - step + i];
	const size_t chains = step < n - step ? step : n - step;
	for (size_t j = 0; j < chains; ++j)
	{
		size_t left = j, right = j + step, out = j;
		while (left < n && right < n)
		{
			if (compare(from[left], from[right]))
			{
				(*to)[out] = from[left];
				left += 2 * step;
			}
			else
			{
				(*to)[out] = from[right];
				right += 2 * step;
			}
			out += step;
		}
		for (; left < n; left += 2 * step, out += step)
			(*to)[out] = from[left];
		for (; right < n; right += 2 * step, out += step)
			(*to)[out] = from[right];
	}
}
} // namespace NChainSort

template <class T, class TCompare> void ChainSort(nstl::vector<T> *items, TCompare compare)
{
	const size_t n = items->size();
	if (n <= 1)
		return;
	nstl::vector<size_t> a(n), b(n);
	for (size_t i = 0; i < n; ++i)
		a[i] = i;
	auto byIndex = [&](size_t x, size_t y) { return compare((*items)[x], (*items)[y]); };
	size_t step = size_t(1) << 30;
	while (step >= n)
		step /= 2;
	for (; step > 0; step /= 2)
	{
		NChainSort::Pass(a, &b, step, byIndex);
		a.swap(b);
	}
	nstl::vector<T> sorted;
	sorted.reserve(n);
	for (size_t i = 0; i < n; ++i)
		sorted.push_back((*items)[a[i]]);
	items->swap(sorted);
}
} // namespace NWidgets
