// Cut-scenes and the render synchronisation objects: a scene builds a world
// of its own from its map, puts its actors at its place, plays their action
// and ends with the longest one; the actors reach the views through the
// floor's source as free-standing render objects; the cut-scene and the
// synchronised objects are saved, loaded and rolled back with the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/game/adv_map_floor.h"
#include "world/game/cutscene.h"
#include "world/game/world.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_records.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"
#include "world/view/animated_creature.h"
#include "world/view/figure_animator.h"
#include "world/view/render_object.h"
#include "world/view/rm_sync_base.h"
#include "world/view/tests/view_recorders.h"
#include "world/world_registrations.h"

// Checks cut-scenes against a small record database built in memory, with animation lengths
// supplied by a fake animator instead of real skeleton data. The fixture fills the records and
// installs the animator's factory before a test body runs; the test then creates a cut-scene on
// the fixture's tracker and compares end time, actor queues and visitor output with numbers worked
// out from those lengths. The persistence tests add a commit and a structure saver, and compare
// checksums or whole byte buffers. The factory is global state, so the fixture remembers the
// previous one and puts it back.
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace NCutsceneTest
{
namespace
{
using namespace NWorld;

// Models 1 and 2 play their animations for 1.5 s and 2.5 s.
std::map<int32_t, float> &AnimationSeconds()
{
	// Kept in a function because the factory is a free function and has no fixture to read from.
	// The map outlives a single test, so SetUp assigns it whole.
	static std::map<int32_t, float> seconds;
	return seconds;
}

// Stands in for the skeleton animator: it plays nothing and gives one fixed length whichever
// animation is asked about, so expected times depend on the model alone.
class CTestAnimator : public IFigureAnimator
{
	OBJECT_BASIC_METHODS(CTestAnimator);

public:
	float seconds = 0;

	int32_t PlayAnimation(uint32_t, NDb::SBasicSkelAnim *, float, int32_t) override { return 0; }
	float GetDuration(int32_t) override { return seconds; }
	int GetTextKeyTimes(nstl::vector<float> *times, int32_t, const char *) override
	{
		// The output is emptied as well as the count being zero, so a caller reusing a vector
		// finds no old key times in it.
		times->clear();
		return 0;
	}
};

IFigureAnimator *MakeTestAnimator(NDb::SModel *model)
{
	CTestAnimator *animator = new CTestAnimator;
	// Indexing inserts a zero for a model number that is not listed, so a new test model without
	// an entry gets an animation of 0 s rather than an error.
	animator->seconds = AnimationSeconds()[model->GetRecordNumber()];
	return animator;
}

template <class T> T *MakeRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

class CutsceneTest : public ::testing::Test
{
protected:
	// GoogleTest constructs a new fixture object for each test, so versions and object ids do not
	// carry over from one test to the next.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	NDb::SAnimScene *scene = nullptr;
	NDb::SAdvMapDesc *map = nullptr;
	TFigureAnimatorFactory previousFactory = nullptr;

	void SetUp() override
	{
		// Records are looked up by number in a shared cache; without clearing it, the lists filled
		// below with push_back would grow from test to test.
		NDb::ClearCache();
		// Model 3 is given the longest animation on purpose: if it counted towards the length, a
		// scene started at 10000 would end at 14000 instead of 12500.
		AnimationSeconds() = {{1, 1.5f}, {2, 2.5f}, {3, 4.0f}};
		previousFactory = SetFigureAnimatorFactory(&MakeTestAnimator);
		NDb::SAnimSet *animSet = MakeRecord<NDb::SAnimSet>(20);
		NDb::SAnimSet::SNamedAnimation idle;
		idle.name = "idle00";
		idle.animation = MakeRecord<NDb::SBasicSkelAnim>(10);
		animSet->animations.push_back(idle);

		map = MakeRecord<NDb::SAdvMapDesc>(700);
		map->sizeX = 16;
		map->sizeY = 16;
		NDb::SAdvMapStatic *rock = MakeRecord<NDb::SAdvMapStatic>(701);
		rock->position = CVec3(3, 3, 0);
		rock->shared = MakeRecord<NDb::SAdvMapStaticShared>(1);
		map->objects.push_back(rock);

		scene = MakeRecord<NDb::SAnimScene>(800);
		scene->map = map;
		for (int32_t model : {1, 2})
		{
			NDb::SAnimSceneModel actor;
			actor.model = MakeRecord<NDb::SModel>(model);
			actor.animSet = animSet;
			scene->actors.push_back(actor);
		}
		scene->start.position = CVec2(5, 6);
		scene->start.direction = 0.5f;
		// The further model is a field apart from the actors list, yet the cut-scene returns it as
		// the third entry of GetActors, after the two actors.
		scene->modelB.model = MakeRecord<NDb::SModel>(3);
		scene->modelB.animSet = animSet;
		// Runs after the records are filled in, so that their post-load step sees the finished
		// data.
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		// Restored here rather than in a test body, so it also happens after a failed assertion
		// and after the test that sets the factory to null.
		SetFigureAnimatorFactory(previousFactory);
		NDb::ClearCache();
	}

	CWorld *WorldOf(CCutscene *cutscene) { return dynamic_cast<CWorld *>(cutscene->GetWorld()); }
	// The index is not checked, so a test has to assert the number of actors before calling this.
	CRenderObject *ActorObject(CCutscene *cutscene, size_t index) { return cutscene->GetActors()[index]->GetRenderObject(); }
};

TEST_F(CutsceneTest, TwoActorsOfFifteenAndTwentyFiveHundredMillisecondsStartedAtTenSecondsEndAtTwelveAndAHalf)
{
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
	ASSERT_TRUE(IsValid(cutscene));
	EXPECT_EQ(cutscene->GetScene(), scene);
	CWorld *world = WorldOf(cutscene);
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->GetVersionTracker(), tracker.GetPtr());
	EXPECT_EQ(world->GetWorldTime(), 10000u);
	EXPECT_EQ(cutscene->GetEndTime(), 12500u);

	struct SMoment
	{
		uint32_t time;
		bool finished;
	};
	// The end time itself still belongs to the scene: at 12500 it is running, and the first
	// finished millisecond is 12501.
	for (const SMoment &moment : {SMoment{10000, false}, SMoment{12499, false}, SMoment{12500, false}, SMoment{12501, true}})
	{
		world->SetWorldTime(moment.time);
		EXPECT_EQ(cutscene->IsFinished(), moment.finished) << moment.time;
	}
}

TEST_F(CutsceneTest, TheActorsStandAtTheScenesPlacePlayTheirActionOnceAndIdleAfterwards)
{
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
	CWorld *world = WorldOf(cutscene);
	ASSERT_EQ(world->GetFloors().size(), 1u);
	const CVec3 centre = TileToWorld(5, 6, world->GetFloor(0)->GetTerrain()->GetTerrainInfo());
	EXPECT_EQ(cutscene->GetPosition(), centre);
	// The map's rock, the terrain, two actors and the further model.
	ASSERT_EQ(cutscene->GetActors().size(), 3u);
	EXPECT_EQ(world->GetFloor(0)->GetObjects().size(), 5u);

	// The animator's 1.5 s and 2.5 s in milliseconds, so the idle parts are expected to start at
	// 11500 and 12500.
	const uint32_t lengths[] = {1500, 2500};
	for (size_t i = 0; i < 2; ++i)
	{
		SCOPED_TRACE(i);
		CRenderObject *actor = ActorObject(cutscene, i);
		EXPECT_EQ(actor->GetModel()->GetRecordNumber(), int32_t(i + 1));
		EXPECT_EQ(cutscene->GetActors()[i]->GetSyncSrc(), world->GetFloor(0)->GetSyncSource());
		const nstl::vector<NVisit::SPlacedPart> &queue = actor->GetFigure()->GetQueue();
		// Three parts are queued: two that begin with the scene, the second being the action, and
		// the idle part that begins when the action's length is over.
		ASSERT_EQ(queue.size(), 3u);
		EXPECT_EQ(queue[0].startTime, 10000u);
		EXPECT_EQ(queue[1].startTime, 10000u);
		EXPECT_EQ(queue[1].kind, CCutscene::ACTOR_ACTION);
		EXPECT_EQ(queue[2].startTime, 10000u + lengths[i]);
		EXPECT_EQ(queue[2].placement.forward.GetTranslation(), centre);
	}
	// The further model stands at the centre of the map and plays nothing.
	CRenderObject *further = ActorObject(cutscene, 2);
	EXPECT_EQ(further->GetModel()->GetRecordNumber(), 3);
	const nstl::vector<NVisit::SPlacedPart> &queue = further->GetFigure()->GetQueue();
	ASSERT_EQ(queue.size(), 1u);
	EXPECT_EQ(queue[0].placement.forward.GetTranslation(), CVec3(17, 17, 0));
}

TEST_F(CutsceneTest, TheActorsReachTheViewsThroughTheFloorsSourceAsTheirModels)
{
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
	// The view reads changes from the floor's source, so the new objects are committed first.
	tracker->CommitVersion();
	NViewTest::CFollowingView view;
	NViewTest::CRecordingRenderVisitor render;
	NViewTest::CRecordingAIVisitor ai;
	for (NVisit::IVisObj *object : view.ReadChanges(WorldOf(cutscene)->GetFloor(0)->GetSyncSource()))
	{
		object->Visit(&render);
		// Only the actors are shown to the AI visitor; the rock and terrain are left out so that
		// the empty hull list below speaks for the actors alone.
		if (dynamic_cast<CRenderObjectSync *>(object) != nullptr)
			object->Visit(&ai);
	}
	// The actors are drawn with their models; the scene's map objects have none.
	std::vector<int32_t> models;
	for (NDb::SModel *model : render.renderNodes)
		if (model != nullptr)
			models.push_back(model->GetRecordNumber());
	// Sorted so that the comparison does not depend on the order in which the source hands out the
	// objects.
	std::sort(models.begin(), models.end());
	EXPECT_EQ(models, (std::vector<int32_t>{1, 2, 3}));
	EXPECT_GT(render.commands, 0);
	// The terrain's four regions come with them; the actors give the AI map nothing.
	EXPECT_EQ(render.patches.size(), 4u);
	EXPECT_TRUE(ai.hulls.empty());
}

TEST_F(CutsceneTest, ASceneWhoseStartFloorDoesNotExistHasItsWorldButNoActorsAndEndsAtOnce)
{
	// The map yields a single floor, number 0, so 1 names a floor that is not there. The scene
	// points at this same record, so the change reaches it.
	map->startFloor = 1;
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
	CWorld *world = WorldOf(cutscene);
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->GetFloors().size(), 1u);
	// The rock and the terrain: the map is still populated although no actor is placed.
	EXPECT_EQ(world->GetFloor(0)->GetObjects().size(), 2u);
	EXPECT_TRUE(cutscene->GetActors().empty());
	EXPECT_EQ(cutscene->GetEndTime(), 0u);
	// The world clock starts at 10000, already past an end time of 0.
	EXPECT_TRUE(cutscene->IsFinished());

	// No tracker, no cut-scene; no map, a world without floors.
	EXPECT_EQ(CreateCutscene(nullptr, scene, 0), nullptr);
	scene->map = nullptr;
	const CObj<CCutscene> empty = CreateCutscene(tracker, scene, 5);
	EXPECT_TRUE(WorldOf(empty)->GetFloors().empty());
	EXPECT_TRUE(empty->IsFinished());
}

