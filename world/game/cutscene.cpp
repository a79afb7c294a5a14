/*
 * Runs an animated scene in a separate world. CreateCutscene checks the tracker and calls Start,
 * which creates and populates the world, places the actors through AddActor and works out the end
 * time. IsFinished then only compares that time with the world's clock, so the scene ends only if
 * something else advances the clock.
 */
#include "world/game/cutscene.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"
#include "world/view/animated_creature.h"
#include "world/view/render_object.h"

REGISTER_CLASS(NWorld::CCutscene::CLASS_ID, NWorld::CCutscene)

namespace NWorld
{
namespace
{
// The difficulty the scene's world is made with.
constexpr int32_t SCENE_WORLD_DIFFICULTY = 1;

// Gives null for a missing floor or an invalid terrain, and Start passes that null on to
// TileToWorld.
const NVisit::STerrainInfo *FloorTerrain(IAdvMapFloor *floor)
{
	ITerrain *terrain = floor != nullptr ? floor->GetTerrain() : nullptr;
	return IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
}
} // namespace

CCutscene::CCutscene(CRMVersionTracker *tracker, NDb::SAnimScene *scene)
	: CRMBase(tracker), pSceneTracker(tracker), pScene(scene)
{
}

bool CCutscene::IsFinished()
{
	// A scene that has no world (never started) has nothing to show.
	if (!IsValid(pWorld))
		return true;
	// The comparison is strict: with an end time of 6200 the scene still runs at 6200 and is over
	// at 6201.
	return nEndTime < pWorld->GetWorldTime();
}

// The floor must not be null, as its sync source is read unchecked. The model stays in both lists
// even when its figure is null, so callers must test the result.
CAnimatedCreature *CCutscene::AddActor(IAdvMapFloor *floor, const NDb::SAnimSceneModel &model)
{
	const CObj<CRenderObject> renderObject = new CRenderObject(pSceneTracker, model.model, nullptr, model.animSet);
	const CObj<CRenderObjectSync> actor = new CRenderObjectSync(floor->GetSyncSource(), pSceneTracker, renderObject);
	actors.push_back(actor);
	floor->AddObject(renderObject);
	// Its figure changes now: the views rebuild it once the change is committed.
	actor->MarkChanged();
	return renderObject->GetFigure();
}

void CCutscene::Start(uint32_t startTime)
{
	MarkChanged();
	pWorld = CreateWorld(pSceneTracker.GetPtr(), SCENE_WORLD_DIFFICULTY, startTime);
	const NDb::SAdvMapDesc *map = pScene ? pScene->map.GetPtr() : nullptr;
	if (map == nullptr)
		return;
	PopulateObjects(pWorld, map, false);
	if (!pWorld->IsValidFloor(map->startFloor))
		return;
	IAdvMapFloor *floor = pWorld->GetFloor(map->startFloor);
	const NDb::SAnimSceneStart &start = pScene->start;
	vCentre = TileToWorld(start.position.x, start.position.y, FloorTerrain(floor));
	const uint32_t now = pWorld->GetWorldTime();
	const CVec3 noOffset(0, 0, 0);
	uint32_t longest = 0;
	for (const NDb::SAnimSceneModel &model : pScene->actors)
	{
		CAnimatedCreature *figure = AddActor(floor, model);
		if (figure == nullptr)
			continue;
		figure->SetAnimation(now, vCentre, start.direction, false);
		const uint32_t length = figure->PlayAction(ACTOR_ACTION, now, noOffset, vCentre, start.direction);
		// The follow-up is queued for the moment the action ends: an action of 800 begun at 5000
		// is followed at 5800.
		figure->QueueAnimation(now + length, noOffset, vCentre, start.direction);
		if (length > longest)
			longest = length;
	}
	// The longest action decides: lengths 800 and 1200 from 5000 give 6200. The further model
	// below is placed afterwards and does not prolong the scene.
	nEndTime = now + longest;
	if (pScene->modelB.model)
	{
		// The further model stands still at the centre of the map.
		const CVec3 middle((float(map->sizeX) * 0.5f + 0.5f) * 2.0f, (float(map->sizeY) * 0.5f + 0.5f) * 2.0f, 0.0f);
		if (CAnimatedCreature *figure = AddActor(floor, pScene->modelB))
			figure->SetAnimation(now, middle, 0.0f, true);
	}
}

int CCutscene::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pSceneTracker);
	saver.AddRecordRef(3, &pScene);
	saver.AddObj(4, &pWorld);
	saver.Add(6, &actors);
	saver.Add(5, &vCentre);
	saver.Add(7, &nEndTime);
	return 0;
}

// A null tracker also fails the cast and gives null. The result is a bare new object, which the
// caller has to hold in an owning reference.
CCutscene *CreateCutscene(CObjectBase *tracker, NDb::SAnimScene *scene, uint32_t startTime)
{
	CRMVersionTracker *versionTracker = dynamic_cast<CRMVersionTracker *>(tracker);
	if (versionTracker == nullptr)
		return nullptr;
	CCutscene *cutscene = new CCutscene(versionTracker, scene);
	cutscene->Start(startTime);
	return cutscene;
}
} // namespace NWorld
