#pragma once
// The water of one terrain patch: a flat mesh at the water level over every
// cell that has water under at least one corner and is not covered by a
// model standing in the water. Each cell is a fan of four triangles around
// its centre; a vertex carries a transparency from the water depth (in the
// alpha of its colour), texture coordinates across the patch and, as its
// second coordinates, a noise value and 1.1 for the animated water
// material. Shore cells of known shapes take fixed transparencies from a
// table and keep their own corners, so the depth-derived transparencies of
// their neighbours stay as they are.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"

class CMeshData;

namespace NRender
{
constexpr float WATER_LEVEL = 1.5f;

// The noise both the water and the surf read, built once from the geometry
// random sequence: a 512 x 512 table of values in [0, 1].
float WaterNoise(int row, int column);

// The corner and centre transparencies of a cell from its corner depths
// (a = (x, y), b = (x + 1, y), c = (x + 1, y + 1), d = (x, y + 1)); answers
// whether the shape was one of the table's.
bool LookUpWaterCell(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t corners[4], uint8_t *centre);

class CWaterGeometryPatch : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CWaterGeometryPatch);

public:
	static constexpr uint32_t CLASS_ID = 0x75156400;

	CWaterGeometryPatch() = default;
	// heights: the terrain's corner heights; depths: (width + 1) x (height + 1)
	// corner depths of the patch; occupancy: the tile grid of models standing in water.
	CWaterGeometryPatch(int32_t x0, int32_t y0, int32_t width, int32_t height, const CArray2D<float> &heights,
		const CArray2D<uint8_t> &depths, const CArray2D<uint8_t> &occupancy);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	// The mesh of the flooded cells (empty when there are none).
	void BuildMesh(CMeshData *mesh) const;

	// 2 x0, 3 y0, 4 width, 5 height, 6 and 7 the reciprocals, 8 heights, 9 depths, 11 occupancy.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t x0 = 0;
	int32_t y0 = 0;
	int32_t width = 0;
	int32_t height = 0;
	float invWidth = 0;
	float invHeight = 0;
	CArray2D<float> heights;
	CArray2D<uint8_t> depths;
	CArray2D<uint8_t> occupancy;
};
} // namespace NRender
