/*
 * Turns the terrain levels under one patch into corner depths and feeds that single depth grid to
 * everything wet in the patch. BuildPatchWater computes the depths first, wraps them in a water
 * node and a surf node, and last, if effects are on, hands them to the wave and foam makers. The
 * geometry nodes land in the build's list even when there is no view to draw them.
 */
#include "terrain/water/patch_water.h"

#include <algorithm>
#include <cmath>

#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/patch_layers.h"
#include "terrain/water/surf_effects.h"
#include "terrain/water/surf_geometry_patch.h"
#include "terrain/water/water_geometry_patch.h"

namespace NRender
{
namespace
{
// A geometry node of the patch kept by the build and drawn with its material.
void AddWaterPart(const STerrainPatchBuild &build, NGScene::CGameView *view, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
	NGScene::IMaterial *material)
{
	// Stored before the view test, so a build without a view or a valid material still keeps its
	// geometry nodes.
	build.built->push_back(geometry);
	if (view == nullptr || !IsValid(material))
		return;
	// Rebuilt patches let their old parts go, so they are moving parts at a fixed place.
	const CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(SFBTransform());
	build.built->push_back(view->GetScene()->CreateDynamicPart(geometry, material, placement, NGScene::MakePartInfo(NGScene::SCreateInfo(), false, true, 0)));
}
} // namespace

void MakePatchWaterDepths(const NVisit::STerrainInfo &info, int32_t x0, int32_t y0, CArray2D<uint8_t> *depths)
{
	depths->SetSizes(PATCH_SIDE + 1, PATCH_SIDE + 1);
	depths->FillEvery(0);
	const CArray2D<uint8_t> &levels = info.levels;
	if (levels.GetSizeX() == 0 || levels.GetSizeY() == 0)
		return;
	for (int i = 0; i <= PATCH_SIDE; ++i)
		for (int j = 0; j <= PATCH_SIDE; ++j)
		{
			const int level = levels[std::clamp(y0 + i, 0, levels.GetSizeY() - 1)][std::clamp(x0 + j, 0, levels.GetSizeX() - 1)];
			// Level 8 gives 8 x 15.9375 = 127.5, which rounds to 128, and level 0 gives 255. The
			// shore and wave tables match such values exactly, so another factor or rounding would
			// lose their patterns.
			if (level < NVisit::TERRAIN_GROUND_LEVEL)
				(*depths)[i][j] = uint8_t(std::clamp<long>(std::lround(float(NVisit::TERRAIN_GROUND_LEVEL - level) * 15.9375f), 0, 255));
		}
}

void BuildPatchWater(const STerrainPatchBuild &build, const SPatchWaterArgs &args)
{
	if (build.info == nullptr || build.built == nullptr)
		return;
	const NVisit::STerrainInfo &info = *build.info;
	CArray2D<uint8_t> depths;
	MakePatchWaterDepths(info, build.x0, build.y0, &depths);
	CArray2D<uint8_t> noOccupancy;
	// The reference may bind to noOccupancy, so that empty grid has to outlive the construction of
	// the water node.
	const CArray2D<uint8_t> &occupancy = build.waterOccupancy != nullptr ? *build.waterOccupancy : noOccupancy;

	CObj<CWaterGeometryPatch> water = new CWaterGeometryPatch(build.x0, build.y0, PATCH_SIDE, PATCH_SIDE, info.heights, depths, occupancy);
	AddWaterPart(build, args.view, water, args.water);
	CObj<CSurfGeometryPatch> surf = new CSurfGeometryPatch(build.x0, build.y0, PATCH_SIDE, PATCH_SIDE, info.heights, info.levels, depths);
	AddWaterPart(build, args.view, surf, args.surf);
	if (!args.effects)
		return;
	CreateSurfWaveEffects(build.x0, build.y0, depths, args.view, args.clock, build.built);
	CreateFoam(build.x0, build.y0, depths, args.view, args.clock, build.built);
}
} // namespace NRender
