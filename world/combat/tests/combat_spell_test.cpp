// Spell cost, durations and damage, the cast check with its refusal texts and
// previews, the casting of the magic-school spells, and the cast command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/combat_spell_cast.h"
#include "world/combat/combat_spell_rules.h"
#include "world/combat/tests/combat_spell_test_support.h"
#include "world/combat/tests/combat_stack_test_support.h"
#include "world/kingdom/army_evaluation.h"

using namespace NSpellTest;

namespace
{
class CombatSpellTest : public CSpellTestBase
{
};

// ---- Cost -----------------------------------------------------------------------------

struct SCostCase
{
	const char *name;
	char caster; // 'H' hero, 'S' stack, 'M' war machine
	int32_t schoolLevel;
	// Skill number given to the caster; 0 means none is added.
	int32_t skill;
	// Goes into the battle's constructor, which is why each case builds its own battle. Kind 6 is
	// the half-cost week.
	int32_t weekKind;
	int32_t spell;
	int32_t expected;
};

TEST_F(CombatSpellTest, CostByCasterSchoolMassFormAndHalfWeek)
{
	// Spell 5 costs 6, or 5 at the school cost. An army-wide form doubles the school cost: 2 * 5 =
	// 10 for spell 4, halved in week 6 to 5. Halving drops the remainder, so an odd 7 becomes 3.
	// Skill 43 widens spell 4 and skill 42 widens spell 9; the wrong skill leaves the price alone.
	const SCostCase cases[] = {
		{"hero without the school pays the cost", 'H', 0, 0, 0, 5, 6},
		{"hero with the school pays the school cost", 'H', 1, 0, 0, 5, 5},
		{"a stack always pays the school cost", 'S', 0, 0, 0, 5, 5},
		{"a war machine pays the cost", 'M', 0, 0, 0, 5, 6},
		{"army-wide blessing costs twice the school cost", 'H', 0, 43, 0, 4, 10},
		{"army-wide blessing in week 6", 'H', 0, 43, 6, 4, 5},
		{"odd cost halved toward zero", 'H', 0, 0, 6, 8, 3},
		{"a stack in week 6", 'S', 0, 0, 6, 6, 5},
		{"no halving for a war machine", 'M', 0, 0, 6, 5, 6},
		{"army-wide strengthening", 'H', 0, 42, 0, 9, 8},
		{"skill 42 leaves spell 4 alone", 'H', 0, 42, 0, 4, 6},
	};
	for (const SCostCase &c : cases)
	{
		SSpellBattle battle(c.weekKind);
		CSpellUnitBase *caster = nullptr;
		if (c.caster == 'H')
			caster = battle.Hero(battle.attacker, 0, 4);
		else if (c.caster == 'S')
			caster = battle.Stack(battle.attacker, 2, 4);
		else
			caster = battle.Machine(battle.attacker, 2, 4);
		caster->nSchoolLevel = c.schoolLevel;
		if (c.skill != 0)
			caster->skills.push_back(c.skill);
		EXPECT_EQ(GetSpellCost(Spell(c.spell), caster), c.expected) << c.name;
	}
	// Null for both is allowed and costs nothing.
	EXPECT_EQ(GetSpellCost(nullptr, nullptr), 0);
}

// ---- Durations, damage, hits, kills ----------------------------------------------------

TEST_F(CombatSpellTest, DurationsInStandardTurns)
{
	// The length of a standard turn is worked out from the bar record, so it has to exist before
	// any duration is asked for.
	NCombatTest::SetUpBarRecord();
	// Turn-based standard turn: 2 + (6 - 2) * (10 - 6) * 0.125 = 4 s.
	struct
	{
		// Spells 4, 7 and 9 last one turn of 4000 for each point of power: power 3 gives 12000.
		// Spell 10 goes by level instead: nothing, a quarter, a half and a whole turn for levels 0
		// to 3. Spell 18 is cast here with power 0 and still lasts 6000. Spell 5 leaves no lasting
		// effect, so its duration is 0.
		int32_t spell, power, level, casterLevel, expected;
	} cases[] = {
		{4, 3, 0, 1, 12000}, {7, 2, 0, 1, 8000}, {9, 1, 0, 1, 4000}, {8, 2, 0, 1, 2000}, {10, 5, 0, 1, 0},
		{10, 5, 1, 1, 1000}, {10, 5, 2, 1, 2000}, {10, 5, 3, 1, 4000}, {18, 0, 0, 10, 6000}, {5, 9, 3, 9, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(GetSpellDuration(true, c.spell, c.power, c.level, c.casterLevel), c.expected) << "spell " << c.spell;
	// Real time: 1 + (5 - 1) * 0.5 = 3 s.
	EXPECT_EQ(GetSpellDuration(false, 4, 2, 0, 1), 6000);
}

TEST_F(CombatSpellTest, BaseDamageHitsAndKillPreview)
{
	// The arguments are spell, school level and power. For spell 5, 13 at power 7 fits 10 plus
	// half the power rounded down, as does the 35 at power 50 in the preview test. Spell 7 does no
	// damage, so its result is 0.
	EXPECT_EQ(GetSpellDamage(5, 0, 7), 13);
	EXPECT_EQ(GetSpellDamage(6, 0, 2), 60);
	EXPECT_EQ(GetSpellDamage(6, 3, 2), 80);
	EXPECT_EQ(GetSpellDamage(10, 2, 4), 25);
	EXPECT_EQ(GetSpellDamage(7, 3, 9), 0);

	// The arguments are school level and caster level. Even 0 and 0 give one hit, so a cast does
	// not come to nothing.
	EXPECT_EQ(GetMagicHitCount(2, 7), 5);
	EXPECT_EQ(GetMagicHitCount(0, 1), 1);
	EXPECT_EQ(GetMagicHitCount(0, 0), 1);

	// The arguments are damage, health of one creature and health left to the top one. With the
	// top at 4, 35 - 4 = 31 kills the top one and three more, so 4.
	EXPECT_EQ(PreviewKills(35, 10, 4), 4);
	// The remainder reaching the top creature's health kills it, as a hit does.
	EXPECT_EQ(PreviewKills(35, 10, 5), 4);
	// One point more on the top creature changes the count: 35 - 6 = 29 is enough for two more, so
	// 3 in all.
	EXPECT_EQ(PreviewKills(35, 10, 6), 3);
	// Zero health for a creature gives 0 kills instead of a division by zero.
	EXPECT_EQ(PreviewKills(35, 0, 6), 0);
}

TEST_F(CombatSpellTest, ResistanceSkillOfTheTargetsLivingHero)
{
	SSpellBattle battle;
	CSpellStack *target = battle.Stack(battle.defender, 8, 4);
	// The reduction comes from the hero of the target's army. Without a hero, or with one lacking
	// skill 25, the 13 points pass unchanged.
	EXPECT_EQ(ReduceSpellDamage(13, target), 13);
	CSpellHero *hero = battle.Hero(battle.defender, 10, 4);
	EXPECT_EQ(ReduceSpellDamage(13, target), 13);
	hero->skills.push_back(25);
	// 15 per cent off, rounded down, fits: 13 * 0.85 = 11.05 gives 11. The skill stops counting
	// when the hero's count falls to 0, and the damage is 13 again.
	EXPECT_EQ(ReduceSpellDamage(13, target), 11);
	hero->nCount = 0;
	EXPECT_EQ(ReduceSpellDamage(13, target), 13);
}

// ---- The cast check ------------------------------------------------------------------

struct SCheckCase
{
	const char *name;
	int32_t spell;
	char target; // 'S' enemy stack, 'O' own stack, 'H' enemy hero, 'M' enemy machine, 'C' the caster, '-' none
	char caster; // 'H' hero, 'S' stack
	int32_t points;
	// Read for the area spells; cases with a target, or with a spell that needs no place, leave it
	// at (0, 0).
	TCombatCell cell;
	bool expected;
	const char *text; // "*": not compared
};

TEST_F(CombatSpellTest, CheckRefusalsAndPreviews)
{
	// A refusal may come with a text or with none, and both are part of the contract: spell 5 with
	// too few points gives "#998", but earthquake with 0 points is refused silently, and with 50
	// points it gives "#995". The area spells are limited near the edges: the blast is refused at
	// column 1 and at row 0, the strike at column 9.
	const SCheckCase cases[] = {
		{"ally spell on an enemy", 4, 'S', 'H', 50, {0, 0}, false, "#999"},
		{"enemy spell on an ally", 5, 'O', 'H', 50, {0, 0}, false, "#1000"},
		{"too few points", 5, 'S', 'H', 4, {0, 0}, false, "#998"},
		{"a hero target", 5, 'H', 'H', 50, {0, 0}, false, "#1001"},
		{"spell 7 on a war machine", 7, 'M', 'H', 50, {0, 0}, false, "#1002"},
		{"spell 5 on a war machine", 5, 'M', 'H', 50, {0, 0}, true, "<center>10<br>(1)"},
		{"freeze", 8, 'S', 'H', 50, {0, 0}, true, ""},
		{"earthquake", 11, '-', 'H', 50, {0, 0}, false, "#995"},
		{"earthquake without points", 11, '-', 'H', 0, {0, 0}, false, ""},
		{"a targeted spell without target", 5, '-', 'H', 50, {0, 0}, false, ""},
		{"an ability on the caster itself", 12, 'C', 'S', 0, {0, 0}, false, ""},
		{"haste on an ally", 12, 'O', 'S', 0, {0, 0}, true, ""},
		{"army blessing", 18, '-', 'H', 0, {0, 0}, true, ""},
		{"blast at the second column", 14, '-', 'S', 0, {1, 4}, false, ""},
		{"blast at the top row", 14, '-', 'S', 0, {5, 0}, false, ""},
		{"blast inside", 14, '-', 'S', 0, {5, 4}, true, "*"},
		{"strike at the last-but-one column", 15, '-', 'S', 0, {9, 4}, false, ""},
		{"strike inside", 15, '-', 'S', 0, {8, 3}, true, "*"},
		{"leap anywhere", 27, '-', 'S', 0, {0, 0}, true, ""},
		{"blast on an own stack's cell", 14, '-', 'S', 0, {4, 6}, false, ""},
	};
	for (const SCheckCase &c : cases)
	{
		SSpellBattle battle;
		// The cast gives both branches one common type; pointers to a hero and to a stack do not
		// convert to each other in a conditional expression.
		CSpellUnitBase *caster = c.caster == 'H' ? static_cast<CSpellUnitBase *>(battle.Hero(battle.attacker, 0, 4))
												 : battle.Stack(battle.attacker, 2, 4);
		// Stack cases run with 0 points, which shows that abilities are not held back by a lack of
		// them.
		caster->nSpellPoints = c.points;
		caster->bCanShoot = 1;
		// Stands on the cell of the last case, where the blast is refused because an own stack is
		// there. In the other cases it is a bystander.
		battle.Stack(battle.attacker, 4, 6);
		CSpellUnitBase *target = nullptr;
		// Just the unit the case needs is placed, so no other enemy can affect the answer. For '-'
		// the target stays null.
		switch (c.target)
		{
		case 'S':
			target = battle.Stack(battle.defender, 8, 4);
			break;
		case 'O':
			target = battle.Stack(battle.attacker, 3, 2);
			break;
		case 'H':
			target = battle.Hero(battle.defender, 10, 4);
			break;
		case 'M':
			target = battle.Machine(battle.defender, 9, 7);
			break;
		case 'C':
			target = caster;
			break;
		default:
			break;
		}
		nstl::vector<nstl::wstring> out;
		EXPECT_EQ(CheckCombatSpellCast(&out, Spell(c.spell), caster, target, c.cell), c.expected) << c.name;
		if (std::string(c.text) != "*")
		{
			EXPECT_EQ(Joined(out), c.text) << c.name;
		}
		// Without an output list the answer is the same.
		EXPECT_EQ(CheckCombatSpellCast(nullptr, Spell(c.spell), caster, target, c.cell), c.expected) << c.name;
	}
}

TEST_F(CombatSpellTest, CheckBasics)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nSpellPoints = 50;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// A missing spell or a missing caster is refused, not treated as an error, and the output list
	// may be null at the same time.
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, nullptr, hero, enemy, TCombatCell()));
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(5), nullptr, enemy, TCombatCell()));

	// Immune to freezing.
	enemy->abilities.push_back(10);
	nstl::vector<nstl::wstring> out;
	EXPECT_FALSE(CheckCombatSpellCast(&out, Spell(8), hero, enemy, TCombatCell()));
	EXPECT_EQ(Joined(out), "#1003");

	// Immobile targets are refused without a text.
	out.clear();
	enemy->bMobile = 0;
	EXPECT_FALSE(CheckCombatSpellCast(&out, Spell(5), hero, enemy, TCombatCell()));
	EXPECT_TRUE(out.empty());
	// Put back so that later refusals in this test cannot come from the target standing still.
	enemy->bMobile = 1;

	// Not castable in combat at all.
	NDb::SSpell *travel = MakeSpell(2, 3, false, false, 8, 6, 2);
	// The flag on the record is enough for the refusal, whatever the hero's points are.
	travel->notInCombat = 1;
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, travel, hero, nullptr, TCombatCell()));

	// The army-wide forms: spell 9 is allowed untargeted, spell 4 is not.
	hero->skills.push_back(42);
	hero->skills.push_back(43);
	// Both skills are present, so the different answers come from the spells. CastSpell does not
	// share this limit: the blessing test casts spell 4 without a target and reaches the whole
	// side.
	EXPECT_TRUE(CheckCombatSpellCast(nullptr, Spell(9), hero, nullptr, TCombatCell()));
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(4), hero, nullptr, TCombatCell()));
}

