// Abilities of units: the fixed ability table, creature names, the cells and
// units an area ability hits, and the casting of abilities 12, 16, 17, 18, 23
// and 27 with their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/combat_spell_rules.h"
#include "world/combat/tests/combat_spell_test_support.h"
#include "world/records/db_creature.h"

using namespace NSpellTest;

namespace
{
// Pins the rules of unit abilities by running them on small hand-made battles. The plain table
// tests ask the lookup functions directly, while the fixture tests place stacks on cells and set
// their fields by hand. CheckCombatSpellCast answers whether a cast is allowed and fills the
// preview text, CastAbility then changes the units, and the tests read back counts, health,
// effects and log lines. Several tests carry one battle through successive casts, so the order of
// their steps matters: later expectations build on the state that earlier casts left.
class CombatAbilityTest : public CSpellTestBase
{
};

// ---- The table ------------------------------------------------------------------------

TEST(CombatAbilityTable, CreaturesByRecordNumber)
{
	// Creature records 1 to 13 that have each ability (0 and the never-true ones apart).
	const struct
	{
		int32_t ability;
		// Must stay in ascending order, because the probe below collects matches that way and the
		// vectors are compared element by element.
		std::vector<int32_t> records;
	} cases[] = {
		{1, {10, 11}}, {2, {}}, {3, {1, 9}}, {4, {}}, {5, {6}}, {6, {7, 8}}, {7, {8}}, {8, {12, 13}}, {9, {4, 7, 8}}, {10, {1, 9}},
		{11, {9}}, {12, {}}, {-1, {}},
	};
	for (const auto &c : cases)
	{
		std::vector<int32_t> found;
		// Probing 0 and 14 to 20 as well makes an ability granted outside records 1 to 13 show up
		// as an extra match.
		for (int32_t k = 0; k <= 20; ++k)
			if (CreatureHasAbility(k, 5, c.ability))
				found.push_back(k);
		EXPECT_EQ(found, c.records) << "ability " << c.ability;
	}
	// For ability 0 the second argument decides: the same record 3 passes with 1 and fails with 0.
	EXPECT_TRUE(CreatureHasAbility(3, 1, 0));
	EXPECT_FALSE(CreatureHasAbility(3, 0, 0));
}

TEST(CombatAbilityTable, WarMachinesByKindAndHeroSkill)
{
	// Kind 0 passes on the second argument and kind 1 on the third. The two refusals that follow
	// give a 3 to the other kind's argument, so swapping the two would be noticed.
	EXPECT_TRUE(WarMachineHasAbility(0, 1, 0, 4));
	EXPECT_TRUE(WarMachineHasAbility(1, 0, 2, 4));
	EXPECT_FALSE(WarMachineHasAbility(0, 0, 3, 4));
	EXPECT_FALSE(WarMachineHasAbility(1, 3, 0, 4));
	// Kind 2 lacks ability 4 even with both levels at 3, and kind 0 with the same levels still
	// lacks ability 9.
	EXPECT_FALSE(WarMachineHasAbility(2, 3, 3, 4));
	EXPECT_FALSE(WarMachineHasAbility(0, 3, 3, 9));
}

TEST(CombatAbilityTable, CreatureNames)
{
	NDb::SCreature *wolf = NDb::GetOrCreate<NDb::SCreature>(77);
	wolf->name = "Wolf";
	EXPECT_EQ(Narrow(GetCreatureName(77)), "Wolf");
	// A record that was never created yields an empty name.
	EXPECT_TRUE(GetCreatureName(123456).empty());
}

// ---- Area targets ---------------------------------------------------------------------

TEST_F(CombatAbilityTest, BlastHitsTheCellAndItsNeighboursButNotTheCaster)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 4, 4);
	CSpellStack *centre = battle.Stack(battle.defender, 5, 4);
	CSpellStack *right = battle.Stack(battle.defender, 6, 4);
	CSpellStack *below = battle.Stack(battle.defender, 5, 5);
	// Shares the caster's side and lies diagonal to the centre, so it proves that the blast does
	// not spare friends.
	CSpellStack *own = battle.Stack(battle.attacker, 4, 5);
	// Three columns from the centre, this stack must be missing from the hit list.
	battle.Stack(battle.defender, 8, 4);

	nstl::vector<CPtr<ICombatBase>> units;
	TCombatCells cells;
	ASSERT_TRUE(CollectAreaTargets(&units, &cells, caster, TCombatCell(5, 4), 14));
	// The 3 x 3 block around (5, 4) has 9 cells; leaving out the caster's own (4, 4) gives 8.
	ASSERT_EQ(cells.size(), 8u);
	// The aimed cell comes last, after its neighbours.
	EXPECT_EQ(cells.back(), TCombatCell(5, 4));
	EXPECT_EQ(std::find(cells.begin(), cells.end(), TCombatCell(4, 4)), cells.end());
	for (const TCombatCell &cell : cells)
		EXPECT_LE(std::max(std::abs(cell.x - 5), std::abs(cell.y - 4)), 1);
	std::vector<ICombatBase *> hit;
	for (const CPtr<ICombatBase> &unit : units)
		hit.push_back(unit);
	// Both lists are sorted by address, so the test does not depend on the order in which units
	// are collected.
	std::sort(hit.begin(), hit.end());
	std::vector<ICombatBase *> expected = {centre, right, below, own};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(hit, expected);
}

