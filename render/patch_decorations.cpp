#include "render/patch_decorations.h"

#include "misc/geometry_random.h"
#include "render/object_builders.h"
#include "render/render_world.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/tile_decorations.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "terrain/features/terrain_object_patch.h"
#include "terrain/features/tile_seeds.h"
#include "terrain/patch_layers.h"

namespace NRender
{
namespace
{
// The decoration stands on the ground at the tile's centre, turned as the picker says.
SFBTransform DecorationPlacement(const NVisit::STerrainInfo &info, int x, int y, const SHMatrix &rotation)
{
	SFBTransform placement;
	placement.forward = rotation;
	placement.forward.m[0][3] = (float(x) + 0.5f) * 2.0f;
	placement.forward.m[1][3] = (float(y) + 0.5f) * 2.0f;
	placement.forward.m[2][3] = GetTerrainHeight(info, float(x) + 0.5f, float(y) + 0.5f);
	InvertMatrix(&placement.backward, placement.forward);
	return placement;
}

// Answers whether the model brought ground parts of its own.
bool AddDecoration(CSetRender *world, const STerrainPatchBuild &build, const NDb::SModel *model, const nstl::vector<NGScene::SGeometryPart> &parts,
	const SFBTransform &placement)
{
	nstl::vector<STerraObjPart> grounded;
	nstl::vector<NGScene::SGeometryPart> standing;
	for (const NGScene::SGeometryPart &part : parts)
	{
		const NGScene::IMaterial *material = part.material.GetPtr();
		const bool ground = material != nullptr && (IsTerrainAlignedMaterial(material) ||
			(world->GetMaterialChecker() != nullptr && world->GetMaterialChecker()->IsTerrainMaterial(material)));
		if (!ground)
		{
			standing.push_back(part);
			continue;
		}
		STerraObjPart merged;
		merged.geometry = part.mesh;
		merged.material = part.material;
		merged.index = part.partIndex;
		merged.secondFlag = part.secondFlag;
		grounded.push_back(merged);
	}
	if (!grounded.empty())
	{
		// Not registered with the tracker: it lives for this build only, in the build's list.
		CTerraObjMesh *mesh = new CTerraObjMesh(placement, nullptr, nstl::vector<CVec2>(), 0, 0, grounded);
		build.built->push_back(mesh);
		build.objects->push_back(mesh);
	}
	if (!standing.empty())
	{
		SWindMeshArgs args;
		args.holder = world->GetWind();
		args.view = world->GetView();
		args.windParameter = ModelWindParameter(model);
		args.clock = world->GetEffectClock();
		args.options = MakeCreateInfo(SObjectTag());
		// A constant node rather than a static part, so the rebuilt patch leaves nothing behind.
		const CObj<NGScene::CCFBTransform> node = new NGScene::CCFBTransform(placement);
		build.built->push_back(node.GetPtr());
		build.built->push_back(CreateFollowingWindAffectedMesh(args, standing, node));
	}
	return !grounded.empty();
}
} // namespace

void AddPatchDecorations(CSetRender *world, const STerrainPatchBuild &build)
{
	if (build.info == nullptr || build.classes == nullptr || build.objects == nullptr || build.built == nullptr)
		return;
	const NVisit::STerrainInfo &info = *build.info;
	const CArray2D<uint8_t> &decorations = info.decorations;
	NGScene::CGameView *view = world->GetView();
	if (decorations.GetSizeX() == 0 || decorations.GetSizeY() == 0 || view == nullptr)
		return;
	EnsureTileSeeds(info.nRows * PATCH_SIDE, info.nColumns * PATCH_SIDE);
	CArray2D<uint8_t> &classes = *build.classes;
	for (int row = 0; row < PATCH_SIDE; ++row)
		for (int column = 0; column < PATCH_SIDE; ++column)
		{
			const int x = build.x0 + column;
			const int y = build.y0 + row;
			uint8_t &tileClass = classes[row + PATCH_TILE_MARGIN][column + PATCH_TILE_MARGIN];
			if (!decorations.IsInside(x, y) || tileClass != TILE_PLAIN)
				continue;
			const uint8_t key = DecorationKey(decorations[y][x]);
			if (key == 0)
				continue;
			SeedRandomLCG(uint32_t(GetTileSeed(x, y)));
			SHMatrix rotation;
			const int32_t record = PickTileDecoration(key, &rotation);
			if (record == 0)
				continue;
			nstl::vector<NGScene::SGeometryPart> parts;
			const NDb::SModel *model = NDb::Get<NDb::SModel>(record);
			view->CreateGeometryParts(model, &parts, 0, 0);
			// The decoration's own ground replaces the tile's; a model without
			// one stands on the tile's ground instead of over a hole.
			if (AddDecoration(world, build, model, parts, DecorationPlacement(info, x, y, rotation)))
				tileClass = TILE_LEFT_OUT;
		}
}
} // namespace NRender