TEST_F(CombatSpellTest, DamagePreviewCountsKillsAndResistance)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nSpellPoints = 50;
	hero->nPower = 50;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// The top creature has 4 health left and the others 10 each, so 35 points kill 1 + 3 = 4.
	enemy->nTop = 4;
	nstl::vector<nstl::wstring> out;
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(5), hero, enemy, TCombatCell()));
	EXPECT_EQ(Joined(out), "<center>35<br>(4)");

	// The defender's new hero brings skill 25: 35 * 0.85 = 29.75 becomes 29, and 29 - 4 = 25 kills
	// the top creature and two more, so 3. The preview thus counts kills from the reduced damage.
	battle.Hero(battle.defender, 10, 4)->skills.push_back(25);
	out.clear();
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(5), hero, enemy, TCombatCell()));
	EXPECT_EQ(Joined(out), "<center>29<br>(3)");
}

// ---- Casting --------------------------------------------------------------------------

TEST_F(CombatSpellTest, MagicHitsCountAndReduceEachHit)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 7;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// Large enough for the stack to outlive both casts, so the full damage is recorded.
	enemy->nCount = 100;
	battle.Hero(battle.defender, 10, 4)->skills.push_back(25);
	CastSpell(Spell(5), hero, enemy);
	// One hit of 13, reduced to 11.
	EXPECT_EQ(enemy->damages, std::vector<int32_t>{11});

	// Caster level 7 and school level 2 give five hits, as in the hit count test.
	hero->nLevel = 7;
	hero->nSchoolLevel = 2;
	// Taking the hero away from the army ends the reduction, so each hit is a full 13.
	battle.defender->pHero = nullptr;
	CastSpell(Spell(5), hero, enemy);
	// The five hits reach the stack as one sum of 65, not as five separate entries.
	EXPECT_EQ(enemy->damages.back(), 5 * 13);

	const std::vector<std::string> lines = TakeLogLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "AI Hero cast text not found to Wolves. Make 65 damage. 6 creatures die.");
}

