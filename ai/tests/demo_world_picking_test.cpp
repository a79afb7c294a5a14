// Picking on the populated demo map 149 through the AI map, as the
// adventure screen picks under the cursor: the floor's synchronisation
// source fills the map with the objects' AI geometry (the demo data's files
// made by modelc), the map is brought up to date, and the camera ray's first
// interval of an owned hull names the object. A hero stands in front of its
// town (its look, a tower, is its exterior model); a rock (a static
// object) stands before another hero.
#include <gtest/gtest.h>

#include "ai/ai_map.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/advmap/adv_map_town.h"
#include "world/game/tests/demo_world_test_support.h"

namespace
{
using namespace NAI;
using namespace NWorld;

constexpr int32_t MAP = 149;
constexpr int32_t TOWN = 14901; // at (5, 6)
constexpr int32_t HERO_BEFORE_TOWN = 14903; // at (5, 5)
constexpr int32_t HERO_BEHIND_ROCK = 14906; // at (20, 20)
constexpr int32_t ROCK = 14932; // a static at (15, 19)

class DemoWorldPickingTest : public testing::Test
{
protected:
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<CAIMap> map = CreateAIMap();
	CAIMapSyncDst destination;

	void SetUp() override
	{
		if (!NDemoWorldTest::MountDemoDatabase(MAP))
			GTEST_SKIP() << "the demo database is not built";
		tracker = CreateVersionTracker();
		world = CreateWorld(tracker, 3, 0);
		CreatePlayer(world, 1, PLAYER_HUMAN);
		CreatePlayer(world, 2, PLAYER_COMPUTER);
		PopulateWorldFromMap(world, MAP, false);
		destination.Init(world->GetFloor(0)->GetSyncSource(), map);
	}
	void TearDown() override
	{
		map = nullptr;
		world = nullptr;
		tracker = nullptr;
		NDemoWorldTest::UnmountDemoDatabase();
	}
	CAdvMapObjectBase *Find(int32_t record)
	{
		for (int32_t id = 1; id < tracker->GetNextObjectID(); ++id)
			if (auto *found = dynamic_cast<CAdvMapObjectBase *>(tracker->GetObject(id)); found != nullptr && found->GetRecordNumber() == record)
				return found;
		return nullptr;
	}
	CObjectBase *Pick(const CVec3 &camera, const CVec3 &target)
	{
		destination.Sync();
		map->Update(true);
		CVec3 direction = target - camera;
		Normalize(&direction);
		nstl::vector<STraceInterval> out;
		map->CollectAlongSegment(SSegment{camera, direction}, &out, -1, {0}, true);
		for (const STraceInterval &interval : out)
			if (interval.exit.t >= 0)
				return interval.owner->owner.GetPtr();
		return nullptr;
	}
	// A camera beyond `from` on the line from `to` through it, raised.
	static CVec3 CameraBehind(const CVec3 &from, const CVec3 &to, float distance, float height)
	{
		CVec3 away = from - to;
		away.z = 0;
		Normalize(&away);
		return from + away * distance + CVec3(0, 0, height);
	}
};

TEST_F(DemoWorldPickingTest, TheHeroInFrontOfTheTownIsPickedAndTheTownAboveHim)
{
	CAdvMapObjectBase *town = Find(TOWN), *hero = Find(HERO_BEFORE_TOWN);
	ASSERT_NE(town, nullptr);
	ASSERT_NE(hero, nullptr);
	const CVec3 townAt = town->GetPlacement().vPosition, heroAt = hero->GetPlacement().vPosition;
	const CVec3 camera = CameraBehind(heroAt, townAt, 6, 2.5f);
	EXPECT_EQ(Pick(camera, townAt + CVec3(0, 0, 1)), hero);
	EXPECT_EQ(Pick(camera, townAt + CVec3(0, 0, 4.5f)), town) << "over the hero's head";
	EXPECT_EQ(Pick(camera, townAt + CVec3(0, 0, 9)), nullptr) << "over the town";

	// Every hull belongs to an object of the floor, and the town's point is its tower's middle.
	CVec3 point;
	ASSERT_TRUE(map->GetObjectPoint(&point, town, 0));
	EXPECT_NEAR(Length(point - (townAt + CVec3(0, 0, 2.5f))), 0, 1e-3f);
}

TEST_F(DemoWorldPickingTest, TheRockHidesTheHeroBehindItUntilTheCameraLooksOverIt)
{
	CAdvMapObjectBase *rock = Find(ROCK), *hero = Find(HERO_BEHIND_ROCK);
	ASSERT_NE(rock, nullptr);
	ASSERT_NE(hero, nullptr);
	const CVec3 rockAt = rock->GetPlacement().vPosition, heroAt = hero->GetPlacement().vPosition;
	EXPECT_EQ(Pick(CameraBehind(rockAt, heroAt, 4, 1), heroAt + CVec3(0, 0, 1)), rock);
	EXPECT_EQ(Pick(CameraBehind(rockAt, heroAt, 4, 10), heroAt + CVec3(0, 0, 1)), hero);
}
} // namespace
