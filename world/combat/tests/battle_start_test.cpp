// The start of a battle on the adventure map: the arena chosen from the
// place and the armies, both armies created with their units placed on the
// grid, the battle handed to the players, and the world's checksum kept
// through saving, loading and a trial that is rolled back. The armies and
// units are the real combat classes.
#include <gtest/gtest.h>

#include "world/advmap/attack_hero_cmd.h"
#include "world/combat/combat_commands.h"
#include "world/game/tests/battle_test_world.h"

namespace
{
using namespace NBattleTest;
using NWorldTest::SaveWorld;
using NWorldTest::LoadWorld;

class BattleStartTest : public CBattleTest
{
};

TEST_F(BattleStartTest, TheArenaTerrainFollowsTheTerrainTypeAndEmptyCellsGiveSix)
{
	// Indexed by the terrain type: type 3 gives 2, the value the marsh cell must answer below, and
	// type 0 gives 6, the value of the grass cell.
	const int32_t expected[] = {6, 0, 6, 2, 5, 3, 6, 6};
	for (int32_t type = 0; type < 8; ++type)
		EXPECT_EQ(ArenaTerrainOfType(type), expected[type]) << "type " << type;
	SBattleWorld game;
	EXPECT_EQ(GetArenaTerrainAt(game.world, 0, game.Centre(TCell(MARSH.x + 1, MARSH.y + 1))), 2);
	EXPECT_EQ(GetArenaTerrainAt(game.world, 0, game.Centre(LAKE)), 6);
	EXPECT_EQ(GetArenaTerrainAt(game.world, 0, game.Centre(TCell(5, 5))), 6) << "grass is type 0";
	EXPECT_EQ(GetArenaTerrainAt(game.world, 7, game.Centre(TCell(5, 5))), 6) << "no such floor";
}

TEST_F(BattleStartTest, AHeroBattleCreatesBothArmiesAndGivesTheBattleToBothPlayers)
{
	SBattleWorld game;
	CAdvMapHero *attacker = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}, {ARCHER, 4}}), TCell(MARSH.x + 1, MARSH.y + 1));
	// Seven stacks of one creature each fill the whole column, in contrast to the attacker's two,
	// so both ways of spacing are covered.
	CAdvMapHero *defender = game.AddHero(
		game.MakeHero(game.blue, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}), TCell(MARSH.x + 2, MARSH.y + 1));
	// The target comes first and the attacking hero second; the attacker becomes army 1 and the
	// target army 0.
	ASSERT_TRUE(StartAdventureCombat(game.world, defender, attacker));

	CCombat *combat = BattleOf(game.red);
	ASSERT_NE(combat, nullptr);
	// Both players must hold the same battle object, not one each.
	EXPECT_EQ(game.blue->GetCombat(), static_cast<ICombat *>(combat));
	EXPECT_EQ(combat->GetArenaKind(), GRID_SMALL);
	EXPECT_FALSE(combat->IsWalledSiege());
	EXPECT_EQ(combat->GetTerrainKind(), 2) << "the target stands on terrain type 3";
	EXPECT_EQ(combat->GetWorldParamA(), 3);
	ASSERT_NE(combat->GetArenaDesc(), nullptr);
	EXPECT_EQ(combat->GetArenaDesc()->GetRecordNumber(), SMALL_SCENERY);

	ICombatArmy *attackers = combat->GetArmy(1);
	ICombatArmy *defenders = combat->GetArmy(0);
	ASSERT_TRUE(IsValid(attackers) && IsValid(defenders));
	EXPECT_EQ(attackers->GetPlayer(), game.red.GetPtr());
	EXPECT_EQ(defenders->GetPlayer(), game.blue.GetPtr());
	ASSERT_NE(attackers->GetHero(), nullptr);
	EXPECT_EQ(attackers->GetHero()->GetHero(), attacker->GetHero());
	EXPECT_EQ(defenders->GetHero()->GetHero(), defender->GetHero());

	// Two stacks on the 11 x 9 grid: free 5 > 2 cells, so gaps at both ends.
	const std::vector<ICombatCreature *> red = CreaturesOf(attackers);
	ASSERT_EQ(red.size(), 2u);
	EXPECT_EQ(red[0]->GetStack(), attacker->GetHero()->GetStack(0));
	// The rows run downwards: the first stack stands in the higher row, here 6 before 3.
	EXPECT_EQ(CellOf(red[0]), TCombatCell(2, 6));
	EXPECT_EQ(CellOf(red[1]), TCombatCell(2, 3));
	// Seven normal stacks: no gap, rows 7 down to 1 in column 8.
	const std::vector<ICombatCreature *> blue = CreaturesOf(defenders);
	ASSERT_EQ(blue.size(), 7u);
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(CellOf(blue[i]), TCombatCell(8, 7 - i)) << "stack " << i;
}