TEST_F(CombatSpellTest, ChainHalvesFromUnitToNearestUnit)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 2;
	hero->nSchoolLevel = 3;
	std::vector<CSpellStack *> line;
	for (int32_t x = 3; x <= 8; ++x)
	{
		// Sides alternate along the row: odd columns hold enemies and even ones the caster's own
		// stacks. The jump from column 3 to column 4 therefore hits an own stack, as the chain
		// looks at distance and not at side.
		line.push_back(battle.Stack(x % 2 == 0 ? battle.attacker : battle.defender, x, 4));
		line.back()->nCount = 100;
	}
	CastSpell(Spell(6), hero, line[0]);
	// 80 is the damage of spell 6 at school level 3 and power 2; each jump halves it to 40, 20 and
	// 10. A unit already struck is passed over, or the chain would go back to its neighbour.
	EXPECT_EQ(line[0]->damages, std::vector<int32_t>{80});
	EXPECT_EQ(line[1]->damages, std::vector<int32_t>{40});
	EXPECT_EQ(line[2]->damages, std::vector<int32_t>{20});
	EXPECT_EQ(line[3]->damages, std::vector<int32_t>{10});
	// At most four hits.
	EXPECT_TRUE(line[4]->damages.empty());
	EXPECT_TRUE(line[5]->damages.empty());
}

