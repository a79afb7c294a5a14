// The world commands of the computer player and the adventure screen: walk
// paths and walks, the world clock, the end of a turn, town buildings and
// the decision of a battle; and their saved form.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/structure_saver.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/town_building_cmd.h"
#include "world/combat/combat_commands.h"
#include "world/computer/tests/ai_test_world.h"

namespace
{
using namespace NWorldTest;

using CAdvMapCommandsTest = CComputerPlayerTest;

// Checks the commands the computer player depends on by running them on a small test world. A test
// builds an SAiWorld, executes commands through its version tracker or by calling Execute
// directly, and compares the hero, town, players or battle with expected values. Refusals matter
// as much as successes, because trying plans and buildings relies on a command answering false.
// The last test passes commands through a save and checks that they point into the loaded world.
// The helper here makes a walk path from a list of cells.
TCellPath PathOf(std::initializer_list<TCell> cells)
{
	TCellPath path;
	for (const TCell &cell : cells)
		path.push_back(cell);
	return path;
}

TEST_F(CAdvMapCommandsTest, WalkPathStartAndClockWalkTheHero)
{
	SAiWorld game;
	const TCellPath path = PathOf({TCell(4, 8), TCell(5, 8), TCell(6, 8)});
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetWalkPathCmd(game.world, game.hero, path)));
	// The first cell, (4, 8), is where the hero already stands, so two of the three cells remain
	// to be walked.
	EXPECT_EQ(game.hero->GetWalkPath().size(), 2u);
	EXPECT_FALSE(game.hero->IsMoving());

	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetWorldTime(game.world, 1000)));
	EXPECT_EQ(game.world->GetWorldTime(), 1000u);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CStartMoveHeroCmd(game.world, game.hero)));
	ASSERT_TRUE(game.hero->IsMoving());
	// The walk starts at the world's time.
	EXPECT_EQ(game.hero->GetStepTime(0), 1000u + CTestHero::STEP_TIME);

	// Read while the hero still walks. The two clock commands with this same time are the pair
	// EvaluatePlan uses to run a walk to its end.
	const uint32_t end = game.hero->GetMoveEndTime();
	ExecuteCommand(game.tracker, new CSetWorldTime(game.world, end));
	EXPECT_EQ(game.hero->GetCell(), TCell(4, 8)) << "steps become due only once the clock has passed them";
	ExecuteCommand(game.tracker, new CSetWorldTime(game.world, end));
	EXPECT_EQ(game.hero->GetCell(), TCell(6, 8));
	EXPECT_FALSE(game.hero->IsMoving());
}

TEST_F(CAdvMapCommandsTest, CommandsForAHeroThatIsGoneDoNothing)
{
	SAiWorld game;
	const CObj<CSetWalkPathCmd> walk = new CSetWalkPathCmd(game.world, game.hero, PathOf({TCell(4, 8), TCell(5, 8)}));
	const CObj<CStartMoveHeroCmd> start = new CStartMoveHeroCmd(game.world, game.hero);
	// Holds the object itself after its contents are destroyed, so that the commands meet a hero
	// that is still in memory but no longer valid.
	const CObj<CVisitingHero> kept(game.hero.GetPtr());
	game.world->RemoveHero(game.hero->GetHero());
	game.hero->ForceDestroyContents();
	ASSERT_FALSE(IsValid(game.hero));

	EXPECT_FALSE(walk->Execute()) << "a walk path for a hero that is gone is refused";
	EXPECT_FALSE(start->Execute()) << "a walk of a hero that is gone is refused";
	EXPECT_FALSE(CStartMoveHeroCmd(nullptr, nullptr).Execute());
	EXPECT_FALSE(CSetWorldTime(nullptr, 5).Execute());
	EXPECT_FALSE(CEndOfTurn(nullptr).Execute());
}

// Two players share a day: the first end of turn passes play to the rival with the day still 0,
// the second brings it back to the computer and makes it day 1. StartTurn depends on this, since
// the computer's next turn waits for the new day.
TEST_F(CAdvMapCommandsTest, EndOfTurnPassesTheTurnAndTheDay)
{
	SAiWorld game;
	ASSERT_EQ(game.world->GetCurrentPlayer(), game.computer.GetPtr());
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CEndOfTurn(game.world)));
	EXPECT_EQ(game.world->GetCurrentPlayer(), game.rival.GetPtr());
	EXPECT_EQ(game.world->GetDay(), 0);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CEndOfTurn(game.world)));
	EXPECT_EQ(game.world->GetCurrentPlayer(), game.computer.GetPtr());
	EXPECT_EQ(game.world->GetDay(), 1);
}

