/*
 * Works out the byte grids that a patch's ground and water are built from, in grids the caller
 * owns, with no state kept between calls. Tiles are first classed from occupancy, corner levels
 * and ramps. A layer's mask is then sampled at the corners and added to a running weight grid, and
 * the classes are copied with the untouched tiles taken out. AccumulateLayer reads the weights the
 * previous call left, so the order of layers matters. Water depth depends on the levels alone.
 */
#include "terrain/patch_layers.h"

#include <algorithm>
#include <cmath>

namespace NRender
{
namespace
{
// The levels are indexed unchecked, so the caller must pass corners inside that grid. The ramp
// grid may be smaller or empty, and a corner outside it counts as no ramp.
bool EdgeIsFlat(const CArray2D<uint8_t> &levels, const CArray2D<uint8_t> &ramps, int xa, int ya, int xb, int yb)
{
	if (levels[ya][xa] == levels[yb][xb])
		return true;
	return ramps.IsInside(xa, ya) && ramps.IsInside(xb, yb) && ramps[ya][xa] != 0 && ramps[yb][xb] != 0;
}

uint8_t ClassifyTile(const NVisit::STerrainInfo &info, int x, int y)
{
	const CArray2D<uint8_t> &levels = info.levels;
	// A tile needs two corners each way. With fewer, the upper bounds of the clamps below would be
	// negative and std::clamp would be undefined.
	if (levels.GetSizeX() < 2 || levels.GetSizeY() < 2)
		return TILE_PLAIN;
	// Stopping at size - 2 keeps corner x + 1 inside: with 65 corners, x = 70 becomes 63. Tiles
	// beyond the map so repeat the class of the nearest border tile.
	x = std::clamp(x, 0, levels.GetSizeX() - 2);
	y = std::clamp(y, 0, levels.GetSizeY() - 2);
	const CArray2D<uint8_t> &ramps = info.ramps;
	const bool plain = EdgeIsFlat(levels, ramps, x, y, x + 1, y) && EdgeIsFlat(levels, ramps, x + 1, y, x + 1, y + 1) &&
		EdgeIsFlat(levels, ramps, x + 1, y + 1, x, y + 1) && EdgeIsFlat(levels, ramps, x, y + 1, x, y);
	return plain ? TILE_PLAIN : TILE_CLIFF;
}
} // namespace

void ClassifyPatchTiles(CArray2D<uint8_t> *classes, int x0, int y0, const NVisit::STerrainInfo &info,
	const CArray2D<uint8_t> &occupancy)
{
	classes->SetSizes(PATCH_TILE_SIDE, PATCH_TILE_SIDE);
	for (int i = 0; i < PATCH_TILE_SIDE; ++i)
		for (int j = 0; j < PATCH_TILE_SIDE; ++j)
		{
			const int x = x0 - PATCH_TILE_MARGIN + j;
			const int y = y0 - PATCH_TILE_MARGIN + i;
			bool occupied = false;
			// An empty occupancy grid means nothing is taken. Otherwise a taken border tile also
			// takes the margin tiles beyond it, as x = -5 reads column 0.
			if (occupancy.GetSizeX() > 0 && occupancy.GetSizeY() > 0)
				occupied = occupancy[std::clamp(y, 0, occupancy.GetSizeY() - 1)][std::clamp(x, 0, occupancy.GetSizeX() - 1)] != 0;
			(*classes)[i][j] = occupied ? TILE_LEFT_OUT : ClassifyTile(info, x, y);
		}
}

int SampleCoverage(const CArray2D<uint8_t> &mask, float sx, float sy)
{
	if (mask.GetSizeX() == 0 || mask.GetSizeY() == 0)
		return 0;
	const float fx0 = std::floor(sx);
	const float fy0 = std::floor(sy);
	const int i0 = std::clamp(int(fx0), 0, mask.GetSizeX() - 1);
	const int j0 = std::clamp(int(fy0), 0, mask.GetSizeY() - 1);
	const int i1 = std::clamp(i0 + 1, 0, mask.GetSizeX() - 1);
	const int j1 = std::clamp(j0 + 1, 0, mask.GetSizeY() - 1);
	const float fx = sx - fx0;
	const float fy = sy - fy0;
	// The bytes are promoted to int before subtracting, so a falling slope gives a negative
	// difference. Truncation at each stage loses fractions: 10 and 21 at fx = 0.5 give 15, not
	// 15.5.
	const uint8_t top = uint8_t(float(mask[j0][i0]) + fx * float(mask[j0][i1] - mask[j0][i0]));
	const uint8_t bottom = uint8_t(float(mask[j1][i0]) + fx * float(mask[j1][i1] - mask[j1][i0]));
	return uint8_t(float(top) + fy * float(bottom - top));
}

// The weights must already be 19 x 19, as they are not sized here. The copy in previous has to be
// taken before the sums change, because it decides afterwards which tiles the layer draws.
void AccumulateLayer(CArray2D<uint8_t> *weights, CArray2D<uint8_t> *previous, CArray2D<uint8_t> *drawn,
	const CArray2D<uint8_t> &classes, const CArray2D<uint8_t> &mask, int x0, int y0)
{
	*previous = *weights;
	for (int i = 0; i < PATCH_CORNER_SIDE; ++i)
		for (int j = 0; j < PATCH_CORNER_SIDE; ++j)
		{
			// A corner lies half a tile before the centre of the tile of its index.
			const float sx = float(x0 - PATCH_TILE_MARGIN + j) - 0.5f;
			const float sy = float(y0 - PATCH_TILE_MARGIN + i) - 0.5f;
			(*weights)[i][j] = uint8_t(std::min(255, int((*weights)[i][j]) + SampleCoverage(mask, sx, sy)));
		}
	*drawn = classes;
	for (int i = 0; i < PATCH_TILE_SIDE; ++i)
		for (int j = 0; j < PATCH_TILE_SIDE; ++j)
		{
			// One changed corner is enough to keep the tile. A corner already at 255 cannot
			// change, so a tile with four such corners is left out whatever the mask holds.
			const bool unchanged = (*weights)[i][j] == (*previous)[i][j] && (*weights)[i][j + 1] == (*previous)[i][j + 1] &&
				(*weights)[i + 1][j] == (*previous)[i + 1][j] && (*weights)[i + 1][j + 1] == (*previous)[i + 1][j + 1];
			if (unchanged)
				(*drawn)[i][j] = TILE_LEFT_OUT;
		}
}

void ComputeWaterDepth(CArray2D<uint8_t> *depth, int x0, int y0, const CArray2D<uint8_t> &levels)
{
	depth->SetSizes(PATCH_SIDE + 1, PATCH_SIDE + 1);
	// Zeroed before the early return, so an empty level grid gives a complete grid of no water.
	depth->FillEvery(0);
	if (levels.GetSizeX() == 0 || levels.GetSizeY() == 0)
		return;
	for (int i = 0; i <= PATCH_SIDE; ++i)
		for (int j = 0; j <= PATCH_SIDE; ++j)
		{
			const int level = levels[std::clamp(y0 + i, 0, levels.GetSizeY() - 1)][std::clamp(x0 + j, 0, levels.GetSizeX() - 1)];
			// Level 0 gives 16 x 15.9375 = 255, the full byte, and level 8 gives 127.5, which
			// rounds to 128.
			if (level < 16)
				(*depth)[i][j] = uint8_t(std::clamp(int(std::lround(float(16 - level) * 15.9375f)), 0, 255));
		}
}
} // namespace NRender