TEST_F(CombatAbilityTest, LeapHitsTheCellAloneAndOtherSpellsNothing)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	CSpellStack *enemy = battle.Stack(battle.defender, 7, 3);
	nstl::vector<CPtr<ICombatBase>> units;
	TCombatCells cells;
	ASSERT_TRUE(CollectAreaTargets(&units, &cells, caster, TCombatCell(7, 3), 27));
	ASSERT_EQ(units.size(), 1u);
	EXPECT_EQ(units[0].GetPtr(), static_cast<ICombatBase *>(enemy));
	EXPECT_EQ(cells.size(), 1u);

	units.clear();
	cells.clear();
	// True with empty lists: the result does not say that something was hit. Spell 5 below is
	// refused outright and also adds nothing.
	EXPECT_TRUE(CollectAreaTargets(&units, &cells, caster, TCombatCell(7, 3), 15));
	EXPECT_TRUE(units.empty() && cells.empty());
	EXPECT_FALSE(CollectAreaTargets(&units, &cells, caster, TCombatCell(7, 3), 5));
	EXPECT_TRUE(units.empty() && cells.empty());
}

// ---- Casting --------------------------------------------------------------------------

TEST_F(CombatAbilityTest, HasteAdvancesTheBarByAThird)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	CSpellStack *own = battle.Stack(battle.attacker, 3, 6);
	own->fBarSeconds = 6.0f;
	CastAbility(Spell(12), caster, own, TCombatCell(3, 6));
	// A third of the 6 seconds set above, in milliseconds: 6000 / 3 = 2000.
	EXPECT_EQ(own->nAdvanced, 2000u);
	// Not on an enemy.
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	CastAbility(Spell(12), caster, enemy, TCombatCell(8, 4));
	EXPECT_EQ(enemy->nAdvanced, 0u);
}

TEST_F(CombatAbilityTest, LayHandsHealsAndCleanses)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	CSpellStack *own = battle.Stack(battle.attacker, 3, 4);

	// Full health and nothing to cleanse: refused.
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(16), caster, own, TCombatCell(3, 4)));

	// Full health with a curse: heals 0 and lifts the curse, keeps the blessing.
	own->AddSpellEffect(Spell(7), 5000, 1);
	own->AddSpellEffect(Spell(4), 5000, 1);
	nstl::vector<nstl::wstring> out;
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(16), caster, own, TCombatCell(3, 4)));
	// Only the cleansing line appears; with no health missing, no healing number is shown.
	EXPECT_EQ(Joined(out), "#1005");
	CastAbility(Spell(16), caster, own, TCombatCell(3, 4));
	EXPECT_EQ(own->Effect(7), nullptr);
	EXPECT_NE(own->Effect(4), nullptr);
	std::vector<std::string> lines = TakeLogLines();
	ASSERT_EQ(lines.size(), 1u);
	// The heal is logged even when it restores nothing.
	EXPECT_EQ(lines[0], "Lay hands heal Wolves for 0 hits.");

	// Wounded: full heal.
	own->nTop = 3;
	out.clear();
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(16), caster, own, TCombatCell(3, 4)));
	// 10 health less the 3 left is 7. The curse went with the previous cast, so the cleansing line
	// is gone too.
	EXPECT_EQ(Joined(out), "<center>7");
	CastAbility(Spell(16), caster, own, TCombatCell(3, 4));
	EXPECT_EQ(own->nTop, 10);

	// Out of reach this turn.
	CSpellStack *far = battle.Stack(battle.attacker, 8, 8);
	// The wound gives the spell something to heal, so the refusal comes from the distance and not
	// from full health.
	far->nTop = 1;
	caster->nSpeed = 1;
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(16), caster, far, TCombatCell(8, 8)));
}

