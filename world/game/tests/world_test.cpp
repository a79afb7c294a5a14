// The world and its floors: construction, players and the turn order, the
// object lists of a floor, heroes and ships on the map, cell geometry, the
// end-of-game checks; and one fixed game played for a week, which must give
// the same checksum on every run, survive a trial and restore unchanged, and
// save, load and continue identically.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "world/advmap/movement_rules.h"
#include "world/game/adv_map_floor.h"
#include "world/game/tests/world_test_game.h"
#include "world/game/world_objectives.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/level_up_entry.h"
#include "world/state/world_cmd.h"

namespace
{
using namespace NWorldTest;

class WorldTest : public CWorldRecordsTest
{
};

// The entries of the log, oldest first, as (kind, title or text).
std::vector<std::pair<int32_t, std::u16string>> LogEntries(CWorldLogList *log)
{
	std::vector<std::pair<int32_t, std::u16string>> entries;
	for (const CObj<CObjectBase> &item : log->GetEntries())
	{
		IWorldDialogLogEntry *entry = dynamic_cast<IWorldDialogLogEntry *>(item.GetPtr());
		if (entry == nullptr)
			continue;
		std::u16string text;
		if (auto *visit = dynamic_cast<CHeroVisitDialogLogEntry *>(entry))
			text = visit->GetTitle().c_str();
		if (auto *victory = dynamic_cast<CVictoryDialogLogEntry *>(entry))
			text = victory->GetText().c_str();
		entries.emplace_back(entry->GetType(), text);
	}
	return entries;
}

// A command the test gives the body of.
class CCallCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCallCmd);

public:
	std::function<bool()> body;
	CCallCmd() = default;
	explicit CCallCmd(std::function<bool()> run) : body(std::move(run)) {}
	bool Execute() override { return body(); }
};

TEST_F(WorldTest, ConstructionDrawsParameterBAndMakesLogObjectivesAndThreeCycles)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 3, 4000);
	EXPECT_EQ(world->GetParamA(), 3);
	// The first number of a new tracker's generator.
	EXPECT_EQ(world->GetParamB(), -1460364713);
	EXPECT_EQ(world->GetWorldTime(), 4000u);
	EXPECT_EQ(world->GetDay(), 0);
	EXPECT_EQ(world->GetWeekKind(), 0);
	ASSERT_NE(world->GetWorldLog(), nullptr);
	ASSERT_NE(world->GetObjectives(), nullptr);
	// The log holds the world through its world-object part; the computer's
	// answers reach the world from it.
	EXPECT_EQ(dynamic_cast<IWorld *>(world->GetWorldLog()->GetWorld()), static_cast<IWorld *>(world.GetPtr()));
	ASSERT_EQ(world->GetCycles().size(), 3u);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(world->GetCyclePosition(i), 1);
	EXPECT_EQ(world->GetCyclePosition(3), 0);
	EXPECT_EQ(world->GetCurrentPlayer(), nullptr);
	EXPECT_EQ(world->GetVersionTracker(), tracker.GetPtr());
	EXPECT_EQ(world->GetVersionTracker2(), tracker.GetPtr());
	// World, log and objectives are registered in that order.
	EXPECT_EQ(world->GetObjectID(), 1);
	EXPECT_EQ(world->GetWorldLog()->GetObjectID(), 2);
	EXPECT_EQ(dynamic_cast<CRMBase *>(world->GetObjectives())->GetObjectID(), 3);
}

TEST_F(WorldTest, TheFirstPlayerIsCurrentAndLaterOnesDoNotReplaceALiveOne)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 0, 0);
	IPlayer *first = CreatePlayer(world, 7, PLAYER_HUMAN);
	IPlayer *second = CreatePlayer(world, 8, PLAYER_COMPUTER);
	EXPECT_EQ(world->GetCurrentPlayer(), first);
	EXPECT_EQ(world->GetPlayer(8), second);
	EXPECT_EQ(world->GetPlayer(9), nullptr);
	world->NextPlayer();
	EXPECT_EQ(world->GetCurrentPlayer(), second);
	world->NextPlayer();
	EXPECT_EQ(world->GetCurrentPlayer(), first);
}

