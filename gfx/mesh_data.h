#pragma once
// The mesh builder: an imported mesh (CMeshData) becomes the geometry
// description the scene draws (NGScene::CObjectInfo). The build packs the
// per-vertex attributes, optionally reorders the triangles for the card's
// vertex cache and renumbers the vertices in order of first use, welds
// vertices that share a position (and skin), and records the triangle count
// and the average triangle area. It runs on the calling thread and touches
// no device state; only the cache size comes from the device.
#include <cstdint>

#include "gfx/attribute_packing.h"
#include "gfx/mesh_types.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NGScene
{
class CObjectInfo;
}

struct SMeshVertex
{
	CVec3 position;
	CVec3 normal;
	float u = 0;
	float v = 0;
};
static_assert(sizeof(SMeshVertex) == 32, "mesh vertices are 32 bytes");

class CMeshData
{
public:
	nstl::vector<SMeshVertex> vertices;
	nstl::vector<STriangle> triangles;
	// One per vertex, or none for a mesh without skin.
	nstl::vector<SSkinWeights> skinWeights;
	// One per vertex, or fewer (the rest get 0), or none.
	nstl::vector<CVec2> secondTexCoords;
	// One per vertex, or none (packed vertices then carry no tangent frame).
	nstl::vector<STangentFrame> tangentFrames;
	// Each with one value per vertex.
	nstl::vector<SKeyedVertexArray> keyedArrays;

	// Builds the output from a copy of the triangles; the mesh is unchanged.
	// With reorder set the triangles are ordered for the device's vertex cache
	// (NGfx::GetVertexCacheSize), triangles that name a vertex twice are
	// dropped, and only vertices some triangle names are kept, numbered by
	// first use. A damaged mesh (a triangle naming a missing vertex, skin,
	// tangent frames or keyed arrays not one per vertex, too many vertices to index) is refused
	// with a console message: the answer is false and the output left empty.
	bool Build(NGScene::CObjectInfo *output, bool reorder) const;
	// The same on the mesh's own triangles: without reorder they move into
	// the output and the mesh is left without triangles.
	bool BuildFrom(NGScene::CObjectInfo *output, bool reorder);

	// Both with a given vertex-cache size instead of the device's.
	bool Build(NGScene::CObjectInfo *output, bool reorder, int32_t cacheSize) const;
	bool BuildFrom(NGScene::CObjectInfo *output, bool reorder, int32_t cacheSize);

private:
	bool BuildWith(NGScene::CObjectInfo *output, nstl::vector<STriangle> *source, bool reorder, int32_t cacheSize) const;
	bool IsSound(const nstl::vector<STriangle> &source, bool reorder) const;
	// The working mesh of a reordering: the vertices in their new order,
	// keeping only those below usedCount.
	void MakeRenumbered(CMeshData *working, const nstl::vector<uint16_t> &renumbering, int32_t usedCount) const;
};
