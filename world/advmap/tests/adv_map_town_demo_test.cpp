// Towns of demo map 46 built by the town class: the buildings and offers of
// the map's records, a week of growth in the running world, and the whole
// world saved and loaded with the same checksum.
#include <gtest/gtest.h>

#include <vector>

#include "misc/class_registry.h"
#include "world/advmap/adv_map_town.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/rules/world_rules.h"
#include "world/world_registrations.h"


namespace NAdvMapTownDemoTest
{
namespace
{
using namespace NWorld;
using namespace NDemoWorldTest;

// Registers the real town class as the creator for town objects, so the demo map's towns are
// CAdvMapTown objects that the tests can find by that type.
class AdvMapTownDemoTest : public CDemoMapTest
{
protected:
	void SetUp() override
	{
		CDemoMapTest::SetUp();
		// A skip raised in the base SetUp ends just that function, so control comes back here and
		// has to be stopped by hand.
		if (IsSkipped())
			return;
		InstallCreator(NMapObjectClass::TOWN, &CreateAdvMapTown);
	}
};

// Returns -1 for a key that is not in the town's table, which keeps an absent building apart from
// one that is present at level 0, such as wallow below.
int32_t Level(CAdvMapTown *town, const char *key)
{
	const auto found = town->GetBuildings().find(nstl::string(key));
	return found == town->GetBuildings().end() ? -1 : found->second.nLevel;
}

// A missing creature record gives -1, a value that no real stock should match.
int32_t GrowthOf(int32_t creature)
{
	const NDb::SCreature *record = NDb::Get<NDb::SCreature>(creature);
	return record != nullptr ? record->weeklyGrowth : -1;
}

TEST_F(AdvMapTownDemoTest, TownsOfMapFortySixFollowTheirRecords)
{
	SDemoGame game;
	CAdvMapTown *own = game.Find<CAdvMapTown>(4601);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own->GetOwner(), game.world->GetPlayer(1));
	EXPECT_EQ(Level(own, "town_hall"), 1);
	EXPECT_EQ(Level(own, "fort"), 1);
	EXPECT_EQ(Level(own, "sawmill"), 1);
	EXPECT_EQ(Level(own, "thornfield"), 1);
	EXPECT_EQ(Level(own, "reedbank"), 1);
	EXPECT_EQ(Level(own, "wallow"), 0);
	// The first two offers start with one week's growth of creatures 2 and 5.
	EXPECT_EQ(own->GetOffers()[0].available, GrowthOf(2));
	EXPECT_EQ(own->GetOffers()[1].available, GrowthOf(5));
	SResources production;
	own->GetProduction(&production);
	// Hall level 1 gives the 500 gold; the sawmill at level 1 adds nothing yet.
	EXPECT_EQ(production, SResources(0, 0, 0, 0, 0, 0, 500));

	CAdvMapTown *free = game.Find<CAdvMapTown>(4603);
	ASSERT_NE(free, nullptr);
	EXPECT_EQ(free->GetOwner(), nullptr);
	EXPECT_EQ(Level(free, "fort"), 2);
	EXPECT_EQ(free->GetOffers()[0].creatures, nstl::vector<int32_t>({2, 4}));
	ASSERT_TRUE(IsValid(free->GetGarrison()[0]));
	EXPECT_EQ(free->GetGarrison()[0]->GetCreatureID(), 5);
	EXPECT_EQ(free->GetGarrison()[0]->GetCount(), 2 * GrowthOf(5));
}

TEST_F(AdvMapTownDemoTest, AWeekOfTheWorldGrowsTheOffers)
{
	SDemoGame game;
	CAdvMapTown *own = game.Find<CAdvMapTown>(4601);
	ASSERT_NE(own, nullptr);
	// This is a copy, because the turns below change the town's own list.
	const nstl::vector<SRecruitOffer> before = own->GetOffers();
	nstl::vector<SRecruitOffer> growth;
	own->GetWeeklyGrowth(&growth);
	while (game.world->GetDay() < 7)
		game.world->EndTurn();
	const int32_t week = game.world->GetWeekKind();
	for (size_t i = 0; i < 2; ++i)
	{
		const int32_t first = before[i].creatures[0];
		// The week's kind is read from the world, so the expected stock follows it. With 10 in
		// stock and a growth of 10, a plain week gives 10 + 10 = 20, a week of the offer's first
		// creature 2 * 10 + 10 = 30, and kind 2 otherwise 3 * 10 + 10 = 40.
		const int32_t factor = GetWeekCreature(week) == first ? 2 : (week == 2 ? 3 : 1);
		EXPECT_EQ(own->GetOffers()[i].available, factor * before[i].available + growth[i].available) << i << " week " << week;
	}
}

TEST_F(AdvMapTownDemoTest, TheWorldWithItsTownsLoadsWithTheSameChecksum)
{
	SDemoGame game;
	game.world->EndTurn();
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	NWorldTest::LoadWorld(NWorldTest::SaveWorld(&game.tracker, &game.world), &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	CommitEveryObject(tracker);
	// Every town snapshots to the checksum it was saved with.
	nstl::vector<int32_t> loaded;
	nstl::vector<int32_t> saved;
	tracker->GetObjectCRCs(&loaded);
	game.tracker->GetObjectCRCs(&saved);
	// The loop uses one index for both lists, so their sizes must agree first.
	ASSERT_EQ(loaded.size(), saved.size());
	int towns = 0;
	// The index is the object id, and the walk starts at id 1.
	for (size_t id = 1; id < loaded.size(); ++id)
		if (dynamic_cast<CAdvMapTown *>(tracker->GetObject(int32_t(id))) != nullptr)
		{
			++towns;
			EXPECT_EQ(loaded[id], saved[id]) << "town object " << id;
		}
	// Without this count the test would pass even if no town had been loaded.
	EXPECT_EQ(towns, 3);
}
} // namespace
} // namespace NAdvMapTownDemoTest