TEST_F(WorldTest, FloorsKeepTheirObjectsOnTheListsOfTheirInterfaces)
{
	SGame game;
	CWorld *world = game.world;
	EXPECT_TRUE(world->IsValidFloor(0));
	EXPECT_FALSE(world->IsValidFloor(1));
	EXPECT_EQ(world->GetFloor(-1), nullptr);
	EXPECT_EQ(world->GetFloor(1), nullptr);
	IAdvMapFloor *floor = world->GetFloor(0);
	ASSERT_NE(floor->GetSyncSource(), nullptr);
	// The terrain is the first object and is none of the typed objects.
	ASSERT_NE(floor->GetTerrain(), nullptr);
	EXPECT_EQ(static_cast<CObjectBase *>(floor->GetObjects()[0].GetPtr()), static_cast<CObjectBase *>(floor->GetTerrain()));
	EXPECT_EQ(floor->GetObjects().size(), 7u);
	EXPECT_EQ(floor->GetInteractiveObjects().size(), 6u);
	EXPECT_EQ(floor->GetFlaggedObjects().size(), 3u);
	EXPECT_EQ(floor->GetWeeklyObjects().size(), 2u);
	// The dwelling is on all four lists, and comes off all four.
	const CObj<CTestDwelling> dwelling = game.dwelling.GetPtr();
	floor->RemoveObject(dwelling);
	EXPECT_EQ(floor->GetObjects().size(), 6u);
	EXPECT_EQ(floor->GetInteractiveObjects().size(), 5u);
	EXPECT_EQ(floor->GetFlaggedObjects().size(), 2u);
	EXPECT_EQ(floor->GetWeeklyObjects().size(), 1u);
	// The order of the rest is kept.
	EXPECT_EQ(floor->GetInteractiveObjects().back().GetPtr(), static_cast<IAdvMapObject *>(game.monster.GetPtr()));
	floor->RemoveObject(dwelling); // not on the floor any more: nothing
	EXPECT_EQ(floor->GetObjects().size(), 6u);
}

TEST_F(WorldTest, HeroesAndShipsAreFoundRemovedAndPooled)
{
	SGame game;
	CWorld *world = game.world;
	CHero *hero = game.humanHero->GetHero();
	EXPECT_EQ(world->FindHero(hero), static_cast<IAdvMapHero *>(game.humanHero.GetPtr()));
	EXPECT_EQ(world->GetMovingHero(), nullptr);
	EXPECT_FALSE(world->IsBusy());

	CTestShip *ship = Place(world, 0, new CTestShip(world, TCell(20, 3), 0));
	world->AddShip(ship);
	EXPECT_EQ(world->FindShipAt(TCell(20, 3), 0), static_cast<IAdvMapShip *>(ship));
	EXPECT_EQ(world->FindShipAt(TCell(20, 3), 1), nullptr);
	EXPECT_EQ(world->FindShipAt(TCell(19, 3), 0), nullptr);

	world->PoolHero(hero);
	EXPECT_EQ(world->FindHero(hero), nullptr);
	EXPECT_TRUE(world->GetHeroesOnMap().size() == 1);
	for (const CPtr<IAdvMapObject> &object : world->GetFloor(0)->GetInteractiveObjects())
		EXPECT_NE(object.GetPtr(), static_cast<IAdvMapObject *>(game.humanHero.GetPtr()));
	EXPECT_EQ(game.Human()->GetHeroPool().size(), 1u);
	EXPECT_TRUE(game.human->GetHeroes().empty());
	// Removing a hero that is not on the map does nothing.
	world->RemoveHero(hero);
	EXPECT_EQ(world->GetHeroesOnMap().size(), 1u);
}

TEST_F(WorldTest, CellGeometryRoundsPositionsDownAndCentresCells)
{
	EXPECT_EQ(WorldToTile(2.0f, 0.0f), TCell(1, 0));
	EXPECT_EQ(WorldToTile(-0.1f, 1.99f), TCell(-1, 0));
	EXPECT_EQ(WorldToTileF(5.5f, -3.0f).x, 2.0f);
	EXPECT_EQ(WorldToTileF(5.5f, -3.0f).y, -2.0f);
	const CVec3 centre = TileToWorld(3, 4, nullptr);
	EXPECT_EQ(centre.x, 7.0f);
	EXPECT_EQ(centre.y, 9.0f);
	EXPECT_EQ(centre.z, 0.0f);
	const NVisit::STerrainInfo terrain = MakeTestTerrain();
	// Over the lake the height is the water's; elsewhere the terrain's.
	EXPECT_EQ(TileToWorld(20, 2, &terrain).z, 1.5f);
	EXPECT_EQ(TileToWorld(3, 4, &terrain).z, 2.0f);
	EXPECT_TRUE(IsCellBlockEmpty(terrain, 20, 2));
	EXPECT_FALSE(IsCellBlockEmpty(terrain, 17, 2)); // shore: two corners on land
	EXPECT_TRUE(IsCellBlockEmpty(terrain, 99, -5));  // clamped into the lake's corner
}

