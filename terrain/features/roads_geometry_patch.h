#pragma once
// The roads of one patch: every road piece anchored in the patch as quads
// of its tiles (a fan of four triangles around each tile's centre) laid a
// little above the terrain heights and textured from the road atlas. Built
// once, on first read.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "terrain/features/road_tiles.h"

namespace NRender
{
// How far roads lie above the ground.
constexpr float ROAD_LIFT = 0.06f;

class CRoadsGeometryPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CRoadsGeometryPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x200CB400;

	CRoadsGeometryPatch() = default;
	// Keeps the pieces anchored in [x0, x0 + width) x [y0, y0 + height) and
	// the terrain heights of (width + 2) x (height + 2) corners from (x0, y0),
	// read clamped, raised by the road lift.
	CRoadsGeometryPatch(const nstl::vector<SRoadTile> &pieces, int32_t x0, int32_t y0, int32_t width, int32_t height,
		const CArray2D<float> &terrainHeights);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	bool BuildMesh(CMeshData *mesh) const;
	const nstl::vector<SRoadTile> &GetPieces() const { return pieces; }

	// 2 pieces, 4 height grid, 5 x0, 6 y0.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<SRoadTile> pieces;
	CArray2D<float> heights;
	int32_t x0 = 0;
	int32_t y0 = 0;
};
} // namespace NRender
