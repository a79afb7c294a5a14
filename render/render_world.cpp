/*
 * Turns the visual objects of a world into scene parts, sounds, lights and terrain. Each frame
 * Update sets the clocks and syncs the destination, which has changed objects visited through
 * VisitEntry; the Add methods they call store what they make in the entry then current. Shared
 * transform nodes and terrain trackers are kept outside the entries, so they outlive a rebuild.
 * Trackers call back into the same class for ground parts, cliffs and water. A visit may mark
 * terrain dirty or add sounds, so trackers and the sound scene are updated after the sync.
 */
#include "render/render_world.h"

#include <algorithm>

#include "console/console_stream.h"
#include "misc/class_registry.h"
#include "platform/clock.h"
#include "render/fader_control.h"
#include "render/object_builders.h"
#include "render/patch_decorations.h"
#include "render/post_colorer.h"
#include "render/render_sounds.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "gfx/gfx_device.h"
#include "render/materials/water_materials.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "terrain/features/patch_features.h"
#include "terrain/water/patch_water.h"

REGISTER_CLASS(NRender::CSetRender::CLASS_ID, NRender::CSetRender)
// A render world draws its parts through the material classes.
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace NRender
{
namespace
{
constexpr uint32_t EFFECT_CLOCK_START = 10000;
// The materials of the shores: the animated water and the surf along it.
constexpr int32_t WATER_MATERIAL_RECORD = 5603;
constexpr int32_t SURF_MATERIAL_RECORD = 5449;

// Terrain layers without a material of their own: one earthy colour per tile record.
CVec4 TileColour(int32_t tileRecord)
{
	// Unsigned multiplication wraps, so a negative record number also gives a stable hash. Three
	// groups of six bits each add 0 to 63/255, about 0.25, to a base. Record 0 gives (0.35, 0.45,
	// 0.25); record 1 hashes to 0x9E3779B1, whose groups 49, 38 and 55 give about (0.54, 0.60,
	// 0.47).
	const uint32_t h = uint32_t(tileRecord) * 2654435761u;
	return CVec4(0.35f + float(h & 63u) / 255.0f, 0.45f + float((h >> 6) & 63u) / 255.0f, 0.25f + float((h >> 12) & 63u) / 255.0f, 1.0f);
}

// A shore material of a material record over the effect clock; null without the record.
NGScene::IMaterial *MakeShoreMaterial(NGScene::CGameView *view, int32_t record, CCTime *clock, bool surf)
{
	const NDb::SMaterial *material = NDb::Get<NDb::SMaterial>(record);
	if (view == nullptr || material == nullptr)
		return nullptr;
	NGScene::SMaterialParams params;
	view->SetupMaterial(*material, &params);
	// SetupMaterial has filled params by now. The cast drops the fraction, so a valueC of 2.9
	// gives layer 2.
	const int32_t layer = int32_t(params.valueC);
	if (surf)
		return new NGScene::CSurfMaterial(params.textures[0], params.textures[1], layer, clock);
	return new NGScene::CAnimWaterMaterial(params.textures[0], params.textures[1], layer, clock, params.byteF);
}
} // namespace

bool SetWindRecord(IRenderWorld *world, int32_t windRecord)
{
	if (world == nullptr)
		return false;
	// Zero and an unknown number both end as a null wind, which still goes to SetWind, so a failed
	// lookup also ends the wind that was blowing.
	NDb::SWind *wind = windRecord != 0 ? NDb::Get<NDb::SWind>(windRecord) : nullptr;
	world->SetWind(wind);
	return wind != nullptr;
}

int SFocusObject::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &object);
	// The four words go out as one raw chunk of 16 bytes, so changing their number or type changes
	// the save format.
	saver.DataChunk(3, words, int(sizeof(words)), 1);
	return 0;
}

int SObjectAnimator::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &object);
	saver.AddObj(3, &animator);
	saver.AddObj(4, &position);
	return 0;
}

