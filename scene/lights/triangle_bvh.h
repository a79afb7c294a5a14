#pragma once
// A bounding volume hierarchy over a list of triangles, so that a ray tests
// the few triangles whose boxes it crosses instead of all of them. It picks
// exactly the triangle a test of every triangle in list order picks: the
// nearest hit, and of equally near hits the first in the list.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NGScene
{
struct STriangle
{
	CVec3 a, b, c;
};

// The fraction of the segment start .. start + delta at which it meets the
// front of t, or a negative value when it misses or meets the back.
inline float IntersectTriangle(const STriangle &t, const CVec3 &start, const CVec3 &delta)
{
	const CVec3 e1 = t.b - t.a;
	const CVec3 e2 = t.c - t.a;
	const CVec3 p = Cross(delta, e2);
	const float det = Dot(e1, p);
	// det <= 0: the ray meets the back (or runs along the plane).
	if (!(det > 0))
		return -1;
	const float inverse = 1 / det;
	const CVec3 s = start - t.a;
	const float u = Dot(s, p) * inverse;
	if (u < 0 || u > 1)
		return -1;
	const CVec3 q = Cross(s, e1);
	const float v = Dot(delta, q) * inverse;
	if (v < 0 || u + v > 1)
		return -1;
	const float f = Dot(e2, q) * inverse;
	return f >= 0 && f <= 1 ? f : -1;
}

class CTriangleBVH
{
public:
	void Build(const nstl::vector<STriangle> &triangles);
	// The index of the first nearest triangle hit on the segment, or -1; the
	// fraction is set on a hit.
	int32_t Trace(const CVec3 &start, const CVec3 &delta, float *fraction) const;

private:
	struct SNode
	{
		CVec3 lo, hi;
		// Leaves: the first of count entries of leafTriangles; inner nodes
		// (count 0): the second child (the first follows the node).
		int32_t first = 0;
		int32_t count = 0;
	};
	struct SBuildItem
	{
		CVec3 lo, hi, centre;
		int32_t index = 0;
	};

	void BuildNode(SBuildItem *items, int32_t count, int32_t level, const nstl::vector<STriangle> &triangles);

	nstl::vector<SNode> nodes;
	// The triangles in leaf order, and where each stands in the list.
	nstl::vector<STriangle> leafTriangles;
	nstl::vector<int32_t> leafIndices;
};
} // namespace NGScene