TEST_F(CombatAbilityTest, ResurrectAlliesRaisesAndPays)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	caster->nCount = 3;
	caster->nSpellPoints = 150;
	CSpellStack *own = battle.Stack(battle.attacker, 5, 6);
	own->nCount = 5;
	own->nStartCount = 40;
	own->nTop = 4;

	nstl::vector<nstl::wstring> out;
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(17), caster, own, TCombatCell(5, 6)));
	// With 10 health per creature, 6 of the 306 fill the top one from 4 to 10 and the other 300
	// raise 30.
	EXPECT_EQ(Joined(out), "<center>306<br>(30)");
	CastAbility(Spell(17), caster, own, TCombatCell(5, 6));
	// 5 + 30 = 35, still below the starting 40, so the cap does not interfere here.
	EXPECT_EQ(own->nCount, 35);
	EXPECT_EQ(own->nTop, 10);
	// The cast costs 100 points: 150 - 100 = 50.
	EXPECT_EQ(caster->nSpellPoints, 50);
	std::vector<std::string> lines = TakeLogLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "Resurrect Allies resurrect 30 Wolves from the death.");

	// Never above the count of the start of the combat.
	own->nCount = 5;
	own->nTop = 4;
	own->nStartCount = 20;
	caster->nSpellPoints = 100;
	out.clear();
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(17), caster, own, TCombatCell(5, 6)));
	// The cap leaves room for 20 - 5 = 15 creatures, yet the healing number stays at the full 306.
	EXPECT_EQ(Joined(out), "<center>306<br>(15)");
}

TEST_F(CombatAbilityTest, ResurrectIsRefusedWhenTheCasterCannotPay)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	caster->nCount = 3;
	// One point short of the price of 100.
	caster->nSpellPoints = 99;
	CSpellStack *own = battle.Stack(battle.attacker, 5, 6);
	own->nCount = 5;
	own->nStartCount = 40;
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(17), caster, own, TCombatCell(5, 6)));
	// The command refuses by itself, without a prior check by the caller, and must leave both the
	// stack and the points untouched.
	CObj<CCastCombatSpellCmd> cmd = new CCastCombatSpellCmd(Spell(17), caster, own, TCombatCell(5, 6), false);
	EXPECT_FALSE(cmd->Execute());
	EXPECT_EQ(own->nCount, 5);
	EXPECT_EQ(caster->nSpellPoints, 99);
}

TEST_F(CombatAbilityTest, ResurrectNeedsTheDeadStacksCellsFree)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	// Exactly the price, so the refusal at the end can only come from the occupied cell.
	caster->nSpellPoints = 100;
	CSpellStack *dead = battle.Stack(battle.attacker, 5, 6);
	dead->nCount = 0;
	dead->nTop = 0;
	EXPECT_TRUE(CheckCombatSpellCast(nullptr, Spell(17), caster, dead, TCombatCell(5, 6)));
	battle.Stack(battle.defender, 5, 6);
	EXPECT_FALSE(CheckCombatSpellCast(nullptr, Spell(17), caster, dead, TCombatCell(5, 6)));
}

TEST_F(CombatAbilityTest, ArmyBlessingLastsByTheHerosLevel)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	hero->nLevel = 10;
	CSpellStack *a = battle.Stack(battle.attacker, 3, 4);
	CSpellStack *b = battle.Stack(battle.attacker, 3, 6);
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	// Neither a target nor a cell is given; the blessing still reaches both stacks of the hero's
	// army.
	CastAbility(Spell(18), hero, nullptr, TCombatCell());
	ASSERT_NE(a->Effect(18), nullptr);
	ASSERT_NE(b->Effect(18), nullptr);
	EXPECT_EQ(a->Effect(18)->GetDuration(), 6000);
	EXPECT_EQ(enemy->Effect(18), nullptr);
}

