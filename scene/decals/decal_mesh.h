#pragma once
// The mesh a decal geometry node builds before it becomes a drawable
// description: vertices with their normal, the two tangents of the image
// (packed words) and image coordinates, triangles, and a skin per vertex
// when the decalled part is skinned.
#include <cstdint>

#include "gfx/mesh_types.h"
#include "gfx/object_info.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
struct SDecalVertex
{
	CVec3 position;
	CVec3 normal;
	// Packed as normals are (PackNormal). An explosion decal's second
	// tangent carries its falloff in x.
	uint32_t tangentU = 0;
	uint32_t tangentV = 0;
	float u = 0;
	float v = 0;
};

struct SDecalMesh
{
	nstl::vector<SDecalVertex> vertices;
	nstl::vector<uint16_t> triangles;
	// One per vertex, or empty.
	nstl::vector<SPackedSkin> skins;

	void Clear()
	{
		vertices.clear();
		triangles.clear();
		skins.clear();
	}
};

constexpr size_t MAX_DECAL_VERTICES = 65535;
// The keyed arrays of a decal description that hold its vertices' tangents.
constexpr int32_t DECAL_TANGENT_U_ARRAY_KEY = 14;
constexpr int32_t DECAL_TANGENT_V_ARRAY_KEY = 15;

// The drawable description of a mesh: one position and packed vertex per
// mesh vertex (texture coordinates with 11 fractional bits), the tangents
// as keyed arrays and the skins when the mesh has them.
CObjectInfo *MakeDecalObjectInfo(const SDecalMesh &mesh);
} // namespace NGScene