TEST_F(CombatSpellTest, ChainTieIsBrokenByTheWorldsRandomNumbers)
{
	std::vector<int> chosen;
	for (int round = 0; round < 2; ++round)
	{
		SSpellBattle battle;
		CSpellHero *hero = battle.Hero(battle.attacker, 0, 0);
		hero->nPower = 0;
		CSpellStack *first = battle.Stack(battle.defender, 5, 4);
		// Both stacks are one cell from the first, so distance alone cannot choose between them.
		CSpellStack *up = battle.Stack(battle.defender, 5, 3);
		CSpellStack *down = battle.Stack(battle.defender, 5, 5);
		for (CSpellStack *unit : {first, up, down})
			unit->nCount = 100;
		battle.combat->SetNoVisuals(true);
		CastChainSpell(0, Spell(6), hero, first, true);
		// 30 on the first, 15 on one of the two, 7 on the other.
		EXPECT_EQ(first->damages, std::vector<int32_t>{30});
		// Both neighbours together took two hits. Half of 15 is cut to 7, so the entry of 15 shows
		// which one came first.
		ASSERT_EQ(up->damages.size() + down->damages.size(), 2u);
		// 0 stands for the upper stack being struck second, 1 for the lower one.
		chosen.push_back(up->damages.front() == 15 ? 0 : 1);
	}
	// The same world gives the same choice.
	EXPECT_EQ(chosen[0], chosen[1]);
}

