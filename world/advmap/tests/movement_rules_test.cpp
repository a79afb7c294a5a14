// The movement rules: what the passability map blocks, the path finder's
// answers to clicks on cells and objects, the objects and monsters at cells,
// the random partner, step costs and the reach of a path, and the two
// adventure spells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "world/advmap/adventure_spells.h"
#include "world/advmap/movement_rules.h"
#include "world/game/tests/world_test_game.h"
#include "world/rules/hero_rules.h"

namespace
{
using namespace NWorldTest;

class MovementTest : public CWorldRecordsTest
{
};

// A 16 x 12 floor of grass with roads of kind 6, 7 and 8 on rows 2, 3 and 4
// (x 1 to 4), a pond whose open water covers the cells x 2..3, y 8..9 within
// a sloping shore, and a raised corner (14, 9) that makes its four cells
// steep; player 1 (human, everything explored) has a hero at (3, 5),
// player 2 is a computer player.
struct SMoveWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> human;
	CPtr<IPlayer> computer;
	CPtr<CTestHero> hero;

	explicit SMoveWorld(const SHeroInfo &info = NHeroTest::HeroInfo())
	{
		world = CreateWorld(tracker, 0, 0);
		NVisit::STerrainInfo terrain;
		terrain.SetDefault(16, 12);
		for (int32_t y = 0; y < 12; ++y)
			for (int32_t x = 0; x < 16; ++x)
				Cover(&terrain, GRASS_TILE, x, y);
		const int32_t roads[3] = {ROAD_TILE_6, ROAD_TILE_7, ROAD_TILE};
		for (int32_t row = 0; row < 3; ++row)
			for (int32_t x = 1; x <= 4; ++x)
				Cover(&terrain, roads[row], x, 2 + row);
		// The pond's corners: 0 inside, a shallow ring of 8 around.
		for (int32_t y = 7; y <= 11; ++y)
			for (int32_t x = 1; x <= 5; ++x)
				terrain.levels[y][x] = x >= 2 && x <= 4 && y >= 8 && y <= 10 ? 0 : 8;
		terrain.levels[9][14] = 40;
		world->AddFloor(terrain);
		human = CreatePlayer(world, 1, PLAYER_HUMAN);
		computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		CHero *heroState = CreateHeroForPlayer(human, tracker, info);
		heroState->SetMovementPoints(1600);
		heroState->SetSpellPoints(50);
		hero = PlaceHero(world, heroState, TCell(3, 5));
		human->InitExploredMaps(world);
		human->RevealArea(0, 8, 6, 20, true);
		tracker->CommitVersion();
	}
	CHero *Hero() const { return hero->GetHero(); }
	const NVisit::STerrainInfo *Terrain() const { return TerrainOf(world.GetPtr(), 0); }
	SPassabilityMap *Build(bool full, IPlayer *player = nullptr, CObjectBase *excluded = nullptr, bool atSea = false,
		bool moversOnly = false)
	{
		BuildPassabilityMap(&map, full, world, 0, player, excluded, atSea, moversOnly);
		return &map;
	}
	TCellPath Path(const TCell &target, CObjectBase *targetObject = nullptr, CObjectBase *mover = nullptr)
	{
		TCellPath path;
		FindHeroPath(&path, world, hero->GetCell(), target, 0, targetObject, mover != nullptr ? mover : hero.GetPtr(), false);
		return path;
	}
	SPassabilityMap map;
};

bool Free(const SPassabilityMap &map, int32_t x, int32_t y) { return IsPassable(map, TCell(x, y)); }

int CountBlocked(const SPassabilityMap &map)
{
	int count = 0;
	for (int32_t y = 0; y < map.height; ++y)
		for (int32_t x = 0; x < map.width; ++x)
			count += Free(map, x, y) ? 0 : 1;
	return count;
}

