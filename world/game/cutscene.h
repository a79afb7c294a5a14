#pragma once
// A cut-scene: an animated scene played in a world of its own. Starting it
// builds that world from the scene's map, puts every actor of the scene as a
// render object at the scene's place, plays the actors' action once and
// lets them idle afterwards; the scene is over when its world's clock passes
// the end of the longest action. A player holds the running cut-scene and
// the cut-scene screen shows its world, advancing that world's clock.
//
// The scene's world and its objects belong to the tracker the cut-scene is
// created with, the game's own.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_anim_scene.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
class CCutscene : public ICutscene, public CRMBase
{
	// A cut-scene is never cloned: its world is not copied.
	OBJECT_NOCOPY_METHODS(CCutscene);

public:
	static constexpr uint32_t CLASS_ID = 0x501684C0;
	// The action every actor plays once (animation kind 12, "idle00").
	static constexpr int32_t ACTOR_ACTION = 12;

	CCutscene() = default;
	// Registers with the tracker; no world and no actors until Start.
	CCutscene(CRMVersionTracker *tracker, NDb::SAnimScene *scene);

	NDb::SAnimScene *GetScene() override { return pScene.GetPtr(); }
	IWorld *GetWorld() override { return pWorld.GetPtr(); }
	const CVec3 &GetPosition() override { return vCentre; }
	// Unsigned: the end time is below the world time of the scene's world.
	bool IsFinished() override;

	// Builds the scene's world with its clock at the start time, populates it
	// from the scene's map and places the actors on the map's start floor.
	// Without that floor (or without a map) the world stays without actors
	// and the scene ends at once.
	void Start(uint32_t startTime);

	const nstl::vector<CObj<CRenderObjectSync>> &GetActors() const { return actors; }
	uint32_t GetEndTime() const { return nEndTime; }

	// Its world-object part is not saved: chunks 2 the tracker, 3 the scene
	// record, 4 the world, 6 the actors, 5 the centre, 7 the end time, in
	// that order.
	int Serialize(IBinSaver &saver) override;

private:
	// A render object of the model at the floor's source, added to the floor
	// and to the actors; answers its figure.
	CAnimatedCreature *AddActor(IAdvMapFloor *floor, const NDb::SAnimSceneModel &model);

	CPtr<CRMVersionTracker> pSceneTracker;
	NDb::CRecordRef<NDb::SAnimScene> pScene;
	CObj<IWorld> pWorld;
	nstl::vector<CObj<CRenderObjectSync>> actors;
	CVec3 vCentre;
	uint32_t nEndTime = 0;
};

// Creates the cut-scene over the tracker (an object that is one) and starts
// it at the start time; null when the object is not a tracker.
CCutscene *CreateCutscene(CObjectBase *tracker, NDb::SAnimScene *scene, uint32_t startTime);
} // namespace NWorld
