// The clock of the adventure map: the turn order, the cycle counters and the
// 125-entry table of week kinds, the week announcement, the weekly monsters
// and their random draws, incomes, and the steps of walking heroes.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "world/advmap/movement_rules.h"
#include "world/game/tests/world_test_game.h"
#include "world/kingdom/hero_visit_entry.h"

namespace
{
using namespace NWorldTest;

// Drives small worlds through EndTurn, AdvanceCycles, RecomputeIncome and SetWorldTime and checks
// the state these calls leave behind. Some cases build a bare world with CreateWorld and
// CreatePlayer, while the others start from SGame, where two ended turns make one day. Tests about
// random numbers compare the tracker's seed before and after a step, since the seed shows whether
// anything was drawn. SReferenceRandom replays such draws outside the world, so the expected
// result does not come from the code under test.
class TurnCycleTest : public CWorldRecordsTest
{
};

// The world generator on its own: two steps of the seed per number.
struct SReferenceRandom
{
	uint32_t seed;
	// Both steps use unsigned arithmetic, so overflow simply wraps. From seed 0 the first step
	// gives s1 = 2531011, the second gives s2 = 505908858, and s2 becomes the new seed.
	int32_t Next()
	{
		const uint32_t s1 = seed * 214013u + 2531011u;
		const uint32_t s2 = s1 * 214013u + 2531011u;
		seed = s2;
		// s1 is made signed before its shift, so its sign bit fills the top, whereas s2 is shifted
		// while still unsigned.
		return (int32_t(s1) >> 7) ^ int32_t(s2 << 6);
	}
};

TEST_F(TurnCycleTest, WithThreePlayersEveryThirdEndOfTurnStartsADay)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 0, 0);
	IPlayer *players[3] = {CreatePlayer(world, 1, PLAYER_COMPUTER), CreatePlayer(world, 2, PLAYER_COMPUTER),
		CreatePlayer(world, 3, PLAYER_COMPUTER)};
	// The day changes when the order wraps back to the first player, at turns 2 and 5 of the loop.
	const int expectedDays[] = {0, 0, 1, 1, 1, 2};
	for (int turn = 0; turn < 6; ++turn)
	{
		world->EndTurn();
		EXPECT_EQ(world->GetCurrentPlayer(), players[(turn + 1) % 3]);
		EXPECT_EQ(world->GetDay(), expectedDays[turn]);
	}
}

TEST_F(TurnCycleTest, CyclePositionsTurnWithinEightyAndFoldIntoFivePhases)
{
	// Bands of ten: 0, 1, 2, 3, 4, 3, 2, 1.
	const int32_t phases[8] = {0, 1, 2, 3, 4, 3, 2, 1};
	for (int32_t position = 0; position < CYCLE_LENGTH; ++position)
		EXPECT_EQ(GetCyclePhase(position), phases[position / 10]) << position;

	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 0, 0);
	struct SCase
	{
		int32_t position, step, expectedPosition, expectedPhase;
	};
	// Each sum is reduced modulo 80 into 0..79. For example 2 - 5 = -3 becomes 77, which lies in
	// band 7 and so has phase 1. In the last case 2147483647 leaves 47, and 70 + 47 = 117 becomes
	// 37.
	const SCase cases[] = {
		{79, 1, 0, 0},
		{54, 1, 55, 3},
		{1, 1, 2, 0},
		{2, -5, 77, 1},             // a negative step turns back through 79
		{3, -83, 0, 0},
		{70, 2147483647, 37, 3},    // no overflow on the way
	};
	for (const SCase &test : cases)
	{
		world->SetCycle(0, test.position, test.step);
		world->AdvanceCycles();
		EXPECT_EQ(world->GetCycles()[0].nPosition, test.expectedPosition) << test.position << " + " << test.step;
		EXPECT_EQ(world->GetCycles()[0].nPhase, test.expectedPhase) << test.position << " + " << test.step;
	}
	// Counters outside 0..2 are not there.
	world->SetCycle(3, 5, 5);
	world->SetCycle(-1, 5, 5);
	EXPECT_EQ(world->GetCycles().size(), 3u);
}

TEST_F(TurnCycleTest, FifteenPhaseCombinationsGiveSpecialWeeks)
{
	// Pairs of table index and week kind, where the index is 25 * first phase + 5 * second +
	// third. Index 46 is therefore phases (1, 4, 1) and gives kind 11.
	const std::pair<int, int32_t> special[] = {{0, 1}, {4, 5}, {11, 7}, {20, 3}, {24, 6}, {35, 8}, {40, 9}, {41, 10},
		{45, 12}, {46, 11}, {70, 13}, {100, 4}, {104, 6}, {120, 6}, {124, 2}};
	int nonZero = 0;
	for (int index = 0; index < 125; ++index)
	{
		int32_t expected = 0;
		for (const auto &entry : special)
			if (entry.first == index)
				expected = entry.second;
		const int32_t kind = GetWeekKindOfPhases(index / 25, index / 5 % 5, index % 5);
		EXPECT_EQ(kind, expected) << index;
		nonZero += kind != 0 ? 1 : 0;
	}
	EXPECT_EQ(nonZero, 15);
	// Phases outside 0..4 must give a regular week instead of reaching outside the table: (5, 0,
	// 0) would be index 125 and (0, -1, 0) index -5.
	EXPECT_EQ(GetWeekKindOfPhases(5, 0, 0), 0);
	EXPECT_EQ(GetWeekKindOfPhases(0, -1, 0), 0);
}

