// Picking screen points over the populated demo map 149, as a screen picks
// under the cursor: the floor's synchronisation source fills the AI map, a
// camera's transform turns the pixel into a ray, and the first hull along
// it names the hero, the town or nothing (then the ground point gives the
// tile).
#include <gtest/gtest.h>

#include "ai/ai_map.h"
#include "screens/cursor/pick.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_town.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/rules/cell_geometry.h"

namespace
{
using namespace NWorld;

constexpr int32_t MAP = 149;
constexpr int32_t TOWN = 14901; // at (5, 6)
constexpr int32_t HERO_BEFORE_TOWN = 14903; // at (5, 5)
const CVec2 SCREEN(800, 600);

class DemoWorldPickTest : public testing::Test
{
protected:
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<NAI::CAIMap> map = NAI::CreateAIMap();
	NAI::CAIMapSyncDst destination;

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
		destination.Sync();
		map->Update(true);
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
			if (auto *found = dynamic_cast<CAdvMapObjectBase *>(tracker->GetObject(id));
				found != nullptr && found->GetRecordNumber() == record)
				return found;
		return nullptr;
	}
	// A query for a camera at `eye` looking at `target`.
	NUI::SPickQuery Query(const CVec3 &eye, const CVec3 &target)
	{
		NUI::SPickQuery query;
		query.aiMap = map;
		query.screenSize = SCREEN;
		query.transform.SetPerspectiveForScreen(SCREEN, 60, 0.5f, 500, CVec2(0, 0));
		SHMatrix placement;
		MakeMatrixLookDir(&placement, eye, target - eye);
		query.transform.SetCamera(placement);
		return query;
	}
	// The pixel of a world point seen from the query's camera.
	static CVec2 PixelOf(const NUI::SPickQuery &query, const CVec3 &point)
	{
		CVec2 pixel;
		EXPECT_TRUE(query.transform.ProjectToScreen(point, SCREEN, &pixel));
		return pixel;
	}
	static CObjectBase *PickAt(NUI::SPickQuery query, const CVec2 &pixel, NUI::SPickHit *hit,
		const NUI::TPickFilter &filter = nullptr)
	{
		query.point = pixel;
		*hit = NUI::SPickHit();
		EXPECT_TRUE(NUI::PickInScene(query, hit, filter));
		return hit->object;
	}
};

TEST_F(DemoWorldPickTest, ScreenPointsPickTheHeroTheTownAndTheGroundTile)
{
	CAdvMapObjectBase *town = Find(TOWN), *hero = Find(HERO_BEFORE_TOWN);
	ASSERT_NE(town, nullptr);
	ASSERT_NE(hero, nullptr);
	const CVec3 townAt = town->GetPlacement().vPosition, heroAt = hero->GetPlacement().vPosition;
	// From the south, raised: the hero stands in front of the town.
	const CVec3 eye = heroAt + CVec3(0, -8, 6);
	const NUI::SPickQuery query = Query(eye, townAt + CVec3(0, 0, 2));
	NUI::SPickHit hit;
	EXPECT_EQ(PickAt(query, PixelOf(query, heroAt + CVec3(0, 0, 0.8f)), &hit), hero);
	EXPECT_GT(hit.point.z, 0);
	EXPECT_EQ(PickAt(query, PixelOf(query, townAt + CVec3(0, 0, 4.5f)), &hit), town);
	// A filter that refuses heroes gives the town behind the hero.
	const NUI::TPickFilter noHeroes = [](CObjectBase *object) { return dynamic_cast<IAdvMapHero *>(object) == nullptr; };
	EXPECT_EQ(PickAt(query, PixelOf(query, heroAt + CVec3(0, 0, 0.8f)), &hit, noHeroes), town);
}

TEST_F(DemoWorldPickTest, AnOpenTileHitsTheGroundWithoutAnObjectAndThePointNamesTheTile)
{
	// Straight down onto tile (30, 30), far from every object: the ground's
	// own hulls belong to no object.
	const CVec3 ground = TileToWorld(30, 30, nullptr);
	NUI::SPickQuery query = Query(ground + CVec3(0, -0.01f, 20), ground);
	query.point = SCREEN * 0.5f;
	NUI::SPickHit hit;
	EXPECT_TRUE(NUI::PickInScene(query, &hit, nullptr));
	EXPECT_EQ(hit.object, nullptr);
	EXPECT_EQ(WorldToTile(hit.point.x, hit.point.y), TCell(30, 30));
	EXPECT_LT(hit.point.z, 20);
}

TEST_F(DemoWorldPickTest, ARefusingFilterStillAnswersTrueWithThePlanePoint)
{
	CAdvMapObjectBase *hero = Find(HERO_BEFORE_TOWN);
	ASSERT_NE(hero, nullptr);
	const CVec3 heroAt = hero->GetPlacement().vPosition;
	NUI::SPickQuery query = Query(heroAt + CVec3(0, -8, 6), heroAt);
	query.point = PixelOf(query, heroAt + CVec3(0, 0, 0.8f));
	NUI::SPickHit hit;
	EXPECT_TRUE(NUI::PickInScene(query, &hit, [](CObjectBase *) { return false; }));
	EXPECT_EQ(hit.object, nullptr);
	EXPECT_EQ(hit.point.z, 0);
}

TEST_F(DemoWorldPickTest, ARayAlongTheGroundMeetsNothing)
{
	CAdvMapObjectBase *hero = Find(HERO_BEFORE_TOWN);
	ASSERT_NE(hero, nullptr);
	const CVec3 heroAt = hero->GetPlacement().vPosition;
	// Level with the ground at the hero's chest, looking at him.
	NUI::SPickQuery query = Query(heroAt + CVec3(0, -8, 0), heroAt);
	query.planeZ = 0;
	query.point = SCREEN * 0.5f;
	NUI::SPickHit hit;
	hit.point = CVec3(1, 2, 3);
	EXPECT_FALSE(NUI::PickInScene(query, &hit, nullptr));
	EXPECT_EQ(hit.point, CVec3(1, 2, 3));
	EXPECT_EQ(hit.object, nullptr);
}
} // namespace
