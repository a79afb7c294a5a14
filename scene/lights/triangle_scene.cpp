/*
 * Holds a triangle list and answers segment traces with a fraction and a unit normal, either
 * through a hierarchy rebuilt on demand or by a plain loop; both share one triangle test and
 * ReportHit, so their answers can be compared bit for bit.
 */
#include "scene/lights/triangle_scene.h"

#include <cmath>

namespace NGScene
{
namespace
{
bool ReportHit(const STriangle &hit, float f, float *fraction, CVec3 *normal)
{
	CVec3 n = Cross(hit.b - hit.a, hit.c - hit.a);
	Normalize(&n);
	*fraction = f;
	*normal = n;
	return true;
}
} // namespace

void CTriangleScene::AddQuad(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &d)
{
	AddTriangle(a, b, c);
	AddTriangle(a, c, d);
}

bool CTriangleScene::Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal)
{
	if (!hierarchyBuilt)
	{
		hierarchy.Build(triangles);
		hierarchyBuilt = true;
	}
	float f = 0;
	const int32_t hit = hierarchy.Trace(start, delta, &f);
	return hit >= 0 && ReportHit(triangles[hit], f, fraction, normal);
}

bool CTriangleScene::TraceEveryTriangle(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) const
{
	float best = 2;
	const STriangle *hit = nullptr;
	for (const STriangle &t : triangles)
	{
		const float f = IntersectTriangle(t, start, delta);
		// Strictly less keeps the first of equally near triangles, the same choice the hierarchy
		// makes by index.
		if (f >= 0 && f < best)
		{
			best = f;
			hit = &t;
		}
	}
	return hit && ReportHit(*hit, best, fraction, normal);
}
} // namespace NGScene
