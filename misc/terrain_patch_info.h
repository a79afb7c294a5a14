#pragma once
// The terrain renderer's snapshot of one patch of terrain: copies of the
// terrain grids and the patch's smoothed normals, kept alive while geometry
// built over it exists. Only its object plumbing lives here; its contents and
// their storage belong to the terrain renderer.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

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
	CArray2D<CVec3> normals;
	CArray2D<uint8_t> decorations;
	int tileColumns = 0;
	int tileRows = 0;

	// Empty: zero values and empty grids, as the class factory makes it.
	CTerrainPatchInfo() = default;
	// Copies every grid, so the caller may free its own afterwards.
	CTerrainPatchInfo(int tileColumns, int tileRows, int x0, int y0, const CArray2D<float> &heights,
		const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &ramps, const CArray2D<CVec3> &normals,
		const CArray2D<uint8_t> &decorations);
};
} // namespace NRender
