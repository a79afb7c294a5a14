#pragma once
// What a patch build decides per tile and corner before it makes geometry:
// which tiles are plain ground, cliffs or taken by objects, how much of each
// ground layer lies on every corner, and how deep the water is.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "world/rules/terrain_info.h"

namespace NRender
{
// The tile grid of a patch build covers tiles x0 - 5 .. x0 + 12 (18 a side),
// the corner grid of blend weights corners x0 - 5 .. x0 + 13 (19 a side).
constexpr int PATCH_TILE_MARGIN = 5;
constexpr int PATCH_TILE_SIDE = 18;
constexpr int PATCH_CORNER_SIDE = 19;
constexpr int PATCH_SIDE = 8;

// Tile classes: 1 plain ground drawn by the layer, 0 a cliff, 255 left out
// (taken by an object, replaced by a decoration, or not covered).
constexpr uint8_t TILE_PLAIN = 1;
constexpr uint8_t TILE_CLIFF = 0;
constexpr uint8_t TILE_LEFT_OUT = 255;

// The 18 x 18 tile classes around the patch at (x0, y0): 255 where the
// occupancy grid is set, else 1 when every edge of the tile joins corners of
// equal level or two ramp corners, else 0.
void ClassifyPatchTiles(CArray2D<uint8_t> *classes, int x0, int y0, const NVisit::STerrainInfo &info,
	const CArray2D<uint8_t> &occupancy);

// The layer mask sampled bilinearly at a tile position (truncated to a byte
// after each interpolation, coordinates clamped to the mask).
int SampleCoverage(const CArray2D<uint8_t> &mask, float sx, float sy);

// Adds the layer's coverage to the accumulated corner weights (19 x 19,
// clamped to 255), keeps the weights before in previous, and answers in
// drawn the tile classes with every tile the layer adds nothing to left out.
void AccumulateLayer(CArray2D<uint8_t> *weights, CArray2D<uint8_t> *previous, CArray2D<uint8_t> *drawn,
	const CArray2D<uint8_t> &classes, const CArray2D<uint8_t> &mask, int x0, int y0);

// 9 x 9 corner grid of water depth: (16 - level) * 15.9375 rounded where the
// level lies below the ground, else 0.
void ComputeWaterDepth(CArray2D<uint8_t> *depth, int x0, int y0, const CArray2D<uint8_t> &levels);
} // namespace NRender