TEST_F(CutsceneTest, AnActorWithoutAnimationsTakesTheFallbackLength)
{
	// With no factory the actors get no animator and so no length; the scene then lasts the
	// fallback duration from its start at 100.
	SetFigureAnimatorFactory(nullptr);
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 100);
	EXPECT_EQ(cutscene->GetEndTime(), 100u + CAnimatedCreature::FALLBACK_DURATION);
}

TEST_F(CutsceneTest, ASynchronisedObjectNamesItsSourceAndItsCloneTheSame)
{
	const CObj<CRenderObjectSync> empty = new CRenderObjectSync;
	EXPECT_EQ(empty->GetSyncSrc(), nullptr);

	const CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	const CObj<CRenderObject> model = new CRenderObject(tracker, MakeRecord<NDb::SModel>(1), nullptr, nullptr);
	const CObj<CRenderObjectSync> actor = new CRenderObjectSync(source, tracker, model);
	EXPECT_GT(actor->GetObjectID(), 0);
	const CObj<CRenderObjectSync> copy = dynamic_cast<CRenderObjectSync *>(actor->Clone());
	ASSERT_TRUE(IsValid(copy));
	EXPECT_EQ(copy->GetSyncSrc(), source.GetPtr());
	// The clone refers to the same render object as the original instead of making a second one.
	EXPECT_EQ(copy->GetRenderObject(), model.GetPtr());
	EXPECT_EQ(copy->GetObjectID(), actor->GetObjectID());
	// A cut-scene is never cloned.
	const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 0);
	EXPECT_EQ(cutscene->Clone(), nullptr);
}

