// The army evaluation: the side summaries of combat armies and map stacks,
// the rating of a unit, and the tests that say a side is destroyed at once.
#include <gtest/gtest.h>

#include "world/combat/combat_ai.h"
#include "world/combat/tests/combat_ai_test_support.h"
#include "world/kingdom/army_evaluation.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/records/db_creature.h"

namespace
{
using namespace NAITest;

// The means and ratings are floats, so they are compared within this tolerance; the sums are whole
// numbers and are compared exactly.
constexpr float EPS = 1e-4f;

// A war machine: health and damage, but no creature stack.
class CAIMachine : public CCombatBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CAIMachine);

public:
	CAIMachine() = default;
	CAIMachine(ICombat *combat, ICombatArmy *army) : CCombatBase(combat, army, CVec3(), 0) {}
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = 0;
		*y = 0;
	}
	// One machine with damage 6 to 9 adds 1 x 15 / 2 = 7 to its side's damage, the half being cut
	// off.
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetTotalHealthAt(uint32_t) override { return 40; }
	int32_t GetMinDamage() override { return 6; }
	int32_t GetMaxDamage() override { return 9; }
	int32_t GetAttack() override { return 10; }
	int32_t GetDefence() override { return 0; }
};

class ArmyEvaluationTest : public ::testing::Test
{
protected:
	// The record cache is emptied before and after each test, so records made by one test cannot
	// be found by another.
	void SetUp() override { NDb::ClearCache(); }
	void TearDown() override { NDb::ClearCache(); }
};

TEST_F(ArmyEvaluationTest, ACombatSideSumsDamageHealthAndWeightedMeans)
{
	// The numbers of a stack start with count, health, least and greatest damage, attack and
	// defence. The first stack thus has 10 x 10 = 100 health and deals 10 x (2 + 4) / 2 = 30.
	SAIBattle battle;
	CAIStack *a = battle.Add(battle.attacker, 2, 2, {10, 10, 2, 4, 5, 5, 5, 0});
	// 3 creatures of 25, the top one wounded to 7: health 57; damage 3 x 13 / 2 = 19.
	CAIStack *b = battle.Add(battle.attacker, 2, 4, {3, 25, 5, 8, 9, 2, 5, 0});
	b->nTopHealth = 7;
	// The machine's 40 health belongs in the side's health but not in its creature health, which
	// is why the two sums differ below.
	battle.attacker->AddUnit(new CAIMachine(battle.combat, battle.attacker));
	// Dead and hidden stacks do not count.
	battle.Add(battle.attacker, 2, 6, {0, 10, 100, 100, 50, 50, 5, 0});
	battle.Add(battle.attacker, 2, 7, {5, 10, 100, 100, 50, 50, 5, 0})->bDead = 1;
	battle.Add(battle.defender, 8, 2, {4, 30, 10, 10, 7, 3, 5, 0});

	SArmyEvaluation record;
	EvaluateArmies(&record, battle.attacker, battle.defender);
	// The army passed first is summed up in side 1 and the second in side 0; the tests below rely
	// on this order.
	const SArmySideEvaluation &own = record.sides[1];
	EXPECT_EQ(own.damage, 30 + 19 + 7);
	EXPECT_EQ(own.health, 100 + 57 + 40);
	EXPECT_EQ(own.creatureHealth, 100 + 57);
	// Attack is averaged by damage, so a stack that hits harder weighs more: 150 + 171 + 70 = 391,
	// over 56 about 6.98.
	EXPECT_NEAR(own.attack, (30 * 5 + 19 * 9 + 7 * 10) / 56.0f, EPS);
	// Defence is averaged by health instead: 500 + 114 + 0 = 614, over 197 about 3.12. The
	// machine's defence of 0 pulls it down.
	EXPECT_NEAR(own.defence, (100 * 5 + 57 * 2 + 40 * 0) / 197.0f, EPS);
	// The sum of ratings starts at 1, not 0, before it is divided by the damage of 56.
	const float ratings = 1.0f + RateCombatUnit(a) * 30 + RateCombatUnit(b) * 19 +
		RateCombatUnit(battle.attacker->units[2].GetPtr()) * 7;
	EXPECT_NEAR(own.damageFactor, ratings / 56.0f, EPS);

	const SArmySideEvaluation &enemy = record.sides[0];
	// Four creatures with damage 10 to 10 deal 4 x 20 / 2 = 40 and have 4 x 30 = 120 health. With
	// a single stack the means are simply its own attack and defence.
	EXPECT_EQ(enemy.damage, 40);
	EXPECT_EQ(enemy.health, 120);
	EXPECT_EQ(enemy.creatureHealth, 120);
	EXPECT_NEAR(enemy.attack, 7.0f, EPS);
	EXPECT_NEAR(enemy.defence, 3.0f, EPS);
}

