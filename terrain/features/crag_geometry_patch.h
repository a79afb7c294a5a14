#pragma once
// The cliffs of one patch: a piece on every cliff tile, chosen by the
// tile's corner pattern, draped over the effective ground heights, raised
// by its base level and joined to the terrain's normals. One node per piece
// material, and one per terrain layer for the parts textured like the
// ground (with the layer's blend weights). Built once, on first read.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"
#include "terrain/features/crags_loader.h"
#include "terrain/terrain_patch_info.h"

namespace NRender
{
class CCragGeometryPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CCragGeometryPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x13147380;

	CCragGeometryPatch() = default;
	// tileClasses 18 x 18 (0 marks the cliff tiles to build); weights 19 x 19
	// or empty; a null material selects the terrain-textured parts.
	CCragGeometryPatch(CTerrainPatchInfo *info, NGScene::IMaterial *material, const CArray2D<uint8_t> &tileClasses,
		const CArray2D<uint8_t> &weights, CCragsLoader *loader);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	// The mesh of the patch's cliffs; false (empty) when there is no triangle.
	bool BuildMesh(CMeshData *mesh) const;

	// 2 patch information, 3 tile classes, 4 blend weights, 5 piece material, 6 crags loader.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CTerrainPatchInfo> pInfo;
	CArray2D<uint8_t> tileClasses;
	CArray2D<uint8_t> weights;
	CPtr<NGScene::IMaterial> pMaterial;
	CObj<CCragsLoader> pLoader;
};

// The crag key of tile (x, y) of the snapshot and its base level (the
// lowest corner level); the key's levels are relative to the base with its
// low four bits cleared.
SCragKey MakeCragKey(const CTerrainPatchInfo &info, int x, int y, int *baseLevel);
} // namespace NRender