// A synchronised object whose second chunk holds a creature stack instead of
// a render object, written under a class id of its own.
class CWrongSync : public CRMSyncBase
{
	OBJECT_BASIC_METHODS(CWrongSync);

public:
	CObj<CCreature> stack;
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMSyncBase>(this);
		saver.AddObj(2, &stack);
		return 0;
	}
};
// Must differ from the ids of the other registered classes, and its four bytes must occur just
// once in the saved stream, since the test searches for them.
constexpr uint32_t WRONG_SYNC_ID = 0x7E57E0A1;
} // namespace

REGISTER_CLASS(WRONG_SYNC_ID, CWrongSync)

namespace
{
TEST_F(CutsceneTest, ASavedSynchronisedObjectWhoseRenderObjectIsOfAnotherClassLoadsWithoutOne)
{
	// The stack is also saved on its own, so that loading gives it an owner.
	CObj<CCreature> stack = CreateCreature(nullptr, 2, 5);
	CObj<CObjectBase> written = new CWrongSync;
	dynamic_cast<CWrongSync *>(written.GetPtr())->stack = stack;
	CMemoryStream stream;
	{
		// The inner block releases the saver before the stream's buffer is read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &written);
		saver->AddObj(2, &stack);
	}
	// The same bytes under the class id of the render synchronisation object.
	std::vector<char> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
	uint32_t from = WRONG_SYNC_ID;
	uint32_t to = CRenderObjectSync::CLASS_ID;
	int replaced = 0;
	// Written as i + 4 <= size because size - 4 would wrap round for a buffer shorter than four
	// bytes. The id can lie at any offset, hence the bytewise step and memcmp.
	for (size_t i = 0; i + 4 <= bytes.size(); ++i)
		if (std::memcmp(&bytes[i], &from, 4) == 0)
		{
			std::memcpy(&bytes[i], &to, 4);
			++replaced;
		}
	// Exactly one match shows that the class id was patched and no other data that happened to
	// look like it.
	ASSERT_EQ(replaced, 1);
	CMemoryStream patched;
	patched.Write(bytes.data(), int(bytes.size()));
	// Writing leaves the position at the end, so the stream is rewound before loading.
	patched.Seek(0);
	CObj<CObjectBase> read;
	CObj<CCreature> readStack;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&patched, SAVER_READ);
		loader->AddObj(1, &read);
		loader->AddObj(2, &readStack);
	}
	EXPECT_TRUE(IsValid(readStack));
	CRenderObjectSync *actor = dynamic_cast<CRenderObjectSync *>(read.GetPtr());
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->GetRenderObject(), nullptr);
}

