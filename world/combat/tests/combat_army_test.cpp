// One side of a battle: surrender cost and margin, retreat, defeat, losses,
// settling back into the adventure-map army, the hero first in the turn
// order, holding the clock in turn-based play, its saved form and a trial
// rolled back; and the clock and mode commands with their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "world/advmap/adv_map_town.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/tests/combat_army_test_support.h"
#include "world/kingdom/artifact.h"
#include "world/state/world_cmd.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
REGISTER_CLASS(0x0CB10001, NArmyTest::CArmyStack)
REGISTER_CLASS(0x0CB10002, NArmyTest::CArmyMachine)
REGISTER_CLASS(0x0CB10003, NArmyTest::CGuardedObject)

namespace
{
using namespace NArmyTest;

// gtest builds a new fixture object for each test, so every test starts from freshly made records
// and leaves an empty cache behind, whatever it did to them.
class CombatArmyTest : public ::testing::Test
{
protected:
	CombatArmyTest() { SetUpArmyRecords(); }
	~CombatArmyTest() override { NDb::ClearCache(); }
};

TEST_F(CombatArmyTest, SurrenderCostIsHalfTheGoldOfTheLivingStacks)
{
	// Stacks as (creature, count, dead); worth: creature 1 100, 2 50, 3 301 gold.
	struct SStack
	{
		int32_t creature, count;
		bool dead;
	};
	// The first case adds up to 10 * 100 + 10 * 50 + 301 = 1801, and half of it is rounded down to
	// 900. A hero changes neither number, and a stack of 0 creatures or an empty army adds
	// nothing.
	const struct
	{
		std::vector<SStack> stacks;
		bool withHero;
		int32_t value, cost;
	} cases[] = {
		{{{1, 10, false}, {2, 10, false}, {3, 1, false}}, false, 1801, 900},
		{{{1, 10, false}, {2, 10, false}, {3, 1, false}}, true, 1801, 900},
		{{{1, 10, true}, {2, 10, false}, {3, 1, false}}, false, 801, 400},
		{{{3, 1, false}, {2, 0, false}}, false, 301, 150},
		{{{1, 1, true}}, false, 0, 0},
		{{}, false, 0, 0},
	};
	for (const auto &c : cases)
	{
		SArmyBattle battle;
		if (c.withHero)
			battle.AddHero(battle.attacker, battle.MakeHero(battle.attackerPlayer));
		for (const SStack &s : c.stacks)
		{
			// Kill leaves the creature count of the adventure-map stack as it was. A dead stack of
			// 10 therefore shows that the sum skips it for being dead and not for being empty:
			// 1801 - 1000 = 801.
			CArmyStack *unit = battle.AddStack(battle.attacker, s.creature, s.count);
			if (s.dead)
				unit->Kill(0);
		}
		EXPECT_EQ(battle.attacker->GetSurrenderValue(), c.value);
		EXPECT_EQ(battle.attacker->GetSurrenderCost(), c.cost);
	}
}

// The gold cases lie on both sides of the cost plus 2500: 500 + 2500 = 3000 and 150 + 2500 = 2650.
// The same sum explains the large army, where 5000 + 2500 = 7500 is below its worth of 10000, so
// it passes with no gold at all.
TEST_F(CombatArmyTest, SurrenderMarginWantsGoldInHandOrALargeArmy)
{
	// Worth 1801 (cost 900), or 10000 (cost 5000: 7500 < 10000 always passes).
	const struct
	{
		int32_t worthCreature, worthCount;
		bool hasPlayer;
		int32_t gold;
		bool answer;
	} cases[] = {
		{4, 1, true, 3000, true},		 // 1000 worth, cost 500: 3000 >= 3000
		{4, 1, true, 2999, false},		 // short by one
		{4, 10, true, 0, true},			 // 7500 < 10000
		{4, 10, false, 1000000, false},	 // guards without a player never pay
		{3, 1, true, 2650, true},		 // cost 150
		{3, 1, true, 2649, false},
	};
	for (const auto &c : cases)
	{
		// Without a player the defending army is built with a null one, while defenderPlayer still
		// exists. The gold set below then belongs to a player the army does not know, and even
		// 1000000 does not help.
		SArmyBattle battle(true, c.hasPlayer);
		battle.AddStack(battle.defender, c.worthCreature, c.worthCount);
		SResources gold;
		gold.nGold = c.gold;
		battle.defenderPlayer->SetResources(gold);
		EXPECT_EQ(battle.defender->CheckSurrenderMargin(), c.answer) << c.worthCount << " " << c.gold << " " << c.hasPlayer;
	}
}

TEST_F(CombatArmyTest, RetreatNeedsTwoHeroesNoTownAndNoForbiddingArtifact)
{
	enum ECase
	{
		BOTH_HEROES,
		NO_DEFENDING_HERO,
		DEFENDS_TOWN,
		ATTACKER_CARRIES_ARTIFACT,
		DEFENDER_CARRIES_ARTIFACT,
		OTHER_ARTIFACT_KIND,
	};
	// Most conditions bind both sides: a missing defending hero or a forbidding artifact on either
	// hero stops both from retreating. The town is the exception, as it holds only its defender.
	const struct
	{
		ECase kind;
		bool attackerMay, defenderMay;
	} cases[] = {
		{BOTH_HEROES, true, true},
		{NO_DEFENDING_HERO, false, false},
		{DEFENDS_TOWN, true, false},
		{ATTACKER_CARRIES_ARTIFACT, false, false},
		{DEFENDER_CARRIES_ARTIFACT, false, false},
		{OTHER_ARTIFACT_KIND, true, true},
	};
	for (const auto &c : cases)
	{
		SArmyBattle battle;
		CHero *attackerHero = battle.MakeHero(battle.attackerPlayer);
		CHero *defenderHero = battle.MakeHero(battle.defenderPlayer);
		battle.AddHero(battle.attacker, attackerHero);
		// The defending hero is made in every case but joins the army only here, so the army
		// without a hero differs from the others in this one step.
		if (c.kind != NO_DEFENDING_HERO)
			battle.AddHero(battle.defender, defenderHero);
		if (c.kind == DEFENDS_TOWN)
			battle.defender->SetTown(new CAdvMapTown);
		if (c.kind == ATTACKER_CARRIES_ARTIFACT || c.kind == DEFENDER_CARRIES_ARTIFACT || c.kind == OTHER_ARTIFACT_KIND)
		{
			// The artifact of another kind also goes to the defending hero, so that case differs
			// from DEFENDER_CARRIES_ARTIFACT in the record alone.
			CHero *carrier = c.kind == ATTACKER_CARRIES_ARTIFACT ? attackerHero : defenderHero;
			const int32_t record = c.kind == OTHER_ARTIFACT_KIND ? ARTIFACT_OTHER : ARTIFACT_NO_RETREAT;
			// MakeRecord finds the record that SetUpArmyRecords has already made, with its kind
			// filled in. It is the kind, not the record number, that was set to forbid retreat.
			carrier->EquipArtifact(new CArtifact(battle.tracker, MakeRecord<NDb::SArtifact>(record)), -1);
		}
		EXPECT_EQ(battle.attacker->CanRetreat(), c.attackerMay) << c.kind;
		EXPECT_EQ(battle.defender->CanRetreat(), c.defenderMay) << c.kind;
	}
}

TEST_F(CombatArmyTest, OnlyCreatureStacksKeepASideAlive)
{
	SArmyBattle battle;
	// An army without any units counts as defeated, so a side must get its stacks before anything
	// asks whether the battle is over.
	EXPECT_TRUE(battle.attacker->IsDefeated());
	battle.AddHero(battle.attacker, battle.MakeHero(battle.attackerPlayer));
	CArmyMachine *machine = battle.AddMachine(battle.attacker, 2);
	EXPECT_TRUE(battle.attacker->IsDefeated());
	CArmyStack *stack = battle.AddStack(battle.attacker, 1, 5);
	EXPECT_FALSE(battle.attacker->IsDefeated());
	stack->Kill(0);
	EXPECT_TRUE(battle.attacker->IsDefeated());
	// The machine outlives the last stack and the side is still defeated, so a living unit is not
	// enough; it has to be a creature stack.
	EXPECT_FALSE(machine->IsDead());
	EXPECT_TRUE(battle.attacker->HasWarMachine(2));
	EXPECT_FALSE(battle.attacker->HasWarMachine(1));
	machine->TakeDamage(0, 1);
	EXPECT_FALSE(battle.attacker->HasWarMachine(2));
}

TEST_F(CombatArmyTest, HealthSumsCountTheCreatureStacksOnly)
{
	SArmyBattle battle;
	CArmyStack *first = battle.AddStack(battle.attacker, 1, 10);
	battle.AddStack(battle.attacker, 2, 4);
	battle.AddMachine(battle.attacker, 2);
	// 10 + 4 creatures at 10 health each give 140. The living machine reports a total health of 1,
	// so 141 here would mean that it was counted.
	EXPECT_EQ(battle.attacker->GetStartHealth(), 140);
	EXPECT_EQ(battle.attacker->GetTotalHealth(), 140);
	// 30 damage kills three creatures, leaving 7 * 10 + 4 * 10 = 110. The start health comes from
	// the counts at the beginning and does not move.
	first->TakeDamage(0, 30);
	EXPECT_EQ(battle.attacker->GetStartHealth(), 140);
	EXPECT_EQ(battle.attacker->GetCurrentHealth(), 110);
	EXPECT_EQ(battle.attacker->GetTotalHealth(), 110);
}

TEST_F(CombatArmyTest, KillAllHitsEveryLivingUnitOnceAtThePresentTime)
{
	SArmyBattle battle;
	CCombatHero *hero = battle.AddHero(battle.defender, battle.MakeHero(battle.defenderPlayer));
	CArmyStack *living = battle.AddStack(battle.defender, 1, 10);
	CArmyStack *dead = battle.AddStack(battle.defender, 2, 3);
	CArmyMachine *machine = battle.AddMachine(battle.defender, 2);
	// Kill does not pass through TakeDamage, so nHits stays 0. The check below can then tell that
	// KillAll left the dead stack alone.
	dead->Kill(0);
	// Only the clock: the combat step would end the one-sided battle.
	battle.combat->CArenaTownBase::SetTime(4000);
	battle.defender->KillAll();
	EXPECT_TRUE(living->IsDead());
	EXPECT_EQ(living->pStack->GetCount(), 0);
	EXPECT_EQ(living->nHits, 1);
	EXPECT_EQ(dead->nHits, 0);
	EXPECT_TRUE(machine->IsDead());
	// KillAll spares the hero, and the side is defeated all the same.
	EXPECT_FALSE(hero->IsDead());
	EXPECT_TRUE(battle.defender->IsDefeated());
	// The deaths play from the present time.
	EXPECT_GE(living->GetBusyUntil(), 4000u);
}

TEST_F(CombatArmyTest, SettlingLeavesTheSurvivorsInTheHerosArmy)
{
	SArmyBattle battle;
	CHero *hero = battle.MakeHero(battle.attackerPlayer);
	battle.AddHero(battle.attacker, hero);
	// The slots 0, 1 and 4 leave a gap on purpose, so that closing up or renumbering the hero's
	// slots while settling would be noticed.
	CArmyStack *lost = battle.AddStack(battle.attacker, 1, 5, 1, hero, 0);
	CArmyStack *survivor = battle.AddStack(battle.attacker, 2, 10, 2, hero, 1);
	CArmyStack *third = battle.AddStack(battle.attacker, 3, 2, 3, hero, 4);
	CArmyMachine *wreck = battle.AddMachine(battle.attacker, 2, hero);
	CArmyMachine *kept = battle.AddMachine(battle.attacker, 1, hero);
	ASSERT_EQ(hero->GetWarMachines().size(), 2u);

	// The three stacks cover three outcomes. 50 damage kills all 5 of the first, 40 damage takes 4
	// of the second's 10, and the third is emptied without its unit being killed, so settling has
	// to look at the count as well as at death.
	lost->TakeDamage(0, 50);
	survivor->TakeDamage(0, 40);
	third->pStack->SetCount(0);
	wreck->TakeDamage(0, 1);
	// Both machines are destroyed, yet only the one of kind 2 is lost in settling. The one of kind
	// 1 stays in the unit list and with the hero.
	kept->TakeDamage(0, 1);
	battle.attacker->SettleArmy();

	// [lost, survivor, third (emptied), wreck, kept] -> [survivor, kept].
	const auto &units = battle.attacker->GetUnitList();
	ASSERT_EQ(units.size(), 2u);
	EXPECT_EQ(units[0].GetPtr(), static_cast<ICombatBase *>(survivor));
	EXPECT_EQ(units[1].GetPtr(), static_cast<ICombatBase *>(kept));
	EXPECT_EQ(survivor->nCleanups, 1);
	// The survivors' count is the hero's; the lost slots are empty, the others keep their places.
	EXPECT_EQ(hero->GetStack(0), nullptr);
	// The unit and the hero's slot share one creature object, so the damage has already lowered
	// the hero's count: 10 - 4 = 6.
	ASSERT_EQ(hero->GetStack(1), survivor->pStack.GetPtr());
	EXPECT_EQ(hero->GetStack(1)->GetCount(), 6);
	EXPECT_EQ(hero->GetStack(4), nullptr);
	ASSERT_EQ(hero->GetWarMachines().size(), 1u);
	EXPECT_EQ(hero->GetWarMachines()[0].GetPtr(), kept->pMachine.GetPtr());
}

TEST_F(CombatArmyTest, SettlingGuardsHandsTheLostStacksToTheGuardedObject)
{
	// The second argument leaves the defender without a player, which makes it a group of guards.
	// Their losses are reported to the guarded object, as there is no hero to take them from.
	SArmyBattle battle(true, false);
	CObj<CGuardedObject> guarded = new CGuardedObject;
	battle.defender->SetGuardedObject(guarded);
	CArmyStack *lost = battle.AddStack(battle.defender, 1, 5);
	battle.AddStack(battle.defender, 2, 5);
	lost->Kill(0);
	// Settling releases the lost unit.
	const CObj<CCreature> lostStack = lost->pStack;
	battle.defender->SettleArmy();
	ASSERT_EQ(guarded->removed.size(), 1u);
	EXPECT_EQ(guarded->removed[0].GetPtr(), lostStack.GetPtr());
	EXPECT_EQ(battle.defender->GetUnitList().size(), 1u);
}

TEST_F(CombatArmyTest, TheHeroIsReadyBeforeAnyStack)
{
	SArmyBattle battle;
	CCombatHero *hero = battle.AddHero(battle.attacker, battle.MakeHero(battle.attackerPlayer));
	CArmyStack *stack = battle.AddStack(battle.attacker, 1, 5);
	CArmyStack *filling = battle.AddStack(battle.attacker, 2, 5);
	stack->SetBar(1.0f, 0);
	filling->SetBar(0.5f, 0);
	hero->ResetATB(0);
	// The full stack is ready while the hero's bar is still filling. Being first helps the hero
	// only once its own bar is full, as the check after AdvanceATB shows.
	EXPECT_EQ(battle.attacker->GetReadyUnit(), static_cast<ICombatBase *>(stack));
	// The hero's bar (3 s at initiative 8) is behind the half-full stack's.
	EXPECT_EQ(battle.attacker->GetTimeToNextTurn(), filling->GetTimeToTurn());
	hero->AdvanceATB(100000);
	EXPECT_EQ(battle.attacker->GetReadyUnit(), static_cast<ICombatBase *>(hero));
	EXPECT_TRUE(battle.attacker->HasReadyUnit());
	// A full hero leaves the time to the living units still filling.
	EXPECT_EQ(battle.attacker->GetTimeToNextTurn(), filling->GetTimeToTurn());
	filling->Kill(0);
	// The hero and the first stack are full and the last filling unit is dead, so there is no bar
	// left to wait for. The answer is then the large fixed value 0xFFFFFF and not 0, which would
	// read as a turn due at once.
	EXPECT_EQ(battle.attacker->GetTimeToNextTurn(), 0xFFFFFFu);
}

TEST_F(CombatArmyTest, TurnBasedPlayHoldsTheClockWhileABarIsFull)
{
	for (bool turnBased : {true, false})
	{
		SArmyBattle battle(turnBased);
		CArmyStack *stack = battle.AddStack(battle.attacker, 1, 5);
		stack->SetBar(0.0f, 0);
		// Half the time leaves the bar part full, and nothing is held. The next call adds the
		// whole time, one and a half times what the bar needs, so rounding cannot keep it from
		// being full.
		battle.attacker->AdvanceUnits(stack->GetTimeToTurn() / 2);
		EXPECT_FALSE(battle.attacker->IsHoldingTime());
		battle.attacker->AdvanceUnits(stack->GetTimeToTurn());
		ASSERT_TRUE(stack->GetATBInfo()->IsFull());
		EXPECT_EQ(battle.attacker->IsHoldingTime(), turnBased);
		// One side holding is enough to hold the clock of the whole battle. In real time the same
		// full bar holds nothing.
		EXPECT_EQ(battle.combat->IsTimeHeld(), turnBased);

		// Held until the full bar has acted.
		battle.attacker->UpdateHoldingTime();
		EXPECT_EQ(battle.attacker->IsHoldingTime(), turnBased);
		// Emptying the bar stands for the unit having acted. The hold is checked after
		// UpdateHoldingTime has looked at the bars again.
		stack->ResetATB(0);
		battle.attacker->UpdateHoldingTime();
		EXPECT_FALSE(battle.attacker->IsHoldingTime());
	}
}

TEST_F(CombatArmyTest, AnArmyIsSavedLoadedAndClonedWhole)
{
	SArmyBattle battle;
	CCombatHero *hero = battle.AddHero(battle.attacker, battle.MakeHero(battle.attackerPlayer));
	battle.AddStack(battle.attacker, 1, 7);
	battle.AddMachine(battle.attacker, 2);
	CObj<CGuardedObject> guarded = new CGuardedObject;
	battle.defender->SetGuardedObject(guarded);
	// Set away from its usual state, so that a clone or a loaded army that dropped the flag would
	// be caught.
	battle.attacker->SetHoldingTime(true);

	CObj<CCombatArmy> clone = dynamic_cast<CCombatArmy *>(battle.attacker->Clone());
	ASSERT_TRUE(IsValid(clone));
	EXPECT_EQ(clone->GetObjectID(), battle.attacker->GetObjectID());
	// The clone points at the very same hero and has the same object id, so cloning copies the
	// army's own fields and does not duplicate the objects they refer to.
	EXPECT_EQ(clone->GetHero(), static_cast<ICombatHero *>(hero));
	EXPECT_EQ(clone->GetUnitList().size(), 2u);
	EXPECT_TRUE(clone->IsHoldingTime());
	EXPECT_EQ(clone->GetPlayer(), static_cast<IPlayer *>(battle.attackerPlayer.GetPtr()));

	CObj<CCombat> combat = battle.combat;
	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	CCombatArmy *army = dynamic_cast<CCombatArmy *>(loaded->GetArmy(1));
	ASSERT_NE(army, nullptr);
	// The links back to the battle and to the army must lead to the loaded objects. A pointer left
	// on the saved battle would fail here.
	EXPECT_EQ(army->GetCombat(), static_cast<ICombat *>(loaded.GetPtr()));
	ASSERT_NE(army->GetPlayer(), nullptr);
	EXPECT_EQ(army->GetPlayer()->GetID(), 1);
	ASSERT_NE(army->GetHero(), nullptr);
	EXPECT_EQ(army->GetHero()->GetArmy(), static_cast<ICombatArmy *>(army));
	ASSERT_EQ(army->GetUnitList().size(), 2u);
	EXPECT_NE(dynamic_cast<CArmyStack *>(army->GetUnitList()[0].GetPtr()), nullptr);
	EXPECT_NE(dynamic_cast<CArmyMachine *>(army->GetUnitList()[1].GetPtr()), nullptr);
	EXPECT_TRUE(army->IsHoldingTime());
	// 7 creatures at 100 gold are worth 700, and half of that is 350; the machine adds nothing.
	EXPECT_EQ(army->GetSurrenderCost(), 350);
	CCombatArmy *guards = dynamic_cast<CCombatArmy *>(loaded->GetArmy(0));
	ASSERT_NE(guards, nullptr);
	EXPECT_NE(dynamic_cast<CGuardedObject *>(guards->GetGuardedObject()), nullptr);
	// Saving the loaded battle must give the same bytes, which covers saved fields that no check
	// above names.
	EXPECT_EQ(SaveBattle(&tracker, &loaded), bytes);
}

TEST_F(CombatArmyTest, ATrialOfKillingAndSettlingIsRolledBackWithoutATrace)
{
	SArmyBattle battle;
	CHero *hero = battle.MakeHero(battle.attackerPlayer);
	battle.AddHero(battle.attacker, hero);
	CArmyStack *stack = battle.AddStack(battle.attacker, 1, 8, 1, hero, 0);
	battle.AddMachine(battle.attacker, 2, hero);
	battle.combat->CArenaTownBase::SetTime(1000);
	// The setup is committed first, so the trial rolls back to this point, and the checksum taken
	// next describes a settled version to compare with.
	battle.tracker->CommitVersion();
	const uint32_t crc = battle.tracker->GetCRC();

	// Runs the two calls that change most: killing lowers the counts, and settling then takes
	// units, slots and machines away. Both must be undone together.
	struct CKillAndSettle : public CWorldCmd
	{
		OBJECT_NOCOPY_METHODS(CKillAndSettle);

	public:
		CPtr<CCombatArmy> army;
		bool Execute() override
		{
			army->KillAll();
			army->SettleArmy();
			return true;
		}
		int Serialize(IBinSaver &) override { return 0; }
	};
	CObj<CKillAndSettle> trial = new CKillAndSettle;
	trial->army = battle.attacker.GetPtr();
	EXPECT_TRUE(TryExecuteCommand(battle.tracker, trial));

	// The checksum covers the tracked state as a whole. The checks after it look at the pieces
	// that settling had removed, through the pointers taken before the trial.
	EXPECT_EQ(battle.tracker->GetCRC(), crc);
	EXPECT_FALSE(stack->IsDead());
	EXPECT_EQ(stack->pStack->GetCount(), 8);
	EXPECT_EQ(hero->GetStack(0), stack->pStack.GetPtr());
	EXPECT_EQ(hero->GetWarMachines().size(), 1u);
	EXPECT_EQ(battle.attacker->GetUnitList().size(), 2u);
}

////////////////////////////////////////////////////////////////////////////////
// The clock and mode commands

class CTestEvent : public ICombatEvent
{
	OBJECT_NOCOPY_METHODS(CTestEvent);

public:
	int Serialize(IBinSaver &) override { return 0; }
};

TEST_F(CombatArmyTest, ModeCommandsChangeTheirTargetOrRefuseWithoutOne)
{
	SArmyBattle battle;
	// Both sides alive: the clock step does not end the battle.
	battle.AddStack(battle.attacker, 1, 5);
	battle.AddStack(battle.defender, 1, 5);
	CObj<CTestEvent> event = new CTestEvent;
	battle.combat->AddEvent(event);
	ASSERT_EQ(battle.combat->FindEvent(battle.attackerPlayer), static_cast<ICombatEvent *>(event.GetPtr()));

	// These objects are destroyed inside while the references still hold them. The commands get a
	// pointer that is not null but leads to a dead target, a case apart from the null ones in the
	// table.
	CObj<CCombat> gone = CreateCombat(battle.tracker);
	CObj<CCombatArmy> goneArmy = new CCombatArmy(gone, nullptr);
	CObj<CPlayer> gonePlayer = new CPlayer(battle.tracker, 9, PLAYER_HUMAN);
	gone->ForceDestroyContents();
	goneArmy->ForceDestroyContents();
	gonePlayer->ForceDestroyContents();

	const struct
	{
		const char *name;
		CObj<CWorldCmd> command;
		bool answer;
		// Tells whether the command took effect. It is null for a refusal, where an unchanged
		// checksum is checked instead.
		std::function<bool()> applied;
	} cases[] = {
		{"time", new CSetCombatTime(battle.combat, 600), true, [&] { return battle.combat->GetTime() == 600; }},
		{"time, no battle", new CSetCombatTime(nullptr, 600), false, nullptr},
		{"time, battle gone", new CSetCombatTime(gone, 600), false, nullptr},
		{"pause", new CSetCombatPause(battle.defender, true), true, [&] { return battle.defender->IsHoldingTime(); }},
		{"pause, army gone", new CSetCombatPause(goneArmy, true), false, nullptr},
		{"pause, no army", new CSetCombatPause(nullptr, true), false, nullptr},
		{"grid", new CShowGridCmd(battle.attackerPlayer, true), true, [&] { return battle.attackerPlayer->GetFlag(); }},
		{"grid, player gone", new CShowGridCmd(gonePlayer, true), false, nullptr},
		{"grid, no player", new CShowGridCmd(nullptr, true), false, nullptr},
		{"grid level, no battle", new CSetGridLevelCmd(nullptr, 1), false, nullptr},
		{"grid level", new CSetGridLevelCmd(battle.combat, 1), true, [] { return true; }},
		{"test mode", new CCombatTestModeCmd(battle.combat, true), true, [&] { return battle.combat->GetTestMode(); }},
		{"test mode, battle gone", new CCombatTestModeCmd(gone, true), false, nullptr},
		{"remove event, no player", new CRemoveEvent(battle.combat, nullptr, event), false, nullptr},
		{"remove event, no event", new CRemoveEvent(battle.combat, battle.attackerPlayer, nullptr), false, nullptr},
		{"remove event, battle gone", new CRemoveEvent(gone, battle.attackerPlayer, event), false, nullptr},
		{"remove event", new CRemoveEvent(battle.combat, battle.attackerPlayer, event), true,
			[&] { return battle.combat->FindEvent(battle.attackerPlayer) == nullptr && battle.combat->FindEvent(battle.defenderPlayer) == event; }},
		{"real time", new CSetCombatTurnBased(battle.combat, false), true,
			[&] { return !battle.combat->IsTurnBased() && !battle.defender->IsHoldingTime(); }},
		{"turn-based, battle gone", new CSetCombatTurnBased(gone, true), false, nullptr},
	};
	// The cases share one battle, so their order matters. The pause leaves the defender holding,
	// which the later switch to real time must release, and the event has to be there until the
	// refused removals have run.
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		battle.tracker->CommitVersion();
		const uint32_t crc = battle.tracker->GetCRC();
		EXPECT_EQ(c.command->Execute(), c.answer);
		// Committed again before the checksum is compared, so a change made by a refused command
		// would show up in it.
		battle.tracker->CommitVersion();
		if (c.applied)
			EXPECT_TRUE(c.applied());
		else
			EXPECT_EQ(battle.tracker->GetCRC(), crc);
	}
}