TEST_F(WorldTest, OnlyAHumanPlayerWithoutTownsAndHeroesIsToldItLost)
{
	SGame game;
	CWorld *world = game.world;
	CWorldLogList *log = world->GetWorldLog();
	world->CheckGameState();
	EXPECT_TRUE(LogEntries(log).empty());
	// The human player loses hero and town: it is told, and stays in the game.
	world->PoolHero(game.humanHero->GetHero());
	game.human->RemoveTown(game.town);
	world->CheckGameState();
	const auto entries = LogEntries(log);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].first, int32_t(DIALOG_VICTORY));
	EXPECT_EQ(entries[0].second, u"You lost!");
	EXPECT_FALSE(world->IsGameOver());
	EXPECT_EQ(world->GetPlayers().size(), 2u);
	// Now the computer player, later in the order, is the last one without
	// anything: a computer player is told nothing.
	world->PoolHero(game.computerHero->GetHero());
	world->CheckGameState();
	EXPECT_EQ(LogEntries(log).size(), 1u);
}

TEST_F(WorldTest, TheScenarioObjectivesAreReachedOnce)
{
	SGame game;
	CWorld *world = game.world;
	IWorldObjectives *objectives = world->GetObjectives();
	nstl::vector<int32_t> keys;
	keys.push_back(0);
	keys.push_back(1);
	objectives->SetObjectives(keys);
	// Player 2 still has a hero of another name: objective 1 is reached at
	// once; player 1's town has another name: objective 0 stays open.
	world->CheckGameState();
	EXPECT_FALSE(objectives->IsObjectiveDone(0));
	EXPECT_TRUE(objectives->IsObjectiveDone(1));
	const auto entries = LogEntries(world->GetWorldLog());
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].first, int32_t(DIALOG_HERO_VISIT));
	EXPECT_EQ(entries[1], std::make_pair(int32_t(DIALOG_VICTORY), std::u16string(u"Mission Complete!")));
	world->CheckGameState();
	EXPECT_EQ(LogEntries(world->GetWorldLog()).size(), 2u);
	// The town with the scenario's name reaches objective 0.
	game.town->name = u"Greywater";
	world->CheckGameState();
	EXPECT_TRUE(objectives->IsObjectiveDone(0));
}

TEST_F(WorldTest, DwellingsOfEitherPlayerPassOnTheirGrowth)
{
	SGame game;
	CTestDwelling *mine = Place(game.world.GetPtr(), 0, new CTestDwelling(game.world, TCell(4, 4), 0, game.human));
	CTestDwelling *nobody = Place(game.world.GetPtr(), 0, new CTestDwelling(game.world, TCell(4, 6), 0, nullptr));
	game.world->UpdateDwellingsOf(game.human, nullptr, 3);
	EXPECT_EQ(mine->nGrowth, 3);
	EXPECT_EQ(game.dwelling->nGrowth, 0);
	EXPECT_EQ(nobody->nGrowth, 0);
	game.world->UpdateDwellingsOf(game.computer, game.human, -1);
	EXPECT_EQ(mine->nGrowth, 2);
	EXPECT_EQ(game.dwelling->nGrowth, -1);
}

// ---- One week of the fixed game ----------------------------------------------------

struct SWeekResult
{
	int32_t crc = 0;
	uint32_t seed = 0;
	int monsters = 0;
	bool operator==(const SWeekResult &) const = default;
};

// Day 0: the human hero walks along the road and gains a level; then seven
// days of turns, the last of which begins a creature week.
SWeekResult PlayWeek(SGame *game)
{
	CWorld *world = game->world;
	CTestHero *hero = game->humanHero;
	TCellPath path;
	FindHeroPath(&path, world, hero->GetCell(), TCell(14, 10), 0, nullptr, hero, false);
	hero->SetWalkPath(path);
	hero->StartMove(world->GetWorldTime());
	game->Segment();
	game->WalkUntilStopped(hero);
	hero->GetHero()->AddExperience(1200, world);
	game->Segment();
	if (auto *entry = dynamic_cast<CLevelUpDialogLogEntry *>(world->GetWorldLog()->GetEntries().back().GetPtr()))
	{
		const int32_t skill = entry->GetChoices().empty() ? 0 : entry->GetChoices()[0].first;
		entry->GetHero()->AnswerLevelUp(world, entry->GetStat(), skill);
		game->Segment();
	}
	for (int turn = 0; turn < 2 * DAYS_PER_WEEK; ++turn)
		game->EndTurn();
	return SWeekResult{game->tracker->GetCRC(), game->tracker->GetRandomSeed(), game->CountMonsters()};
}