TEST_F(CombatSpellTest, WeakenAndStrengthenRemoveEachOther)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 2;
	hero->nSchoolLevel = 1;
	CSpellStack *own = battle.Stack(battle.attacker, 3, 4);
	CSpellStack *other = battle.Stack(battle.attacker, 3, 6);
	CastSpell(Spell(9), hero, own);
	ASSERT_NE(own->Effect(9), nullptr);
	// Power 2 at 4000 a turn gives 8000. The effect's own power is 1, the caster's school level
	// and not its spell power.
	EXPECT_EQ(own->Effect(9)->GetDuration(), 8000);
	EXPECT_EQ(own->Effect(9)->GetPower(), 1);
	CastSpell(Spell(7), hero, own);
	EXPECT_EQ(own->Effect(9), nullptr);
	EXPECT_NE(own->Effect(7), nullptr);
	CastSpell(Spell(9), hero, own);
	EXPECT_EQ(own->Effect(7), nullptr);
	EXPECT_NE(own->Effect(9), nullptr);
	EXPECT_EQ(other->Effect(9), nullptr);

	// With skill 42 the whole side is strengthened.
	hero->skills.push_back(42);
	// Cast with no target: skill 42 makes the spell reach the stack that the casts before left
	// alone.
	CastSpell(Spell(9), hero, nullptr);
	EXPECT_NE(other->Effect(9), nullptr);
}

