#include "scene/lights/triangle_scene.h"

#include <cmath>

namespace NGScene
{
void CTriangleScene::AddQuad(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &d)
{
	AddTriangle(a, b, c);
	AddTriangle(a, c, d);
}

bool CTriangleScene::Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal)
{
	float best = 2;
	const STriangle *hit = nullptr;
	for (const STriangle &t : triangles)
	{
		const CVec3 e1 = t.b - t.a;
		const CVec3 e2 = t.c - t.a;
		const CVec3 p = Cross(delta, e2);
		const float det = Dot(e1, p);
		// det <= 0: the ray meets the back (or runs along the plane).
		if (!(det > 0))
			continue;
		const float inverse = 1 / det;
		const CVec3 s = start - t.a;
		const float u = Dot(s, p) * inverse;
		if (u < 0 || u > 1)
			continue;
		const CVec3 q = Cross(s, e1);
		const float v = Dot(delta, q) * inverse;
		if (v < 0 || u + v > 1)
			continue;
		const float f = Dot(e2, q) * inverse;
		if (f >= 0 && f <= 1 && f < best)
		{
			best = f;
			hit = &t;
		}
	}
	if (!hit)
		return false;
	CVec3 n = Cross(hit->b - hit->a, hit->c - hit->a);
	Normalize(&n);
	*fraction = best;
	*normal = n;
	return true;
}
} // namespace NGScene