TEST_F(WorldTest, AWeekOfTheFixedGamePlaysByTheRules)
{
	SGame game;
	CWorld *world = game.world;
	CTestHero *hero = game.humanHero;
	CHero *heroState = hero->GetHero();
	const int32_t maxMovement = heroState->GetMaxMovementPoints();
	EXPECT_EQ(maxMovement, 1600); // creature 2 (speed 4) sets the pace

	// The path along the road is found and paid step by step.
	TCellPath path;
	FindHeroPath(&path, world, hero->GetCell(), TCell(14, 10), 0, nullptr, hero, false);
	ASSERT_EQ(path.size(), 12u);
	EXPECT_EQ(path.front(), TCell(3, 10));
	EXPECT_EQ(path.back(), TCell(14, 10));
	int32_t cost = 0;
	EXPECT_EQ(GetReachablePathEnd(heroState, &cost, world, TerrainOf(world, 0), path), 11);
	EXPECT_EQ(cost, 11 * 50);
	hero->SetWalkPath(path);
	hero->StartMove(world->GetWorldTime());
	game.Segment();
	// A time before the first step moves nobody.
	world->SetWorldTime(CTestHero::STEP_TIME - 1);
	EXPECT_EQ(hero->GetCell(), TCell(3, 10));
	EXPECT_TRUE(world->IsBusy());
	EXPECT_EQ(world->GetMovingHero(), static_cast<IAdvMapHero *>(hero));
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetCell(), TCell(14, 10));
	EXPECT_EQ(heroState->GetMovementPoints(), maxMovement - cost);
	EXPECT_FALSE(world->IsBusy());

	// Experience: a level-up drawn from the world generator waits for the human player.
	const uint32_t seedBefore = game.tracker->GetRandomSeed();
	heroState->AddExperience(1200, world);
	EXPECT_NE(game.tracker->GetRandomSeed(), seedBefore);
	auto *levelUp = dynamic_cast<CLevelUpDialogLogEntry *>(world->GetWorldLog()->GetEntries().back().GetPtr());
	ASSERT_NE(levelUp, nullptr);
	EXPECT_EQ(levelUp->GetLevel(), 2);
	heroState->AnswerLevelUp(world, levelUp->GetStat(), levelUp->GetChoices().empty() ? 0 : levelUp->GetChoices()[0].first);
	EXPECT_EQ(heroState->GetInfo().nLevel, 2);
	world->GetWorldLog()->RemoveFirst();
	world->GetWorldLog()->RemoveFirst();
	game.Segment();

	// Turns pass in player order; the first player's turn starts each day.
	const SResources humanBefore = game.human->GetResources();
	game.EndTurn();
	EXPECT_EQ(world->GetCurrentPlayer(), game.computer.GetPtr());
	EXPECT_EQ(world->GetDay(), 0);
	game.EndTurn();
	EXPECT_EQ(world->GetCurrentPlayer(), game.human.GetPtr());
	EXPECT_EQ(world->GetDay(), 1);
	// Income: the mine's 1000 gold and the hero's 250, paid at once; movement regained.
	EXPECT_EQ(game.human->GetIncome().nGold, 1250);
	EXPECT_EQ(game.computer->GetIncome().nGold, 250);
	EXPECT_EQ(game.human->GetResources().nGold, humanBefore.nGold + 1250);
	EXPECT_EQ(heroState->GetMovementPoints(), heroState->GetMaxMovementPoints());
	EXPECT_EQ(game.town->nDays, 1);

	// Day 7 begins the week the cycle counters chose: a creature week.
	const int monstersBefore = game.CountMonsters();
	for (int day = 1; day < DAYS_PER_WEEK; ++day)
	{
		EXPECT_EQ(world->GetWeekKind(), 0);
		game.EndTurn();
		game.EndTurn();
	}
	EXPECT_EQ(world->GetDay(), 7);
	EXPECT_EQ(world->GetCyclePosition(0), 8);
	EXPECT_EQ(world->GetCyclePosition(1), 20);
	EXPECT_EQ(world->GetCyclePosition(2), 10);
	EXPECT_EQ(world->GetWeekKind(), 7);
	const auto entries = LogEntries(world->GetWorldLog());
	ASSERT_FALSE(entries.empty());
	EXPECT_EQ(entries.back(), std::make_pair(int32_t(DIALOG_HERO_VISIT), std::u16string(u"Week of peasant")));
	EXPECT_GT(game.CountMonsters(), monstersBefore);
	EXPECT_EQ(game.monster->nCount, 13); // grown by a tenth
	EXPECT_EQ(game.dwelling->nWeeks, 1);
	EXPECT_EQ(game.town->nDays, 7);
}

