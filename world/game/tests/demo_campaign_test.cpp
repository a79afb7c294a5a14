// The campaign map of the demo data against the world's hard-wired campaign
// objectives: the town player 1 must take and the hero who must fall are on
// the map under the names the rules look for, held by player 2, and taking
// that town reaches the town objective (and only taking it does).
#include <gtest/gtest.h>

#include <string>

#include "world/game/campaign_scenario.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/game/world_objectives.h"

namespace
{
using namespace NWorld;
using namespace NDemoWorldTest;

constexpr int32_t CAMPAIGN_MAP = 149;
constexpr int32_t OBJECTIVE_TAKE_TOWN = 0;
constexpr int32_t OBJECTIVE_DEFEAT_HERO = 1;

std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

class DemoCampaignTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!MountDemoDatabase(CAMPAIGN_MAP))
			GTEST_SKIP() << "the demo database is not built";
		tracker = CreateVersionTracker();
		world = CreateWorld(tracker, 3, 0);
		CreatePlayer(world, 1, PLAYER_HUMAN);
		CreatePlayer(world, 2, PLAYER_COMPUTER);
		PopulateWorldFromMap(world, CAMPAIGN_MAP, false);
		nstl::vector<int32_t> keys;
		keys.push_back(OBJECTIVE_TAKE_TOWN);
		keys.push_back(OBJECTIVE_DEFEAT_HERO);
		world->GetObjectives()->SetObjectives(keys);
	}
	void TearDown() override
	{
		world = nullptr;
		tracker = nullptr;
		UnmountDemoDatabase();
	}
	// The town of the player with the campaign's name, or null.
	IAdvMapTown *CampaignTown(int32_t player)
	{
		for (const CPtr<IAdvMapTown> &town : world->GetPlayer(player)->GetTowns())
			if (IsValid(town) && town->GetName() == nstl::wstring(CAMPAIGN_TOWN_NAME))
				return town;
		return nullptr;
	}

	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
};

TEST_F(DemoCampaignTest, TheEnemyHoldsTheNamedTownAndHero)
{
	std::string names;
	for (int32_t player : {1, 2})
		for (const CPtr<IAdvMapTown> &town : world->GetPlayer(player)->GetTowns())
			names += " " + Narrow(town->GetName());
	EXPECT_EQ(CampaignTown(1), nullptr);
	EXPECT_NE(CampaignTown(2), nullptr) << "the towns of the map are" << names;
	bool heroFound = false;
	for (const CObj<CHero> &hero : world->GetPlayer(2)->GetHeroes())
		heroFound = heroFound || (IsValid(hero) && hero->GetInfo().wszName == nstl::wstring(CAMPAIGN_HERO_NAME));
	EXPECT_TRUE(heroFound);
}

TEST_F(DemoCampaignTest, TakingTheNamedTownReachesTheTownObjective)
{
	IWorldObjectives *objectives = world->GetObjectives();
	world->CheckGameState();
	EXPECT_FALSE(objectives->IsObjectiveDone(OBJECTIVE_TAKE_TOWN));
	IAdvMapTown *town = CampaignTown(2);
	ASSERT_NE(town, nullptr);
	world->GetPlayer(1)->AddTown(town);
	world->CheckGameState();
	EXPECT_TRUE(objectives->IsObjectiveDone(OBJECTIVE_TAKE_TOWN));
	// The hero still stands: the other objective stays open.
	EXPECT_FALSE(objectives->IsObjectiveDone(OBJECTIVE_DEFEAT_HERO));
}
} // namespace
