// Two computer players play ten weeks headless, the way the adventure screen
// drives them (a step per 200 ms segment while the world is not busy), and a
// second game from the same start plays the same way, checksum for checksum:
// on the world tests' small map, and on map 46 of the demo data.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_storage.h"
#include "world/advmap/map_object_creators.h"
#include "world/advmap/town_building_cmd.h"
#include "world/computer/tests/ai_test_world.h"
#include "world/game/world_population.h"

namespace
{
using namespace NWorldTest;

constexpr int32_t TEN_WEEKS = 70;
// Far more segments than ten weeks take; reaching it means a turn never ended.
constexpr int SEGMENT_LIMIT = 200000;

// What a game leaves behind: the checksum at the start of every day, and
// what the players did.
struct SGameRecord
{
	std::vector<int32_t> dailyChecksums;
	int endsOfTurn = 0;
	int walks = 0;
	int builds = 0;
	int steps = 0;
	int stepsThatChangedTheWorld = 0;
	int32_t gold[2] = {0, 0};
	int segments = 0;
};

SGameRecord PlayTenWeeks(CWorld *world, IPlayer *first, IPlayer *second)
{
	SGameRecord record;
	SComputerGame game(world);
	game.AddComputer(first);
	game.AddComputer(second);
	IRMVersionTracker *tracker = world->GetVersionTracker();
	record.dailyChecksums.push_back(tracker->GetCRC());
	int32_t day = world->GetDay();
	while (world->GetDay() < TEN_WEEKS && record.segments < SEGMENT_LIMIT)
	{
		game.Segment();
		++record.segments;
		if (world->GetDay() != day)
		{
			day = world->GetDay();
			record.dailyChecksums.push_back(tracker->GetCRC());
		}
	}
	record.endsOfTurn = game.pSink->Count<CEndOfTurn>();
	record.walks = game.pSink->Count<CSetWalkPathCmd>();
	record.builds = game.pSink->Count<CUpgradeTownBuildingCmd>();
	record.steps = game.nSteps;
	record.stepsThatChangedTheWorld = game.nStepsThatChangedTheWorld;
	record.gold[0] = first->GetResources().nGold;
	record.gold[1] = second->GetResources().nGold;
	return record;
}

void ExpectSameGame(const SGameRecord &a, const SGameRecord &b)
{
	EXPECT_EQ(a.segments, b.segments);
	EXPECT_GT(a.steps, 0);
	EXPECT_EQ(a.stepsThatChangedTheWorld, 0) << "the trials are rolled back";
	ASSERT_EQ(a.dailyChecksums.size(), b.dailyChecksums.size());
	for (size_t day = 0; day < a.dailyChecksums.size(); ++day)
		ASSERT_EQ(a.dailyChecksums[day], b.dailyChecksums[day]) << "day " << day;
	EXPECT_EQ(a.walks, b.walks);
	EXPECT_EQ(a.builds, b.builds);
	EXPECT_EQ(a.gold[0], b.gold[0]);
	EXPECT_EQ(a.gold[1], b.gold[1]);
}

// ---- The small map ------------------------------------------------------------------------

// Each player has a walking hero and a town with buildings to buy; chests of
// gold lie about and fill again every week; the week cycles bring a creature
// week, whose wandering monsters block the ways they stand on.
struct SSmallDuel
{
	SAiWorld game;
	CPtr<CBuildingTown> rivalTown;

