#pragma once
// The features a terrain patch build adds beside its ground: the cliffs of
// the pieces' own materials before the layers, and per layer the cliffs'
// terrain-textured parts (with the layer's weights) or the roads of a road
// layer. The drawing side calls these from its terrain hooks.
#include "terrain/features/crags_loader.h"
#include "terrain/terrain_tracker.h"

namespace NGScene
{
class CGameView;
}

namespace NRender
{
// The options of road objects: their value marks them as roads.
constexpr int16_t ROAD_OBJECT_VALUE = -100;

// One cliff node per piece material, and one object patch per part of the
// patch's terrain-bound models that lies on the ground with a texture of
// its own, each a part of the view drawn with its material.
void BuildPatchFeatures(const STerrainPatchBuild &build, CCragsLoader *loader, NGScene::CGameView *view);
// For a ground layer its terrain-textured cliffs and the terrain-textured
// parts of the patch's models (parts whose material the checker names),
// for a road layer its roads, through the build's maker with the layer's material.
void BuildLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer, CCragsLoader *loader,
	const CTerrainMaterialChecker *checker);
} // namespace NRender
