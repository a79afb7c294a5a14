#pragma once
// The surf of one terrain patch: short strips of breaking waves laid where
// the water depth grid shows a shore. A cell whose four corner depths form
// one of the known shore shapes (a straight shore, an outer or an inner
// corner of land) gets a strip of five steps across the shore, drawn with
// the surf material: each step's alpha fades the strip's ends, and each
// vertex carries, as its second coordinates, how far along the direction
// towards the land the wave travels, drawn at random per step.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"
#include "misc/vectors.h"

class CMeshData;

namespace NRender
{
constexpr float SURF_HEIGHT = 1.55f;

// One shore shape of a cell: where in the cell the strip stands (in tiles),
// the direction from the water towards the land and the kind (0 straight,
// 1 inner corner, 2 outer corner).
struct SShorePattern
{
	CVec2 position;
	CVec2 direction;
	int kind = 0;
};
// The shape of a cell's corner depths (x, y), (x + 1, y), (x + 1, y + 1),
// (x, y + 1); false when they form none.
bool FindShorePattern(uint8_t a, uint8_t b, uint8_t c, uint8_t d, SShorePattern *pattern);

// The surf's own noise (values in [0, 1], built once from the geometry
// random sequence) at a world position.
float SurfNoise(float x, float y);

class CSurfGeometryPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CSurfGeometryPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x1314DC40;

	CSurfGeometryPatch() = default;
	// heights and levels: the terrain's corner grids; depths: 9 x 9 corner depths of the patch.
	CSurfGeometryPatch(int32_t x0, int32_t y0, int32_t width, int32_t height, const CArray2D<float> &heights,
		const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &depths);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	void BuildMesh(CMeshData *mesh) const;

	// 2 x0, 3 y0, 4 heights, 5 depths.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t x0 = 0;
	int32_t y0 = 0;
	CArray2D<float> heights;
	CArray2D<uint8_t> depths;
};
} // namespace NRender