TEST_F(CombatArmyTest, TurnBasedOffReleasesBothSidesAndOnReleasesNone)
{
	for (bool turnBased : {true, false})
	{
		// Starts in the opposite mode, so the command really switches. Both holds are set by hand
		// and must survive turning the mode on, but not turning it off.
		SArmyBattle battle(!turnBased);
		battle.attacker->SetHoldingTime(true);
		battle.defender->SetHoldingTime(true);
		EXPECT_TRUE(CSetCombatTurnBased(battle.combat, turnBased).Execute());
		EXPECT_EQ(battle.combat->IsTurnBased(), turnBased);
		EXPECT_EQ(battle.attacker->IsHoldingTime(), turnBased);
		EXPECT_EQ(battle.defender->IsHoldingTime(), turnBased);
	}
}

TEST_F(CombatArmyTest, TheClockCommandRunsTheCombatStep)
{
	SArmyBattle battle(false);
	CArmyStack *stack = battle.AddStack(battle.attacker, 1, 5);
	battle.AddStack(battle.defender, 1, 5);
	stack->SetBar(0.0f, 0);
	// The first step only records the time; the second moves the bars by 200 ms.
	EXPECT_TRUE(CSetCombatTime(battle.combat, 200).Execute());
	EXPECT_EQ(stack->GetATBInfo()->GetPosition(), 0.0f);
	EXPECT_TRUE(CSetCombatTime(battle.combat, 400).Execute());
	// 400 - 200 = 200 ms moves the bar by 0.2, so this stack fills its bar in one second.
	EXPECT_FLOAT_EQ(stack->GetATBInfo()->GetPosition(), 0.2f);
}