	SSmallDuel()
	{
		game.world->SetCycle(0, 1, 1);
		game.world->SetCycle(1, 13, 1);
		game.world->SetCycle(2, 3, 1);
		PlaceVisitingHero(game.world, game.MakeHero(game.rival), TCell(18, 14));
		rivalTown = game.Add(new CBuildingTown(game.world, TCell(16, 17), 0, game.rival, u"Ashford"));
		game.rival->AddTown(rivalTown);
		for (CBuildingTown *town : {game.town.GetPtr(), rivalTown.GetPtr()})
		{
			town->AddBuilding("market", 0, {500, 1000});
			town->AddBuilding("tavern", 0, {300});
			town->AddBuilding("fort", 1, {1000, 2000, 4000});
		}
		const TCell chests[] = {TCell(6, 4), TCell(10, 6), TCell(14, 9), TCell(20, 8), TCell(3, 14), TCell(15, 12),
			TCell(7, 11), TCell(13, 3)};
		int32_t gold = 400;
		for (const TCell &cell : chests)
		{
			game.AddChest(cell, gold);
			gold += 100;
		}
		game.rival->RevealArea(0, 18, 14, 30, true);
		game.SetGold(game.computer, 1000);
		game.SetGold(game.rival, 1000);
	}
};

TEST_F(CComputerPlayerTest, TwoComputerPlayersPlayTenWeeksTheSameWayTwice)
{
	SSmallDuel first;
	const SGameRecord a = PlayTenWeeks(first.game.world, first.game.computer, first.game.rival);
	SSmallDuel second;
	const SGameRecord b = PlayTenWeeks(second.game.world, second.game.computer, second.game.rival);

	ASSERT_LT(a.segments, SEGMENT_LIMIT) << "a turn never ended";
	EXPECT_EQ(first.game.world->GetDay(), TEN_WEEKS);
	EXPECT_EQ(a.endsOfTurn, 2 * TEN_WEEKS);
	EXPECT_EQ(a.dailyChecksums.size(), size_t(TEN_WEEKS + 1));
	EXPECT_GT(a.walks, 20) << "the heroes went for the chests";
	EXPECT_GT(a.builds, 4);
	EXPECT_GT(first.game.town->GetLevel("fort") + first.rivalTown->GetLevel("fort"), 2);
	ExpectSameGame(a, b);
	EXPECT_EQ(first.game.tracker->GetCRC(), second.game.tracker->GetCRC());
}

// ---- Map 46 ----------------------------------------------------------------------------------

// Map 46 as the population builds it, with heroes that walk and visit and
// treasures that pay: the adventure-map objects are not built yet, and their
// placeholders neither walk nor pay.
constexpr int32_t TREASURE_GOLD = 500;

IAdvMapHero *MakeWalkingHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *, const SMapPlacement &placement)
{
	return new CVisitingHero(world, hero, WorldToTile(placement.vPosition.x, placement.vPosition.y), placement.nFloor);
}

CObjectBase *MakeChest(IWorld *world, NDb::SAdvMapObjectBase *, NDb::SAdvMapObjectBaseShared *, const SMapPlacement &placement)
{
	return new CGoldChest(world, WorldToTile(placement.vPosition.x, placement.vPosition.y), placement.nFloor,
		TREASURE_GOLD, true);
}

class CMapGameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		ASSERT_NE(NDb::GetRecordObject(NDb::SAdvMapDesc::typeID, 46), nullptr) << "demo.gdb was not loaded";
		previousHero = SetMapHeroCreator(&MakeWalkingHero);
		previousTreasure = SetMapObjectCreator(NMapObjectClass::TREASURE, &MakeChest);
	}
	void TearDown() override
	{
		SetMapHeroCreator(previousHero);
		SetMapObjectCreator(NMapObjectClass::TREASURE, previousTreasure);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

private:
	TMapHeroCreator previousHero = nullptr;
	TMapObjectCreator previousTreasure = nullptr;
};

struct SMapDuel
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> first;
	CPtr<IPlayer> second;

	SMapDuel()
	{
		world = CreateWorld(tracker, 3, 0);
		first = CreatePlayer(world, 1, PLAYER_COMPUTER);
		second = CreatePlayer(world, 2, PLAYER_COMPUTER);
		PopulateWorldFromMap(world, 46, false);
		first->InitExploredMaps(world);
		second->InitExploredMaps(world);
		tracker->DropVersionsBefore(tracker->CommitVersion());
	}
};

TEST_F(CMapGameTest, TwoComputerPlayersPlayTenWeeksOnMapFortySixTheSameWayTwice)
{
	SMapDuel first;
	ASSERT_EQ(first.world->GetFloors().size(), 1u);
	ASSERT_FALSE(first.first->GetHeroes().empty());
	ASSERT_FALSE(first.second->GetHeroes().empty());
	const SGameRecord a = PlayTenWeeks(first.world, first.first, first.second);
	SMapDuel second;
	const SGameRecord b = PlayTenWeeks(second.world, second.first, second.second);

	ASSERT_LT(a.segments, SEGMENT_LIMIT) << "a turn never ended";
	EXPECT_EQ(a.endsOfTurn, 2 * TEN_WEEKS);
	EXPECT_GT(a.walks, 0) << "the heroes went for the treasures";
	EXPECT_GT(a.gold[0] + a.gold[1], 0);
	ExpectSameGame(a, b);
	EXPECT_EQ(first.tracker->GetCRC(), second.tracker->GetCRC());
}
} // namespace
