// A whole battle played by the computer on both sides: on stand-in stacks
// (its end, its determinism, the time limit), and between the first heroes
// of the two players of demo map 46 with the real armies, units, battle start
// and end of combat (the results applied to the world).
#include <gtest/gtest.h>

#include "world/combat/battle_start.h"
#include "world/combat/combat_ai.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_run.h"
#include "world/combat/tests/combat_ai_test_support.h"
#include "world/game/tests/demo_world_test_support.h"

namespace
{
using namespace NAITest;

class CombatRunTest : public ::testing::Test
{
protected:
	void SetUp() override { NDb::ClearCache(); }
	void TearDown() override { NDb::ClearCache(); }
};

// Three stacks a side on the small arena.
void FillSmallBattle(SAIBattle *battle)
{
	battle->Add(battle->attacker, 2, 2, {12, 10, 2, 4, 6, 4, 5, 0});
	battle->Add(battle->attacker, 2, 4, {6, 20, 3, 6, 5, 5, 6, 0});
	battle->Add(battle->attacker, 2, 6, {20, 5, 1, 3, 4, 2, 4, 8});
	battle->Add(battle->defender, 8, 2, {10, 10, 2, 4, 5, 4, 5, 0});
	battle->Add(battle->defender, 8, 4, {5, 25, 3, 5, 6, 6, 6, 0});
	battle->Add(battle->defender, 8, 6, {15, 6, 1, 2, 4, 3, 4, 6});
}

struct SRunResult
{
	uint32_t waited = 0;
	int32_t checksum = 0;
	bool attackerDefeated = false;
	bool defenderDefeated = false;
};

SRunResult RunSmallBattle(uint32_t limit)
{
	SAIBattle battle;
	FillSmallBattle(&battle);
	battle.tracker->CommitVersion();
	SRunResult result;
	result.waited = RunCombatToEnd(battle.combat, limit);
	battle.tracker->CommitVersion();
	result.checksum = battle.tracker->GetCRC();
	result.attackerDefeated = battle.attacker->IsDefeated();
	result.defenderDefeated = battle.defender->IsDefeated();
	return result;
}

TEST_F(CombatRunTest, AStandInBattleEndsWithOneSideDefeatedTheSameEveryTime)
{
	const SRunResult first = RunSmallBattle(0);
	EXPECT_NE(first.attackerDefeated, first.defenderDefeated);
	EXPECT_GT(first.waited, 0u);
	const SRunResult second = RunSmallBattle(0);
	EXPECT_EQ(second.waited, first.waited);
	EXPECT_EQ(second.checksum, first.checksum);
	EXPECT_EQ(second.attackerDefeated, first.attackerDefeated);
}

TEST_F(CombatRunTest, TheTimeLimitStopsTheRunEarly)
{
	const SRunResult whole = RunSmallBattle(0);
	const SRunResult cut = RunSmallBattle(1);
	EXPECT_LT(cut.waited, whole.waited);
	EXPECT_FALSE(cut.attackerDefeated || cut.defenderDefeated);
}

TEST_F(CombatRunTest, ABattleWithoutUnitsEndsAtOnce)
{
	SAIBattle battle;
	battle.Add(battle.attacker, 2, 2);
	EXPECT_EQ(RunCombatToEnd(battle.combat, 0), 0u);
	EXPECT_EQ(RunCombatToEnd(nullptr, 0), 0u);
}

// A stack that is ready again as soon as it has acted: its bar never empties.
class CEverReadyStack : public CAIStack
{
	OBJECT_BASIC_METHODS(CEverReadyStack);

public:
	CEverReadyStack() = default;
	CEverReadyStack(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, const SStackStats &stats)
		: CAIStack(combat, army, x, y, stats)
	{
	}
	void ResetATB(uint32_t) override {}
};

TEST_F(CombatRunTest, StacksThatStayReadyAfterActingStillFightToTheEnd)
{
	// Blows of exactly one point against 1,000 points of health: far more
	// actions in a row than the cap on actions between two clock moves.
	SAIBattle battle;
	const SStackStats weak = {1, 1000, 1, 1, 0, 0, 5, 0};
	CEverReadyStack *striker = new CEverReadyStack(battle.combat, battle.attacker, 4, 4, weak);
	battle.attacker->AddUnit(striker);
	battle.Add(battle.defender, 5, 4, weak)->fInitiative = 0.0f;
	RunCombatToEnd(battle.combat, 0);
	EXPECT_TRUE(battle.defender->IsDefeated());
	EXPECT_FALSE(battle.attacker->IsDefeated());
}

// The first heroes of players 1 and 2 of demo map 46 meet: the real battle
// start, armies, units, rules and end of combat.
class DemoCombatRunTest : public NDemoWorldTest::CDemoMapTest
{
protected:
	struct SDemoBattle
	{
		NDemoWorldTest::SDemoGame game;
		CPtr<IPlayer> red;
		CPtr<IPlayer> blue;
		CPtr<CHero> attacker;
		CPtr<CHero> defender;
		CPtr<ICombat> combat;

