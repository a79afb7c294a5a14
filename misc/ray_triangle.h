#pragma once
// Where a ray meets a triangle (Moller-Trumbore): the parameter t of the hit
// point from + t * d, or false when the ray misses, runs parallel to the
// triangle's plane or meets it behind its start.
#include <cmath>

#include "misc/vectors.h"

inline bool IntersectRayTriangle(const CVec3 &from, const CVec3 &d, const CVec3 &a, const CVec3 &b, const CVec3 &c, float *t)
{
	const CVec3 e1 = b - a, e2 = c - a;
	const CVec3 p = Cross(d, e2);
	const float det = Dot(e1, p);
	if (std::fabs(det) < 1e-12f)
		return false;
	const float inv = 1.0f / det;
	const CVec3 s = from - a;
	const float u = Dot(s, p) * inv;
	if (u < 0 || u > 1)
		return false;
	const CVec3 q = Cross(s, e1);
	const float v = Dot(d, q) * inv;
	if (v < 0 || u + v > 1)
		return false;
	*t = Dot(e2, q) * inv;
	return *t >= 0;
}