TEST_F(ArmyEvaluationTest, AnEmptyOrMissingSideIsZerosWithDamageFactorOne)
{
	SAIBattle battle;
	SArmyEvaluation record;
	// A leftover value shows that the evaluation resets the record and does not add to what it
	// finds.
	record.sides[0].damage = 7;
	EvaluateArmies(&record, battle.attacker, nullptr);
	for (const SArmySideEvaluation &side : record.sides)
	{
		EXPECT_EQ(side, SArmySideEvaluation());
		EXPECT_EQ(side.damageFactor, 1.0f);
	}
}

TEST_F(ArmyEvaluationTest, OnlyDeadStacksAreBeatenByAnySideWithDamage)
{
	// The attacker's only stack has count 0, so it brings neither health nor damage. The
	// defender's one creature deals 1, enough to beat a creature health of 0, while its own 10
	// health faces no damage.
	SAIBattle battle;
	battle.Add(battle.attacker, 2, 2, {0, 10, 2, 4, 5, 5, 5, 0});
	battle.Add(battle.defender, 8, 2, {1, 10, 1, 1, 0, 0, 5, 0});
	SArmyEvaluation record;
	EvaluateArmies(&record, battle.attacker, battle.defender);
	EXPECT_EQ(record.sides[1].creatureHealth, 0);
	EXPECT_TRUE(IsSideOneBeaten(record));
	EXPECT_FALSE(IsSideZeroBeaten(record));
}

// The defeat tests: creature health against the attack factor times damage.
TEST_F(ArmyEvaluationTest, DestroyedAtOnceByTheAttackFactorTimesTheDamage)
{
	struct SCase
	{
		int32_t creatureHealth;
		float defence;
		float attack;
		int32_t damage;
		float factor;
		bool beaten;
	};
	// The comparison is strict: 100 health against a blow of 100 stands and 99 falls. Each point
	// of attack above the defence adds 0.1 to the factor, and each point below takes off 0.05.
	// Thirty below would be 1 - 1.5, so the floor of 0.1 applies and 999 damage strikes for 99.9,
	// 1001 for 100.1.
	const SCase cases[] = {
		{100, 5, 5, 100, 1, false},
		{99, 5, 5, 100, 1, true},
		// Ten points above: factor 2.
		{100, 5, 15, 50, 1, false},
		{100, 5, 15, 51, 1, true},
		// Far below: factor held at 0.1.
		{100, 30, 0, 999, 1, false},
		{100, 30, 0, 1001, 1, true},
		// Four below: 1 - 0.2.
		{80, 8, 4, 100, 1, false},
		{79, 8, 4, 100, 1, true},
		{100, 5, 5, 200, 0.5f, false},
		{100, 5, 5, 201, 0.5f, true},
	};
	for (const SCase &c : cases)
	{
		SArmyEvaluation record;
		// Side 0 takes the blow and so needs only health and defence; side 1 deals it and needs
		// only attack and damage.
		record.sides[0].creatureHealth = c.creatureHealth;
		record.sides[0].defence = c.defence;
		record.sides[1].attack = c.attack;
		record.sides[1].damage = c.damage;
		EXPECT_EQ(IsSideZeroBeatenWithFactor(record, c.factor), c.beaten) << c.creatureHealth << " " << c.damage;
		// The plain tests take no factor, so only the rows with factor 1 can be checked against
		// them.
		if (c.factor == 1)
		{
			EXPECT_EQ(IsSideZeroBeaten(record), c.beaten);
		}
		// The same numbers the other way round.
		SArmyEvaluation mirrored;
		// With the sides swapped the same row must give the same answer for side 1.
		mirrored.sides[0] = record.sides[1];
		mirrored.sides[1] = record.sides[0];
		if (c.factor == 1)
		{
			EXPECT_EQ(IsSideOneBeaten(mirrored), c.beaten);
		}
	}
}