TEST_F(CombatSpellTest, BlessingOnOneUnitOrTheWholeSide)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 1;
	hero->nSchoolLevel = 2;
	CSpellStack *a = battle.Stack(battle.attacker, 3, 4);
	CSpellStack *b = battle.Stack(battle.attacker, 3, 6);
	CastSpell(Spell(4), hero, a);
	EXPECT_NE(a->Effect(4), nullptr);
	EXPECT_EQ(b->Effect(4), nullptr);
	// The bonus depends on the school level at the time of the cast: 3 at level 0, 5 at level 2
	// and 8 at level 3.
	EXPECT_EQ(GetDefenceBlessingBonus(a), 5);
	EXPECT_EQ(GetDefenceBlessingBonus(b), 0);

	hero->skills.push_back(43);
	hero->nSchoolLevel = 3;
	// The new blessing replaces the old one: the first stack goes from 5 to 8, not to 13.
	CastSpell(Spell(4), hero, nullptr);
	EXPECT_EQ(GetDefenceBlessingBonus(a), 8);
	EXPECT_EQ(GetDefenceBlessingBonus(b), 8);
	hero->nSchoolLevel = 0;
	// The latest cast wins even when it is weaker, so the bonus drops from 8 to 3.
	CastSpell(Spell(4), hero, nullptr);
	EXPECT_EQ(GetDefenceBlessingBonus(b), 3);
}

TEST_F(CombatSpellTest, FreezeLastsInStandardTurns)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 2;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// A unit without effects gives 0, so callers need not look for an effect first.
	EXPECT_EQ(GetSpellEffectTurns(enemy), 0.0f);
	CastSpell(Spell(8), hero, enemy);
	ASSERT_NE(enemy->Effect(8), nullptr);
	EXPECT_EQ(enemy->Effect(8)->GetDuration(), 2000);
	// 2000 of a standard turn of 4000 is half a turn.
	EXPECT_FLOAT_EQ(GetSpellEffectTurns(enemy), 0.5f);
}

// The computer's rating of a unit reads the frozen turns through the
// kingdom's seam, which the combat fills.
TEST_F(CombatSpellTest, FrozenStackIsRatedLower)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 2;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// Taken before the cast, because the check is on the difference and not on the rating itself.
	const float before = RateCombatUnit(enemy);
	CastSpell(Spell(8), hero, enemy);
	ASSERT_FLOAT_EQ(GetSpellEffectTurns(enemy), 0.5f);
	// A whole frozen turn costs a sixth in the rating, so half a turn lowers it by about 0.083.
	// The tolerance covers float rounding.
	EXPECT_NEAR(RateCombatUnit(enemy), before - 0.5f * 0.1666667f, 1e-5f);
}

TEST_F(CombatSpellTest, SlowingHitSlowsOnlyASurvivor)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nPower = 4;
	hero->nSchoolLevel = 2;
	CSpellStack *big = battle.Stack(battle.defender, 8, 4);
	big->nCount = 100;
	CastSpell(Spell(10), hero, big);
	// School level 2 and power 4 give 25, far less than 100 creatures can bear, so the stack lives
	// and is slowed for 2000, half a turn.
	EXPECT_EQ(big->damages, std::vector<int32_t>{25});
	ASSERT_NE(big->Effect(10), nullptr);
	EXPECT_EQ(big->Effect(10)->GetDuration(), 2000);

	CSpellStack *small = battle.Stack(battle.defender, 8, 6);
	// Two creatures of 10 health make 20, less than the 25 of the hit. The stack dies and must not
	// receive an effect afterwards.
	small->nCount = 2;
	CastSpell(Spell(10), hero, small);
	EXPECT_TRUE(small->IsDead());
	EXPECT_EQ(small->Effect(10), nullptr);
}

