#pragma once
// The geometry utilities' random routine: a linear congruential generator
// with its own process-wide seed (apart from the one of LcgRandom), and a
// random pick from a list that reseeds it from the tick count.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"

// The geometry routines' linear congruential generator: one process-wide
// 32-bit state, state = state * 214013 + 2531011, answering bits 16-30.

void SeedRandomLCG(uint32_t seed);
uint32_t GetRandomLCGSeed();
// A value from 0 to 32,767.
int RandomLCG();

// Whether the point lies inside the closed polygon (even-odd rule; every
// edge owns the lower end of its y range, not the upper one). A polygon of
// fewer than three points contains nothing.
bool PointInPolygon(const nstl::vector<CVec2> &polygon, const CVec2 &point);

// Reseeds the generator from the tick count and answers an index below count
// (count > 0). Draws exactly one value.
int PickRandomIndex(int count);

// Hands one element, chosen at random, and the argument to target's operation,
// as the screens do to pick an ambient light. Nothing for an empty list.
template <class TElement, class TArgument, class TTarget, class TResult, class TParam1, class TParam2>
void CallWithRandomElement(const nstl::vector<TElement> &elements, TArgument argument, TTarget *target,
	TResult (TTarget::*operation)(TParam1, TParam2))
{
	if (elements.empty())
		return;
	const TElement &element = elements[size_t(PickRandomIndex(int(elements.size())))];
	(target->*operation)(element, argument);
}