bool IsNeighbourOf(const TCell &a, const TCell &b) { return a != b && std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

// Every step of the path goes to a neighbour.
bool IsConnected(const TCellPath &path)
{
	for (size_t i = 1; i < path.size(); ++i)
		if (!IsNeighbourOf(path[i - 1], path[i]))
			return false;
	return true;
}

// ---- Passability map -----------------------------------------------------------------

TEST_F(MovementTest, AnEmptyMapBlocksOnlyItsFrame)
{
	SPassabilityMap map;
	InitPassabilityMap(&map, 16, 12, PASSABILITY_KIND_SQUARE);
	EXPECT_EQ(map.width, 16);
	EXPECT_EQ(map.height, 12);
	EXPECT_EQ(map.kind, 1);
	EXPECT_EQ(CountBlocked(map), 2 * 16 + 2 * 10);
	EXPECT_FALSE(Free(map, 0, 5));
	EXPECT_FALSE(Free(map, 15, 5));
	EXPECT_FALSE(Free(map, 5, 11));
	EXPECT_TRUE(Free(map, 1, 1));
	EXPECT_TRUE(Free(map, 14, 10));
	TCellPath neighbours;
	GetPassabilityNeighbours(map, TCell(5, 5), &neighbours);
	ASSERT_EQ(neighbours.size(), 8u);
	const TCell expected[8] = {{5, 4}, {5, 6}, {4, 5}, {6, 5}, {6, 4}, {6, 6}, {4, 4}, {4, 6}};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(neighbours[size_t(i)], expected[i]);
}

TEST_F(MovementTest, FootprintsActiveCellsAndMonsterZonesAreBlocked)
{
	SMoveWorld game;
	CWorld *world = game.world;
	CTestMine *mine = Place(world, 0, new CTestMine(world, TCell(8, 3), 0, nullptr, SResources()));
	CTestTown *town = Place(world, 0, new CTestTown(world, TCell(12, 4), 0, nullptr, u"Town"));
	CTestTreasure *treasure = Place(world, 0, new CTestTreasure(world, TCell(6, 7), 0));
	CTestMonster *monster = Place(world, 0, new CTestMonster(world, TCell(10, 8), 0, 5, 10));
	const SPassabilityMap &full = *game.Build(true);
	for (int32_t x = 7; x <= 9; ++x)
		EXPECT_FALSE(Free(full, x, 3)) << x; // the mine's footprint
	EXPECT_FALSE(Free(full, 8, 4));          // and its active cell
	EXPECT_FALSE(Free(full, 12, 3));         // the town's footprint
	EXPECT_TRUE(Free(full, 12, 5));          // but not its active cell
	EXPECT_FALSE(Free(full, 6, 7));          // the treasure
	EXPECT_FALSE(Free(full, 3, 5));          // the hero
	for (const TCell &offset : NEIGHBOUR_OFFSETS)
		EXPECT_FALSE(Free(full, 10 + offset.x, 8 + offset.y)); // the monster's zone
	EXPECT_TRUE(Free(full, 10, 6));

	// The monster excluded keeps its own cell blocked but not its zone.
	const SPassabilityMap &excluded = *game.Build(true, nullptr, monster);
	EXPECT_FALSE(Free(excluded, 10, 8));
	EXPECT_TRUE(Free(excluded, 9, 8));

	// Movers only: heroes and what a step collects stay open, and no zones.
	const SPassabilityMap &movers = *game.Build(true, nullptr, nullptr, false, true);
	EXPECT_TRUE(Free(movers, 3, 5));
	EXPECT_TRUE(Free(movers, 6, 7));
	EXPECT_TRUE(Free(movers, 10, 8));
	EXPECT_TRUE(Free(movers, 9, 8));
	EXPECT_FALSE(Free(movers, 8, 4));

	// Without full, only the movable objects and the zones.
	const SPassabilityMap &light = *game.Build(false);
	EXPECT_TRUE(Free(light, 7, 3));
	EXPECT_FALSE(Free(light, 8, 4));
	EXPECT_FALSE(Free(light, 9, 8));
	(void)mine;
	(void)town;
	(void)treasure;
}

TEST_F(MovementTest, MarksOutsideTheMapAreIgnored)
{
	SMoveWorld game;
	CTestMine *mine = Place(game.world.GetPtr(), 0, new CTestMine(game.world, TCell(2, 2), 0, nullptr, SResources()));
	mine->footprint.clear();
	mine->active.clear();
	const SPassabilityMap before = *game.Build(true, nullptr, nullptr, false, true);
	mine->footprint = Cells({CVec2(-5, -5), CVec2(300, 0), CVec2(0, 400), CVec2(-0.5f, 0), CVec2(13, 9)});
	const SPassabilityMap after = *game.Build(true, nullptr, nullptr, false, true);
	// Offsets are added and truncated toward zero: (-0.5 + 2) is cell 1. The
	// far frame (15, 11) is not marked again, the rest lies outside.
	EXPECT_TRUE(Free(before, 1, 2));
	EXPECT_FALSE(Free(after, 1, 2));
	EXPECT_EQ(CountBlocked(after), CountBlocked(before) + 1);
}

TEST_F(MovementTest, TerrainBlocksSteepCellsAndTheOtherElement)
{
	SMoveWorld game;
	const SPassabilityMap land = *game.Build(true);
	EXPECT_FALSE(Free(land, 2, 9));  // open water
	EXPECT_FALSE(Free(land, 13, 9)); // steep
	EXPECT_FALSE(Free(land, 14, 8)); // steep
	EXPECT_FALSE(Free(land, 1, 7));  // a twisted corner of the shore
	EXPECT_TRUE(Free(land, 1, 8));   // the sloping shore: not open water
	EXPECT_TRUE(Free(land, 12, 9));
	const SPassabilityMap sea = *game.Build(true, nullptr, nullptr, true);
	EXPECT_TRUE(Free(sea, 2, 9));
	EXPECT_FALSE(Free(sea, 1, 8));
	EXPECT_FALSE(Free(sea, 13, 9));
	EXPECT_FALSE(Free(sea, 12, 9));
}

TEST_F(MovementTest, APlayerSeesOnlyWhatItExplored)
{
	SMoveWorld game;
	CPlayer *fresh = dynamic_cast<CPlayer *>(CreatePlayer(game.world, 3, PLAYER_HUMAN));
	fresh->InitExploredMaps(game.world);
	fresh->RevealArea(0, 5, 5, 2, true);
	const SPassabilityMap &map = *game.Build(true, fresh);
	EXPECT_TRUE(Free(map, 5, 5));
	EXPECT_TRUE(Free(map, 6, 6));
	EXPECT_FALSE(Free(map, 8, 5));
	EXPECT_FALSE(Free(map, 12, 2));
}

// ---- The path finder -------------------------------------------------------------------------

TEST_F(MovementTest, APathRunsFromTheStartToTheClickedCell)
{
	SMoveWorld game;
	const TCellPath path = game.Path(TCell(9, 5));
	ASSERT_EQ(path.size(), 7u);
	EXPECT_EQ(path.front(), TCell(3, 5));
	EXPECT_EQ(path.back(), TCell(9, 5));
	EXPECT_TRUE(IsConnected(path));
	// Blocked or outside the interior: no path.
	EXPECT_TRUE(game.Path(TCell(2, 9)).empty());
	EXPECT_TRUE(game.Path(TCell(15, 5)).empty());
	// A cell the human player has not explored is closed to it, not to a computer player.
	CHero *computerHero = CreateHeroForPlayer(game.computer, game.tracker, NHeroTest::HeroInfo());
	CTestHero *other = PlaceHero(game.world.GetPtr(), computerHero, TCell(12, 10));
	CPlayer *human = dynamic_cast<CPlayer *>(game.human.GetPtr());
	human->RevealArea(0, 14, 1, 0, false);
	TCellPath path2;
	FindHeroPath(&path2, game.world, TCell(3, 5), TCell(14, 1), 0, nullptr, game.hero.GetPtr(), false);
	EXPECT_TRUE(path2.empty());
	FindHeroPath(&path2, game.world, TCell(12, 10), TCell(14, 1), 0, nullptr, other, false);
	EXPECT_FALSE(path2.empty());
}

TEST_F(MovementTest, ClicksNextToAndOnMonstersEndBesideThem)
{
	SMoveWorld game;
	CWorld *world = game.world;
	CTestMonster *adjacent = Place(world, 0, new CTestMonster(world, TCell(4, 5), 0, 5, 10));
	// A monster next to the hero, clicked: [start, monster cell].
	TCellPath path = game.Path(TCell(4, 5), adjacent);
	ASSERT_EQ(path.size(), 2u);
	EXPECT_EQ(path[0], TCell(3, 5));
	EXPECT_EQ(path[1], TCell(4, 5));
	world->GetFloor(0)->RemoveObject(adjacent);

	// A free cell inside a monster's zone: the path ends beside it and then steps onto it.
	Place(world, 0, new CTestMonster(world, TCell(9, 5), 0, 5, 10));
	path = game.Path(TCell(8, 5));
	ASSERT_GE(path.size(), 3u);
	EXPECT_EQ(path.back(), TCell(8, 5));
	EXPECT_EQ(path[path.size() - 2], TCell(7, 5));
	EXPECT_TRUE(IsConnected(path));

	// A cell that stays blocked with the zone ignored: no path.
	Place(world, 0, new CTestTreasure(world, TCell(8, 6), 0));
	EXPECT_TRUE(game.Path(TCell(8, 6)).empty());
}

TEST_F(MovementTest, TownsAreEnteredOtherObjectsApproached)
{
	SMoveWorld game;
	CWorld *world = game.world;
	CTestTown *town = Place(world, 0, new CTestTown(world, TCell(10, 7), 0, nullptr, u"Town"));
	// The town's entrance is searched for itself.
	TCellPath path = game.Path(TCell(10, 8), town);
	ASSERT_FALSE(path.empty());
	EXPECT_EQ(path.back(), TCell(10, 8));
	EXPECT_TRUE(IsConnected(path));
	SPassabilityMap map = *game.Build(true, game.human, town);
	for (const TCell &cell : path)
		EXPECT_TRUE(IsPassable(map, cell) || cell == path.front());

	// A mine's active cell is blocked: the search ends beside it, the cell follows.
	CTestMine *mine = Place(world, 0, new CTestMine(world, TCell(8, 2), 0, nullptr, SResources()));
	path = game.Path(TCell(8, 3), mine);
	ASSERT_GE(path.size(), 3u);
	EXPECT_EQ(path.back(), TCell(8, 3));
	EXPECT_TRUE(IsConnected(path));
	map = *game.Build(true, game.human, mine);
	EXPECT_FALSE(IsPassable(map, TCell(8, 3)));
	EXPECT_TRUE(IsPassable(map, path[path.size() - 2]));
}

TEST_F(MovementTest, APathIsCutAfterItsFirstBlockedCell)
{
	SMoveWorld game;
	TCellPath path;
	for (int32_t x = 3; x <= 9; ++x)
		path.push_back(TCell(x, 5));
	TCellPath untouched = path;
	TrimPathAtBlockedCell(&untouched, game.world, 0, false);
	EXPECT_EQ(untouched.size(), 7u);
	Place(game.world.GetPtr(), 0, new CTestTreasure(game.world, TCell(6, 5), 0));
	TrimPathAtBlockedCell(&path, game.world, 0, false);
	ASSERT_EQ(path.size(), 4u);
	EXPECT_EQ(path.back(), TCell(6, 5));
	TCellPath empty;
	TrimPathAtBlockedCell(&empty, game.world, 0, false);
	EXPECT_TRUE(empty.empty());
}

// ---- Objects at cells -----------------------------------------------------------------------

TEST_F(MovementTest, ObjectsAreFoundByTheirActiveCellsAndMonstersByTheirZones)
{
	SMoveWorld game;
	CWorld *world = game.world;
	IAdvMapFloor *floor = world->GetFloor(0);
	CTestMine *mine = Place(world, 0, new CTestMine(world, TCell(8, 3), 0, nullptr, SResources()));
	CTestMonster *monster = Place(world, 0, new CTestMonster(world, TCell(10, 8), 0, 5, 10));
	EXPECT_EQ(FindObjectAtCell(TCell(8, 4), floor, nullptr), static_cast<IAdvMapObject *>(mine));
	EXPECT_EQ(FindObjectAtCell(TCell(8, 3), floor, nullptr), nullptr); // footprint only
	EXPECT_EQ(FindObjectAtCell(TCell(3, 5), floor, nullptr), static_cast<IAdvMapObject *>(game.hero.GetPtr()));
	EXPECT_EQ(FindObjectAtCell(TCell(3, 5), floor, game.hero.GetPtr()), nullptr);
	mine->bEnabled = 0;
	EXPECT_EQ(FindObjectAtCell(TCell(8, 4), floor, nullptr), nullptr);
	EXPECT_EQ(FindMonsterNearCell(TCell(10, 8), floor, nullptr), static_cast<IAdvMapObject *>(monster));
	EXPECT_EQ(FindMonsterNearCell(TCell(11, 9), floor, nullptr), static_cast<IAdvMapObject *>(monster));
	EXPECT_EQ(FindMonsterNearCell(TCell(12, 8), floor, nullptr), nullptr);
	EXPECT_EQ(FindMonsterNearCell(TCell(9, 7), floor, monster), nullptr);
}

TEST_F(MovementTest, APairedBuildingSendsToARandomPartnerOfItsGroup)
{
	SMoveWorld game;
	CWorld *world = game.world;
	CTestPairedBuilding *lone = Place(world, 0, new CTestPairedBuilding(world, TCell(5, 2), 0, 7));
	const uint32_t seed = game.tracker->GetRandomSeed();
	EXPECT_EQ(PickRandomLinkedObject(world, lone), nullptr);
	EXPECT_EQ(game.tracker->GetRandomSeed(), seed); // nothing drawn
	std::vector<CTestPairedBuilding *> group;
	for (int32_t i = 0; i < 3; ++i)
		group.push_back(Place(world, 0, new CTestPairedBuilding(world, TCell(6 + 2 * i, 7), 0, 1)));
	Place(world, 0, new CTestPairedBuilding(world, TCell(12, 2), 0, 2));
	for (int draw = 0; draw < 6; ++draw)
	{
		// The index the next number gives: trunc(u * 2 / 2^32) of the two others.
		uint32_t u = 0;
		{
			uint32_t s = game.tracker->GetRandomSeed();
			const uint32_t s1 = s * 214013u + 2531011u;
			const uint32_t s2 = s1 * 214013u + 2531011u;
			u = uint32_t((int32_t(s1) >> 7) ^ int32_t(s2 << 6));
		}
		const size_t index = size_t((uint64_t(u) * 2) >> 32);
		IAdvMapObject *partner = PickRandomLinkedObject(world, group[0]);
		EXPECT_EQ(partner, static_cast<IAdvMapObject *>(group[1 + index]));
	}
}

// ---- Step costs ----------------------------------------------------------------------------------

TEST_F(MovementTest, StepCostsFollowRoadsDiagonalsAndTheHeroesPoints)
{
	SMoveWorld game;
	struct SCase
	{
		TCell from, to;
		int32_t points, cost;
	};
	const SCase cases[] = {
		{{2, 5}, {2, 5}, 1600, 0},
		{{1, 2}, {2, 2}, 1600, 75},  // road 6
		{{1, 3}, {2, 3}, 1600, 64},  // road 7
		{{1, 4}, {2, 4}, 1600, 50},  // road 8
		{{1, 4}, {2, 3}, 1600, 70},  // the source's road decides; trunc(50 * 1.4142135)
		{{1, 4}, {2, 3}, 60, 50},    // can pay the straight cost, not the diagonal one
		{{4, 4}, {5, 4}, 1600, 100}, // off the road
		{{5, 4}, {4, 4}, 1600, 100}, // onto the road
		{{6, 6}, {7, 7}, 142, 141},
		{{6, 6}, {7, 7}, 99, 141},
		{{6, 6}, {7, 7}, 120, 100},
	};
	CHero *hero = game.Hero();
	for (const SCase &test : cases)
	{
		hero->SetMovementPoints(test.points);
		EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), test.from, test.to), test.cost)
			<< test.from.x << "," << test.from.y << " -> " << test.to.x << "," << test.to.y << " with " << test.points;
	}
	// At sea every step is a plain one.
	hero->SetAtSea(true);
	hero->SetMovementPoints(1600);
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(1, 4), TCell(2, 4)), 100);
}