CSetRender::CSetRender(TSource *source, NGScene::CGameView *view) : pView(view)
{
	InstallRenderFaders();
	destination.Init(source, this);
	effectClock.Init();
	pWorldTime = new CCTime(0);
	pWorldTime->IncrementVersion();
	pSoundScene = CreateSoundScene();
	effectClock.Set(EFFECT_CLOCK_START);
	// The checker is made first because the crags loader takes it.
	pMaterialChecker = new CTerrainMaterialChecker(view);
	pCrags = new CCragsLoader(view, pMaterialChecker);
}

NSound::ISoundScene *CSetRender::GetSoundScene() { return AsSoundScene(pSoundScene); }

// ---- The frame --------------------------------------------------------------------------------

void CSetRender::Update(const SHMatrix *camera, uint32_t time)
{
	if (IsValid(pWorldTime))
	{
		// Time is set before anything is built, so nodes made during the sync below already see
		// this frame's time.
		pWorldTime->SetValue(time);
		pWorldTime->IncrementVersion();
	}
	if (IsValid(effectClock.pTime))
		effectClock.Advance(1.0f, NPlatform::GetTickCountMs());
	// Visits made by the sync can call UpdateTerrain, so the trackers run after it and take up
	// those patches in the same frame.
	destination.Sync();
	for (const CObj<CTerrainTracker> &tracker : trackers)
		if (IsValid(tracker))
			tracker->Update();
	RunRenderCommands(time);
	// Fading works on an identity matrix when there is no camera, while the sound scene below gets
	// the null itself and so keeps its listener.
	const SHMatrix cameraMatrix = camera != nullptr ? *camera : SHMatrix::Identity();
	nstl::vector<CObjectBase *> focused;
	for (const SFocusObject &entry : focus)
		focused.push_back(entry.object.GetPtr());
	RunOccluderFading(&fadeRecords, focused, cameraMatrix, &anyFaded);
	UpdateSoundScene(pSoundScene, time, camera);
}

void CSetRender::VisitEntry(TEntry *entry, NVisit::IVisObj *object)
{
	// The Add methods find their target through pCurrentEntry, a bare pointer to the caller's
	// entry that is set only for the length of this visit. Visits must not nest, as the inner one
	// would clear the outer one's entry.
	pCurrentEntry = entry;
	pCurrentObject = object;
	object->Visit(static_cast<NVisit::IRenderVisitor *>(this));
	pCurrentEntry = nullptr;
	pCurrentObject = nullptr;
}

void CSetRender::AddToCurrentEntry(CObjectBase *object)
{
	// Null is stored too, so an entry can hold empty slots that its readers must allow for.
	if (pCurrentEntry != nullptr)
		pCurrentEntry->push_back(object);
	else
		// Outside a visit nobody would hold it.
		CObj<CObjectBase> dropped(object);
}

// ---- Shared per-object state -------------------------------------------------------------------

void CSetRender::IndexObjectAnimators()
{
	// Equal sizes are taken to mean that the index is current. This holds because
	// GetObjectAnimator adds to both together and loading clears the index; code that removes or
	// reorders entries would have to clear it as well.
	if (animatorIndex.size() == objectAnimators.size())
		return;
	animatorIndex.clear();
	for (size_t i = 0; i < objectAnimators.size(); ++i)
		animatorIndex[objectAnimators[i].object.GetPtr()] = i;
}

// Looks the node up without making one, so an object that has no shared animator yet gives null.
CFuncBase<SFBTransform> *CSetRender::FindObjectValue(CObjectBase *object)
{
	IndexObjectAnimators();
	const auto found = animatorIndex.find(object);
	if (found == animatorIndex.end() || found->second >= objectAnimators.size())
		return nullptr;
	return objectAnimators[found->second].animator.GetPtr();
}

void CSetRender::FollowSkeleton(CObjectBase *owner, CFuncBase<NAnimation::SGrannySkeletonPose> *animator)
{
	SObjectAnimator *shared = GetObjectAnimator(owner);
	if (shared == nullptr)
		return;
	// The follower is kept while the animator it follows changes, so whoever took it from
	// FindSkeletonPose stays connected when the mesh is rebuilt.
	if (!IsValidObject(shared->skeleton))
		shared->skeleton = new CSkeletonPoseFollower;
	shared->skeleton->Follow(animator);
}

