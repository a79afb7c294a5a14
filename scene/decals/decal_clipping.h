#pragma once
// Cutting the triangles of a part to a decal volume: the triangles that face
// the decal are clipped to its box (or to the cube around an explosion's
// sphere) and get texture coordinates across the volume, lifted a little
// off the surface so that they win the depth test over it.
#include <cstdint>
#include <vector>

#include "gfx/object_info.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"

class IBinSaver;

namespace NGScene
{
struct SDecalVertex
{
	CVec3 position;
	CVec3 normal;
	float u = 0;
	float v = 0;
};

struct SDecalMesh
{
	nstl::vector<SDecalVertex> vertices;
	nstl::vector<uint16_t> triangles;

	void Clear()
	{
		vertices.clear();
		triangles.clear();
	}
	int Serialize(IBinSaver &saver);
};

// Where a cut vertex came from: its source triangle (the index of its first
// corner in the triangle list) and its weights on the three corners.
struct SDecalSource
{
	uint32_t firstIndex = 0;
	CVec3 weights;
};

// How far decal vertices are lifted along their triangle's normal.
constexpr float DECAL_LIFT = 0.01f;

// A box around centre spanning size.x along axisU, size.y along axisV and
// 0.5 to either side along forward; triangles facing against forward are
// kept. The texture centre sits at the box's centre.
void ClipToDecalBox(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, const CVec3 &centre, const CVec3 &forward,
	const CVec2 &size, const CVec2 &texCentre, SDecalMesh *mesh, std::vector<SDecalSource> *sources = nullptr);
// Triangles facing the point, clipped to the cube of half edge radius
// around it, mapped by the axis their normal is closest to.
void ClipToDecalSphere(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, const CVec3 &centre, float radius,
	SDecalMesh *mesh, std::vector<SDecalSource> *sources = nullptr);
// Moves a mesh cut from one set of positions onto other positions of the
// same triangles (the part as it is now): each vertex keeps its weights on
// its triangle's corners and its texture coordinates, and is lifted along
// the triangle's normal there.
void PlaceOnPositions(const std::vector<SDecalSource> &sources, const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles,
	SDecalMesh *mesh);
// The drawable description of a mesh: one vertex per mesh vertex, texture
// coordinates with 11 fractional bits.
CObjectInfo *MakeDecalObjectInfo(const SDecalMesh &mesh);
} // namespace NGScene
