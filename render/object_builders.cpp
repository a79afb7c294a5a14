/*
 * Turns a model's geometry parts into scene objects and settles which parts the scene draws and
 * which the terrain draws. Still parts go through BuildStillParts, which hands ground parts to the
 * terrain tracker and the others to BuildFixedMesh; that wraps the placement in a node and ends in
 * BuildFollowingMesh, where a wind-affected or a plain mesh is chosen. The view, the wind and the
 * material checker are asked from the world at each call, so no state is kept here. A mesh comes
 * back null when the view is not valid or there are no parts.
 */
#include "render/object_builders.h"

#include "render/render_world.h"
#include "terrain/features/crags_loader.h"
#include "terrain/features/terrain_object_patch.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/records/model_records.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/wind_affected_mesh.h"

namespace NRender
{
namespace
{
// Magenta: nothing the demo data draws looks like it.
const CVec4 PLACEHOLDER_COLOUR(1.0f, 0.0f, 1.0f, 1.0f);
const CVec3 PLACEHOLDER_SIZE(1.0f, 1.0f, 2.0f);

// A part that joins the terrain: its material is aligned to the ground or is
// the terrain material (a null checker knows none).
bool IsTerrainBoundPart(const CTerrainMaterialChecker *checker, const NGScene::SGeometryPart &part)
{
	const NGScene::IMaterial *material = part.material.GetPtr();
	// A part without a material is never terrain-bound; it stands or moves like an ordinary part.
	if (material == nullptr)
		return false;
	return IsTerrainAlignedMaterial(material) || (checker != nullptr && checker->IsTerrainMaterial(material));
}
} // namespace

bool AnyPartSways(const CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts)
{
	const CWindHolder *wind = world->GetWind();
	// The answer is taken when a mesh is built: with no valid wind map at that moment
	// BuildFollowingMesh makes a plain mesh, even of parts that could sway.
	if (!IsValid(wind) || !wind->IsMapValid())
		return false;
	for (const NGScene::SGeometryPart &part : parts)
		if (part.secondFlag != 0)
			return true;
	return false;
}

float ModelWindParameter(const NDb::SModel *model) { return model != nullptr ? model->ModelScale : DEFAULT_WIND_PARAMETER; }

NGScene::SCreateInfo MakeCreateInfo(const SObjectTag &tag)
{
	NGScene::SCreateInfo info;
	info.partFlags = 0;
	// Only 16 bits are kept, so an object value must lie in -32768..32767 to come through
	// unchanged.
	info.detail = int16_t(tag.objectValue);
	info.owner = tag.owner;
	info.id = tag.extraValue;
	return info;
}

CObjectBase *BuildFollowingMesh(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts,
	CFuncBase<SFBTransform> *transform, const SObjectTag &tag, CObjectBase *fader)
{
	NGScene::CGameView *view = world->GetView();
	if (!IsValid(view) || parts.empty())
		return nullptr;
	// A copy, because the loop below clears a flag and the caller's parts must keep theirs. The
	// whole mesh follows one transform and no skeleton is handed over, so no part may stay marked
	// as skinned.
	nstl::vector<NGScene::SGeometryPart> rigid = parts;
	for (NGScene::SGeometryPart &part : rigid)
		part.skinned = 0;
	if (AnyPartSways(world, rigid))
	{
		SWindMeshArgs args;
		args.holder = world->GetWind();
		args.view = view;
		args.windParameter = tag.windParameter;
		args.clock = world->GetEffectClock();
		args.options = MakeCreateInfo(tag);
		args.extra = fader;
		return CreateFollowingWindAffectedMesh(args, rigid, transform);
	}
	NGScene::SFixedPlacement placement;
	placement.node = transform;
	return view->CreateAnimatedObject(rigid, placement, NGScene::SObjectBound(), nullptr, MakeCreateInfo(tag), fader);
}

CObjectBase *BuildFixedMesh(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, const SFBTransform &placement,
	const SObjectTag &tag, CObjectBase *fader)
{
	// A constant node rather than a static part: the scene lets moving parts
	// go when their owner does, so a rebuilt object leaves nothing behind.
	const CObj<NGScene::CCFBTransform> node = new NGScene::CCFBTransform(placement);
	return BuildFollowingMesh(world, parts, node, tag, fader);
}

SSplitParts SplitParts(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, bool firstFlagMoves)
{
	SSplitParts split;
	for (const NGScene::SGeometryPart &part : parts)
	{
		// The terrain test comes before the skinned flag: a ground part stays still even when its
		// flag is set and firstFlagMoves is true.
		if (IsTerrainBoundPart(world->GetMaterialChecker(), part))
		{
			split.still.push_back(part);
			split.terrainParts = true;
		}
		else if (firstFlagMoves && part.skinned != 0)
			split.moving.push_back(part);
		else
			split.still.push_back(part);
	}
	return split;
}

CObjectBase *BuildStillParts(CSetRender *world, const nstl::vector<NGScene::SGeometryPart> &parts, const SFBTransform &placement,
	bool terrainBound, CObjectBase *terrain, const nstl::vector<CVec2> &footprint, uint8_t gridSelector, const SObjectTag &tag,
	CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	CTerrainTracker *tracker = terrainBound ? world->GetTerrainTracker(terrain) : nullptr;
	if (tracker == nullptr)
	{
		CObjectBase *mesh = BuildFixedMesh(world, parts, placement, tag, fader);
		// The mesh is added even when it is null, so readers of out must expect null entries.
		out->push_back(mesh);
		return mesh;
	}
	// Parts textured like the ground or lying on it become part of the
	// terrain's patch; the others stand at the placement.
	nstl::vector<STerraObjPart> grounded;
	nstl::vector<NGScene::SGeometryPart> standing;
	for (const NGScene::SGeometryPart &part : parts)
	{
		if (!IsTerrainBoundPart(world->GetMaterialChecker(), part))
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
	if (!standing.empty())
		out->push_back(BuildFixedMesh(world, standing, placement, tag, fader));
	// Registered even when grounded is empty: a model whose parts all stand still has a footprint
	// to report to the tracker.
	CTerraObjMesh *registered =
		new CTerraObjMesh(placement, tracker, footprint, gridSelector, tag.objectValue, grounded, tag.owner, tag.extraValue, tag.windParameter);
	out->push_back(registered);
	return registered;
}

CObjectBase *BuildPlaceholder(CSetRender *world, CFuncBase<SFBTransform> *transform, const SObjectTag &tag, CFuncBase<float> *visibility)
{
	NGScene::CGameView *view = world->GetView();
	if (!IsValid(view))
		return nullptr;
	// Noted only after the view check, so a call that can draw nothing is not counted.
	world->NotePlaceholder();
	NGScene::SGeometryPart box;
	SFBTransform lift;
	// Raises the box by half its height, here 2 * 0.5 = 1. The lift is combined with the transform
	// below, so it moves along with the object.
	MakeFBTransformPos(&lift, CVec3(0, 0, PLACEHOLDER_SIZE.z * 0.5f));
	box.mesh = new NGScene::CShapeGeometry(NGScene::CShapeGeometry::BOX, PLACEHOLDER_SIZE);
	box.material = view->GetColorMaterial(PLACEHOLDER_COLOUR);
	box.skinned = 0;
	const CObj<NGScene::CMSRNode> placed = new NGScene::CMSRNode(transform, new NGScene::CCFBTransform(lift));
	if (visibility == nullptr)
		return BuildFollowingMesh(world, {box}, placed, tag, nullptr);
	// The view gets the address of this local list, so it must live until CreateAnimatedObject
	// returns. A box with a visibility channel goes straight to the view and skips the choice of a
	// wind mesh.
	nstl::vector<CObj<CFuncBase<float>>> channels;
	channels.push_back(visibility);
	NGScene::SAnimatedModel animated;
	animated.channels = &channels;
	NGScene::SFixedPlacement placement;
	placement.node = placed;
	return view->CreateAnimatedObject({box}, placement, NGScene::SObjectBound(), &animated, MakeCreateInfo(tag), nullptr);
}
} // namespace NRender
