// The blow rules: the attack factor and the damage formula with its
// halvings, clamps and hero skills; rolled damage; luck; the bash roll;
// the reasons a target does not strike back; the exchange with its
// retaliation; the catapult, the tower and the hero's strike; the preview
// texts and the kill count at its boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_attack.h"
#include "world/combat/combat_creature.h"
#include "world/combat/combat_damage.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/combat_target_commands.h"
#include "world/combat/tests/combat_blow_test_support.h"
#include "world/kingdom/creature.h"
#include "world/records/db_spell.h"

namespace
{
using namespace NBlowTest;

// Turns the engine's wide text into std::string, so that gtest can compare it with a plain literal
// and print it when a check fails.
std::string Narrow(const nstl::wstring &text)
{
	nstl::string out;
	NStr::ToNarrow(out, text);
	return std::string(out.c_str());
}

// Both stacks start with the defaults of CBlowUnit: ten creatures of ten health, attack 10,
// defence 10 and damage 1 to 1. The attack factor is therefore 1.0 until a test changes a field,
// and a blow of the full stack does 10.
class CombatAttackTest : public ::testing::Test
{
protected:
	SBlowBattle battle;
	CBlowUnit *attacker = nullptr;
	CBlowUnit *defender = nullptr;

	void SetUp() override
	{
		SetUpBarRecord();
		attacker = battle.Add(battle.attacker, 4, 4);
		defender = battle.Add(battle.defender, 5, 4);
		// The console buffer outlives a test, so lines left by an earlier one are dropped here.
		// Without this the exact log comparisons below would depend on the order the tests run in.
		TakeLogLines();
	}
	// The stacks' fields are read at the time of the call, so a test changes attacker or defender
	// first and then calls this again. The defaults stand for a plain melee blow without luck,
	// walking or ability.
	int32_t Damage(int32_t base, bool ranged = false, int32_t luck = 0, int32_t pathCells = 0, int32_t ability = 0, bool retaliation = false)
	{
		return ComputeDamage(attacker, defender, base, ranged, luck, pathCells, ability, retaliation);
	}
};

TEST(CombatAttackFactorTest, OnePointStepsOfATenthUpAndAFifthOfThatDownWithinTheClamps)
{
	struct SCase
	{
		int32_t attack, defence;
		float factor;
	};
	// A point of attack above the defence adds 0.1 and a point below takes 0.05: 15 against 10
	// gives 1 + 5 * 0.1 = 1.5, and 10 against 20 gives 1 - 10 * 0.05 = 0.5. 35 against 10 would be
	// 3.5 and stops at 3.0; 0 against 20 would be 0 and stops at 0.1.
	const SCase cases[] = {{10, 10, 1.0f}, {15, 10, 1.5f}, {30, 10, 3.0f}, {35, 10, 3.0f}, {10, 20, 0.5f}, {0, 20, 0.1f}, {0, 40, 0.1f}};
	for (const SCase &c : cases)
		EXPECT_NEAR(AttackFactor(c.attack, c.defence), c.factor, 1e-6f) << c.attack << " against " << c.defence;
}

TEST_F(CombatAttackTest, TheDamageFormulaHalvesTruncatesAndClamps)
{
	struct SCase
	{
		const char *name;
		int32_t attack, defence;
		// Ability numbers, not masks; the loop below turns number n into bit n of nAbilities.
		std::vector<int32_t> attackerAbilities, defenderAbilities;
		bool far;
		bool ranged;
		int32_t base, luck, pathCells, ability;
		int32_t expected;
	};
	// The results are cut to whole numbers, not rounded: 7 * 1.3 = 9.1 gives 9, and a far shot
	// into ability 6 is 10 * 0.5 * 0.5 = 2.5, which gives 2. With ability 5 the defence counts as
	// 0, so attack 10 gives 1 + 10 * 0.1 = 2.0 and 10 becomes 20. In the row "never below one" 1 *
	// 0.1 * 0.5 = 0.05 is lifted to 1.
	const SCase cases[] = {
		{"even", 10, 10, {}, {}, false, false, 100, 0, 0, 0, 100},
		{"attack 25 above is clamped to 3.0", 35, 10, {}, {}, false, false, 10, 0, 0, 0, 30},
		{"attack 20 below is clamped to 0.1", 10, 30, {}, {}, false, false, 100, 0, 0, 0, 10},
		{"truncated toward zero", 13, 10, {}, {}, false, false, 7, 0, 0, 0, 9},
		{"a shooter in melee deals half", 10, 10, {0}, {}, false, false, 15, 0, 0, 0, 7},
		{"unless it fights well in melee", 10, 10, {0, 1}, {}, false, false, 15, 0, 0, 0, 15},
		{"a far shot deals half", 10, 10, {}, {}, true, true, 10, 0, 0, 0, 5},
		{"a far shot into a shot-proof target a quarter", 10, 10, {}, {6}, true, true, 10, 0, 0, 0, 2},
		{"a near shot is whole", 10, 10, {}, {}, false, true, 10, 0, 0, 0, 10},
		{"close range ignores the defence with ability 5", 10, 30, {5}, {}, false, false, 10, 0, 0, 0, 20},
		{"the charge adds a twentieth per cell", 10, 10, {8}, {}, false, false, 100, 0, 4, 0, 120},
		{"the blast ability halves", 10, 10, {}, {}, false, false, 15, 0, 0, 14, 7},
		{"the leap doubles", 10, 10, {}, {}, false, false, 15, 0, 0, 27, 30},
		{"bad luck halves", 10, 10, {}, {}, false, false, 15, -1, 0, 0, 7},
		{"good luck doubles", 10, 10, {}, {}, false, false, 15, 1, 0, 0, 30},
		{"never below one", 0, 40, {}, {}, false, false, 1, -1, 0, 0, 1},
		{"nothing at all is still one", 10, 10, {}, {}, false, false, 0, 0, 0, 0, 1},
	};
	for (const SCase &c : cases)
	{
		// The same two stacks serve all rows, so each field a row can set is written again here;
		// otherwise an ability or a far flag would leak into the next row.
		attacker->nAttack = c.attack;
		defender->nDefence = c.defence;
		attacker->SetAbilities({});
		attacker->nAbilities = 0;
		for (int32_t n : c.attackerAbilities)
			attacker->nAbilities |= 1u << n;
		defender->nAbilities = 0;
		for (int32_t n : c.defenderAbilities)
			defender->nAbilities |= 1u << n;
		attacker->bFar = c.far ? 1 : 0;
		EXPECT_EQ(Damage(c.base, c.ranged, c.luck, c.pathCells, c.ability), c.expected) << c.name;
	}
}

TEST_F(CombatAttackTest, AShotIntoAStackGuardedByAShieldBearerLosesHalf)
{
	// The bearer of ability 7 stands in the cell beside the defender. The defender itself has no
	// ability, so the lost half comes from its neighbour.
	CBlowUnit *shield = battle.Add(battle.defender, 6, 4);
	shield->SetAbilities({7});
	EXPECT_TRUE(IsShotBlocked(defender));
	EXPECT_EQ(Damage(10, true), 5);
	EXPECT_EQ(Damage(10, false), 10);
	// The dead bearer stays in its army's list, so the check has to look at the dead flag and not
	// just at who stands near.
	shield->bDead = 1;
	EXPECT_FALSE(IsShotBlocked(defender));
}

TEST_F(CombatAttackTest, HeroSkillsMultiplyAfterTheFormulaAndLuckComesLast)
{
	// The pairs are skill number and level. A melee blow of 15 becomes 15 * 1.2 = 18, and luck
	// then works on the 18. Halving 15 first and cutting it to 7 would end at 8 instead of 9.
	battle.AddHero(battle.attacker, 1, 4, {{22, 2}, {23, 1}});
	// Melee: 1.2; luck doubles or halves what is left.
	EXPECT_EQ(Damage(15), 18);
	EXPECT_EQ(Damage(15, false, 1), 36);
	EXPECT_EQ(Damage(15, false, -1), 9);
	// Shot: 1.2 from skill 23 only.
	EXPECT_EQ(Damage(10, true), 12);
	// The attacker's hero stays in place, so from here the skills of both sides are multiplied
	// together. A base of 100 lets the product be read as a percentage without truncation hiding a
	// part of it.
	battle.AddHero(battle.defender, 9, 4, {{27, 1}, {26, 1}});
	// Melee: (1 - 0.1) * 1.2 = 1.08; shot: 1.2 * 0.8 = 0.96.
	EXPECT_EQ(Damage(100), 108);
	EXPECT_EQ(Damage(100, true), 96);
}

TEST_F(CombatAttackTest, SkillsOfExtraDamageMoraleAndRetaliation)
{
	// The count matters as well as the morale: skill 24 at level 1 adds one point per creature,
	// here 5, before the morale factor of 1.2 is applied.
	attacker->nCount = 5;
	attacker->nMorale = 4;
	battle.AddHero(battle.attacker, 1, 4, {{24, 1}, {56, 1}});
	// (100 + 5 creatures) * (1 + 0.05 * 4).
	EXPECT_EQ(Damage(100), 126);
	// A retaliation does not read the morale skill.
	EXPECT_EQ(Damage(100, false, 0, 0, 0, true), 105);
	// Skill 51 of the struck unit's hero: level 3 is 0.15 + 0.05.
	battle.AddHero(battle.defender, 9, 4, {{51, 3}});
	// With the retaliation flag set, the test's attacker is the stack that answers and its
	// defender the one that struck first. The base is again 105 without morale, and 105 * 1.2 =
	// 126.
	EXPECT_EQ(Damage(100, false, 0, 0, 0, true), 126);
}

TEST_F(CombatAttackTest, TheChargeOfASpecialistGrowsWithTheHerosLevel)
{
	attacker->SetAbilities({8});
	// The last argument is the hero's speciality. The skill list is empty, so no skill can add to
	// the result.
	CTestHero *hero = battle.AddHero(battle.attacker, 1, 4, {}, 2);
	// Ten cells at the plain rate of 0.05 would give 150, so the 189 below shows that the level
	// took part.
	hero->nLevel = 10;
	// (10 + 2) * 0.0033333 + 0.05 is a little under 0.09 per cell: 1.8999..
	// times 100 truncates to 189.
	EXPECT_EQ(Damage(100, false, 0, 10), 189);
}

TEST_F(CombatAttackTest, RolledDamageDrawsOncePerCreatureUnlessThereIsNoSpread)
{
	CObj<CScriptedRandom> random = new CScriptedRandom;
	attacker->nCount = 3;
	attacker->nMinDamage = 1;
	attacker->nMaxDamage = 4;
	// The range is 4 because damage runs from 1 to 4. The scripted draws 0, 3 and 1 are added to
	// the minimum and give 1, 4 and 2. For() finds the raw number that the scaling turns into the
	// wanted value.
	random->values = {CScriptedRandom::For(0, 4), CScriptedRandom::For(3, 4), CScriptedRandom::For(1, 4)};
	const nstl::vector<CVec3> noPath;
	EXPECT_EQ(RollDamage(random, attacker, defender, false, false, 0, noPath, 0, false), 1 + 4 + 2);
	EXPECT_EQ(random->nDrawn, 3u);
	// Without visuals, and without a spread, the average: 3 * 5 / 2.
	EXPECT_EQ(RollDamage(random, attacker, defender, true, false, 0, noPath, 0, false), 7);
	// With minimum equal to maximum there is nothing to roll, so three creatures do 3 even though
	// visuals are on.
	attacker->nMaxDamage = 1;
	EXPECT_EQ(RollDamage(random, attacker, defender, false, false, 0, noPath, 0, false), 3);
	// The count must still be 3. The average of 7 equals the sum rolled earlier, so the damage
	// alone would not show that no number was drawn.
	EXPECT_EQ(random->nDrawn, 3u);
	// The walked cells are the points less one.
	attacker->nMaxDamage = 1;
	attacker->SetAbilities({8});
	nstl::vector<CVec3> path(5);
	EXPECT_EQ(RollDamage(random, attacker, defender, true, false, 0, path, 0, false), 3);
	// Three creatures with the charge do 3 * 1.2 = 3.6, cut to the same 3 as without it. A hundred
	// make the four walked cells visible: 100 * 1.2 = 120.
	attacker->nCount = 100;
	EXPECT_EQ(RollDamage(random, attacker, defender, true, false, 0, path, 0, false), 120);
}

class CombatRetaliationTest : public CombatAttackTest
{
protected:
	void SetUp() override
	{
		// The stacks are created by the base fixture, so its set-up has to run as well.
		CombatAttackTest::SetUp();
		// Each reason text reads as its own record number, so comparing the text tells which rule
		// decided, not just whether the target answers.
		for (int32_t n : {983, 984, 985, 986, 987, 988, 990, 1593})
			SetTextRecord(n);
	}
};

TEST_F(CombatRetaliationTest, TheFirstMatchingReasonDecides)
{
	NDb::SSpell *frozen = NDb::GetOrCreate<NDb::SSpell>(10);
	NDb::SSpell *held = NDb::GetOrCreate<NDb::SSpell>(8);
	struct SCase
	{
		const char *name;
		bool ranged, bashed;
		int32_t ability;
		std::vector<int32_t> attackerAbilities;
		int32_t retaliations;
		NDb::SSpell *effect;
		int32_t effectPower;
		bool answer;
		const char *reason;
	};
	// A row that meets two conditions fixes their order: bashed and shot together give the bash
	// text t983, not t985. The two rows with spell 8 fix its limit, as power 3 holds the target
	// and power 2 does not.
	const SCase cases[] = {
		{"an ordinary blow", false, false, 0, {}, 1, nullptr, 0, true, "t990"},
		{"bashed", false, true, 0, {}, 1, nullptr, 0, false, "t983"},
		{"bash before shot", true, true, 0, {}, 1, nullptr, 0, false, "t983"},
		{"a shot", true, false, 0, {}, 1, nullptr, 0, false, "t985"},
		{"bound by spell 10", false, false, 0, {}, 1, frozen, 1, false, "t984"},
		{"held by spell 8 at power 3", false, false, 0, {}, 1, held, 3, false, "t1593"},
		{"held by spell 8 at power 2 answers", false, false, 0, {}, 1, held, 2, true, "t990"},
		{"an attacker nobody answers", false, false, 0, {2}, 1, nullptr, 0, false, "t986"},
		{"a leap", false, false, 27, {}, 1, nullptr, 0, false, "t987"},
		{"no retaliation left", false, false, 0, {}, 0, nullptr, 0, false, "t988"},
	};
	for (const SCase &c : cases)
	{
		// Abilities, retaliations and effect are set anew for each row, since the stacks are
		// shared and one leftover condition could decide the next row.
		attacker->nAbilities = 0;
		for (int32_t n : c.attackerAbilities)
			attacker->nAbilities |= 1u << n;
		defender->nRetaliations = c.retaliations;
		CObj<CSpellEffect> effect;
		if (c.effect != nullptr)
			effect = new CSpellEffect(battle.combat, c.effect, 1000, c.effectPower);
		// The unit hands out its effect only when asked for the spell in pEffectSpell, so the two
		// fields must be set together.
		defender->pEffect = effect.GetPtr();
		defender->pEffectSpell = c.effect;
		nstl::wstring reason;
		EXPECT_EQ(CheckRetaliation(&reason, defender, attacker, c.ranged, c.bashed, c.ability), c.answer) << c.name;
		EXPECT_EQ(Narrow(reason), c.reason) << c.name;
	}
	// With the effect gone and no other condition set, the dead flag is what stops the answer. A
	// dead target and a null one are both refused, and the dead one leaves the text empty.
	defender->pEffect = nullptr;
	defender->bDead = 1;
	nstl::wstring reason;
	EXPECT_FALSE(CheckRetaliation(&reason, defender, attacker, false, false, 0));
	EXPECT_TRUE(reason.empty());
	EXPECT_FALSE(CheckRetaliation(&reason, nullptr, attacker, false, false, 0));
}
TEST(CombatBashTest, ARollOf19BashesAnd20DoesNot)
{
	SetUpBarRecord();
	// The roll runs from 0 to 100. These two neighbouring values pin the limit: 19 still bashes
	// and 20 no longer does.
	for (uint32_t roll : {19u, 20u})
	{
		const bool bashes = roll == 19;
		SBlowBattle battle;
		CBlowUnit *attacker = battle.Add(battle.attacker, 4, 4);
		attacker->SetAbilities({9});
		// A single creature with 10 health. Its blow of 1 kills nobody, so if the target answers,
		// ten creatures do 10 and the attacker dies. Its survival therefore tells whether the bash
		// took the answer away.
		attacker->nCount = 1;
		CBlowUnit *target = battle.Add(battle.defender, 5, 4);
		CObj<CScriptedRandom> random = new CScriptedRandom;
		random->values = {CScriptedRandom::For(roll, 101)};
		TakeLogLines();
		ExecuteCreatureAttack(random, attacker, target, false, false, nstl::vector<CVec3>(), 0, 0, 0);
		// Damage is 1 to 1 and draws nothing, so the one draw is the bash roll.
		EXPECT_EQ(random->nDrawn, 1u) << roll;
		EXPECT_EQ(target->nResets, bashes ? 1 : 0) << roll;
		EXPECT_EQ(target->nRetaliations, bashes ? 1 : 0) << roll;
		// The one-creature attacker survives only when nobody struck back.
		EXPECT_EQ(attacker->IsDead(), !bashes) << roll;
		const std::vector<std::string> lines = TakeLogLines();
		// The bash has to be the first line logged, ahead of the blow itself.
		const bool logged = !lines.empty() && lines.front() == "Bash check succesful, reset target ATB bar.";
		EXPECT_EQ(logged, bashes) << roll;
	}
}

// A blow with an ability hands the special animation every cell of the area
// and the ability; a bash hands no cells and no ability.
TEST(CombatBashTest, ASpecialBlowIsHandedTheWholeCellListAndItsAbility)
{
	SetUpBarRecord();
	for (bool bash : {false, true})
	{
		SCOPED_TRACE(bash ? "bash" : "area blast");
		SBlowBattle battle;
		// Test mode makes the bash certain, so this pass does not depend on what the tracker
		// draws.
		battle.combat->SetTestMode(bash);
		CBlowUnit *attacker = battle.Add(battle.attacker, 4, 4);
		if (bash)
			attacker->SetAbilities({BLOW_ABILITY_BASH});
		CBlowUnit *target = battle.Add(battle.defender, 5, 4);
		// CreatureAttack is called directly here, so the test fills in by hand the targets, the
		// cells and the ability.
		SAttackInfo info;
		info.random = battle.tracker;
		info.combat = battle.combat;
		info.attacker = attacker;
		info.target = target;
		info.targets.push_back(target);
		// Four cells but one target: the animation must receive the empty cells of the area too,
		// not just the one a struck unit stands in.
		info.cells = {TCombatCell(5, 4), TCombatCell(6, 4), TCombatCell(5, 5), TCombatCell(6, 3)};
		info.ability = bash ? 0 : BLOW_ABILITY_AREA_BLAST;
		CreatureAttack(0, info, 5);
		// The field starts at -1, so the 0 of the bash pass proves that the special animation was
		// played and handed no ability.
		EXPECT_EQ(attacker->nSpecialAbility, bash ? 0 : BLOW_ABILITY_AREA_BLAST);
		const TCombatCells expected = bash ? TCombatCells() : info.cells;
		EXPECT_TRUE(attacker->specialCells == expected);
	}
}

TEST(CombatBashTest, TestModeAlwaysBashesAndATrialNeverDoes)
{
	SetUpBarRecord();
	SBlowBattle battle;
	CBlowUnit *attacker = battle.Add(battle.attacker, 4, 4);
	attacker->SetAbilities({9});
	CBlowUnit *target = battle.Add(battle.defender, 5, 4);
	CObj<CScriptedRandom> random = new CScriptedRandom;
	// 100 is the highest roll and does not bash in normal play, so the bash further down can come
	// only from test mode.
	random->values = {CScriptedRandom::For(100, 101), CScriptedRandom::For(100, 101)};
	ExecuteCreatureAttack(random, attacker, target, true, false, nstl::vector<CVec3>(), 0, 0, 0);
	// The trial does not even roll: no number is drawn, which leaves the random sequence as it
	// was.
	EXPECT_EQ(random->nDrawn, 0u);
	EXPECT_EQ(target->nResets, 0);
	battle.combat->SetTestMode(true);
	// Refilled because the target was free to answer the trial blow. A 1 left at the end then
	// shows that the bashed target did not answer.
	target->nRetaliations = 1;
	ExecuteCreatureAttack(random, attacker, target, false, false, nstl::vector<CVec3>(), 0, 0, 0);
	EXPECT_EQ(target->nResets, 1);
	EXPECT_EQ(target->nRetaliations, 1);
}

TEST_F(CombatRetaliationTest, AMeleeExchangeLogsTheBlowTheReasonAndTheAnswer)
{
	// Damage has no spread and the attacker has no bash ability, so the result is fixed although
	// the real tracker supplies the random numbers.
	ExecuteCreatureAttack(battle.tracker, attacker, defender, false, false, nstl::vector<CVec3>(), 0, 0, 0);
	const std::vector<std::string> expected = {
		"Stack attack Stack for 10 damage. (1 creatures die ).",
		"t990",
		"Stack retaliate to Stack for 9 damage. (0 creatures die ).",
	};
	EXPECT_EQ(TakeLogLines(), expected);
	// Ten creatures do 10 and kill one. The nine left answer with 9, which takes the attacker's
	// top creature from 10 to 1 and kills nobody, so the answer is worked out after the losses.
	EXPECT_EQ(defender->nCount, 9);
	EXPECT_EQ(defender->nRetaliations, 0);
	EXPECT_EQ(attacker->nTopHealth, 1);
	// Stops the test here if no hit was played, because back() on an empty vector is undefined.
	ASSERT_FALSE(defender->hitAnswers.empty());
	EXPECT_EQ(defender->hitAnswers.back(), 1);
	EXPECT_EQ(attacker->nResets, 1);
	// One action event, queued for each of the two sides.
	ASSERT_EQ(battle.combat->GetEvents().size(), 2u);
	const CCombatEventAction *event = dynamic_cast<const CCombatEventAction *>(battle.combat->GetEvents()[0].event.GetPtr());
	ASSERT_NE(event, nullptr);
	EXPECT_EQ(event->GetKind(), CCombatEventAction::KIND_MELEE);
	EXPECT_EQ(event->GetActor(), attacker);
	EXPECT_EQ(event->GetTarget(), defender);
	// The event carries the same time at which the attacker's bar was reset.
	EXPECT_EQ(event->GetTime(), attacker->nLastReset);
}

TEST_F(CombatRetaliationTest, ADoubleShotFiresTwiceAndIsNotAnswered)
{
	attacker->bCanShoot = 1;
	// Ability 4 brings the second shot. Each shot does 10 and kills one creature, so the count
	// goes from 10 to 8.
	attacker->SetAbilities({4});
	ExecuteCreatureAttack(battle.tracker, attacker, defender, false, true, nstl::vector<CVec3>(), 0, 0, 0);
	EXPECT_EQ(defender->nCount, 8);
	// Neither shot used up the retaliation, though the reason for not answering is logged after
	// each of them.
	EXPECT_EQ(defender->nRetaliations, 1);
	const std::vector<std::string> expected = {
		"Stack attack Stack for 10 damage. (1 creatures die ).",
		"t985",
		"Stack attack Stack for 10 damage. (1 creatures die ).",
		"t985",
	};
	EXPECT_EQ(TakeLogLines(), expected);
	const CCombatEventAction *event = dynamic_cast<const CCombatEventAction *>(battle.combat->GetEvents()[0].event.GetPtr());
	ASSERT_NE(event, nullptr);
	EXPECT_EQ(event->GetKind(), CCombatEventAction::KIND_SHOT);
}

TEST_F(CombatRetaliationTest, ATrialRunLogsNothingAndQueuesNoEvent)
{
	battle.combat->SetNoVisuals(true);
	ExecuteCreatureAttack(battle.tracker, attacker, defender, true, false, nstl::vector<CVec3>(), 0, 0, 0);
	EXPECT_TRUE(TakeLogLines().empty());
	EXPECT_TRUE(battle.combat->GetEvents().empty());
	// The damage is still done to the stack: 10 points take one of the ten creatures. What the
	// trial leaves out is the log and the events.
	EXPECT_EQ(defender->nCount, 9);
}

TEST_F(CombatRetaliationTest, GoodMoraleKeepsTheBarFromResetting)
{
	// The same blow with the morale left alone resets the bar once, as the exchange test above
	// shows.
	attacker->nMorale = 10;
	ExecuteCreatureAttack(battle.tracker, attacker, defender, false, false, nstl::vector<CVec3>(), 0, 0, 0);
	EXPECT_EQ(attacker->nResets, 0);
}

class CombatSiegeTest : public ::testing::Test
{
protected:
	SBlowBattle battle;
	CObj<CTestMachine> catapult;
	CObj<CTestBuilding> aimed, other, keep, moat;