TEST_F(MovementTest, NearItsPlayersTownsTheTownStepsSkillHalvesSteps)
{
	SHeroInfo info = NHeroTest::HeroInfo();
	NHeroTest::GiveSkill(&info, 1, 1);
	NHeroTest::GiveSkill(&info, NSkill::TOWN_STEPS, 0);
	SMoveWorld game(info);
	CHero *hero = game.Hero();
	ASSERT_GE(hero->GetSkillLevel(NSkill::TOWN_STEPS), 1);
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(6, 6), TCell(7, 6)), 100);
	CTestTown *town = Place(game.world.GetPtr(), 0, new CTestTown(game.world, TCell(9, 9), 0, game.human, u"Home"));
	game.human->AddTown(town);
	// The hero at (3, 5) is 6 and 4 cells from the town: 52 <= 64.
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(6, 6), TCell(7, 6)), 50);
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(1, 4), TCell(2, 4)), 25);
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(6, 6), TCell(7, 7)), 70);
	game.hero->SetPosition(CellCentre(game.world, 0, TCell(1, 5)));
	EXPECT_EQ(GetStepCost(hero, game.world, game.Terrain(), TCell(6, 6), TCell(7, 6)), 100);
}

TEST_F(MovementTest, APathIsPaidAsFarAsThePointsReach)
{
	SMoveWorld game;
	CHero *hero = game.Hero();
	TCellPath path;
	for (int32_t x = 1; x <= 7; ++x)
		path.push_back(TCell(x, 4)); // four road steps of 50 (the last one leaves the road), then off-road
	int32_t total = -1;
	hero->SetMovementPoints(1600);
	EXPECT_EQ(GetReachablePathEnd(hero, &total, game.world, game.Terrain(), path), 6);
	EXPECT_EQ(total, 3 * 50 + 100 + 2 * 100);
	hero->SetMovementPoints(249);
	EXPECT_EQ(GetReachablePathEnd(hero, &total, game.world, game.Terrain(), path), 3);
	EXPECT_EQ(total, 150);
	EXPECT_EQ(GetReachablePathEnd(hero, &total, game.world, game.Terrain(), TCellPath()), -1);
	EXPECT_EQ(total, 0);
}

