#pragma once
// The snapshot of one patch of terrain that its geometry is built from:
// copies of the terrain grids and the patch's smoothed normals, kept alive
// by the patch's built objects while geometry built over it exists, so the
// geometry nodes can build their meshes later, when first drawn, without
// touching the live terrain information.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

class IBinSaver;

namespace NRender
{
class CTerrainPatchInfo : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerrainPatchInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x13156D80;

	int x0 = 0; // first tile column of the patch
	int y0 = 0; // first tile row of the patch
	CArray2D<float> heights;
	CArray2D<uint8_t> levels;
	CArray2D<uint8_t> ramps;
	// 33 x 33: the patch normal grid (terrain/patch_normals.h).
	CArray2D<CVec3> normals;
	CArray2D<uint8_t> decorations;
	int tileColumns = 0;
	int tileRows = 0;
	// The grid corner the copied grids start at: a patch keeps only the
	// window of the terrain its geometry reads (its tiles and a margin of
	// five), so a whole map's snapshots grow with the map, not its square.
	int gridX = 0;
	int gridY = 0;

	// Empty: zero values and empty grids, as the class factory makes it.
	CTerrainPatchInfo() = default;
	// Copies every grid, so the caller may free its own afterwards.
	CTerrainPatchInfo(int tileColumns, int tileRows, int x0, int y0, const CArray2D<float> &heights,
		const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &ramps, const CArray2D<CVec3> &normals,
		const CArray2D<uint8_t> &decorations);

	// The window of the terrain's grids (corners and tiles) from (x0 - 5, y0 - 5)
	// on, 19 corners and 18 tiles a side, cut to the grids.
	static CTerrainPatchInfo *MakeWindow(int tileColumns, int tileRows, int x0, int y0, const CArray2D<float> &heights,
		const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &ramps, const CArray2D<CVec3> &normals,
		const CArray2D<uint8_t> &decorations);

	// The height of corner (x, y) of the terrain, clamped into its height grid; 0 without one.
	float GetHeight(int x, int y) const;

	// 2 x0, 3 y0, 4 heights, 5 levels, 6 ramps, 7 normals, 8 decorations,
	// 9 tile columns, 10 tile rows, 11 and 12 the window's first corner.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NRender