// ---- Town buildings ---------------------------------------------------------------------

// A town view stand-in: the open town over a map town.
class CTestTownView : public ITown
{
	OBJECT_NOCOPY_METHODS(CTestTownView);

public:
	CPtr<IAdvMapTown> pTown;
	// Counts the refreshes, so that a test can tell one from none or several.
	int nSyncs = 0;

	CTestTownView() = default;
	explicit CTestTownView(IAdvMapTown *town) : pTown(town) {}
	IAdvMapTown *GetAdvMapTown() override { return pTown; }
	void SyncBuildings() override { ++nSyncs; }
};

// One row of the upgrade table: the gold and the town's consent going in, the command's answer,
// the gold and the level coming out. A levelAfter of -1 stands for a building the town does not
// have.
struct SUpgradeCase
{
	const char *name;
	const char *key;
	int32_t gold;
	bool refuses;
	bool answer;
	int32_t goldAfter;
	int32_t levelAfter;
};

TEST_F(CAdvMapCommandsTest, UpgradeTownBuildingPaysTheNextLevelOrChangesNothing)
{
	const SUpgradeCase cases[] = {
		{"the next level paid", "fort", 1000, false, true, 700, 2},
		{"exactly affordable", "fort", 300, false, true, 0, 2},
		{"not affordable", "fort", 299, false, false, 299, 1},
		{"at the highest level", "hall", 5000, false, false, 5000, 2},
		{"unknown building", "moat", 5000, false, false, 5000, -1},
		{"the town refuses", "fort", 1000, true, false, 1000, 1},
		{"not built yet", "well", 1000, false, true, 950, 1},
	};
	for (const SUpgradeCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		SAiWorld game;
		// The list holds the price of each level, and the number before it is the level already
		// built. The fort at level 1 therefore costs 300 for level 2, turning 1000 gold into 700;
		// the hall at level 2 has no third price, and the well at level 0 costs 50.
		game.town->AddBuilding("fort", 1, {100, 300, 600});
		game.town->AddBuilding("hall", 2, {100, 200});
		game.town->AddBuilding("well", 0, {50});
		game.town->bRefuses = test.refuses ? 1 : 0;
		game.SetGold(game.computer, test.gold);
		// Taken after the gold is set, so that it is the state a refused upgrade must leave
		// behind.
		const nstl::vector<int32_t> before = game.State();
		EXPECT_EQ(ExecuteCommand(game.tracker, new CUpgradeTownBuildingCmd(game.computer, game.town, test.key)), test.answer);
		EXPECT_EQ(game.computer->GetResources().nGold, test.goldAfter);
		EXPECT_EQ(game.town->GetLevel(test.key), test.levelAfter);
		if (!test.answer)
		{
			EXPECT_EQ(game.State(), before) << "a refused upgrade changes nothing";
		}
	}
}

TEST_F(CAdvMapCommandsTest, UpgradeThroughTheOpenTownRefreshesItsScene)
{
	SAiWorld game;
	game.town->AddBuilding("fort", 1, {100, 300});
	game.SetGold(game.computer, 1000);
	// Passing the view in place of the map town upgrades the same town and also refreshes the
	// view.
	const CObj<CTestTownView> view = new CTestTownView(game.town);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CUpgradeTownBuildingCmd(game.computer, view, "fort")));
	EXPECT_EQ(game.town->GetLevel("fort"), 2);
	EXPECT_EQ(view->nSyncs, 1);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CUpgradeTownBuildingCmd(nullptr, game.town, "fort")));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CUpgradeTownBuildingCmd(game.computer, nullptr, "fort")));
	EXPECT_EQ(view->nSyncs, 1);
}

// ---- Battles ----------------------------------------------------------------------------------