TEST_F(TurnCycleTest, TheFirstWeekOfCountersAtOneIsTheWeekOfDarkness)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 0, 0);
	IPlayer *human = CreatePlayer(world, 1, PLAYER_HUMAN);
	CreateHeroForPlayer(human, tracker, NHeroTest::HeroInfo()); // not a defeated player
	for (int day = 1; day <= DAYS_PER_WEEK; ++day)
	{
		world->EndTurn();
		for (int i = 0; i < CYCLE_COUNT && day <= 8; ++i)
			EXPECT_EQ(world->GetCycles()[size_t(i)].nPhase, 0);
	}
	// Phases (0, 0, 0) are index 0 of the table, which holds kind 1.
	EXPECT_EQ(world->GetWeekKind(), 1);
	const CObjectBase *first = world->GetWorldLog()->GetFirst();
	const auto *entry = dynamic_cast<const CHeroVisitDialogLogEntry *>(first);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->GetTitle(), nstl::wstring(u"Week of darkness"));
	EXPECT_TRUE(entry->GetText().empty());
	EXPECT_EQ(const_cast<CHeroVisitDialogLogEntry *>(entry)->GetPlayer(), human);
	EXPECT_EQ(const_cast<CHeroVisitDialogLogEntry *>(entry)->GetObject(), nullptr);
}

TEST_F(TurnCycleTest, ARegularWeekWritesNothingAndDrawsNothing)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 0, 0);
	world->AddFloor(MakeTestTerrain());
	CreateHeroForPlayer(CreatePlayer(world, 1, PLAYER_HUMAN), tracker, NHeroTest::HeroInfo());
	// Phases (1, 0, 0): index 25, a regular week.
	world->SetCycle(0, 3, 1);
	// With a single player every ended turn is a day. The loop stops one day short of the new
	// week, so the seed read next belongs to the moment just before it.
	for (int day = 1; day < DAYS_PER_WEEK; ++day)
		world->EndTurn();
	const uint32_t seed = tracker->GetRandomSeed();
	world->EndTurn();
	EXPECT_EQ(world->GetWeekKind(), 0);
	EXPECT_EQ(world->GetWorldLog()->GetFirst(), nullptr);
	EXPECT_EQ(tracker->GetRandomSeed(), seed);
}

TEST_F(TurnCycleTest, ACreatureWeekDrawsOncePerFreeCellAndSpawnsWhereTheDrawIsLow)
{
	SGame game;
	CWorld *world = game.world;
	// Two players need two ended turns per day, so this stops on the last day before the new week,
	// and the two calls further down start that week.
	for (int turn = 0; turn < 2 * (DAYS_PER_WEEK - 1); ++turn)
		game.EndTurn();
	// The free cells the spawn will see, x outer and y inner.
	SPassabilityMap map;
	BuildPassabilityMap(&map, true, world, 0, nullptr, nullptr, false, false);
	MarkMonsterZones(&map, world->GetFloor(0), nullptr);
	SReferenceRandom reference{game.tracker->GetRandomSeed()};
	std::set<std::pair<int32_t, int32_t>> expected;
	// The passability test comes first in the condition, so a blocked cell draws nothing. The draw
	// is compared as unsigned, which makes negative values large. The limit is 2^32 / 200 rounded
	// down, so about one free cell in 200 gets a monster.
	for (int32_t x = 0; x < map.width; ++x)
		for (int32_t y = 0; y < map.height; ++y)
			if (IsPassable(map, TCell(x, y)) && uint32_t(reference.Next()) <= 21474836u)
				expected.insert({x, y});
	const int monstersBefore = game.CountMonsters();
	game.EndTurn();
	game.EndTurn();
	ASSERT_EQ(world->GetWeekKind(), 7);
	// Equal seeds prove that the world drew exactly as often as the loop above, not merely that
	// the same cells won.
	EXPECT_EQ(game.tracker->GetRandomSeed(), reference.seed);
	std::set<std::pair<int32_t, int32_t>> spawned;
	for (const CPtr<IAdvMapObject> &object : world->GetFloor(0)->GetInteractiveObjects())
		if (auto *monster = dynamic_cast<CTestMonster *>(object.GetPtr()); monster != nullptr && monster != game.monster)
		{
			spawned.insert({monster->GetCell().x, monster->GetCell().y});
			EXPECT_EQ(monster->nCreature, 2); // the creature of the week of peasants
		}
	EXPECT_EQ(spawned, expected);
	EXPECT_EQ(game.CountMonsters(), monstersBefore + int(expected.size()));
	// Without this the comparison of the two sets could pass with both of them empty.
	EXPECT_FALSE(expected.empty());
}