TEST_F(CombatSpellTest, EarthquakeOnlyWritesTheLog)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// CastSpell is called directly, since the cast check refuses this spell. It does no damage,
	// and one log line is the whole result.
	CastSpell(Spell(11), hero, nullptr);
	EXPECT_TRUE(enemy->damages.empty());
	const std::vector<std::string> lines = TakeLogLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "AI Hero cast text not found.cast earthquake. does nothing.");
}

TEST_F(CombatSpellTest, QuietCastWritesNoLog)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	enemy->nCount = 100;
	// Turning visuals off silences the log as well, but the damage is still dealt.
	battle.combat->SetNoVisuals(true);
	CastSpell(Spell(5), hero, enemy);
	EXPECT_EQ(enemy->damages.size(), 1u);
	EXPECT_TRUE(TakeLogLines().empty());
}

// ---- The command ----------------------------------------------------------------------

TEST_F(CombatSpellTest, CommandCastsAndPays)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nSpellPoints = 20;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	enemy->nCount = 100;
	// The last argument asks for a quick cast, which runs with visuals off.
	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(5), hero, enemy, TCombatCell(8, 4), true);
	EXPECT_TRUE(cmd->Execute());
	EXPECT_EQ(enemy->damages, std::vector<int32_t>{10});
	// The hero has no school level, so spell 5 costs the full 6: 20 - 6 = 14.
	EXPECT_EQ(hero->nSpellPoints, 14);
	// The quick flag quieted the cast and was put back.
	EXPECT_FALSE(battle.combat->IsNoVisuals());
	EXPECT_TRUE(TakeLogLines().empty());

	// Quick mode set before stays set.
	battle.combat->SetNoVisuals(true);
	EXPECT_TRUE(cmd->Execute());
	// The command puts back the value it found instead of switching visuals on, so a quiet battle
	// stays quiet after a quick cast.
	EXPECT_TRUE(battle.combat->IsNoVisuals());
}

TEST_F(CombatSpellTest, CommandAbilityCostsNothing)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	caster->nSpellPoints = 7;
	CSpellStack *own = battle.Stack(battle.attacker, 3, 6);
	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(12), caster, own, TCombatCell(3, 6), false);
	EXPECT_TRUE(cmd->Execute());
	// The effect shows that the command did run; without it, unchanged spell points would prove
	// nothing.
	EXPECT_EQ(own->nAdvanced, 2000u);
	EXPECT_EQ(caster->nSpellPoints, 7);
}

TEST_F(CombatSpellTest, RefusedCommandChangesNothing)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	// Below the cost of 6 for spell 5, so after the loop the count must still be exactly 3.
	hero->nSpellPoints = 3;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	struct
	{
		const char *name;
		NDb::SSpell *spell;
		ICombatBase *caster;
		ICombatBase *target;
	} cases[] = {
		{"no spell", nullptr, hero, enemy},
		{"no caster", Spell(5), nullptr, enemy},
		{"no target for a targeted spell", Spell(5), hero, nullptr},
		{"too few points", Spell(5), hero, enemy},
		{"enemy spell on the own side", Spell(5), hero, hero},
	};
	for (const auto &c : cases)
	{
		CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(c.spell, c.caster, c.target, TCombatCell(8, 4), false);
		EXPECT_FALSE(cmd->Execute()) << c.name;
	}
	EXPECT_TRUE(enemy->damages.empty());
	EXPECT_EQ(hero->nSpellPoints, 3);

	// A caster destroyed while the command waited.
	CSpellStack *gone = battle.Stack(battle.attacker, 2, 2);
	// Plenty of points, so the refusal below cannot be for lack of them.
	gone->nSpellPoints = 50;
	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(5), gone, enemy, TCombatCell(8, 4), false);
	// The command still holds its pointer to the caster, whose contents are gone, so Execute has
	// to test that the caster is valid and not just that it is not null.
	gone->DestroyContents();
	EXPECT_FALSE(cmd->Execute());
	EXPECT_TRUE(enemy->damages.empty());
}

