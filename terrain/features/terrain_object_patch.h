#pragma once
// The parts of terrain-bound models that become part of the ground surface
// of one patch: each part placed by its model matrix, lifted onto the
// terrain heights under every vertex (the model's own height does not
// count), joined to the terrain's normals, and either keeping its own
// texture a little above the ground (terrain-aligned materials) or taking
// the ground's texture mapping and a layer's blend weights. Built once, on
// first read.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "scene/render_lists.h"
#include "terrain/terrain_patch_info.h"
#include "terrain/terrain_tracker.h"

namespace NRender
{
// Whether parts of the material lie on the ground with their own texture.
bool IsTerrainAlignedMaterial(const NGScene::IMaterial *material);

class CTerrainObjectPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CTerrainObjectPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x1314BB80;

	CTerrainObjectPatch() = default;
	// One matrix (the model's forward matrix) per part; blend grids 19 x 19 or empty.
	CTerrainObjectPatch(const nstl::vector<SHMatrix> &matrices, const nstl::vector<STerraObjPart> &parts, CTerrainPatchInfo *info,
		const CArray2D<uint8_t> &current, const CArray2D<uint8_t> &previous);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	bool BuildMesh(CMeshData *mesh) const;

	// 2 matrices, 3 parts, 4 current and 5 previous blend weights, 6 patch information.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<SHMatrix> matrices;
	nstl::vector<STerraObjPart> parts;
	CArray2D<uint8_t> current;
	CArray2D<uint8_t> previous;
	CPtr<CTerrainPatchInfo> pInfo;
};
} // namespace NRender