CObjectBase *CSetRender::FindSkeletonPose(CObjectBase *object)
{
	IndexObjectAnimators();
	const auto found = animatorIndex.find(object);
	if (found == animatorIndex.end() || found->second >= objectAnimators.size())
		return nullptr;
	CSkeletonPoseFollower *skeleton = objectAnimators[found->second].skeleton.GetPtr();
	// A follower with nothing to follow counts as no pose.
	return IsValidObject(skeleton) && skeleton->IsFollowing() ? skeleton : nullptr;
}

// The result points into the vector. A later call that adds an owner can reallocate it, so finish
// with the pointer before asking for another object.
SObjectAnimator *CSetRender::GetObjectAnimator(CObjectBase *owner)
{
	IndexObjectAnimators();
	const auto found = animatorIndex.find(owner);
	if (found != animatorIndex.end())
	{
		SObjectAnimator &shared = objectAnimators[found->second];
		if (IsValidObject(shared.animator))
			return &shared;
		// The position node is built on the animator, so both are replaced together.
		shared.animator = new CSimpleAnimator(pWorldTime);
		shared.position = new CVec3Convertor(shared.animator);
		return &shared;
	}
	SObjectAnimator made;
	made.object = owner;
	made.animator = new CSimpleAnimator(pWorldTime);
	made.position = new CVec3Convertor(made.animator);
	// The size before push_back is the index the new entry will get: with three entries stored,
	// the fourth owner maps to 3. Adding to both keeps their sizes equal and spares a rebuild of
	// the index.
	animatorIndex[owner] = objectAnimators.size();
	objectAnimators.push_back(made);
	return &objectAnimators.back();
}

CTerrainTracker *CSetRender::GetTerrainTracker(CObjectBase *terrain)
{
	NVisit::CCTerrainInfo *info = dynamic_cast<NVisit::CCTerrainInfo *>(terrain);
	if (!IsValidObject(info))
		return nullptr;
	// Terrain is matched by node identity, so two nodes describing the same ground would get two
	// trackers.
	for (const CObj<CTerrainTracker> &tracker : trackers)
		if (IsValid(tracker) && tracker->GetInfo() == info)
			return tracker;
	trackers.push_back(new CTerrainTracker(info, this));
	return trackers.back();
}

void CSetRender::ReportMissingModel(CObjectBase *owner)
{
	// Reported owners are remembered because a rebuilt object comes through here again and would
	// repeat the message.
	for (const CPtr<CObjectBase> &reported : reportedMissing)
		if (reported.GetPtr() == owner)
			return;
	reportedMissing.push_back(owner);
	GetConsoleOut() << "render: a world object has no model to draw (its record or geometry is missing); shown as a placeholder" << CConsoleStream::EndLine;
}

// ---- The world's visitor ----------------------------------------------------------------------

CObjectBase *CSetRender::CreateRenderNode(NDb::SModel *model)
{
	// The precache group goes to the caller and is not stored in the current entry.
	if (model == nullptr || !IsValid(pView))
		return nullptr;
	return pView->CreatePrecacheGroup(model);
}

void CSetRender::AddSound3D(uint32_t time, NDb::SSound *sound, CFuncBase<CVec3> *position)
{
	// Holding the node here releases it on the early return too, when the caller passed a fresh
	// one that nobody else owns.
	const CObj<CFuncBase<CVec3>> held(position);
	if (sound == nullptr)
		return;
	AddToCurrentEntry(CreateSound3D(pSoundScene, sound->GetRecordNumber(), position, time));
}

void CSetRender::AddSound2D(uint32_t time, NDb::SSound *sound)
{
	if (sound == nullptr)
		return;
	AddToCurrentEntry(CreateSound2D(pSoundScene, sound->GetRecordNumber(), time));
}

void CSetRender::SetWind(NDb::SWind *wind)
{
	// The same wind again: what sways keeps swaying under the holder it has.
	const NDb::SWind *previous = IsValid(pWind) ? pWind->GetRecord() : nullptr;
	if (wind == previous)
		return;
	// The new holder must be in place before the rebuild starts, because the Add methods read
	// pWind. Objects are redone by giving the destination its own source again, patches by staying
	// marked dirty until their tracker next updates.
	pWind = nullptr;
	if (wind != nullptr)
		pWind = CreateWindHolder(wind);
	// What was built sways under the wind it was built with (or stands still
	// without one): the objects and the terrain's patches are built again.
	if (destination.GetSource() != nullptr)
		destination.SetSource(destination.GetSource());
	for (const CObj<CTerrainTracker> &tracker : trackers)
		if (IsValid(tracker))
			tracker->MarkBuiltPatchesDirty();
}