TEST_F(CombatSpellTest, CommandSavesAndLoads)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(10), hero, enemy, TCombatCell(7, 3), true);
	// Saved under an id of its own, so that after loading the command's caster can be compared
	// with the loaded hero by identity.
	CObj<ICombatBase> heroHolder = hero;

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &battle.tracker);
		saver->AddObj(2, &battle.combat);
		saver->AddObj(3, &heroHolder);
		saver->AddObj(4, &cmd);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> combat;
	CObj<ICombatBase> loadedHero;
	CObj<CCastCombatSpellCmd> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		// The ids have to match those used for writing, or an object would be read into the wrong
		// holder.
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &combat);
		saver->AddObj(3, &loadedHero);
		saver->AddObj(4, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	// The same pointer as before saving: the spell is a shared database record and is found again,
	// not copied.
	EXPECT_EQ(loaded->GetSpell(), Spell(10));
	EXPECT_EQ(loaded->GetCaster(), loadedHero.GetPtr());
	ASSERT_TRUE(IsValid(loaded->GetTarget()));
	nstl::vector<CPtr<ICombatBase>> defenders;
	combat->GetArmy(0)->GetUnits(&defenders);
	ASSERT_EQ(defenders.size(), 1u);
	// The target must be the very unit in the loaded defender's army. A separate copy would take
	// the damage while the battle stayed unchanged.
	EXPECT_EQ(loaded->GetTarget(), defenders[0].GetPtr());
	EXPECT_EQ(loaded->GetCell().x, 7);
	EXPECT_EQ(loaded->GetCell().y, 3);
	EXPECT_TRUE(loaded->IsQuick());
}
// ---- With the real creature stacks ---------------------------------------------------------

TEST_F(CombatSpellTest, RealStacksTakeSpellsAndEffects)
{
	// The records come before the battle, because its stacks are built from them.
	NCombatTest::SetUpBarRecord();
	NCombatTest::MakeCreatureRecord(31, 5, 5, 10);
	// Record 1 is immune to freezing by the ability table.
	NCombatTest::MakeCreatureRecord(1, 5, 5, 10);
	NCombatTest::SStackBattle battle;
	CObj<CSpellHero> hero = new CSpellHero(battle.combat, battle.attacker, 0, 4);
	hero->nSpellPoints = 50;
	hero->nPower = 7;
	hero->nLevel = 7;
	hero->nSchoolLevel = 2;
	CCombatCreature *target = battle.AddStack(battle.defender, 31, 20, 8, 4);

	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(5), hero, target, TCombatCell(8, 4), false);
	EXPECT_TRUE(cmd->Execute());
	// Five hits of 13: 200 - 65 = 135 health left, 14 creatures, the top one at 5.
	EXPECT_EQ(target->GetCountAt(target->GetBusyUntil()), 14);
	EXPECT_EQ(target->GetHealth(), 5);
	// School level 2 gives the school cost of 5 instead of 6, so 50 becomes 45.
	EXPECT_EQ(hero->nSpellPoints, 45);

	CCombatCreature *own = battle.AddStack(battle.attacker, 31, 5, 3, 4);
	CastSpell(Spell(9), hero, own);
	EXPECT_NE(own->FindSpellEffect(Spell(9)), nullptr);
	hero->skills.clear();

	CCombatCreature *immune = battle.AddStack(battle.defender, 1, 5, 8, 6);
	nstl::vector<nstl::wstring> out;
	EXPECT_FALSE(CheckCombatSpellCast(&out, Spell(8), hero, immune, TCombatCell(8, 6)));
	EXPECT_EQ(Joined(out), "#1003");
	// The same hero and spell are accepted on creature 31, so the refusal above comes from the
	// immunity of creature 1 and not from points or range.
	EXPECT_TRUE(CheckCombatSpellCast(nullptr, Spell(8), hero, target, TCombatCell(8, 4)));
	CastSpell(Spell(8), hero, target);
	EXPECT_GT(GetSpellEffectTurns(target), 0.0f);
}
} // namespace
