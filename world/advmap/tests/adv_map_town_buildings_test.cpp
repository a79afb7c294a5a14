// The buildings of a town: the upgrade rule with its statuses, the
// one-build-per-day cooldown, the "ignore_build_checks" setting and the
// upgrade command that pays for a level.
#include <gtest/gtest.h>

#include "console/console_registry.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/advmap/town_building_cmd.h"
#include "world/game/tests/adv_map_town_test_world.h"

namespace
{
using namespace NWorld;
using namespace NTownMapTest;
using NHeroTest::MakeRecord;

// The fixture puts the world in place through CTownMapTest and adds one duty of its own, undoing
// the two switches that the tests below turn on.
class AdvMapTownBuildingsTest : public CTownMapTest
{
protected:
	void TearDown() override
	{
		// The setting and the network flag live outside the world object, so they outlast a test.
		// A 1 left here would turn the cooldown, treasury and entrance answers that other tests
		// expect into TOWN_BUILD_OK.
		NGlobal::SetVar("ignore_build_checks", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		SetNetworkGame(false);
		CTownMapTest::TearDown();
	}
};

// Runs the upgrade the way a player's order runs, as a command executed on the world's tracker,
// and returns whether it was accepted. Payment and the player's new income are checked through
// this path, while direct calls of UpgradeBuilding test the town's own rule.
bool Upgrade(SWorld &game, IPlayer *player, CAdvMapTown *town, const char *key)
{
	const CObj<CWorldCmd> command = new CUpgradeTownBuildingCmd(player, town, nstl::string(key));
	return ExecuteCommand(game.tracker, command);
}

TEST_F(AdvMapTownBuildingsTest, ATownBuildsOnceADayAndThePlayerPays)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	game.SetGold(game.human, 10000);
	// The building costs 400 gold, so 10000 becomes 9600, and the town's cooldown goes from 0 to
	// 1.
	EXPECT_TRUE(Upgrade(game, game.human, town, "thornfield"));
	EXPECT_EQ(game.human->GetResources().nGold, 9600);
	EXPECT_EQ(game.Level(town, "thornfield"), 1);
	EXPECT_EQ(town->GetBuildCooldown(), 1);

	// The same day the town refuses, and nothing is paid.
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, game.human->GetResources(), nstl::string("reedbank")),
		IAdvMapTown::TOWN_BUILD_COOLDOWN);
	EXPECT_FALSE(Upgrade(game, game.human, town, "reedbank"));
	EXPECT_EQ(game.human->GetResources().nGold, 9600);

	// The next day it builds again; the hall's new level pays more at once.
	game.world->NewDay();
	EXPECT_EQ(town->GetBuildCooldown(), 0);
	// Both numbers are read after NewDay, because the new day pays out income. The differences
	// below then hold just the upgrade: 2500 gold for hall level 2, and a hall income that goes
	// from 500 to 1000.
	const int32_t income = game.human->GetIncome().nGold;
	const int32_t gold = game.human->GetResources().nGold;
	EXPECT_TRUE(Upgrade(game, game.human, town, "town_hall"));
	EXPECT_EQ(game.human->GetResources().nGold, gold - 2500);
	EXPECT_EQ(game.human->GetIncome().nGold, income + 500);
}

TEST_F(AdvMapTownBuildingsTest, UpgradeStatusesInTheirOrder)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	const SResources rich(100, 100, 100, 100, 100, 100, 100000);
	struct SCase
	{
		// The key is also printed when a case fails, since the cases share one expectation line.
		const char *key;
		SResources resources;
		int32_t expected;
	};
	// Sawmill marks the price limit: 499 gold is refused and 500 is enough. Treasury is asked with
	// no resources and still gives its own status, so that check answers before the one for
	// resources.
	const SCase cases[] = {
		{"nothing", rich, IAdvMapTown::TOWN_BUILD_NO_BUILDING},
		{"reedbank", rich, IAdvMapTown::TOWN_BUILD_REQUIREMENTS},
		{"town_hall", SResources(), IAdvMapTown::TOWN_BUILD_RESOURCES},
		{"sawmill", SResources(0, 0, 0, 0, 0, 0, 499), IAdvMapTown::TOWN_BUILD_RESOURCES},
		{"gatehouse", rich, IAdvMapTown::TOWN_BUILD_ENTRANCE},
		{"treasury", SResources(), IAdvMapTown::TOWN_BUILD_TREASURY},
		{"sawmill", SResources(0, 0, 0, 0, 0, 0, 500), IAdvMapTown::TOWN_BUILD_OK},
		{"fort", rich, IAdvMapTown::TOWN_BUILD_OK},
	};
	// The loop asks and builds nothing, so the cooldown stays 0 and cannot hide the status a case
	// expects.
	for (const SCase &c : cases)
		EXPECT_EQ(town->CanUpgradeBuilding(game.world, c.resources, nstl::string(c.key)), c.expected) << c.key;

	nstl::vector<int32_t> levels;
	nstl::vector<nstl::string> keys;
	// The two lists run in parallel: levels[i] is the level that keys[i] must have. Here reedbank
	// needs thornfield at level 1, which explains its TOWN_BUILD_REQUIREMENTS above.
	town->GetRequirements(&levels, &keys, nstl::string("reedbank"));
	EXPECT_EQ(keys, nstl::vector<nstl::string>({nstl::string("thornfield")}));
	EXPECT_EQ(levels, nstl::vector<int32_t>({1}));

	// The placed record caps the sawmill at level 1.
	game.Raise(town, "sawmill");
	// Raising has also started the cooldown, yet the answer is TOWN_BUILD_NO_BUILDING, so the
	// level limit is reported ahead of the cooldown.
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("sawmill")), IAdvMapTown::TOWN_BUILD_NO_BUILDING);
	EXPECT_FALSE(town->UpgradeBuilding(nstl::string("sawmill"), true));
	// A building the record limits to level 0 never rises.
	NDb::SAdvMapTown *limited = MakeRecord<NDb::SAdvMapTown>(907);
	// The record is complete before MakeTown builds a town from it.
	limited->shared = MakeRecord<NDb::SAdvMapTownShared>(TOWN_TYPE);
	limited->buildings.push_back({7, 2, 0});
	limited->buildings.push_back({0, 0, 4});
	CAdvMapTown *capped = game.MakeTown(907, TCell(4, 4));
	EXPECT_EQ(game.Level(capped, "thornfield"), 0);
	// The hall still starts at level 1, so the limit on one building does not spread to the rest
	// of the town.
	EXPECT_EQ(game.Level(capped, "town_hall"), 1);
	EXPECT_EQ(capped->CanUpgradeBuilding(game.world, rich, nstl::string("thornfield")), IAdvMapTown::TOWN_BUILD_NO_BUILDING);
}

