#pragma once
// The render world: mirrors the visual objects of one synchronisation source
// of the game world into scene objects of a game view. It never reads the
// world's rules or state: once per drawn frame it follows the source, throws
// away everything it built for each object that changed and asks the object
// to describe itself again through the render visitor. What a description
// builds belongs to that object's entry; the render commands, the fade
// records and the terrain trackers are the render world's own.
#include <cstdint>
#include <unordered_map>

#include "fileio/text_records.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "render/occluder_fading.h"
#include "render/skeleton_pose_follower.h"
#include "render/sync_destination.h"
#include "render/timeline_nodes.h"
#include "terrain/ambience/wind.h"
#include "terrain/features/crags_loader.h"
#include "terrain/terrain_tracker.h"
#include "world/state/vis_obj.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"
#include "world/view/terrain_region.h"

namespace NGScene
{
class CGameView;
}
namespace NSound
{
class ISoundScene;
}
namespace NDb
{
struct SAnimSet;
}

namespace NRender
{
// A world object the screen keeps in view; the four words are the screen's.
struct SFocusObject
{
	CPtr<CObjectBase> object;
	int32_t words[4] = {};
	// Chunks 2 object, 3 the words.
	int Serialize(IBinSaver &saver);
};

// What screens see of a render world.
class IRenderWorld : public CObjectBase
{
public:
	// The world time node: the screen's display time in milliseconds.
	virtual CCTime *GetTime() = 0;
	// The transform node that moves the world object along its timeline, or null.
	virtual CFuncBase<SFBTransform> *FindObjectValue(CObjectBase *object) = 0;
	// The per-frame step. camera: the camera's placement (view to world, its
	// last column the camera's position), null for none.
	virtual void Update(const SHMatrix *camera, uint32_t time) = 0;
	// The objects kept in view: what stands between them and the camera fades out.
	virtual void SetObjectList(const nstl::vector<SFocusObject> &list) = 0;
	virtual NSound::ISoundScene *GetSoundScene() = 0;
	// The wind that bends marked models from now on (null: none).
	virtual void SetWind(NDb::SWind *wind) = 0;
};

// What the screens call with the wind record a map or arena description
// names: the render world's wind from now on. 0 (no record) or a number the
// database does not hold as a wind gives no wind; answers whether the
// record was found.
bool SetWindRecord(IRenderWorld *world, int32_t windRecord);

// One object's shared transform node and the position taken from it: a
// rebuilt object keeps them, so its movement goes on.
struct SObjectAnimator
{
	CPtr<CObjectBase> object;
	CObj<CSimpleAnimator> animator;
	CObj<CVec3Convertor> position;
	// The pose of the skeleton its newest animated mesh plays (made on
	// first use; not saved: the object's next build hands it its animator).
	CObj<CSkeletonPoseFollower> skeleton;
	// Chunks 2 object, 3 animator, 4 position.
	int Serialize(IBinSaver &saver);
};

// A lightmap file the apply-lightmaps command may read: "bin\lightmaps\"
// and a plain name (no separators, colons, control characters or "..").
bool IsLightmapFileName(const nstl::string &name);

class CSetRender : public IRenderWorld,
				   public NVisit::IRenderVisitor,
				   public NVisit::ISkeletonSource,
				   public ITerrainObjectMaker
{
	OBJECT_NOCOPY_METHODS(CSetRender);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C14;
	using TEntry = nstl::vector<CObj<CObjectBase>>;
	using TSource = CSyncSrc<NVisit::IVisObj>;

	// For loading: what it refers to comes back from the save.
	CSetRender() = default;
	CSetRender(TSource *source, NGScene::CGameView *view);

	// IRenderWorld
	CCTime *GetTime() override { return pWorldTime.GetPtr(); }
	CFuncBase<SFBTransform> *FindObjectValue(CObjectBase *object) override;
	void Update(const SHMatrix *camera, uint32_t time) override;
	void SetObjectList(const nstl::vector<SFocusObject> &list) override { focus = list; }
	NSound::ISoundScene *GetSoundScene() override;
	void SetWind(NDb::SWind *wind) override;
	CWindHolder *GetWind() const { return pWind.GetPtr(); }
	CObjectBase *GetSoundSceneObject() const { return pSoundScene.GetPtr(); }

	// The world's render visitor (the world objects call these from Visit).
	CObjectBase *CreateRenderNode(NDb::SModel *model) override;
	void AddRenderCmd(NVisit::CRenderCmd *command) override;
	void AddSound3D(uint32_t time, NDb::SSound *sound, CFuncBase<CVec3> *position) override;
	void AddWindModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, const SFBTransform &placement) override;
	void AddPointLight(const CVec3 &colour, const CVec3 &position, float radius) override;
	// Terrain regions: the patch of the region is rebuilt on the next Update.
	void UpdateTerrain(int32_t column, int32_t row, NVisit::CCTerrainInfo *info) override;