void CSetRender::AddWindModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, const SFBTransform &placement)
{
	if (!IsValid(pView))
		return;
	const NGScene::SCreateInfo info = MakeCreateInfo(SObjectTag{objectValue, nullptr, 0});
	// An effect marked for the wind sways under a transformer of the current wind.
	if (effect != nullptr && effect->Flag7 != 0 && IsValid(pWind))
	{
		// The sway runs on the effect clock, while the effect itself plays on the world time. The
		// transformer goes into the entry along with the object it moves, so the entry lets go of
		// both together.
		const CObj<CWindTransformer> transformer = CreateWindTransformer(pWind, GetEffectClock(), placement, effect->Value8);
		AddToCurrentEntry(transformer);
		AddToCurrentEntry(pView->CreateObject(effect, int32_t(time), pWorldTime, transformer.GetPtr(), info, nullptr, nullptr, NAnimation::SSkeletonKey(), nullptr));
		return;
	}
	AddToCurrentEntry(pView->CreatePlacedObject(effect, int32_t(time), pWorldTime, placement, info, nullptr, nullptr));
}

void CSetRender::AddModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, CFuncBase<SFBTransform> *transform)
{
	const CObj<CFuncBase<SFBTransform>> held(transform);
	if (!IsValid(pView))
		return;
	const NGScene::SCreateInfo info = MakeCreateInfo(SObjectTag{objectValue, nullptr, 0});
	// Starts as the caller's transform and is swapped for a transformer on top of it when wind
	// applies, so one CreateObject call serves both cases.
	CObj<CFuncBase<SFBTransform>> placement = transform;
	if (effect != nullptr && effect->Flag7 != 0 && IsValid(pWind))
	{
		const CObj<CWindTransformer> transformer = CreateFollowingWindTransformer(pWind, GetEffectClock(), transform, effect->Value8);
		AddToCurrentEntry(transformer);
		placement = transformer.GetPtr();
	}
	AddToCurrentEntry(pView->CreateObject(effect, int32_t(time), pWorldTime, placement.GetPtr(), info, nullptr, nullptr, NAnimation::SSkeletonKey(), nullptr));
}

void CSetRender::AddPointLight(const CVec3 &colour, const CVec3 &position, float radius)
{
	// A zero or negative radius makes no light, but the entry still receives a null in its place.
	if (radius <= 0 || !IsValid(pView))
	{
		AddToCurrentEntry(nullptr);
		return;
	}
	AddToCurrentEntry(pView->AddPointLight(colour, position, radius));
}

void CSetRender::UpdateTerrain(int32_t column, int32_t row, NVisit::CCTerrainInfo *info)
{
	if (CTerrainTracker *tracker = GetTerrainTracker(info))
		tracker->MarkPatchDirty(column, row);
}

CObjectBase *CSetRender::AddTerrainObject(NDb::SModel *model, const SFBTransform &placement, const nstl::vector<CVec2> &footprint,
	uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *fader, CObjectBase *owner, int32_t extraValue,
	int32_t geometrySelector)
{
	// These holders keep both nodes alive through the build and let them go on each return, in
	// case the caller passed them without an owner.
	const CObj<CObjectBase> heldTerrain(terrain), heldFader(fader);
	if (!IsValid(pView))
		return nullptr;
	const SObjectTag tag{objectValue, owner, extraValue, ModelWindParameter(model)};
	nstl::vector<NGScene::SGeometryPart> parts;
	pView->CreateGeometryParts(model, &parts, 0, geometrySelector);
	nstl::vector<CObj<CObjectBase>> made;
	CObjectBase *answer = nullptr;
	if (parts.empty())
	{
		// A model that yields no geometry parts is drawn as a placeholder, so the object still
		// shows on screen.
		ReportMissingModel(owner);
		const CObj<NGScene::CCFBTransform> node = new NGScene::CCFBTransform(placement);
		answer = BuildPlaceholder(this, node, tag);
		made.push_back(answer);
	}
	else
	{
		const SSplitParts split = SplitParts(this, parts, false);
		// Either terrain parts in the model or a non-empty footprint is enough to turn the terrain
		// flag on.
		answer = BuildStillParts(this, split.still, placement, split.terrainParts || !footprint.empty(), terrain, footprint, gridSelector, tag,
			fader, &made);
	}
	// The answer is a bare pointer; the entry's hold on these objects keeps it alive once this
	// local list is gone.
	for (const CObj<CObjectBase> &object : made)
		AddToCurrentEntry(object);
	return answer;
}

