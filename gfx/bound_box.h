#pragma once
// Axis-aligned boxes that grow point by point, and the bounds made from them.
// The comparisons are written out (not std::min) because which argument wins
// a tie is part of the rule: the first one.
#include <cstddef>

#include "misc/matrix.h"
#include "misc/vectors.h"

// Centre and half-size of the box between min and max, radius the length of the half-size.
inline SBound MakeBoundFromMinMax(const CVec3 &min, const CVec3 &max)
{
	SBound bound;
	bound.centre = (min + max) * 0.5f;
	bound.halfSize = (max - min) * 0.5f;
	bound.radius = Length(bound.halfSize);
	return bound;
}

struct SBox
{
	// Empty: min above max on every axis, so the first point sets both.
	CVec3 min = CVec3(1e38f, 1e38f, 1e38f);
	CVec3 max = CVec3(-1e38f, -1e38f, -1e38f);

	// a when b >= a, else b.
	static float Min(float a, float b) { return b >= a ? a : b; }
	// a when a >= b, else b.
	static float Max(float a, float b) { return a >= b ? a : b; }

	bool IsEmpty() const { return min.x > max.x; }
	void Add(const CVec3 &p)
	{
		min = CVec3(Min(min.x, p.x), Min(min.y, p.y), Min(min.z, p.z));
		max = CVec3(Max(max.x, p.x), Max(max.y, p.y), Max(max.z, p.z));
	}
	// The all-zero bound for an empty box.
	SBound GetBound() const { return IsEmpty() ? SBound() : MakeBoundFromMinMax(min, max); }

	static SBound GetBoundOfPoints(const CVec3 *points, size_t count)
	{
		SBox box;
		for (size_t i = 0; i < count; ++i)
			box.Add(points[i]);
		return box.GetBound();
	}
};
