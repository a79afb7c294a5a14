/*
 * Turns the cliffs, ground-bound model parts and roads of one terrain patch into geometry nodes
 * and drawable objects, and collects them in the build's list. Features with a material of their
 * own become parts of the view, or swaying objects from the maker. Those that belong to a layer go
 * through the maker with the layer's material. Both entry points return without effect when the
 * build lacks what they need, and optional inputs such as the loader or the object list only leave
 * out their own features.
 */
#include "terrain/features/patch_features.h"

#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/features/crag_geometry_patch.h"
#include "terrain/features/road_tiles.h"
#include "terrain/features/roads_geometry_patch.h"
#include "terrain/features/terrain_object_patch.h"
#include "terrain/patch_layers.h"

namespace NRender
{
namespace
{
// A geometry node of the patch as a part of the view drawn with its own material.
void AddViewPart(const STerrainPatchBuild &build, NGScene::CGameView *view, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
	NGScene::IMaterial *material, const NGScene::SCreateInfo &info)
{
	// Listed before the view is checked, so the geometry node is in the build even when no part
	// gets drawn.
	build.built->push_back(geometry);
	if (view == nullptr || !IsValid(material))
		return;
	// Rebuilt patches let their old parts go, so they are moving parts at a fixed place.
	const CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(SFBTransform());
	build.built->push_back(view->GetScene()->CreateDynamicPart(geometry, material, placement, NGScene::MakePartInfo(info, false, true, 0)));
}
} // namespace

void BuildPatchFeatures(const STerrainPatchBuild &build, CCragsLoader *loader, NGScene::CGameView *view)
{
	if (build.classes == nullptr || build.built == nullptr)
		return;
	if (build.objects != nullptr)
		for (const CPtr<CTerraObjMesh> &object : *build.objects)
		{
			if (!IsValidObject(object.GetPtr()))
				continue;
			for (const STerraObjPart &part : object->GetParts())
				if (IsTerrainAlignedMaterial(part.material))
				{
					// Each part gets a patch of its own, because a view part is drawn with a
					// single material; the matrix list runs parallel to the part list.
					const nstl::vector<STerraObjPart> one(1, part);
					const nstl::vector<SHMatrix> matrix(1, object->GetTransform().forward);
					CObj<CTerrainObjectPatch> lying = new CTerrainObjectPatch(matrix, one, build.snapshot, CArray2D<uint8_t>(), CArray2D<uint8_t>());
					// Parts with this flag are offered to the maker first. If it returns null,
					// control falls through to the plain view part below.
					if (part.secondFlag != 0 && build.maker != nullptr)
					{
						STerrainObjectOptions options;
						options.value = int16_t(object->GetObjectValue());
						options.owner = object->GetOwner();
						options.extra = object->GetExtraValue();
						if (CObjectBase *swaying = build.maker->CreateSwayingGroundObject(lying, part.material, object->GetTransform(),
								object->GetWindParameter(), options))
						{
							// The node is listed here because the continue skips AddViewPart,
							// which would otherwise list it.
							build.built->push_back(lying.GetPtr());
							build.built->push_back(swaying);
							continue;
						}
					}
					NGScene::SCreateInfo info;
					info.detail = int16_t(object->GetObjectValue());
					info.owner = object->GetOwner();
					info.id = object->GetExtraValue();
					AddViewPart(build, view, lying, part.material, info);
				}
		}
	// Checked only after the models are done, so a missing loader costs the cliffs alone.
	if (!IsValidObject(loader))
		return;
	for (const CObj<NGScene::IMaterial> &material : loader->GetMaterials())
	{
		CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(build.snapshot, material, *build.classes, CArray2D<uint8_t>(), loader);
		AddViewPart(build, view, cliffs, material, NGScene::SCreateInfo());
	}
}

void BuildLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer, CCragsLoader *loader,
	const CTerrainMaterialChecker *checker)
{
	if (build.built == nullptr || build.maker == nullptr || layer.layer == nullptr)
		return;
	if (layer.layerClass == 0)
	{
		if (layer.drawn == nullptr || layer.weights == nullptr)
			return;
		// The models' parts textured like the ground, blended by this layer's weights.
		nstl::vector<SHMatrix> matrices;
		nstl::vector<STerraObjPart> textured;
		if (build.objects != nullptr && checker != nullptr)
			for (const CPtr<CTerraObjMesh> &object : *build.objects)
			{
				if (!IsValidObject(object.GetPtr()))
					continue;
				for (const STerraObjPart &part : object->GetParts())
					if (checker->IsTerrainMaterial(part.material))
					{
						// Both lists grow together: matrix i places part i. Pushing to one without
						// the other would misplace every later part.
						matrices.push_back(object->GetTransform().forward);
						textured.push_back(part);
					}
			}
		STerrainObjectOptions options;
		options.flags = TERRAIN_GROUND_FLAGS;
		if (!textured.empty())
		{
			// With no previous layer an empty grid is passed.
			const CArray2D<uint8_t> previous = layer.previous != nullptr ? *layer.previous : CArray2D<uint8_t>();
			CObj<CTerrainObjectPatch> merged = new CTerrainObjectPatch(matrices, textured, build.snapshot, *layer.weights, previous);
			// The geometry is listed whether or not the maker returns an object for it.
			build.built->push_back(merged.GetPtr());
			if (CObjectBase *object = build.maker->CreatePatchObject(layer.material, merged, options))
				build.built->push_back(object);
		}
		if (!IsValidObject(loader))
			return;
		// The null material selects the terrain-textured cliff parts, and the layer's drawn grid
		// takes the place of the patch's class grid used for the other cliffs.
		CObj<CCragGeometryPatch> cliffs = new CCragGeometryPatch(build.snapshot, nullptr, *layer.drawn, *layer.weights, loader);
		build.built->push_back(cliffs.GetPtr());
		if (CObjectBase *object = build.maker->CreatePatchObject(layer.material, cliffs, options))
			build.built->push_back(object);
		return;
	}
	if (layer.layerClass != 1 || build.info == nullptr)
		return;
	nstl::vector<SRoadTile> pieces;
	// Classifies the whole layer mask, not just this patch. Merges and variants depend on
	// neighbours and walking order, so patches built from the same mask agree on the pieces at
	// their shared border. The geometry node then keeps the pieces anchored in its own square.
	ClassifyRoadTiles(&pieces, layer.layer->mask);
	CObj<CRoadsGeometryPatch> roads = new CRoadsGeometryPatch(pieces, build.x0, build.y0, PATCH_SIDE, PATCH_SIDE, build.info->heights);
	build.built->push_back(roads.GetPtr());
	// A patch without road anchors keeps its empty geometry node in the list but asks the maker
	// for no object.
	if (roads->GetPieces().empty())
		return;
	STerrainObjectOptions options;
	options.value = ROAD_OBJECT_VALUE;
	if (CObjectBase *object = build.maker->CreatePatchObject(layer.material, roads, options))
		build.built->push_back(object);
}
} // namespace NRender