void CSetRender::AddIgnored(int32_t, int32_t, CObjectBase *object, int32_t)
{
	const CPtr<CObjectBase> looked(object);
}

CSimpleAnimator *CSetRender::CreateAnimator(const nstl::vector<NVisit::SPlacedPart> &keys)
{
	// The new animator has no holder yet, so the caller must take it. It is separate from the
	// shared one that GetObjectAnimator keeps.
	CSimpleAnimator *animator = new CSimpleAnimator(pWorldTime);
	animator->SetKeys(keys);
	return animator;
}

void CSetRender::AddColorFilter(const CVec4 &colour)
{
	if (pCurrentEntry == nullptr)
		return;
	// New objects gather here first, so the entry does not grow while the builder is working from
	// it.
	nstl::vector<CObj<CObjectBase>> made;
	BuildColorFilter(pView, colour, *pCurrentEntry, &made);
	for (const CObj<CObjectBase> &object : made)
		AddToCurrentEntry(object);
}

void CSetRender::AddAnimatedObject(NDb::SModel *model, NDb::SAnimSet *animSet, const nstl::vector<NVisit::SPlacedPart> &keys,
	const nstl::vector<CVec2> &footprint, uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *owner,
	int32_t extraValue, int32_t geometrySelector)
{
	SAnimatedObjectDesc desc;
	desc.model = model;
	desc.animSet = animSet;
	desc.keys = keys;
	desc.footprint = footprint;
	desc.gridSelector = gridSelector;
	desc.terrain = terrain;
	// The tag carries the model's wind parameter, as in AddTerrainObject; AddModel leaves it out.
	desc.tag = SObjectTag{objectValue, owner, extraValue, ModelWindParameter(model)};
	desc.geometrySelector = geometrySelector;
	nstl::vector<CObj<CObjectBase>> made;
	BuildAnimatedObject(this, desc, &made, nullptr);
	for (const CObj<CObjectBase> &object : made)
		AddToCurrentEntry(object);
}

CObjectBase *CSetRender::CreatePatchObject(CTerrainMaterialCreator *material, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
	const STerrainObjectOptions &options)
{
	const CObj<CPtrFuncBase<NGScene::CObjectInfo>> heldGeometry(geometry);
	if (!IsValid(pView) || geometry == nullptr)
		return nullptr;
	// A material that is absent or does not supply an IMaterial falls back to a flat tile colour.
	// With no material at all, tile record 0 is used, which gives (0.35, 0.45, 0.25).
	NGScene::IMaterial *drawn = material != nullptr ? dynamic_cast<NGScene::IMaterial *>(material->GetMaterial()) : nullptr;
	if (drawn == nullptr)
		drawn = pView->GetColorMaterial(TileColour(material != nullptr ? material->GetParams().tileRecord : 0));
	NGScene::SCreateInfo info;
	// Only the low 16 bits of the flags survive: 0x10001 becomes 1.
	info.partFlags = uint16_t(options.flags);
	info.owner = options.owner;
	info.id = options.extra;
	// Rebuilt patches let their old parts go, so they are moving parts at a fixed place.
	const CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(SFBTransform());
	return pView->GetScene()->CreateDynamicPart(geometry, drawn, placement, NGScene::MakePartInfo(info, false, options.solid, 0));
}