TEST_F(BattleStartTest, ArmiesOfMoreThanSevenCellsFightOnTheLargeGrid)
{
	struct SCase
	{
		std::initializer_list<std::pair<int32_t, int32_t>> stacks;
		bool large;
		int32_t grid;
	};
	// A large stack counts as two cells: four of them make 8, which is more than seven, while
	// three and a footman make exactly 7 and stay on the small grid.
	const SCase cases[] = {
		{{{LARGE, 1}, {LARGE, 1}, {LARGE, 1}, {LARGE, 1}}, true, GRID_LARGE},
		{{{LARGE, 1}, {LARGE, 1}, {LARGE, 1}, {FOOTMAN, 1}}, false, GRID_SMALL},
	};
	for (const SCase &test : cases)
	{
		SBattleWorld game;
		CHero *hero = game.MakeHero(game.red, test.stacks);
		EXPECT_EQ(IsLargeArmy(hero->GetArmy()), test.large);
		CAdvMapHero *attacker = game.AddHero(hero, TCell(4, 4));
		// The defender has a single footman in both cases, so the attacker's army alone decides
		// the grid.
		CAdvMapHero *defender = game.AddHero(game.MakeHero(game.blue, {{FOOTMAN, 1}}), TCell(5, 4));
		ASSERT_TRUE(StartAdventureCombat(game.world, defender, attacker));
		EXPECT_EQ(BattleOf(game.red)->GetArenaKind(), test.grid);
		EXPECT_EQ(BattleOf(game.red)->GetArenaDesc()->GetRecordNumber(), test.large ? LARGE_SCENERY : SMALL_SCENERY);
	}
}

TEST_F(BattleStartTest, GuardsFightAsAnArmyWithoutPlayerThatKeepsTheGuardedObject)
{
	struct SCase
	{
		const char *name;
		bool monster;
		bool computer;
	};
	for (const SCase &test : {SCase{"a monster", true, false}, SCase{"a computer's hero and a monster", true, true},
			 SCase{"a guarded dwelling", false, false}})
	{
		SBattleWorld game;
		// The computer's case needs its own player, because the battle is looked up through the
		// player who attacks.
		IPlayer *player = test.computer ? game.computer.GetPtr() : game.red.GetPtr();
		CAdvMapHero *hero = game.AddHero(game.MakeHero(player, {{FOOTMAN, 10}}), TCell(4, 4));
		// Monster and dwelling are different types, so both are cast to the common base to fit one
		// conditional expression.
		CObjectBase *target = test.monster ? static_cast<CObjectBase *>(game.AddMonster(TCell(5, 4), 12, 1))
										   : static_cast<CObjectBase *>(game.AddDwelling(TCell(5, 4), 0));
		// Taken from the same object so that it can be compared with the guarded object the army
		// keeps.
		IAdvMapGuarded *guarded = dynamic_cast<IAdvMapGuarded *>(target);
		ASSERT_TRUE(StartAdventureCombat(game.world, target, hero)) << test.name;
		CCombat *combat = BattleOf(player);
		ASSERT_NE(combat, nullptr) << test.name;
		ICombatArmy *guards = combat->GetArmy(0);
		ASSERT_TRUE(IsValid(guards)) << test.name;
		EXPECT_EQ(guards->GetPlayer(), nullptr) << test.name;
		EXPECT_EQ(guards->GetHero(), nullptr) << test.name;
		EXPECT_EQ(guards->GetGuardedObject(), guarded) << test.name;
		const std::vector<ICombatCreature *> stacks = CreaturesOf(guards);
		ASSERT_EQ(stacks.size(), 1u) << test.name;
		// The unit must refer to the guard stack of the map object itself; a copy with equal
		// numbers would fail here.
		EXPECT_EQ(stacks[0]->GetStack(), guarded->GetGuards()[0].GetPtr()) << test.name;
		// A single stack stands in row 4, the middle of the rows 1 to 7 that seven stacks fill.
		EXPECT_EQ(CellOf(stacks[0]), TCombatCell(8, 4)) << test.name;
		EXPECT_EQ(combat->GetArmy(1)->GetHero()->GetHero(), hero->GetHero()) << test.name;
		// Only the computer's attack on guards runs without visuals; the same fight by the red
		// player shows them.
		EXPECT_EQ(combat->IsNoVisuals(), test.computer) << test.name;
	}
}

