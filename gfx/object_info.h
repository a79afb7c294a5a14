#pragma once
// The geometry description the scene draws: welded positions (and skins),
// one packed vertex per drawn vertex with its position index, the triangles,
// keyed per-vertex arrays and two statistics. The mesh builder (CMeshData)
// fills it; the scene engine holds it as the value of a geometry node.
// It lives with the graphics device because the builder writes it and the
// scene engine, which reads it, sits above the device.
#include <cstdint>

#include "gfx/mesh_types.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NGScene
{
class CObjectInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CObjectInfo);

public:
	// Unique positions after welding (or unique position-and-skin pairs).
	nstl::vector<CVec3> positions;
	// One per drawn vertex, never welded.
	nstl::vector<SPackedVertex> packedVertices;
	// One per entry of positions when the mesh is skinned, else empty.
	nstl::vector<SPackedSkin> skins;
	// Per packed vertex: its entry in positions (and skins).
	nstl::vector<uint16_t> positionMap;
	// Per packed vertex: the lowest packed vertex with the same position entry.
	nstl::vector<uint16_t> firstVertexMap;
	// Indices into packedVertices.
	nstl::vector<STriangle> triangles;
	// Per triangle, non-zero where another part casts the very same triangle
	// into the shadow map: drawn, but not cast a second time. Empty: every
	// triangle casts.
	nstl::vector<uint8_t> castElsewhere;
	nstl::vector<SKeyedVertexArray> keyedArrays;
	int32_t triangleCount = 0;
	// Mean area of the triangles that stay proper after welding; 0 when none does.
	float averageTriangleArea = 0;
	// Whether the lightmap baker bakes parts drawn with this geometry (models
	// whose name ends with "noLM" keep their per-vertex light).
	bool lightmapped = true;

	// The zero bound without packed vertices, else the bound of the box of the positions.
	SBound GetBound() const;
	// Not saved: descriptions are built again from their sources after a load.
};

// The key of per-vertex colours; their alpha is a blend weight (a terrain
// layer's), which combined geometry carries in the alpha of each normal.
constexpr int32_t VERTEX_COLOUR_ARRAY_KEY = 13;

// The values of the object's first keyed array with this key, or a shared empty array.
const nstl::vector<uint32_t> &FindEntryByKey16(const CObjectInfo &object, int32_t key);
} // namespace NGScene
