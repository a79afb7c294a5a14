/*
 * Holds copies of the terrain grids around one patch and answers height queries in whole-terrain
 * coordinates. MakeWindow cuts the grids to the patch and its margin and records where the cut
 * starts; GetHeight subtracts that start again. The grids and their start corner belong together
 * and must be changed, saved and loaded together.
 */
#include "terrain/terrain_patch_info.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NRender::CTerrainPatchInfo::CLASS_ID, NRender::CTerrainPatchInfo)

namespace NRender
{
CTerrainPatchInfo::CTerrainPatchInfo(int _tileColumns, int _tileRows, int _x0, int _y0, const CArray2D<float> &_heights,
	const CArray2D<uint8_t> &_levels, const CArray2D<uint8_t> &_ramps, const CArray2D<CVec3> &_normals,
	const CArray2D<uint8_t> &_decorations)
	: x0(_x0), y0(_y0), heights(_heights), levels(_levels), ramps(_ramps), normals(_normals),
	  decorations(_decorations), tileColumns(_tileColumns), tileRows(_tileRows)
{
}

namespace
{
// The part of grid from (x, y) on, at most side a side, cut to the grid.
template <class T> CArray2D<T> Cut(const CArray2D<T> &grid, int x, int y, int side)
{
	// The start must not be negative. A 65 wide grid cut from 57 keeps 8 columns, and a start past
	// the end gives 0 and so an empty part.
	const int width = std::clamp(grid.GetSizeX() - x, 0, side);
	const int height = std::clamp(grid.GetSizeY() - y, 0, side);
	CArray2D<T> part;
	if (width == 0 || height == 0)
		return part;
	part.SetSizes(width, height);
	for (int row = 0; row < height; ++row)
		for (int column = 0; column < width; ++column)
			part[row][column] = grid[y + row][x + column];
	return part;
}
} // namespace

CTerrainPatchInfo *CTerrainPatchInfo::MakeWindow(int tileColumns, int tileRows, int x0, int y0, const CArray2D<float> &heights,
	const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &ramps, const CArray2D<CVec3> &normals,
	const CArray2D<uint8_t> &decorations)
{
	constexpr int MARGIN = 5;
	constexpr int CORNERS = 19;
	// Near the map's edge the window starts at 0 instead of a negative corner. For x0 = 8 it
	// covers corners 3 to 21, which is x0 - 5 to x0 + 13.
	const int x = std::max(x0 - MARGIN, 0);
	const int y = std::max(y0 - MARGIN, 0);
	// Decorations belong to tiles, so they need one entry less a side than the corner grids. The
	// normals are passed whole because they are already laid out relative to the patch.
	CTerrainPatchInfo *info = new CTerrainPatchInfo(tileColumns, tileRows, x0, y0, Cut(heights, x, y, CORNERS),
		Cut(levels, x, y, CORNERS), Cut(ramps, x, y, CORNERS), normals, Cut(decorations, x, y, CORNERS - 1));
	// The constructor leaves the start at (0, 0), which suits whole grids only; without these two
	// lines GetHeight would read shifted corners.
	info->gridX = x;
	info->gridY = y;
	return info;
}

float CTerrainPatchInfo::GetHeight(int x, int y) const
{
	if (heights.GetSizeX() == 0 || heights.GetSizeY() == 0)
		return 0;
	// Clamped into the terrain's grid first, as the whole grid would be read.
	x = std::clamp(x, 0, tileColumns > 0 ? tileColumns : gridX + heights.GetSizeX() - 1) - gridX;
	// A terrain of n tiles has corners 0 to n, so the tile count itself is the last valid corner.
	// With 64 rows and gridY = 51, y = 70 becomes 64 and then row 13 of the window. If the count
	// is 0, the window's own end is the limit.
	y = std::clamp(y, 0, tileRows > 0 ? tileRows : gridY + heights.GetSizeY() - 1) - gridY;
	return heights[std::clamp(y, 0, heights.GetSizeY() - 1)][std::clamp(x, 0, heights.GetSizeX() - 1)];
}

int CTerrainPatchInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &x0);
	saver.Add(3, &y0);
	saver.Add(4, &heights);
	saver.Add(5, &levels);
	saver.Add(6, &ramps);
	saver.Add(7, &normals);
	saver.Add(8, &decorations);
	saver.Add(9, &tileColumns);
	saver.Add(10, &tileRows);
	saver.Add(11, &gridX);
	saver.Add(12, &gridY);
	return 0;
}
} // namespace NRender