	void SetUp() override
	{
		SetUpBarRecord();
		catapult = new CTestMachine(battle.combat, battle.attacker, 1, 2, 4);
		aimed = new CTestBuilding(battle.combat, battle.defender, 0, 8, 2);
		other = new CTestBuilding(battle.combat, battle.defender, 2, 8, 4);
		keep = new CTestBuilding(battle.combat, battle.defender, 3, 9, 4);
		moat = new CTestBuilding(battle.combat, battle.defender, 4, 7, 4);
		// The keep and the moat stand before the other wall in the list. A stray stone whose
		// second draw is 0 still has to land on the other wall, so the aimed piece, the keep and
		// the moat must be left out of the choice.
		battle.defender->buildings = {aimed.GetPtr(), keep.GetPtr(), moat.GetPtr(), other.GetPtr()};
	}
};

TEST_F(CombatSiegeTest, BallisticsTwoDeals200AndStraysOnlyAboveForty)
{
	battle.AddHero(battle.attacker, 0, 4, {{5, 2}});
	struct SCase
	{
		uint32_t roll;
		CTestBuilding *hit;
	};
	// Neighbouring rolls again: with skill 5 at level 2, 39 hits the aimed piece and 40 strays.
	for (const SCase &c : {SCase{39, aimed.GetPtr()}, SCase{40, other.GetPtr()}})
	{
		// Both pieces are filled up again, so that the sum below starts from 800 in each pass.
		for (CTestBuilding *building : {aimed.GetPtr(), other.GetPtr()})
			building->nHealth = 400;
		CObj<CScriptedRandom> random = new CScriptedRandom;
		// The first number decides whether the stone strays, the second picks the piece it strays
		// to.
		random->values = {CScriptedRandom::For(c.roll, 100), 0};
		CatapultShot(0, aimed, catapult, random);
		EXPECT_EQ(c.hit->nHealth, 200) << c.roll;
		// 800 less one hit of 200. This rules out a stone that damages both pieces.
		EXPECT_EQ(aimed->nHealth + other->nHealth, 600) << c.roll;
	}
	// Aimed at the keep the stone never strays and draws nothing.
	CObj<CScriptedRandom> random = new CScriptedRandom;
	CatapultShot(0, keep, catapult, random);
	EXPECT_EQ(keep->nHealth, 200);
	EXPECT_EQ(random->nDrawn, 0u);
}

TEST_F(CombatSiegeTest, WithoutAHeroOneHundredAndAbility4ShootsTwice)
{
	CObj<CScriptedRandom> random = new CScriptedRandom;
	random->values = {CScriptedRandom::For(0, 100), CScriptedRandom::For(0, 100)};
	ShootAtTarget(catapult, aimed, random);
	EXPECT_EQ(aimed->nHealth, 300);
	catapult->nAbilities = 1u << 4;
	random->values = {CScriptedRandom::For(0, 100), CScriptedRandom::For(0, 100)};
	// The scripted numbers are read by position, so a new list needs the position set back to 0.
	// Otherwise the draws would go on from the middle of the list or past its end.
	random->nDrawn = 0;
	const uint32_t end = ShootAtTarget(catapult, aimed, random);
	// Two shots of 100 take the 300 left to 100.
	EXPECT_EQ(aimed->nHealth, 100);
	// One event for each side from each of the two calls. The double shot still queues a single
	// action, so entry 2 is the first event of the second call.
	ASSERT_EQ(battle.combat->GetEvents().size(), 4u);
	const CCombatEventAction *event = dynamic_cast<const CCombatEventAction *>(battle.combat->GetEvents()[2].event.GetPtr());
	ASSERT_NE(event, nullptr);
	EXPECT_EQ(event->GetKind(), CCombatEventAction::KIND_SHOT);
	EXPECT_EQ(event->GetTime(), end);
	EXPECT_EQ(ShootAtTarget(nullptr, aimed, random), 0u);
}

TEST_F(CombatSiegeTest, ATowerShootsForTheTownBonus)
{
	CBlowUnit *target = battle.Add(battle.attacker, 3, 4);
	// The stack has 100 health in all. 75 are left after the shot, which is seven whole creatures
	// and one with 5: count 8, top health 5.
	other->nBonus = 25;
	ShootAtCreature(other, target);
	EXPECT_EQ(target->nCount, 8);
	EXPECT_EQ(target->nTopHealth, 5);
	ASSERT_EQ(battle.combat->GetEvents().size(), 2u);
	EXPECT_EQ(ShootAtCreature(other, nullptr), 0u);
	// Without a town bonus the tower's shot deals nothing.
	other->nBonus = 0;
	// The minimum of one that the damage formula keeps does not apply here, or the top creature
	// would drop from 5 to 4.
	ShootAtCreature(other, target);
	EXPECT_EQ(target->nCount, 8);
	EXPECT_EQ(target->nTopHealth, 5);
}

TEST_F(CombatAttackTest, AHerosStrikeDealsTheHerosStrikeBonusAndShowsTheSpell)
{
	CTestHero *hero = battle.AddHero(battle.attacker, 1, 4, {});
	hero->nStrikeBonus = 30;
	// Neither the hero's attack nor the target's defence changes the strike.
	hero->nAttack = 9;
	defender->nDefence = 20;
	NDb::SSpell *strike = NDb::GetOrCreate<NDb::SSpell>(13);
	// Copied before the strike, to check afterwards that the hero stands where it began.
	const CVec3 start = *hero->GetPosition();
	const uint32_t end = HeroAttack(hero, defender, strike, false);
	EXPECT_EQ(defender->nCount, 7);
	const std::vector<std::string> expected = {"Hero attack Stack for 30 damage. (3 creatures die )."};
	EXPECT_EQ(TakeLogLines(), expected);
	EXPECT_EQ(hero->GetPosition()->x, start.x);
	ASSERT_EQ(battle.combat->GetEvents().size(), 2u);
	const CCombatEventSpell *event = dynamic_cast<const CCombatEventSpell *>(battle.combat->GetEvents()[0].event.GetPtr());
	ASSERT_NE(event, nullptr);
	EXPECT_EQ(event->GetSpell(), 13);
	// The spell shows when the whole strike is over, at the time HeroAttack returns.
	EXPECT_EQ(event->GetTime(), end);
	EXPECT_EQ(event->GetPoint().x, defender->GetPosition()->x);
	EXPECT_EQ(event->GetCaster(), hero);
	// A strike that kills logs the death too.
	defender->nCount = 1;
	// The log gives the full 30 points even though 5 were enough, while the kills stop at the one
	// creature there was.
	defender->nTopHealth = 5;
	HeroAttack(hero, defender, strike, false);
	const std::vector<std::string> dead = {"Hero attack Stack for 30 damage. (1 creatures die ).", "Target are dead."};
	EXPECT_EQ(TakeLogLines(), dead);
	EXPECT_EQ(HeroAttack(nullptr, defender, strike, false), 0u);
	// Any other spell carries no strike bonus.
	defender->bDead = 0;
	// The killing strike left count and health at 0, so the stack is brought back by hand. A
	// strike of 30 would leave two of these five creatures.
	defender->nCount = 5;
	defender->nTopHealth = defender->nMaxHealth;
	HeroAttack(hero, defender, nullptr, false);
	EXPECT_EQ(defender->nCount, 5);
}

TEST(CombatKillCountTest, TheTopCreatureFallsWhenTheRestReachesItsHealth)
{
	SetUpBarRecord();
	SBlowBattle battle;
	CBlowUnit *unit = battle.Add(battle.defender, 5, 4);
	unit->nTopHealth = 4;
	struct SCase
	{
		int32_t damage, kills;
	};
	// The top creature has 4 health left and the nine below it 10 each. Kills therefore come at 4,
	// 14, 24 and so on up to 94, where all ten are dead; more damage adds no more kills.
	for (const SCase &c : {SCase{0, 0}, SCase{3, 0}, SCase{4, 1}, SCase{13, 1}, SCase{14, 2}, SCase{94, 10}, SCase{1000, 10}})
		EXPECT_EQ(CountKills(unit, c.damage), c.kills) << c.damage;
	// The count agrees with what the stack loses, also where the remainder
	// equals the top creature's health left.
	for (int32_t top = 1; top <= 10; ++top)
	{
		// The stack holds at most 100 health, so going up to 120 also covers damage beyond its
		// death.
		for (int32_t damage = 0; damage <= 120; ++damage)
		{
			// TakeDamage changes all three fields, so each round starts again from ten living
			// creatures.
			unit->nCount = 10;
			unit->nTopHealth = top;
			unit->bDead = 0;
			// The preview has to be taken first, since it reads the count and health that
			// TakeDamage then changes.
			const int32_t preview = CountKills(unit, damage);
			EXPECT_EQ(int32_t(unit->TakeDamage(0, damage)), preview) << "top " << top << " damage " << damage;
		}
	}
}

TEST_F(CombatRetaliationTest, PreviewsShowTheRangeTheKillsAndTheReason)
{
	attacker->nMinDamage = 1;
	attacker->nMaxDamage = 3;
	defender->nTopHealth = 4;
	nstl::wstring text;
	// Ten creatures of 1 to 3 do 10 to 30. With 4 health left on top, 10 kills one and 30 kills
	// three (at 4, 14 and 24). The last line is the reason text an ordinary blow would give.
	ShowDamageRange(&text, attacker, defender, 5, 4, 0, 0);
	EXPECT_EQ(Narrow(text), "<center>10-30<br>(1-3)<br>t990");
	defender->nRetaliations = 0;
	ShowDamageRange(&text, attacker, defender, 5, 4, 0, 0);
	EXPECT_EQ(Narrow(text), "<center>10-30<br>(1-3)<br>t988");
	// The text still holds the last preview, so an empty result proves that it was cleared and not
	// just left alone.
	ShowDamageRange(&text, nullptr, defender, 5, 4, 0, 0);
	EXPECT_TRUE(text.empty());

	CTestHero *hero = battle.AddHero(battle.attacker, 1, 4, {});
	// The strike has a single value, so there is no range: 20 passes 4 and 14 but not 24 and kills
	// two. No retaliation line follows.
	hero->nStrikeBonus = 20;
	ShowDamageValue(&text, hero, defender, NDb::GetOrCreate<NDb::SSpell>(13));
	EXPECT_EQ(Narrow(text), "<center>20<br>(2)");
	ShowDamageValue(&text, hero, nullptr, nullptr);
	EXPECT_TRUE(text.empty());
}
TEST(CombatRealStackTest, TwoStacksExchangeBlowsThroughTheMoveAttackCommand)
{
	SetUpBarRecord();
	NDb::SCreature *record = NDb::GetOrCreate<NDb::SCreature>(2);
	record->attack = 10;
	record->defence = 10;
	record->health = 10;
	record->minDamage = 2;
	record->maxDamage = 2;
	record->speed = 4;
	record->initiative = 8;
	SBlowBattle battle;
	CObj<CCreature> mine = CreateCreature(battle.tracker, 2, 10);
	CObj<CCreature> theirs = CreateCreature(battle.tracker, 2, 10);
	CCombatCreature *attacker = new CCombatCreature(battle.combat, mine, battle.attacker, battle.combat->CellToPosition(TCombatCell(2, 4)), 0);
	battle.attacker->AddUnit(attacker);
	CCombatCreature *defender = new CCombatCreature(battle.combat, theirs, battle.defender, battle.combat->CellToPosition(TCombatCell(5, 4)), 0);
	battle.defender->AddUnit(defender);
	TakeLogLines();

	CObj<CMoveAttackCreatureCmd> command(BuildMoveAttackCommand(nullptr, nullptr, battle.combat, attacker, defender, TCombatCell(5, 4), false));
	ASSERT_NE(command, nullptr);
	// Three points are the start and two steps: the attacker walks from column 2 and strikes the
	// target in column 5 from beside it.
	EXPECT_EQ(command->GetPath().size(), 3u);
	EXPECT_TRUE(command->Execute());
	// Ten creatures of 2 kill two of ten health; the eight left answer with 16.
	EXPECT_EQ(defender->GetCountAt(defender->GetBusyUntil()), 8);
	// 16 damage kills one creature of ten health and wounds the next, which leaves nine. The count
	// is asked for at the time the stack's actions end, because a real stack's count depends on
	// the time.
	EXPECT_EQ(attacker->GetCountAt(attacker->GetBusyUntil()), 9);
	EXPECT_FALSE(defender->CanRetaliate());
	const std::vector<std::string> lines = TakeLogLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_NE(lines.front().find(" attack "), std::string::npos);
	// The blow's action is looked for in the whole queue, as its place among the events of the
	// command is not part of the rule.
	bool action = false;
	for (const CCombat::SEventEntry &entry : battle.combat->GetEvents())
		action |= dynamic_cast<CCombatEventAction *>(entry.event.GetPtr()) != nullptr;
	EXPECT_TRUE(action);
}
} // namespace
