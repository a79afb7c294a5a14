/*
 * Copies both lists whole; triangle indices are not checked against the points.
 */
#include "world/mem_mesh.h"

namespace NWorld
{
void CMemMesh::BuildFlatMesh(const nstl::vector<CVec3> &meshPoints, const nstl::vector<SMeshTriangle> &meshTriangles)
{
	points = meshPoints;
	triangles = meshTriangles;
}
} // namespace NWorld
