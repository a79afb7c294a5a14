#pragma once
// A photon scene over a plain list of triangles: the still geometry the
// lightmap baker hands over. A triangle faces the side from which its corners
// run counter-clockwise; rays that meet its back pass through. Traces go
// through a bounding volume hierarchy, built at the first trace after the
// triangles change; a test of every triangle stays as the plain reference.
#include "misc/nstl/vector.h"
#include "scene/lights/photon_scattering.h"
#include "scene/lights/triangle_bvh.h"

namespace NGScene
{
class CTriangleScene : public IPhotonScene
{
	OBJECT_NOCOPY_METHODS(CTriangleScene);

public:
	void AddTriangle(const CVec3 &a, const CVec3 &b, const CVec3 &c)
	{
		triangles.push_back(STriangle{a, b, c});
		hierarchyBuilt = false;
	}
	// Two triangles of the rectangle a, b, c, d (counter-clockwise from the front).
	void AddQuad(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &d);
	const nstl::vector<STriangle> &GetTriangles() const { return triangles; }

	bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) override;
	// The same answer by testing every triangle.
	bool TraceEveryTriangle(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) const;

private:
	nstl::vector<STriangle> triangles;
	CTriangleBVH hierarchy;
	bool hierarchyBuilt = false;
};
} // namespace NGScene