TEST_F(CAdvMapCommandsTest, ABattleIsDecidedAndClosedByCommands)
{
	SAiWorld game;
	// The rival's army is number 0, the defender, and the computer's is number 1, the attacker.
	const CObj<CTestCombat> combat = new CTestCombat(game.tracker, game.rival, game.computer);
	game.computer->SetCombat(combat);
	game.rival->SetCombat(combat);
	game.tracker->CommitVersion();
	CTestArmy *defender = combat->armies[0];

	// The order is that of EvaluatePlan: kill the enemy, record the result, then close. Army 0 is
	// named as the loser, so the computer gains the prize.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CKillCombatEnemyCmd(combat, defender)));
	EXPECT_EQ(defender->nAlive, 0);
	EXPECT_EQ(combat->armies[1]->nAlive, 5);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CFinishCombat(game.world, combat, defender, 1)));
	EXPECT_EQ(combat->nResult, 1);
	EXPECT_EQ(combat->pLoser.GetPtr(), static_cast<ICombatArmy *>(defender));
	EXPECT_EQ(game.computer->GetResources().nGold, CTestCombat::PRIZE);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CCloseCombat(combat)));
	EXPECT_EQ(game.computer->GetCombat(), nullptr);
	EXPECT_EQ(game.rival->GetCombat(), nullptr);
}

TEST_F(CAdvMapCommandsTest, BattleCommandsWithoutABattleAreRefusedOrDoNothing)
{
	SAiWorld game;
	const CObj<CTestCombat> combat = new CTestCombat(game.tracker, nullptr, game.computer);
	EXPECT_FALSE(CKillCombatEnemyCmd(nullptr, combat->armies[0]).Execute());
	EXPECT_FALSE(CKillCombatEnemyCmd(combat, nullptr).Execute());
	EXPECT_FALSE(CFinishCombat(game.world, nullptr, nullptr, 1).Execute());
	EXPECT_FALSE(CCloseCombat(nullptr).Execute());
	// Guards have no player: only the attacker's battle is closed.
	game.computer->SetCombat(combat);
	EXPECT_TRUE(CCloseCombat(combat).Execute());
	EXPECT_EQ(game.computer->GetCombat(), nullptr);
	// Neither the refused kills nor the closing cost this army anyone: it still has its five.
	EXPECT_EQ(combat->armies[0]->nAlive, 5);
}

// ---- Saved form ----------------------------------------------------------------------------------

TEST_F(CAdvMapCommandsTest, CommandsComeBackFromASaveWithTheirFields)
{
	SAiWorld game;
	const TCellPath path = PathOf({TCell(4, 8), TCell(5, 9), TCell(6, 10)});
	std::vector<CObj<CWorldCmd>> written = {
		new CSetWorldTime(game.world, 123456),
		new CSetWalkPathCmd(game.world, game.hero, path),
		new CStartMoveHeroCmd(game.world, game.hero),
		new CEndOfTurn(game.world),
		new CUpgradeTownBuildingCmd(game.computer, game.town, "fort"),
	};
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	// The tracker and the world go through the save with the commands, so that the loaded commands
	// refer to loaded objects.
	const std::vector<CObj<CWorldCmd>> read = SaveAndLoadCommands(&game.tracker, &game.world, &written, &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	const CSetWorldTime *time = dynamic_cast<CSetWorldTime *>(read[0].GetPtr());
	ASSERT_NE(time, nullptr);
	EXPECT_EQ(time->GetTime(), 123456u);
	const CSetWalkPathCmd *walk = dynamic_cast<CSetWalkPathCmd *>(read[1].GetPtr());
	ASSERT_NE(walk, nullptr);
	EXPECT_EQ(walk->GetPath(), path);
	CVisitingHero *hero = dynamic_cast<CVisitingHero *>(walk->GetHeroObject());
	ASSERT_NE(hero, nullptr);
	// The loaded hero is a different object, so it is matched by its ID and not by pointer.
	EXPECT_EQ(hero->GetObjectID(), game.hero->GetObjectID());
	// Both commands shared one hero before the save and must still share one after it.
	EXPECT_EQ(dynamic_cast<CStartMoveHeroCmd *>(read[2].GetPtr())->GetHeroObject(), static_cast<CObjectBase *>(hero));
	EXPECT_NE(dynamic_cast<CEndOfTurn *>(read[3].GetPtr()), nullptr);
	const CUpgradeTownBuildingCmd *build = dynamic_cast<CUpgradeTownBuildingCmd *>(read[4].GetPtr());
	ASSERT_NE(build, nullptr);
	EXPECT_EQ(build->GetBuilding(), nstl::string("fort"));
	// The loaded commands act on the loaded world.
	EXPECT_TRUE(read[3]->Execute());
	// Ending the computer's turn in the loaded world passes play to the player with ID 2.
	EXPECT_EQ(world->GetCurrentPlayer()->GetID(), 2);
}
} // namespace
