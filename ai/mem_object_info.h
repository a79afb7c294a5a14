#pragma once
// An in-memory mesh drawn as a scene part: the geometry node that turns the
// mesh's positions, normals and triangles into the scene's geometry
// description, built when a reader finds none (and again after loading).
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "world/view/mem_mesh.h"

namespace NGScene
{
class CMemObjectInfo : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CMemObjectInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x2911172;

	CMemObjectInfo() = default;
	explicit CMemObjectInfo(const NWorld::CMemObject &mesh);

	// Builds the description without reordering for the vertex cache; a
	// mesh the mesh builder refuses gives an empty description.
	void Recalc() override;
	// Chunk 2 positions, 3 normals, 4 triangles.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CVec3> positions;
	nstl::vector<CVec3> normals;
	nstl::vector<NWorld::SMeshTriangle> triangles;
};

// A new node over copies of the mesh's vectors (no reference taken); null for a null mesh.
CMemObjectInfo *CreateObjectInfo(const NWorld::CMemObject *mesh);
} // namespace NGScene