// Verified equal in the plain and the sanitizer builds: nothing of the
// process (addresses, hash orders of pointers) reaches the checksum.
constexpr int32_t FIXED_GAME_CHECKSUM = int32_t(0x9D910906);

TEST_F(WorldTest, TheSameGameGivesTheSameChecksumOnEveryRun)
{
	SGame first;
	const SWeekResult a = PlayWeek(&first);
	SGame second; // lives at other addresses while the first one stays
	const SWeekResult b = PlayWeek(&second);
	EXPECT_EQ(a, b);
	EXPECT_GT(a.monsters, 1);
	EXPECT_EQ(a.crc, FIXED_GAME_CHECKSUM) << "checksum 0x" << std::hex << uint32_t(a.crc);
}

TEST_F(WorldTest, ATrialOnTheWorldIsUndoneCompletely)
{
	SGame game;
	PlayWeek(&game);
	CRMVersionTracker *tracker = game.tracker;
	const int32_t crc = tracker->GetCRC();
	const uint32_t seed = tracker->GetRandomSeed();
	const int32_t nextId = tracker->GetNextObjectID();
	const int monsters = game.CountMonsters();
	// A week of turns, and a hero taken off the map, tried and rolled back.
	const CObj<CCallCmd> trial = new CCallCmd([&] {
		game.world->PoolHero(game.computerHero->GetHero());
		for (int turn = 0; turn < 2 * DAYS_PER_WEEK; ++turn)
			game.world->EndTurn();
		return game.world->GetDay() == 14;
	});
	EXPECT_TRUE(TryExecuteCommand(tracker, trial));
	EXPECT_EQ(tracker->GetCRC(), crc);
	EXPECT_EQ(tracker->GetRandomSeed(), seed);
	EXPECT_EQ(tracker->GetNextObjectID(), nextId);
	EXPECT_EQ(game.world->GetDay(), 7);
	EXPECT_EQ(game.CountMonsters(), monsters);
	EXPECT_EQ(game.world->FindHero(game.computerHero->GetHero()), static_cast<IAdvMapHero *>(game.computerHero.GetPtr()));
}

TEST_F(WorldTest, TheSavedWorldLoadsWithTheSameChecksumAndContinuesIdentically)
{
	SGame game;
	PlayWeek(&game);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	LoadWorld(SaveWorld(&game.tracker, &game.world), &loadedTracker, &loadedWorld);
	ASSERT_TRUE(IsValid(loadedTracker));
	ASSERT_TRUE(IsValid(loadedWorld));
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
	EXPECT_EQ(loadedWorld->GetDay(), 7);
	EXPECT_EQ(loadedWorld->GetWeekKind(), 7);
	EXPECT_EQ(loadedWorld->GetPlayers().size(), 2u);
	EXPECT_EQ(loadedWorld->GetVersionTracker(), loadedTracker.GetPtr());
	// Every object re-snapshotted from its loaded state gives the saved checksum.
	nstl::vector<int32_t> before;
	loadedTracker->GetObjectCRCs(&before);
	for (size_t id = 1; id < before.size(); ++id)
		if (CRMBase *object = loadedTracker->GetObject(int32_t(id)))
			object->MarkChanged();
	loadedTracker->CommitVersion();
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());

	// A further day on both.
	for (CWorld *world : {game.world.GetPtr(), loadedWorld.GetPtr()})
	{
		world->EndTurn();
		world->EndTurn();
	}
	game.tracker->CommitVersion();
	loadedTracker->CommitVersion();
	EXPECT_EQ(loadedWorld->GetDay(), 8);
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
	EXPECT_EQ(loadedTracker->GetRandomSeed(), game.tracker->GetRandomSeed());
	nstl::vector<int32_t> original, loaded;
	game.tracker->GetObjectCRCs(&original);
	loadedTracker->GetObjectCRCs(&loaded);
	EXPECT_TRUE(original == loaded);
}
} // namespace
