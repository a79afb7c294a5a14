#include "terrain/features/patch_features.h"

#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/features/crag_geometry_patch.h"
#include "terrain/features/road_tiles.h"
#include "terrain/features/roads_geometry_patch.h"
#include "terrain/patch_layers.h"

namespace NRender
{
void BuildPatchFeatures(const STerrainPatchBuild &build, CCragsLoader *loader, NGScene::CGameView *view)
{
	if (!IsValidObject(loader) || build.classes == nullptr || build.built == nullptr)
		return;
	for (const CObj<NGScene::IMaterial> &material : loader->GetMaterials())
	{
		CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(build.snapshot, material, *build.classes, CArray2D<uint8_t>(), loader);
		build.built->push_back(cliffs.GetPtr());
		if (view == nullptr || !IsValid(material))
			continue;
		// Rebuilt patches let their old parts go, so they are moving parts at a fixed place.
		const CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(SFBTransform());
		build.built->push_back(
			view->GetScene()->CreateDynamicPart(cliffs, material, placement, NGScene::MakePartInfo(NGScene::SCreateInfo(), false, true, 0)));
	}
}

void BuildLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer, CCragsLoader *loader)
{
	if (build.built == nullptr || build.maker == nullptr || layer.layer == nullptr)
		return;
	if (layer.layerClass == 0)
	{
		if (!IsValidObject(loader) || layer.drawn == nullptr || layer.weights == nullptr)
			return;
		CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(build.snapshot, nullptr, *layer.drawn, *layer.weights, loader);
		build.built->push_back(cliffs.GetPtr());
		STerrainObjectOptions options;
		options.flags = TERRAIN_GROUND_FLAGS;
		if (CObjectBase *object = build.maker->CreatePatchObject(layer.material, cliffs, options))
			build.built->push_back(object);
		return;
	}
	if (layer.layerClass != 1 || build.info == nullptr)
		return;
	nstl::vector<SRoadTile> pieces;
	ClassifyRoadTiles(&pieces, layer.layer->mask);
	CObj<CRoadsGeometryPatch> roads = new CRoadsGeometryPatch(pieces, build.x0, build.y0, PATCH_SIDE, PATCH_SIDE, build.info->heights);
	build.built->push_back(roads.GetPtr());
	if (roads->GetPieces().empty())
		return;
	STerrainObjectOptions options;
	options.value = ROAD_OBJECT_VALUE;
	if (CObjectBase *object = build.maker->CreatePatchObject(layer.material, roads, options))
		build.built->push_back(object);
}
} // namespace NRender
