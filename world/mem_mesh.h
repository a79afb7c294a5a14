#pragma once
// A mesh built in memory from points and index triangles: the height mesh a
// terrain region gives the AI map for picking and visibility.
//
// Seam: stands for the effects library's procedural mesh object (its
// BuildFlatMesh); the AI map builds its hulls from whichever it is given.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NWorld
{
// Three indices into the mesh's points.
struct SMeshTriangle
{
	int32_t a = 0;
	int32_t b = 0;
	int32_t c = 0;

	bool operator==(const SMeshTriangle &other) const = default;
};

class CMemMesh : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMemMesh);

public:
	CMemMesh() = default;

	// Replaces the mesh by the points and triangles.
	void BuildFlatMesh(const nstl::vector<CVec3> &points, const nstl::vector<SMeshTriangle> &triangles);

	const nstl::vector<CVec3> &GetPoints() const { return points; }
	const nstl::vector<SMeshTriangle> &GetTriangles() const { return triangles; }

private:
	nstl::vector<CVec3> points;
	nstl::vector<SMeshTriangle> triangles;
};
} // namespace NWorld