TEST_F(CombatArmyTest, ModeCommandsKeepTheirFieldsThroughSaving)
{
	SArmyBattle battle;
	CObj<CTestEvent> event = new CTestEvent;
	CObj<CWorldCmd> commands[] = {new CSetCombatTime(battle.combat, 1234), new CSetCombatPause(battle.attacker, true),
		new CSetCombatTurnBased(battle.combat, true), new CShowGridCmd(battle.attackerPlayer, true),
		new CSetGridLevelCmd(battle.combat, 2), new CCombatTestModeCmd(battle.combat, true),
		new CRemoveEvent(battle.combat, battle.defenderPlayer, event)};
	for (const CObj<CWorldCmd> &command : commands)
	{
		CMemoryStream stream;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
			// The tracker, the battle and the event are written ahead of the command that points
			// at them. Reading has to use the same numbers for the same objects.
			saver->AddObj(1, &battle.tracker);
			saver->AddObj(2, &battle.combat);
			CObj<CTestEvent> held = event;
			saver->AddObj(3, &held);
			// AddObj takes the address of a reference it can also fill when reading, so the
			// constant loop variable is copied first.
			CObj<CWorldCmd> written = command;
			saver->AddObj(4, &written);
		}
		stream.Seek(0);
		CObj<CRMVersionTracker> tracker;
		CObj<CCombat> combat;
		CObj<CTestEvent> loadedEvent;
		CObj<CWorldCmd> loaded;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
			saver->AddObj(1, &tracker);
			saver->AddObj(2, &combat);
			saver->AddObj(3, &loadedEvent);
			saver->AddObj(4, &loaded);
		}
		ASSERT_TRUE(IsValid(loaded));
		EXPECT_EQ(NClassRegistry::GetClassId(loaded), NClassRegistry::GetClassId(command));
		// The commands offer no copy: Clone answers null, so they cannot be duplicated the way an
		// army is.
		EXPECT_EQ(loaded->Clone(), nullptr);
		// Written again, the loaded command gives the same bytes.
		CMemoryStream again;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&again, SAVER_WRITE);
			saver->AddObj(1, &tracker);
			saver->AddObj(2, &combat);
			saver->AddObj(3, &loadedEvent);
			saver->AddObj(4, &loaded);
		}
		// The sizes must match before the bytes are compared, or memcmp could read past the end of
		// the shorter buffer.
		ASSERT_EQ(again.GetSize(), stream.GetSize());
		EXPECT_EQ(memcmp(again.GetBuffer(), stream.GetBuffer(), stream.GetSize()), 0);
	}
}
} // namespace

// Stands after the unnamed namespace because the class has to be declared first. The id must
// differ from the three at the top.
REGISTER_CLASS(0x0CB10004, CTestEvent)