TEST_F(CombatAbilityTest, FirstAidByLevelWithAndWithoutHero)
{
	SSpellBattle battle;
	CSpellMachine *tent = battle.Machine(battle.attacker, 1, 8);
	CSpellStack *own = battle.Stack(battle.attacker, 5, 6);
	own->nTop = 5;
	own->AddSpellEffect(Spell(7), 5000, 1);

	// Without a hero the check allows it but nothing happens.
	nstl::vector<nstl::wstring> out;
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(23), tent, own, TCombatCell(5, 6)));
	// The preview shows the full healing power of 10, although only 5 health is missing; the log
	// further down reports the 5 really healed.
	EXPECT_EQ(Joined(out), "<center>10");
	CastAbility(Spell(23), tent, own, TCombatCell(5, 6));
	EXPECT_EQ(own->nTop, 5);

	// Level 0: heals 10 (up to full), cleanses nothing.
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	CastAbility(Spell(23), tent, own, TCombatCell(5, 6));
	EXPECT_EQ(own->nTop, 10);
	EXPECT_NE(own->Effect(7), nullptr);
	std::vector<std::string> lines = TakeLogLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "First Aid heal Wolves for 5 hits.");

	// Level 2 cleanses hostile spells up to level 1 only.
	tent->nSchoolLevel = 2;
	own->AddSpellEffect(Spell(10), 5000, 1);
	own->AddSpellEffect(Spell(9), 5000, 1);
	out.clear();
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(23), tent, own, TCombatCell(5, 6)));
	EXPECT_EQ(Joined(out), "#1005");
	CastAbility(Spell(23), tent, own, TCombatCell(5, 6));
	EXPECT_EQ(own->Effect(7), nullptr);
	EXPECT_NE(own->Effect(10), nullptr);
	// Spell 9 outlasts the level 2 cleansing, as does spell 10, which goes only with the level 3
	// cast below.
	EXPECT_NE(own->Effect(9), nullptr);

	// With skill 6 it raises the dead.
	hero->skills.push_back(6);
	tent->nSchoolLevel = 3;
	// Two below the starting count, which leaves exactly two creatures to raise.
	own->nCount = 8;
	own->nStartCount = 10;
	out.clear();
	ASSERT_TRUE(CheckCombatSpellCast(&out, Spell(23), tent, own, TCombatCell(5, 6)));
	EXPECT_EQ(Joined(out), "<center>100<br>#1004<br>#1005");
	// Drops earlier lines, so the ones read next belong to the coming cast.
	TakeLogLines();
	CastAbility(Spell(23), tent, own, TCombatCell(5, 6));
	// 100 healing would be enough for ten creatures of 10 health, but the starting count of 10
	// stops it at two.
	EXPECT_EQ(own->nCount, 10);
	EXPECT_EQ(own->Effect(10), nullptr);
	lines = TakeLogLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "First Aid resurrect 2 Wolves from the death.");
}

TEST_F(CombatAbilityTest, LeapWithoutALandingCellEndsAtOnce)
{
	SSpellBattle battle;
	CSpellStack *caster = battle.Stack(battle.attacker, 2, 4);
	caster->bCanStand = 0;
	CSpellStack *enemy = battle.Stack(battle.defender, 7, 4);
	battle.combat->SetTime(1234);
	// The returned time equals the present combat time, so a leap that cannot land takes no time
	// and harms nobody.
	EXPECT_EQ(CastAbility(Spell(27), caster, nullptr, TCombatCell(7, 4)), 1234u);
	EXPECT_TRUE(enemy->damages.empty());
}

TEST_F(CombatAbilityTest, NonAbilitiesAndTheHeroAttackAreNotCastHere)
{
	SSpellBattle battle;
	CSpellHero *hero = battle.Hero(battle.attacker, 0, 4);
	// Gives the hero points to spend, so the unchanged 50 at the end shows that neither call
	// charged for a cast.
	hero->nSpellPoints = 50;
	CSpellStack *enemy = battle.Stack(battle.defender, 8, 4);
	enemy->nCount = 100;
	CastAbility(Spell(5), hero, enemy, TCombatCell(8, 4));
	CastAbility(Spell(13), hero, enemy, TCombatCell(8, 4));
	EXPECT_TRUE(enemy->damages.empty());
	EXPECT_EQ(hero->nSpellPoints, 50);
}
} // namespace