// Real-time bars: a standard turn is 3 s, initiative 10 fills in 1 s, 2 in 5 s.
TEST_F(ArmyEvaluationTest, TheRatingAddsLuckMoraleInitiativeSpeedAndAFullBar)
{
	SAIBattle battle;
	struct SCase
	{
		int32_t luck;
		int32_t morale;
		int32_t speed;
		float initiative;
		uint32_t abilities;
		int32_t shots;
		bool fullBar;
		float rating;
	};
	// Slower initiative costs rating: 2 gives 0.9 where 10 gives 1.1. A shooter with speed 9 rates
	// the same 1.1 as a walker with speed 5. Running out of shots takes off 0.5, unless the
	// abilities are 3, with the second bit set too. The extreme rows end at 3.0 and 0.1.
	const SCase cases[] = {
		{0, 0, 5, 10, 0, 0, false, 1.1f},
		{0, 0, 5, 2, 0, 0, false, 0.9f},
		{3, 3, 7, 10, 0, 0, true, 1.9f},
		{5, 5, 60, 10, 0, 0, true, 3.0f},
		// A shooter ignores its speed; without shots it is weak unless ability 1.
		{0, 0, 9, 10, 1, 5, false, 1.1f},
		{0, 0, 9, 10, 1, 0, false, 0.6f},
		{0, 0, 9, 10, 3, 0, false, 1.1f},
		{-5, -5, 5, 10, 1, 0, false, 0.1f},
	};
	for (const SCase &c : cases)
	{
		SStackStats stats;
		stats.speed = c.speed;
		stats.shots = c.shots;
		CAIStack *stack = battle.Add(battle.attacker, 2, 2, stats);
		// Luck, morale, initiative and abilities are written straight into the stack after it was
		// added, so each row has exactly the values it names.
		stack->nLuck = c.luck;
		stack->nMorale = c.morale;
		stack->fInitiative = c.initiative;
		stack->nAbilities = c.abilities;
		// A bar at 0.5 is the ordinary case; only a bar at 1.0 earns the addition for a full one.
		if (c.fullBar)
			stack->SetBar(1.0f, 0);
		else
			stack->SetBar(0.5f, 0);
		EXPECT_NEAR(RateCombatUnit(stack), c.rating, EPS) << c.luck << " " << c.speed << " " << c.initiative;
	}
}

TEST_F(ArmyEvaluationTest, MapStacksCountOnlyLivingStacksAndAllTheirHealth)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	NDb::SCreature *small = NHeroTest::MakeRecord<NDb::SCreature>(1);
	small->attack = 4;
	small->defence = 3;
	small->minDamage = 1;
	small->maxDamage = 3;
	small->health = 5;
	NDb::SCreature *big = NHeroTest::MakeRecord<NDb::SCreature>(2);
	big->attack = 10;
	big->defence = 8;
	big->minDamage = 10;
	big->maxDamage = 20;
	big->health = 40;

	// An empty slot and a stack of count 0 stand beside the living one. If the empty stack of
	// creature 2 were counted, its attack of 10 could show in the mean, which must stay 4.
	nstl::vector<CObj<CCreature>> hero;
	hero.push_back(CreateCreature(tracker, 1, 10));
	hero.push_back(nullptr);
	hero.push_back(CreateCreature(tracker, 2, 0));
	nstl::vector<CObj<CCreature>> band;
	band.push_back(CreateCreature(tracker, 2, 2));

	SArmyEvaluation record;
	EvaluateMapArmies(&record, hero, band);
	// Ten creatures with damage 1 to 3 deal 10 x 4 / 2 = 20 and have 10 x 5 = 50 health.
	EXPECT_EQ(record.sides[1].damage, 20);
	EXPECT_EQ(record.sides[1].health, 50);
	EXPECT_EQ(record.sides[1].creatureHealth, 50);
	EXPECT_NEAR(record.sides[1].attack, 4.0f, EPS);
	EXPECT_NEAR(record.sides[1].defence, 3.0f, EPS);
	// Two creatures with damage 10 to 20 deal 2 x 30 / 2 = 30 and have 2 x 40 = 80 health.
	EXPECT_EQ(record.sides[0].damage, 30);
	EXPECT_EQ(record.sides[0].health, 80);
	EXPECT_NEAR(record.sides[0].attack, 10.0f, EPS);
	EXPECT_NEAR(record.sides[0].defence, 8.0f, EPS);
	// The band's 80 against the hero's 20 at factor 0.8: 16 a blow.
	EXPECT_FALSE(IsSideZeroBeaten(record));
	// The hero's 50 against the band's 30 at factor 1.7: 51.
	EXPECT_TRUE(IsSideOneBeaten(record));
	// The monster meeting: the hero's blow scaled by the factor.
	EXPECT_TRUE(CompareArmiesOnMap(hero, band, 4.0f));
	// At 4 the hero's blow is 16 x 4 = 64, short of the band's 80; at 6 it is 96 and exceeds it,
	// which turns the answer to false.
	EXPECT_FALSE(CompareArmiesOnMap(hero, band, 6.0f));
}
} // namespace

REGISTER_CLASS(0x0CA10001, NAITest::CAIStack)
REGISTER_CLASS(0x0CA10002, NAITest::CAIArmy)
REGISTER_CLASS(0x0CA10003, CAIMachine)
