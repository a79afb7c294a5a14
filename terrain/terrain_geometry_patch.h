#pragma once
// The textured ground of one patch and one terrain layer: the tiles of the
// patch that the layer draws, each a fan of four triangles around its centre,
// with the layer's blend weight in the alpha of every vertex colour. The mesh
// is built once, the first time the node's value is read, from the patch
// snapshot it refers to.
#include <array>
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "terrain/patch_layers.h"
#include "terrain/terrain_patch_info.h"

class CMeshData;

namespace NRender
{
// The key of the vertex colours in a geometry description; their alpha is the blend weight.
constexpr int32_t VERTEX_COLOUR_KEY = NGScene::VERTEX_COLOUR_ARRAY_KEY;

// The triangles a layer's mesh keeps, per tile of the patch (row-major, 8 x
// 8): bit k for the fan's triangle from the centre over corners k and k + 1
// of (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1). A plain tile of the
// layer keeps every triangle but those whose three weights are too low for
// the layer's programs to show a pixel of them.
using TShownTriangles = std::array<uint8_t, PATCH_SIDE * PATCH_SIDE>;
void GetShownTriangles(TShownTriangles *shown, const CArray2D<uint8_t> &tileClasses, const CArray2D<uint8_t> &weights);

// The least weight at which the layer programs cover fully under a texel of
// alpha 1: their alpha 4 x (1 + weight - 1.375) reaches 1 from 0.625 of full.
constexpr int COVERING_WEIGHT = 160;
// The shown triangles whose three weights are all at least COVERING_WEIGHT:
// drawn with an opaque texture, they hide whatever was drawn there before.
void GetCoveringTriangles(TShownTriangles *covering, const CArray2D<uint8_t> &tileClasses, const CArray2D<uint8_t> &weights);

class CTerrainGeometryPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CTerrainGeometryPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x200BDC40;

	CTerrainGeometryPatch() = default;
	// tileClasses 18 x 18 (1 marks a drawn tile), weights 19 x 19; both copied.
	// The triangles set in hidden (a later layer covers them) are left out.
	CTerrainGeometryPatch(CTerrainPatchInfo *info, const CArray2D<uint8_t> &tileClasses, const CArray2D<uint8_t> &weights,
		const TShownTriangles &hidden = {});

	// The triangles the mesh draws: the shown ones less the hidden.
	void GetDrawnTriangles(TShownTriangles *drawn) const;
	// The drawn triangles another layer of the patch casts into the shadow
	// map: the mesh marks them as cast elsewhere. Set before the first read.
	void SetCastElsewhere(const TShownTriangles &triangles);

	// Built once: the node never asks for an update.
	bool NeedUpdate() override { return false; }
	void Recalc() override;

	// The mesh record of the drawn tiles: false (and an empty mesh) when the
	// layer draws none of them.
	bool BuildMesh(CMeshData *mesh) const;

	// 2 the patch information (plain), 3 tile classes, 4 blend weights, 5 the
	// hidden triangles, 6 those cast elsewhere (each empty for none); the mesh
	// is built again.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CTerrainPatchInfo> pInfo;
	CArray2D<uint8_t> tileClasses;
	CArray2D<uint8_t> weights;
	nstl::vector<uint8_t> hidden;
	nstl::vector<uint8_t> castElsewhere;
};
} // namespace NRender