	CSimpleAnimator *CreateAnimator(const nstl::vector<NVisit::SPlacedPart> &keys) override;
	void AddModel(uint32_t time, NDb::SEffect *effect, int32_t objectValue, CFuncBase<SFBTransform> *transform) override;
	void AddSound2D(uint32_t time, NDb::SSound *sound) override;
	// Tints everything the current entry holds so far.
	void AddColorFilter(const CVec4 &colour) override;
	void AddAnimatedObject(NDb::SModel *model, NDb::SAnimSet *animSet, const nstl::vector<NVisit::SPlacedPart> &keys,
		const nstl::vector<CVec2> &footprint, uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *owner,
		int32_t extraValue, int32_t geometrySelector) override;
	// A still model that may join the terrain: kept by the entry and answered.
	CObjectBase *AddTerrainObject(NDb::SModel *model, const SFBTransform &placement, const nstl::vector<CVec2> &footprint,
		uint8_t gridSelector, CObjectBase *terrain, int32_t objectValue, CObjectBase *fader, CObjectBase *owner, int32_t extraValue,
		int32_t geometrySelector) override;
	// Builds nothing.
	void AddIgnored(int32_t first, int32_t second, CObjectBase *object, int32_t fourth) override;

	// The terrain's drawing side: a ground mesh as a scene part.
	CObjectBase *CreatePatchObject(CTerrainMaterialCreator *material, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const STerrainObjectOptions &options) override;
	// A ground-lying part marked to sway, under the current wind.
	CObjectBase *CreateSwayingGroundObject(CPtrFuncBase<NGScene::CObjectInfo> *geometry, NGScene::IMaterial *material,
		const SFBTransform &worldPlacement, float windParameter, const STerrainObjectOptions &options) override;
	// The terrain's decorations, cliffs and roads, from the view's models and cliff pieces.
	void AddPatchFeatures(const STerrainPatchBuild &build) override;
	void AddLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer) override;
	// The patch's water and surf (with the shore materials of the data), waves and foam.
	void AddWaterFeatures(const STerrainPatchBuild &build) override;
	CCragsLoader *GetCragsLoader() const { return pCrags.GetPtr(); }
	CTerrainMaterialChecker *GetMaterialChecker() const { return pMaterialChecker.GetPtr(); }

	// Used by the builders and the synchronisation destination.
	void VisitEntry(TEntry *entry, NVisit::IVisObj *object);
	void AddToCurrentEntry(CObjectBase *object);
	NGScene::CGameView *GetView() const { return pView.GetPtr(); }
	CCTime *GetEffectClock() const { return effectClock.pTime.GetPtr(); }
	// The shared transform node of the owner (made on first use) with its position node.
	SObjectAnimator *GetObjectAnimator(CObjectBase *owner);
	// The owner's skeleton pose follows this animator from now on.
	void FollowSkeleton(CObjectBase *owner, CFuncBase<NAnimation::SGrannySkeletonPose> *animator);
	// NVisit::ISkeletonSource: null until an animated mesh of the object was built.
	CObjectBase *FindSkeletonPose(CObjectBase *object) override;
	// The tracker of a terrain information node (made on first use); null for another kind of node.
	CTerrainTracker *GetTerrainTracker(CObjectBase *terrain);
	void AddFadeRecord(const SFadeRecord &record) { fadeRecords.push_back(record); }
	// Says once per world object that its model record is missing.
	void ReportMissingModel(CObjectBase *owner);
	// Counts the placeholders built since the render world was made.
	void NotePlaceholder() { ++placeholders; }
	int GetPlaceholderCount() const { return placeholders; }

	const COrdinarySyncDst<NVisit::IVisObj, CSetRender> &GetDestination() const { return destination; }
	int GetCommandCount() const { return int(commands.size()); }
	int GetFadeRecordCount() const { return int(fadeRecords.size()); }
	int GetTrackerCount() const { return int(trackers.size()); }
	bool IsAnyFaded() const { return anyFaded; }

	// 2 game view, 3 destination, 4 world time, 5 object animators, 7 sound
	// scene, 8 focus objects, 10 crags loader, 11 terrain material checker,
	// 12 terrain trackers, 13 effect clock, 14 render commands, 15 wind,
	// 16 fade records, 17 any faded.
	int Serialize(IBinSaver &saver) override;

private:
	// Rebuilds the lookup after loading (the map is saved as a list).
	void IndexObjectAnimators();
	void RunRenderCommands(uint32_t time);
	void ExecuteCommand(NVisit::CRenderCmd *command);

	TEntry *pCurrentEntry = nullptr;
	CObjectBase *pCurrentObject = nullptr;
	CPtr<NGScene::CGameView> pView;
	COrdinarySyncDst<NVisit::IVisObj, CSetRender> destination;
	CObj<CCTime> pWorldTime;
	nstl::vector<SObjectAnimator> objectAnimators;
	// Index into objectAnimators by object; rebuilt after loading.
	std::unordered_map<const CObjectBase *, size_t> animatorIndex;
	CObj<CObjectBase> pSoundScene;
	nstl::vector<SFocusObject> focus;
	CObj<CCragsLoader> pCrags;
	CObj<CTerrainMaterialChecker> pMaterialChecker;
	nstl::vector<CObj<CTerrainTracker>> trackers;
	STimeTicker effectClock;
	nstl::vector<CPtr<NVisit::CRenderCmd>> commands;
	nstl::vector<SFadeRecord> fadeRecords;
	bool anyFaded = false;
	nstl::vector<CPtr<CObjectBase>> reportedMissing;
	CObj<CWindHolder> pWind;
	int placeholders = 0;
};
} // namespace NRender