TEST_F(BattleStartTest, ATownIsBesiegedOnlyBehindWallsAndItsBuildingsFollowTheWallLevel)
{
	struct SCase
	{
		int32_t walls;
		int32_t grid;
		bool siege;
		int32_t scenery;
		size_t buildings;
	};
	// Without walls a town still gets the large grid, although each side has one stack: the place
	// decides here, not the size of the armies.
	const SCase cases[] = {
		{0, GRID_LARGE, false, LARGE_SCENERY, 0},
		{1, GRID_SIEGE, true, SIEGE_SCENERY, 2},
		{2, GRID_SIEGE, true, SIEGE_SCENERY, 4},
	};
	for (const SCase &test : cases)
	{
		SBattleWorld game;
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}}), TCell(8, 17));
		CWalledTown *town = game.Place(new CWalledTown(game.world, TCell(8, 16), game.blue, test.walls));
		// The garrison gets a creature but the town gets no hero, so the defending army must be
		// built from the garrison alone.
		town->SetCreature(0, CreateCreature(game.tracker, ARCHER, 5));
		ASSERT_TRUE(StartAdventureCombat(game.world, town, hero)) << "walls " << test.walls;
		CCombat *combat = BattleOf(game.red);
		ASSERT_NE(combat, nullptr);
		EXPECT_EQ(game.blue->GetCombat(), static_cast<ICombat *>(combat));
		EXPECT_EQ(combat->GetArenaKind(), test.grid) << "walls " << test.walls;
		EXPECT_EQ(combat->IsWalledSiege(), test.siege) << "walls " << test.walls;
		// Expected at every wall level, so the town's arena is passed on even when there is no
		// siege.
		EXPECT_EQ(combat->GetSiegeParam(), 35) << "the town's arena";
		EXPECT_EQ(combat->GetArenaDesc()->GetRecordNumber(), test.scenery) << "walls " << test.walls;
		ICombatArmy *defenders = combat->GetArmy(0);
		EXPECT_EQ(defenders->GetTown(), static_cast<IAdvMapTown *>(town));
		EXPECT_EQ(defenders->GetPlayer(), game.blue.GetPtr());
		EXPECT_EQ(defenders->GetHero(), nullptr) << "no hero in the town: the garrison fights";
		ASSERT_EQ(CreaturesOf(defenders).size(), 1u);
		EXPECT_EQ(CreaturesOf(defenders)[0]->GetStack(), town->GetGarrison()[0].GetPtr());
		nstl::vector<CPtr<ICombatTownBuilding>> buildings;
		defenders->GetTownBuildings(&buildings);
		// The count grows with the wall level: none without walls, 2 at level 1 and 4 at level 2.
		EXPECT_EQ(buildings.size(), test.buildings) << "walls " << test.walls;
	}
}

TEST_F(BattleStartTest, ATownsVisitingHeroDefendsItBeforeItsGarrisonHero)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}}), TCell(8, 17));
	CWalledTown *town = game.Place(new CWalledTown(game.world, TCell(8, 16), game.blue, 0));
	CHero *garrison = game.MakeHero(game.blue, {{ARCHER, 3}});
	CHero *visiting = game.MakeHero(game.blue, {{FOOTMAN, 2}});
	// The flag picks the place: true puts the hero into the garrison, false makes him the visitor.
	// With no visitor yet, the garrison hero must defend.
	town->SetHero(garrison, true);
	ASSERT_TRUE(StartAdventureCombat(game.world, town, hero));
	EXPECT_EQ(BattleOf(game.red)->GetArmy(0)->GetHero()->GetHero(), garrison);
	town->SetHero(visiting, false);
	// Started while red still holds the first battle; the lookup below must already answer with
	// the visiting hero as defender.
	ASSERT_TRUE(StartAdventureCombat(game.world, town, hero));
	EXPECT_EQ(BattleOf(game.red)->GetArmy(0)->GetHero()->GetHero(), visiting);
}