TEST_F(TurnCycleTest, WithoutASpawnerACreatureWeekStillDrawsButPlacesNothing)
{
	SGame game;
	const TMonsterSpawner previous = SetMonsterSpawner(nullptr);
	for (int turn = 0; turn < 2 * (DAYS_PER_WEEK - 1); ++turn)
		game.EndTurn();
	const uint32_t seed = game.tracker->GetRandomSeed();
	const int monsters = game.CountMonsters();
	game.EndTurn();
	game.EndTurn();
	// The spawner is put back before the checks because it outlives this game, and later tests
	// need it to place monsters.
	SetMonsterSpawner(previous);
	EXPECT_EQ(game.world->GetWeekKind(), 7);
	EXPECT_NE(game.tracker->GetRandomSeed(), seed);
	EXPECT_EQ(game.CountMonsters(), monsters);
}

TEST_F(TurnCycleTest, IncomeComesFromHeroesAndOwnedObjects)
{
	SGame game;
	game.world->RecomputeIncome();
	EXPECT_EQ(game.human->GetIncome(), SResources(0, 0, 0, 0, 0, 0, 1250));
	EXPECT_EQ(game.computer->GetIncome(), SResources(0, 0, 0, 0, 0, 0, 250));
	// An object whose owner is gone pays nobody.
	CTestMine *orphan = Place(game.world.GetPtr(), 0,
		new CTestMine(game.world, TCell(6, 7), 0, nullptr, SResources(2, 0, 0, 0, 0, 0, 0)));
	CTestMine *computerMine = Place(game.world.GetPtr(), 0,
		new CTestMine(game.world, TCell(9, 7), 0, game.computer, SResources(2, 2, 0, 0, 0, 0, 0)));
	// Income is stored, so the new mines count only after another recompute. The computer's mine
	// adds its 2 and 2, while the 2 of the ownerless mine shows up with neither player.
	game.world->RecomputeIncome();
	EXPECT_EQ(game.human->GetIncome(), SResources(0, 0, 0, 0, 0, 0, 1250));
	EXPECT_EQ(game.computer->GetIncome(), SResources(2, 2, 0, 0, 0, 0, 250));
	(void)orphan;
	(void)computerMine;
}

TEST_F(TurnCycleTest, AStepIsTakenByTheUpdateAfterTheOneThatPassedItsTime)
{
	SGame game;
	CWorld *world = game.world;
	CTestHero *hero = game.humanHero;
	TCellPath path;
	path.push_back(TCell(3, 10));
	path.push_back(TCell(4, 10));
	path.push_back(TCell(5, 10));
	hero->SetWalkPath(path);
	// Steps are 300 apart. An update takes the steps that were due by the time set before it, so
	// the update to 1300 still sees 1299 and moves nothing.
	hero->StartMove(1000); // steps due at 1300 and 1600
	world->SetWorldTime(1299);
	world->SetWorldTime(1300);
	EXPECT_EQ(hero->GetCell(), TCell(3, 10));
	const int32_t version = game.tracker->GetNextVersion();
	world->SetWorldTime(1900); // the previous time 1300 reached the first step only
	EXPECT_EQ(hero->GetCell(), TCell(4, 10));
	EXPECT_EQ(game.tracker->GetNextVersion(), version + 1); // the step is a version of its own
	world->SetWorldTime(1901); // 1900 reached the second step
	EXPECT_EQ(hero->GetCell(), TCell(5, 10));
	EXPECT_FALSE(hero->IsMoving());
	world->SetWorldTime(5000);
	EXPECT_EQ(hero->GetCell(), TCell(5, 10));
}

TEST_F(TurnCycleTest, AStepBeyondWhatTheMovementPointsPayIsNotTaken)
{
	SGame game;
	CTestHero *hero = game.humanHero;
	// 120 points pay for two steps of 50 and leave 20, so only two of the path's four steps can be
	// reached.
	hero->GetHero()->SetMovementPoints(120); // two road steps of 50
	TCellPath path;
	for (int32_t x = 3; x <= 7; ++x)
		path.push_back(TCell(x, 10));
	hero->SetWalkPath(path);
	hero->StartMove(0);
	EXPECT_EQ(hero->GetReachableCount(), 2);
	game.world->SetWorldTime(10000);
	// The first update only moves the time past both steps. This one takes them together, and the
	// walk ends although the path goes on to x = 7.
	game.world->SetWorldTime(10001);
	EXPECT_EQ(hero->GetCell(), TCell(5, 10));
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 20);
	EXPECT_FALSE(hero->IsMoving());
}
} // namespace