// ---- Adventure spells -----------------------------------------------------------------------------

NDb::SSpell *Spell(int32_t id) { return NDb::Get<NDb::SSpell>(id); }

SHeroInfo CasterInfo(int schoolLevel)
{
	SHeroInfo info = NHeroTest::HeroInfo();
	if (schoolLevel > 0)
	{
		NHeroTest::GiveSkill(&info, 15, schoolLevel);
		NHeroTest::GiveSkill(&info, 35, 0);
	}
	return info;
}

TEST_F(MovementTest, TheTeleportNeedsPointsACastLeftRangeAndAFreeCell)
{
	struct SCase
	{
		int schoolLevel;
		int32_t movement, castsToday, spellPoints;
		TCell target;
		bool allowed;
	};
	const SCase cases[] = {
		{1, 799, 0, 50, {8, 5}, false},
		{1, 800, 0, 50, {8, 5}, true},
		{1, 800, 1, 50, {8, 5}, false},
		{2, 500, 1, 50, {8, 5}, true},
		{2, 500, 2, 50, {8, 5}, false},
		{2, 499, 0, 50, {8, 5}, false},
		{1, 800, 0, 4, {8, 5}, false},   // the cost with the school is 5
		{1, 800, 0, 50, {11, 5}, true},  // 8 cells: 64
		{1, 800, 0, 50, {11, 6}, false}, // 65
		{1, 800, 0, 50, {2, 9}, false},  // water
	};
	for (const SCase &test : cases)
	{
		SMoveWorld game(CasterInfo(test.schoolLevel));
		CHero *hero = game.Hero();
		ASSERT_EQ(hero->GetSchoolLevel(Spell(SPELL_TELEPORT)), test.schoolLevel);
		hero->SetMovementPoints(test.movement);
		hero->SetCastsToday(test.castsToday);
		hero->SetSpellPoints(test.spellPoints);
		EXPECT_EQ(CanCastAdventureSpell(game.world, game.hero, Spell(SPELL_TELEPORT), test.target), test.allowed)
			<< test.schoolLevel << " " << test.movement << " " << test.castsToday << " " << test.target.x;
	}
}

