#pragma once
// The water side of a terrain patch build: the depth of the water under
// each corner of the patch, and from it the patch's water surface and surf
// strips (scene parts with the materials the drawing side hands in), the
// wave effects along its shore and the foam drifting over its deep water.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/array2d.h"
#include "terrain/terrain_tracker.h"

namespace NGScene
{
class CGameView;
class IMaterial;
} // namespace NGScene

namespace NRender
{
// The 9 x 9 corner depths of the patch at (x0, y0): (16 - level) x 15.9375
// to the nearest integer where the corner lies below the ground level
// (levels read clamped into the grid), else 0.
void MakePatchWaterDepths(const NVisit::STerrainInfo &info, int32_t x0, int32_t y0, CArray2D<uint8_t> *depths);

struct SPatchWaterArgs
{
	NGScene::CGameView *view = nullptr;
	NGScene::IMaterial *water = nullptr;
	NGScene::IMaterial *surf = nullptr;
	CCTime *clock = nullptr;
	// Waves and foam are particle effects: not on a fixed-function device.
	bool effects = true;
};

// Every patch gets its water and surf nodes (empty where there is no
// water); what is made goes to the build's list.
void BuildPatchWater(const STerrainPatchBuild &build, const SPatchWaterArgs &args);
} // namespace NRender
