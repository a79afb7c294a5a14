#pragma once
// A photon scene over a plain list of triangles, traced by testing every
// triangle: the still geometry the lightmap baker hands over, and the
// reference against which faster tracers are measured. A triangle faces the
// side from which its corners run counter-clockwise; rays that meet its back
// pass through.
#include "misc/nstl/vector.h"
#include "scene/lights/photon_scattering.h"

namespace NGScene
{
struct STriangle
{
	CVec3 a, b, c;
};

class CTriangleScene : public IPhotonScene
{
	OBJECT_NOCOPY_METHODS(CTriangleScene);

public:
	void AddTriangle(const CVec3 &a, const CVec3 &b, const CVec3 &c) { triangles.push_back(STriangle{a, b, c}); }
	// Two triangles of the rectangle a, b, c, d (counter-clockwise from the front).
	void AddQuad(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &d);
	const nstl::vector<STriangle> &GetTriangles() const { return triangles; }

	bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) override;

private:
	nstl::vector<STriangle> triangles;
};
} // namespace NGScene