CObjectBase *CSetRender::CreateSwayingGroundObject(CPtrFuncBase<NGScene::CObjectInfo> *geometry, NGScene::IMaterial *material,
	const SFBTransform &worldPlacement, float windParameter, const STerrainObjectOptions &options)
{
	const CObj<CPtrFuncBase<NGScene::CObjectInfo>> heldGeometry(geometry);
	// Swaying needs a wind whose map is valid; without one the answer is null and nothing is
	// built.
	if (!IsValid(pView) || geometry == nullptr || material == nullptr || !IsValid(pWind) || !pWind->IsMapValid())
		return nullptr;
	// The object patch's vertices lie in world space: the shear bends them in the model's frame.
	NGScene::SGeometryPart part;
	part.mesh = geometry;
	part.material = material;
	part.partIndex = -1;
	part.skinned = 1;
	part.secondFlag = 1;
	SWindMeshArgs args;
	args.holder = pWind;
	args.view = pView;
	args.windParameter = windParameter;
	args.clock = GetEffectClock();
	args.options.partFlags = 0;
	args.options.detail = options.value;
	args.options.owner = options.owner;
	args.options.id = options.extra;
	// The mesh is drawn at the default transform because its vertices are already in place.
	// Drawing it at worldPlacement would move it twice, so that placement is passed separately,
	// for the bending.
	return CreatePlacedWindAffectedMesh(args, {part}, SFBTransform(), worldPlacement);
}

void CSetRender::AddPatchFeatures(const STerrainPatchBuild &build)
{
	AddPatchDecorations(this, build);
	BuildPatchFeatures(build, pCrags, pView);
}

void CSetRender::AddWaterFeatures(const STerrainPatchBuild &build)
{
	if (build.built == nullptr)
		return;
	SPatchWaterArgs args;
	args.view = pView;
	args.clock = GetEffectClock();
	// The materials are the patch's own, kept with what it built.
	const CObj<NGScene::IMaterial> water = MakeShoreMaterial(pView, WATER_MATERIAL_RECORD, args.clock, false);
	const CObj<NGScene::IMaterial> surf = MakeShoreMaterial(pView, SURF_MATERIAL_RECORD, args.clock, true);
	// When a material record is missing its null is stored and passed on as well, so either shore
	// material can be absent without the other.
	build.built->push_back(water.GetPtr());
	build.built->push_back(surf.GetPtr());
	args.water = water;
	args.surf = surf;
	args.effects = !NGfx::IsFixedFunctionOnly();
	BuildPatchWater(build, args);
}

// Layers use the same crags loader as AddPatchFeatures, together with the material checker that
// loader was built with.
void CSetRender::AddLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer) { BuildLayerFeatures(build, layer, pCrags, pMaterialChecker); }

// ---- Saving -----------------------------------------------------------------------------------

int CSetRender::Serialize(IBinSaver &saver)
{
	// The chunk numbers tie each field to existing saves and must stay as they are. The list of
	// reported owners and the placeholder count are not written, nor is animatorIndex, which can
	// be derived again.
	saver.AddPtr(2, &pView);
	saver.AddStruct(3, &destination);
	saver.AddObj(4, &pWorldTime);
	saver.AddVector(5, &objectAnimators);
	saver.AddObj(7, &pSoundScene);
	saver.AddVector(8, &focus);
	saver.AddObj(10, &pCrags);
	saver.AddObj(11, &pMaterialChecker);
	saver.AddObjVector(12, &trackers);
	saver.AddObj(13, &effectClock.pTime);
	saver.AddPtrVector(14, &commands);
	saver.AddObj(15, &pWind);
	saver.AddVector(16, &fadeRecords);
	saver.Add(17, &anyFaded);
	if (saver.IsReading())
	{
		InstallRenderFaders();
		// The index is keyed by address, and loaded objects have new ones, so the old keys are
		// useless. The next lookup fills it again.
		animatorIndex.clear();
		effectClock.Restart();
		// Loaded trackers are told again whom to build through, as GetTerrainTracker does for new
		// ones when it passes this render world to their constructor.
		for (const CObj<CTerrainTracker> &tracker : trackers)
			if (IsValid(tracker))
				tracker->SetObjectMaker(this);
	}
	return 0;
}
} // namespace NRender