TEST_F(CutsceneTest, ACutsceneIsSavedAndLoadedWithItsWorldAndActors)
{
	CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
	tracker->CommitVersion();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		// The tracker and the cut-scene go into one stream under numbers 1 and 2, and the loader
		// has to ask for them under the same numbers.
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &cutscene);
	}
	const std::vector<char> saved(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
	stream.Seek(0);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CCutscene> loaded;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loadedTracker);
		loader->AddObj(2, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetScene(), scene);
	EXPECT_EQ(loaded->GetEndTime(), 12500u);
	EXPECT_EQ(loaded->GetPosition(), cutscene->GetPosition());
	ASSERT_EQ(loaded->GetActors().size(), 3u);
	EXPECT_EQ(loaded->GetActors()[1]->GetRenderObject()->GetModel()->GetRecordNumber(), 2);
	ASSERT_NE(loaded->GetWorld(), nullptr);
	// Compared with the loaded world's own source, which shows that the link between actor and
	// floor was rebuilt inside the loaded game.
	EXPECT_EQ(loaded->GetActors()[0]->GetSyncSrc(), loaded->GetWorld()->GetFloor(0)->GetSyncSource());
	EXPECT_EQ(loadedTracker->GetCRC(), tracker->GetCRC());

	CMemoryStream again;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&again, SAVER_WRITE);
		saver->AddObj(1, &loadedTracker);
		saver->AddObj(2, &loaded);
	}
	// Saving the loaded pair must give the same bytes, which also catches state that the getters
	// above do not expose.
	EXPECT_EQ(std::vector<char>(again.GetBuffer(), again.GetBuffer() + again.GetSize()), saved);
}

TEST_F(CutsceneTest, ACutsceneStartedInATrialIsUndoneCompletely)
{
	const CObj<CWorld> game = CreateWorld(tracker, 1, 0);
	// This version is the point to return to; the checksum taken after it describes the game
	// without a cut-scene.
	const int32_t version = tracker->CommitVersion();
	const int32_t checksum = tracker->GetCRC();
	{
		// The block drops the test's own reference to the cut-scene before the version is
		// restored.
		const CObj<CCutscene> cutscene = CreateCutscene(tracker, scene, 10000);
		tracker->CommitVersion();
		// Without this check the equality after the rollback would prove nothing, as the trial
		// might have changed nothing at all.
		EXPECT_NE(tracker->GetCRC(), checksum);
	}
	tracker->RestoreVersion(version);
	EXPECT_EQ(tracker->GetCRC(), checksum);
	// The rollback must also leave no object marked as changed, or the next commit would pick up
	// remains of the trial.
	EXPECT_EQ(tracker->GetChangedCount(), 0u);
}
} // namespace
} // namespace NCutsceneTest