TEST_F(AdvMapTownBuildingsTest, IgnoringBuildChecksSkipsOnlyTheDailyRules)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	const SResources rich(100, 100, 100, 100, 100, 100, 100000);
	// This starts the cooldown, which would otherwise answer for reedbank, as the last line of the
	// test shows once the setting no longer counts.
	game.Raise(town, "thornfield");
	ASSERT_EQ(town->GetBuildCooldown(), 1);
	NGlobal::SetVar("ignore_build_checks", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	EXPECT_TRUE(AreBuildChecksIgnored());
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("reedbank")), IAdvMapTown::TOWN_BUILD_OK);
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("treasury")), IAdvMapTown::TOWN_BUILD_OK);
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("gatehouse")), IAdvMapTown::TOWN_BUILD_OK);
	// The setting does not lift this refusal, nor the one for missing resources two lines below.
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("wallow")), IAdvMapTown::TOWN_BUILD_NO_BUILDING);
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("cinderpit")), IAdvMapTown::TOWN_BUILD_OK);
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, SResources(), nstl::string("reedbank")), IAdvMapTown::TOWN_BUILD_RESOURCES);
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("thornfield")), IAdvMapTown::TOWN_BUILD_OK);
	game.Raise(town, "thornfield");
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("town_hall")), IAdvMapTown::TOWN_BUILD_OK);

	// Only the value 1 counts, and never in a network game.
	NGlobal::SetVar("ignore_build_checks", NGlobal::CValue(2), NGlobal::STORE_KEEP);
	EXPECT_FALSE(AreBuildChecksIgnored());
	NGlobal::SetVar("ignore_build_checks", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	SetNetworkGame(true);
	EXPECT_FALSE(AreBuildChecksIgnored());
	// The town answers with its cooldown again at once, so the setting is looked up at the time of
	// the question and does not clear the counter.
	EXPECT_EQ(town->CanUpgradeBuilding(game.world, rich, nstl::string("reedbank")), IAdvMapTown::TOWN_BUILD_COOLDOWN);
}

TEST_F(AdvMapTownBuildingsTest, AComputerTownWaitsTwoDaysOnlyWhileParameterAIsZero)
{
	NDb::SAdvMapTown *computerTown = MakeRecord<NDb::SAdvMapTown>(906);
	computerTown->shared = MakeRecord<NDb::SAdvMapTownShared>(TOWN_TYPE);
	computerTown->owner = 2;
	struct SCase
	{
		int32_t paramA;
		int32_t record;
		int32_t cooldown;
	};
	// The three cases change one condition at a time: a computer's town with parameter 0 waits 2
	// days, the same town with parameter 1 waits 1, and the human's town with parameter 0 also
	// waits 1.
	for (const SCase &c : {SCase{0, 906, 2}, SCase{1, 906, 1}, SCase{0, OWNED_TOWN, 1}})
	{
		SWorld game(c.paramA);
		CAdvMapTown *town = game.MakeTown(c.record, TCell(4, 4));
		IPlayer *owner = town->GetOwner();
		ASSERT_NE(owner, nullptr);
		game.SetGold(owner, 10000);
		ASSERT_TRUE(town->UpgradeBuilding(nstl::string("thornfield"), false));
		EXPECT_EQ(town->GetBuildCooldown(), c.cooldown) << c.paramA << " " << c.record;
		// For a cooldown of 2 the loop expects 1 and then 0; for a cooldown of 1 it runs once and
		// expects 0. The extra NewDay after it shows that the counter stops at 0 and does not go
		// negative.
		for (int32_t day = c.cooldown - 1; day >= 0; --day)
		{
			town->NewDay(game.world);
			EXPECT_EQ(town->GetBuildCooldown(), day);
		}
		town->NewDay(game.world);
		EXPECT_EQ(town->GetBuildCooldown(), 0);
	}
	// A town without an owner keeps its cooldown.
	SWorld game;
	CAdvMapTown *free = game.MakeTown(FREE_TOWN, TCell(4, 4));
	game.Raise(free, "fort");
	free->NewDay(game.world);
	EXPECT_EQ(free->GetBuildCooldown(), 1);
	EXPECT_FALSE(free->UpgradeBuilding(nstl::string("sawmill"), false));
}
} // namespace