TEST_F(MovementTest, TheTeleportPaysAndShowsTheHeroVanishAndAppear)
{
	SMoveWorld game(CasterInfo(1));
	CHero *hero = game.Hero();
	game.world->SetWorldTime(10000);
	TCellPath walk;
	walk.push_back(TCell(4, 5));
	game.hero->SetWalkPath(walk);
	const CVec3 start = game.hero->GetPosition();
	CastAdventureSpell(game.world, game.hero, Spell(SPELL_TELEPORT), TCell(9, 7));
	EXPECT_EQ(hero->GetSpellPoints(), 45);
	EXPECT_EQ(hero->GetMovementPoints(), 800);
	EXPECT_EQ(hero->GetCastsToday(), 1);
	EXPECT_TRUE(game.hero->GetWalkPath().empty());
	EXPECT_EQ(game.hero->GetCell(), TCell(9, 7));
	const CVec3 centre = CellCentre(game.world, 0, TCell(9, 7));
	const SShown expected[] = {
		{10000, 2, SPELL_TELEPORT, start},
		{11000, 0, 0, CVec3()},
		{12500, 3, 0, centre},
		{12500, 2, SPELL_ARRIVAL_EFFECT, centre},
		{13000, 1, 0, CVec3()},
	};
	ASSERT_EQ(game.hero->shown.size(), 5u);
	for (size_t i = 0; i < 5; ++i)
		EXPECT_EQ(game.hero->shown[i], expected[i]) << i;
	// The movement never goes below 0.
	hero->SetMovementPoints(300);
	CastAdventureSpell(game.world, game.hero, Spell(SPELL_TELEPORT), TCell(9, 5));
	EXPECT_EQ(hero->GetMovementPoints(), 0);
}