		SDemoBattle()
		{
			red = game.world->GetPlayer(1);
			blue = game.world->GetPlayer(2);
			attacker = red->GetHeroes()[0];
			defender = blue->GetHeroes()[0];
			IAdvMapHero *attackerObject = game.world->FindHero(attacker);
			IAdvMapHero *defenderObject = game.world->FindHero(defender);
			EXPECT_TRUE(StartAdventureCombat(game.world, dynamic_cast<CObjectBase *>(defenderObject),
				dynamic_cast<CObjectBase *>(attackerObject)));
			combat = red->GetCombat();
			game.tracker->CommitVersion();
		}
		int32_t Checksum()
		{
			game.tracker->CommitVersion();
			return game.tracker->GetCRC();
		}
	};
};

TEST_F(DemoCombatRunTest, TheHeroesFightToTheEndAndTheWinnerIsAwarded)
{
	SDemoBattle battle;
	ASSERT_TRUE(IsValid(battle.combat));
	const int32_t attackerExperience = battle.attacker->GetInfo().nExperience;
	const int32_t defenderExperience = battle.defender->GetInfo().nExperience;

	// Every trial of the computer player leaves the world as it was.
	const int32_t before = battle.Checksum();
	CObj<CWorldCmd> probe = ChooseCreatureAction(battle.combat, battle.combat->GetArmy(1), true);
	EXPECT_EQ(battle.Checksum(), before);
	probe = nullptr;

	RunCombatToEnd(battle.combat, 0);
	ASSERT_TRUE(battle.combat->IsFinished());
	EXPECT_EQ(battle.combat->GetResult(), 1);
	ICombatArmy *winner = battle.combat->GetWinnerArmy();
	ASSERT_NE(winner, nullptr);
	CHero *winnerHero = winner == battle.combat->GetArmy(1) ? battle.attacker.GetPtr() : battle.defender.GetPtr();
	const int32_t winnerStart = winnerHero == battle.attacker.GetPtr() ? attackerExperience : defenderExperience;
	EXPECT_GT(winnerHero->GetInfo().nExperience, winnerStart);
}

TEST_F(DemoCombatRunTest, TheSameBattleRunsTheSameTwice)
{
	uint32_t waited[2] = {};
	int32_t checksums[2] = {};
	for (int run = 0; run < 2; ++run)
	{
		SDemoBattle battle;
		ASSERT_TRUE(IsValid(battle.combat));
		waited[run] = RunCombatToEnd(battle.combat, 0);
		checksums[run] = battle.Checksum();
	}
	EXPECT_EQ(waited[0], waited[1]);
	EXPECT_EQ(checksums[0], checksums[1]);
}

// A side that gives up (result 2) or surrenders (result 3) part way.
TEST_F(DemoCombatRunTest, ARetreatOrASurrenderEndsTheBattleWithItsResult)
{
	for (int32_t result : {2, 3})
	{
		SDemoBattle battle;
		ASSERT_TRUE(IsValid(battle.combat));
		RunCombatToEnd(battle.combat, 1);
		ASSERT_FALSE(battle.combat->IsFinished());
		ICombatArmy *loser = battle.combat->GetArmy(0);
		battle.blue->SetResources(SResources(0, 0, 0, 0, 0, 0, 10000));
		const int32_t gold = battle.blue->GetResources().nGold;
		const int32_t cost = loser->GetSurrenderCost();
		ASSERT_TRUE(ExecuteCommand(battle.game.tracker, new CFinishCombat(battle.game.world, battle.combat, loser, result)));
		EXPECT_TRUE(battle.combat->IsFinished()) << result;
		EXPECT_EQ(battle.combat->GetResult(), result);
		EXPECT_EQ(battle.combat->GetLoserArmy(), loser);
		if (result == 3)
		{
			EXPECT_EQ(battle.blue->GetResources().nGold, gold - cost);
		}
	}
}
} // namespace

REGISTER_CLASS(0x0CA30001, NAITest::CAIStack)
REGISTER_CLASS(0x0CA30002, NAITest::CAIArmy)
REGISTER_CLASS(0x0CA30003, CEverReadyStack)