TEST_F(BattleStartTest, NothingStartsWithoutAHeroAttackingSomethingThatCanFight)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}}), TCell(4, 4));
	CAdvMapHero *other = game.AddHero(game.MakeHero(game.blue, {{FOOTMAN, 10}}), TCell(5, 4));
	// A valid map object that can be attacked but is no hero, used below in the attacker's place.
	CAdvMapMonster *monster = game.AddMonster(TCell(6, 6), 5, 1);
	EXPECT_FALSE(StartAdventureCombat(nullptr, other, hero));
	EXPECT_FALSE(StartAdventureCombat(game.world, other, nullptr));
	EXPECT_FALSE(StartAdventureCombat(game.world, other, monster)) << "the attacker is no hero";
	EXPECT_FALSE(StartAdventureCombat(game.world, game.red, hero)) << "a player cannot be attacked";
	EXPECT_FALSE(StartAdventureCombat(game.world, nullptr, hero));
	// Every refusal must come before anything is handed out: a battle left with either player by
	// one of the five calls would show here.
	EXPECT_EQ(game.red->GetCombat(), nullptr);
	EXPECT_EQ(game.blue->GetCombat(), nullptr);
}

TEST_F(BattleStartTest, TheAttackCommandStartsTheBattleAndATrialOfItLeavesNoTrace)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}, {LARGE, 2}}), TCell(4, 4));
	CAdvMapHero *other = game.AddHero(game.MakeHero(game.blue, {{ARCHER, 6}}), TCell(5, 4));
	// Commits the setup first, so that the checksum taken next describes a settled version to
	// which the trial must return.
	game.tracker->CommitVersion();
	const int32_t before = game.tracker->GetCRC();
	const CObj<CAttackHeroCmd> attack = new CAttackHeroCmd(game.world, hero, other);
	// The trial answers true because the command could run, yet the checksum and the player's
	// battle must be as before.
	EXPECT_TRUE(TryExecuteCommand(game.tracker, attack));
	EXPECT_EQ(game.tracker->GetCRC(), before);
	EXPECT_EQ(game.red->GetCombat(), nullptr);

	// The same command object is used again, so the trial must also leave the command itself fit
	// to run.
	EXPECT_TRUE(ExecuteCommand(game.tracker, attack));
	ASSERT_NE(BattleOf(game.red), nullptr);
	const int32_t during = game.tracker->GetCRC();
	// Shows that the checksum does cover the battle; otherwise the equality after the trial would
	// prove nothing.
	EXPECT_NE(during, before);

	// Saved and loaded in the middle of the battle: the same checksum, and
	// the loaded battle has both armies with their units.
	const std::vector<uint8_t> bytes = SaveWorld(&game.tracker, &game.world);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	LoadWorld(bytes, &tracker, &world);
	ASSERT_TRUE(IsValid(tracker) && IsValid(world));
	EXPECT_EQ(tracker->GetCRC(), during);
	// The loaded world has its own objects, so the players are looked up anew by index: 1 is red
	// and 2 is blue.
	IPlayer *red = world->GetPlayer(1);
	ASSERT_NE(red, nullptr);
	CCombat *loaded = BattleOf(red);
	ASSERT_NE(loaded, nullptr);
	// Red brought a footman stack and a large stack, blue one archer stack, hence two units
	// against one.
	EXPECT_EQ(CreaturesOf(loaded->GetArmy(1)).size(), 2u);
	EXPECT_EQ(CreaturesOf(loaded->GetArmy(0)).size(), 1u);
	// The link is shared after loading as well: both players must point to one battle, not to two
	// equal ones.
	EXPECT_EQ(world->GetPlayer(2)->GetCombat(), static_cast<ICombat *>(loaded));
}
} // namespace