TEST_F(MovementTest, TheRelocationNeedsOnlyAFreeCellAndOtherSpellsAreRefused)
{
	SMoveWorld game;
	CHero *hero = game.Hero();
	EXPECT_TRUE(CanCastAdventureSpell(game.world, game.hero, Spell(SPELL_RELOCATE), TCell(13, 2)));
	EXPECT_FALSE(CanCastAdventureSpell(game.world, game.hero, Spell(SPELL_RELOCATE), TCell(2, 9)));
	EXPECT_FALSE(CanCastAdventureSpell(game.world, game.hero, Spell(4), TCell(4, 5)));
	EXPECT_FALSE(CanCastAdventureSpell(game.world, nullptr, Spell(SPELL_RELOCATE), TCell(13, 2)));
	CastAdventureSpell(game.world, game.hero, Spell(SPELL_RELOCATE), TCell(13, 2));
	EXPECT_EQ(game.hero->GetCell(), TCell(13, 2));
	EXPECT_EQ(hero->GetSpellPoints(), 40); // the plain cost without the school
	EXPECT_TRUE(game.hero->shown.empty());
	// Another spell only costs its points.
	CastAdventureSpell(game.world, game.hero, Spell(4), TCell(5, 5));
	EXPECT_EQ(game.hero->GetCell(), TCell(13, 2));
}

TEST_F(MovementTest, SpellCostsHalveInTheWeekOfMagic)
{
	SMoveWorld game(CasterInfo(1));
	EXPECT_EQ(GetHeroSpellCost(Spell(SPELL_TELEPORT), game.Hero(), 0), 5);
	EXPECT_EQ(GetHeroSpellCost(Spell(SPELL_TELEPORT), game.Hero(), WEEK_OF_MAGIC), 2);
	SMoveWorld plain;
	EXPECT_EQ(GetHeroSpellCost(Spell(SPELL_TELEPORT), plain.Hero(), 0), SPELL_COST);
	EXPECT_EQ(GetHeroSpellCost(nullptr, plain.Hero(), 0), 0);
}
} // namespace
