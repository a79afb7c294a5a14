// A creature stack in combat: statistics from the record, the hero, spell
// effects and the arena; count and health over combat time with kills
// written back into the army's stack; shots, retaliation, the freezing
// effect, defending, corpse and visibility; the unit commands; saving,
// cloning and a trial rolled back to the same checksum.
#include <gtest/gtest.h>

#include "fileio/chunkless_serializer.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_unit_commands.h"
#include "world/combat/tests/combat_stack_test_support.h"

// Runs creature stacks through small battles and compares what they report with hand-worked
// numbers. The fixture fills the record database first, then each test builds a battle, adds
// stacks to its attacker or defender and changes them by direct calls or by commands. Blows carry
// a combat time, so count and death are asked for at a given moment, while the army's own stack
// holds the final count. Table tests build a new battle for each row, so nothing carries over
// between rows. The classes registered here let the loader create the test armies and the test
// hero by id when a saved battle is read back.
REGISTER_CLASS(0x0CB10021, NCombatTest::CTestArmy)
REGISTER_CLASS(0x0CB10022, NCombatTest::CHeroArmy)
REGISTER_CLASS(0x0CB10023, NCombatTest::CTestHero)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NCombatTest;

// Creature records: plain, archer (type 5), unlimited retaliation (type 1),
// hider (type 9), large (type 7), no weekly growth, with a corpse.
constexpr int32_t PLAIN = 2;
constexpr int32_t ARCHER = 5;
constexpr int32_t STEADFAST = 1;
constexpr int32_t HIDER = 9;
constexpr int32_t LARGE = 7;
constexpr int32_t NO_GROWTH = 3;
constexpr int32_t WITH_CORPSE = 12;
// Differs from model 600 of the living body, so a test can tell which of the two render objects it
// was given.
constexpr int32_t CORPSE_MODEL = 601;

class CombatCreatureTest : public ::testing::Test
{
protected:
	// Builds the shared records. The three numbers after the record id are attack, defence and
	// health of one creature; the archer's fourth is its shots, 2.
	CombatCreatureTest()
	{
		// Records are cached globally, so those of an earlier test have to go before new ones are
		// made under the same numbers.
		NDb::ClearCache();
		SetUpBarRecord();
		MakeCreatureRecord(PLAIN, 10, 10, 10)->name = "Pikeman";
		// A growth of 100 makes one archer a zero share of a week's growth, which the spell power
		// test needs.
		MakeCreatureRecord(ARCHER, 6, 3, 10, 2)->weeklyGrowth = 100;
		MakeCreatureRecord(STEADFAST, 5, 5, 20);
		MakeCreatureRecord(HIDER, 5, 5, 20);
		MakeCreatureRecord(LARGE, 5, 5, 20)->size = 2;
		MakeCreatureRecord(NO_GROWTH, 5, 5, 20)->weeklyGrowth = 0;
		// The character links the living model and the corpse model; only the creature record that
		// points to it is given a corpse here.
		NDb::SCharacter *character = MakeRecord<NDb::SCharacter>(500);
		character->model = MakeRecord<NDb::SModel>(600);
		character->corpseModel = MakeRecord<NDb::SModel>(CORPSE_MODEL);
		MakeCreatureRecord(WITH_CORPSE, 5, 5, 20)->character = character;
		// The model of both the archer's arrow and the thrown stone; the shot and blast tests look
		// for this number.
		MakeRecord<NDb::SModel>(2790);
		for (int32_t spell : {4, 7, 8, 9, 10, 18, 25, 28})
			MakeRecord<NDb::SSpell>(spell);
		for (int32_t skill : {5, 28, 57})
			MakeRecord<NDb::SSkill>(skill);
		// Comes last, once the records and the links between them are in place.
		NDb::PostLoadAll();
	}
	~CombatCreatureTest() override { NDb::ClearCache(); }

	static NDb::SSpell *Spell(int32_t id) { return NDb::Get<NDb::SSpell>(id); }
};

// Gives any stack 3 attack and 2 defence, so a plain one goes from 10 and 10 to 13 and 12. A type
// 5 stack gets 2 and 1 on top of that.
CHero *RangerHero(CRMVersionTracker *tracker) { return MakeHero(tracker, 3, 2, 5, 4, {{57, 1}}); }
// Has no attack or defence of its own: a plain stack under it stays at 10 and 10 until might or
// the cart comes into play.
CHero *MightHero(CRMVersionTracker *tracker) { return MakeHero(tracker, 0, 0, 1, 1, {{5, 2}, {28, 1}}); }

// Each row switches on one or two influences over the same base values, so a wrong sum points at
// the influence that caused it.
TEST_F(CombatCreatureTest, AttackAndDefenceCombineRecordHeroEffectsAndTerrain)
{
	struct SCase
	{
		const char *name;
		// Builds the attacker's hero for the row's own tracker; null leaves the army without one.
		CHero *(*hero)(CRMVersionTracker *);
		int32_t record;
		// Terrain 99 is native to the plain stack and adds 1 to both values; terrain 6 adds
		// nothing.
		int32_t terrain;
		// Spell number of the effect to put on the stack, or -1 for none.
		int32_t effect;
		int32_t power;
		bool cart;
		bool defending;
		int32_t attack;
		int32_t defence;
	};
	// Stone skin adds 3, 5 or 8 defence for power 1, 2 or 3. Defending multiplies defence by 1.3
	// and drops the fraction: 11 x 1.3 = 14.3 gives 14. Attack is left alone by both.
	const SCase cases[] = {
		{"record only", nullptr, PLAIN, 6, -1, 0, false, false, 10, 10},
		{"native terrain", nullptr, PLAIN, 99, -1, 0, false, false, 11, 11},
		{"ranger hero on type 5", RangerHero, ARCHER, 6, -1, 0, false, false, 6 + 2 + 3, 3 + 1 + 2},
		{"ranger hero on other types", RangerHero, PLAIN, 6, -1, 0, false, false, 13, 12},
		{"might without hero", nullptr, PLAIN, 6, 18, 1, false, false, 11, 11},
		{"might with speciality 1", MightHero, PLAIN, 6, 18, 1, false, false, 12, 12},
		{"artillery needs the cart", MightHero, PLAIN, 6, -1, 0, false, false, 10, 10},
		{"artillery with the cart", MightHero, PLAIN, 6, -1, 0, true, false, 12, 10},
		{"stone skin power 1", nullptr, PLAIN, 6, 4, 1, false, false, 10, 13},
		{"stone skin power 2", nullptr, PLAIN, 6, 4, 2, false, false, 10, 15},
		{"stone skin power 3", nullptr, PLAIN, 6, 4, 3, false, false, 10, 18},
		{"defending 10 gives 13", nullptr, PLAIN, 6, -1, 0, false, true, 10, 13},
		{"defending 11 gives 14", nullptr, PLAIN, 99, -1, 0, false, true, 11, 14},
		// 12 x 1.3 = 15.6 -> 15, then the shielding skill adds 2.
		{"shielding after the product", RangerHero, PLAIN, 6, -1, 0, false, true, 13, 17},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// A battle for each row, because the hero and terrain are fixed when it is built and
		// effects or machines of one row must not reach the next.
		SStackBattle battle(c.hero, c.terrain);
		if (c.cart)
			battle.attacker->machineKinds.push_back(3);
		CCombatCreature *unit = battle.AddStack(battle.attacker, c.record, 10, 2, 2);
		if (c.effect >= 0)
			unit->AddSpellEffect(Spell(c.effect), 5000, c.power);
		// Defending comes after the effect, yet the values are only read at the end, so the
		// getters see the row's whole state.
		if (c.defending)
			unit->Defend();
		EXPECT_EQ(unit->GetAttack(), c.attack);
		EXPECT_EQ(unit->GetDefence(), c.defence);
	}
}

// Reads the stack bare first, then under one effect at a time, clearing between them. Only the
// last two effects are stacked on purpose, to show how they combine.
TEST_F(CombatCreatureTest, DamageRangeInitiativeLuckAndMoraleFollowTheEffects)
{
	SStackBattle battle(MightHero);
	CCombatCreature *unit = battle.AddStack(battle.attacker, PLAIN, 10, 2, 2);
	EXPECT_EQ(unit->GetMinDamage(), 2);
	EXPECT_EQ(unit->GetMaxDamage(), 7);
	EXPECT_EQ(unit->GetMaxHealth(), 12) << "vitality adds 2";
	EXPECT_EQ(unit->GetHealth(), 12);

	// Power 0 counts as 1: the minimum becomes the maximum.
	unit->AddSpellEffect(Spell(9), 5000, 0);
	EXPECT_EQ(unit->GetMinDamage(), 7);
	EXPECT_EQ(unit->GetMaxDamage(), 7);
	// Without this the maximised minimum would still be in force and hide what weakness does to
	// the range.
	unit->ClearSpellEffects();
	// Weakness of power 2: max = trunc(0.8 x 2) = 1, and min is lowered to it.
	unit->AddSpellEffect(Spell(7), 5000, 2);
	EXPECT_EQ(unit->GetMaxDamage(), 1);
	EXPECT_EQ(unit->GetMinDamage(), 1);
	unit->ClearSpellEffects();

	// The bare value. Spell 10 brings it down to 0.5, and the 3 points of might are then added to
	// that result: 0.5 + 1 + 2 = 3.5.
	EXPECT_FLOAT_EQ(unit->GetInitiative(), 8.0f);
	unit->AddSpellEffect(Spell(10), 5000, 1);
	EXPECT_FLOAT_EQ(unit->GetInitiative(), 0.5f);
	unit->AddSpellEffect(Spell(18), 5000, 1);
	EXPECT_FLOAT_EQ(unit->GetInitiative(), 3.5f) << "might adds 1 and 2 more with speciality 1";
	EXPECT_EQ(unit->GetLuck(), 1);
	EXPECT_EQ(unit->GetMorale(), 3);
	EXPECT_EQ(unit->GetName(), nstl::wstring(u"Pikeman"));
}

// Power follows 21 log10(10 + 10q) - 22, with q the whole-number quotient of count and weekly
// growth. The fraction is dropped and the result is at least 1.
TEST_F(CombatCreatureTest, SpellPowerGrowsWithTheCountOverTheWeeklyGrowth)
{
	struct SCase
	{
		int32_t record;
		int32_t count;
		int32_t power;
	};
	// 21 log10(20) - 22 = 5.3; 1 / 100 gives 0 and -1 becomes 1; without
	// growth the divisor is 1: 21 log10(110) - 22 = 20.9.
	const SCase cases[] = {{PLAIN, 10, 5}, {ARCHER, 1, 1}, {NO_GROWTH, 10, 20}, {PLAIN, 0, 1}};
	// For PLAIN x 10 the quotient is 1, so the logarithm takes 20; for NO_GROWTH x 10 it is 10 and
	// the logarithm takes 110. An empty stack has quotient 0, the same as the single archer, and
	// also ends at 1.
	for (const SCase &c : cases)
	{
		SStackBattle battle;
		CCombatCreature *unit = battle.AddStack(battle.attacker, c.record, c.count, 2, 2);
		EXPECT_EQ(unit->GetSpellPower(), c.power) << c.record << " x " << c.count;
	}
}

// Follows one stack of 5 x 10 health through a light hit, a kill, its death, a raising and a heal.
// The order matters: each expected number builds on the health left by the step before.
TEST_F(CombatCreatureTest, BlowsLandAtTheirTimesAndKillsReachTheArmyStack)
{
	SStackBattle battle;
	CCombatCreature *unit = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	// The long durations make sure that the effects can only go because of the hits or the death,
	// not because their time ran out.
	unit->AddSpellEffect(Spell(8), 900000, 1);
	unit->AddSpellEffect(Spell(4), 900000, 1);
	// 50 - 6 = 44 health kills nobody: four full creatures and a top one with 4 left.
	unit->TakeDamage(0, 6);
	// Top health 4 of 10; a hit of 13 at 1000: total 31, 4 creatures, top 1.
	EXPECT_EQ(unit->TakeDamage(1000, 13), 1u);
	// The same blow is seen from both sides of its time: a moment earlier the fifth creature still
	// stands.
	EXPECT_EQ(unit->GetCountAt(999), 5);
	EXPECT_EQ(unit->GetCountAt(1000), 4);
	EXPECT_EQ(unit->GetHealth(), 1);
	EXPECT_EQ(unit->GetTotalHealthAt(1000), 31);
	// The army's stack has no time of its own and takes the new count as soon as the damage is
	// dealt.
	EXPECT_EQ(unit->GetStack()->GetCount(), 4);
	EXPECT_GE(unit->GetBusyUntil(), 1000u);
	EXPECT_EQ(unit->FindSpellEffect(Spell(8)), nullptr) << "a hit breaks the freeze";
	EXPECT_NE(unit->FindSpellEffect(Spell(4)), nullptr);
	EXPECT_FALSE(unit->IsDead());
	EXPECT_FALSE(battle.combat->GetEvents().empty()) << "hits are shown";

	// 1000 damage meets only 31 health; the result counts the 4 creatures that were left, not what
	// the damage could have killed.
	EXPECT_EQ(unit->TakeDamage(2500, 1000), 4u);
	EXPECT_TRUE(unit->IsDead());
	// IsDead looks at the end of the history, IsDeadAt at the moment asked for, so the two may
	// differ until the blow lands.
	EXPECT_FALSE(unit->IsDeadAt(2499));
	EXPECT_TRUE(unit->IsDeadAt(2500));
	EXPECT_EQ(unit->GetStack()->GetCount(), 0);
	EXPECT_TRUE(unit->FindSpellEffect(Spell(4)) == nullptr) << "the dead keep no effects";
	EXPECT_EQ(unit->GetATBInfo()->GetPosition(), 0.0f);
	EXPECT_EQ(unit->GetTotalHealthAt(3000), 0);

	// Raising brings creatures back into the army's stack, never above the start.
	EXPECT_EQ(unit->Heal(3000, 1000, true), 5);
	EXPECT_FALSE(unit->IsDead());
	EXPECT_EQ(unit->GetStack()->GetCount(), 5);
	EXPECT_EQ(unit->GetStartHealth(), 50);
	EXPECT_EQ(unit->GetCurrentHealth(), 50);
	EXPECT_FALSE(unit->IsWounded(true));
	unit->TakeDamage(3100, 3);
	EXPECT_TRUE(unit->IsWounded(false));
	// Only 3 points are lacking, so 7 of the 10 go unused.
	EXPECT_EQ(unit->Heal(3200, 10, false), 3);

	// The history collapses when the stack begins an action.
	unit->BeginAction();
	// One entry remains, holding the present state; counts for earlier times can no longer be told
	// apart after this.
	EXPECT_EQ(unit->GetHistory()->GetEntries().size(), 1u);
}

// With visuals off, damage and death still change the stack but leave the event queue empty.
TEST_F(CombatCreatureTest, AQuietBattleQueuesNoHitEvents)
{
	SStackBattle battle;
	// Set before the blow, since events are queued while the damage is dealt.
	battle.combat->SetNoVisuals(true);
	CCombatCreature *unit = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	unit->TakeDamage(100, 200);
	unit->PlayDeath(100);
	EXPECT_TRUE(unit->IsDead());
	EXPECT_TRUE(battle.combat->GetEvents().empty());
}

// Covers a shooter that runs dry, one supplied by the cart, and the two things that depend on
// distance: a blocked shot and a far target.
TEST_F(CombatCreatureTest, ShotsAreSpentUnlessTheCartRefillsThem)
{
	SStackBattle battle;
	CCombatCreature *archer = battle.AddStack(battle.attacker, ARCHER, 5, 2, 2);
	CCombatCreature *target = battle.AddStack(battle.defender, PLAIN, 5, 8, 2);
	EXPECT_TRUE(archer->HasAbility(0));
	EXPECT_TRUE(archer->CanShoot());
	// The arrow (model 2790 for type 5) flies after the shot animation and
	// rides on the archer's render object until it lands.
	const uint32_t arrival = archer->PlayShot(100, target);
	ASSERT_EQ(archer->GetRenderObject()->GetAttachments().size(), 1u);
	const CRenderObject::SRenderAttachment &arrow = archer->GetRenderObject()->GetAttachments()[0];
	EXPECT_EQ(arrow.endTime, arrival);
	EXPECT_GT(arrival, arrow.startTime);
	EXPECT_EQ(arrow.renderObject->GetModel()->GetRecordNumber(), 2790);
	EXPECT_GE(archer->GetBusyUntil(), arrival);
	// Spends the second and last shot of the record.
	archer->PlayShot(200, target);
	EXPECT_EQ(archer->GetShots(), 0);
	EXPECT_FALSE(archer->CanShoot());
	// Kept to show that a refused shot does not lengthen the busy time; the refused call hands
	// back the start time it was given.
	const uint32_t busy = archer->GetBusyUntil();
	EXPECT_EQ(archer->PlayShot(5000, target), 5000u) << "no shots: nothing plays";
	EXPECT_EQ(archer->GetBusyUntil(), busy);

	// Machine kind 3 is the same cart that the artillery row of the first test uses. With it the
	// shot below is played but the count stays at 2.
	battle.attacker->machineKinds.push_back(3);
	CCombatCreature *supplied = battle.AddStack(battle.attacker, ARCHER, 5, 2, 4);
	supplied->PlayShot(100, target);
	EXPECT_EQ(supplied->GetShots(), 2);

	// An enemy standing next to the shooter stops its shots.
	CCombatCreature *neighbour = battle.AddStack(battle.defender, PLAIN, 5, 3, 4);
	EXPECT_FALSE(supplied->CanShoot());
	// Distances count half cells: 6.3 cells away is beyond the grid height 9.
	EXPECT_TRUE(supplied->IsFarTarget(target));
	EXPECT_FALSE(supplied->IsFarTarget(neighbour));
}

// Ability 14 with a list of cells attaches one flying stone per cell to the thrower, and the call
// returns when the last one lands.
TEST_F(CombatCreatureTest, AnAreaBlastThrowsAStoneAtEveryCellOfTheArea)
{
	SStackBattle battle;
	CCombatCreature *thrower = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	// Listed by growing distance from (2, 2): 6, about 7.1 and about 10.8 cells. That is why the
	// last attachment is expected to be the latest to land.
	const TCombatCells cells = {TCombatCell(8, 2), TCombatCell(9, 3), TCombatCell(12, 6)};
	const uint32_t end = thrower->PlaySpecial(100, nullptr, cells, 14, nullptr);
	const nstl::vector<CRenderObject::SRenderAttachment> &stones = thrower->GetRenderObject()->GetAttachments();
	ASSERT_EQ(stones.size(), cells.size());
	uint32_t latest = 0;
	for (const CRenderObject::SRenderAttachment &stone : stones)
	{
		EXPECT_EQ(stone.renderObject->GetModel()->GetRecordNumber(), 2790);
		latest = std::max(latest, stone.endTime);
	}
	// The farthest cell's stone lands last; the blast is over when it lands.
	EXPECT_EQ(end, latest);
	EXPECT_EQ(stones.back().endTime, latest);
	EXPECT_GE(thrower->GetBusyUntil(), latest);
	// Without cells nothing is thrown; another ability plays the animation only.
	CCombatCreature *other = battle.AddStack(battle.attacker, PLAIN, 5, 2, 4);
	other->PlaySpecial(100, nullptr, TCombatCells(), 14, nullptr);
	other->PlaySpecial(100, nullptr, cells, 16, nullptr);
	EXPECT_TRUE(other->GetRenderObject()->GetAttachments().empty());
}

// Both a spent retaliation and the defending stance last until the stack's bar is full; a stack of
// type 1 does not run out of retaliations.
TEST_F(CombatCreatureTest, RetaliationComesBackWhenTheBarFills)
{
	SStackBattle battle;
	CCombatCreature *plain = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	CCombatCreature *steadfast = battle.AddStack(battle.attacker, STEADFAST, 5, 2, 4);
	plain->UseRetaliation();
	steadfast->UseRetaliation();
	steadfast->UseRetaliation();
	EXPECT_FALSE(plain->CanRetaliate());
	EXPECT_TRUE(steadfast->CanRetaliate());

	plain->Defend();
	EXPECT_TRUE(plain->IsDefending());
	// Advancing by exactly the time to the turn fills the bar to 1 without overshoot, and that
	// moment restores the retaliation and ends the defence.
	plain->AdvanceATB(plain->GetTimeToTurn());
	EXPECT_EQ(plain->GetATBInfo()->GetPosition(), 1.0f);
	EXPECT_TRUE(plain->CanRetaliate());
	EXPECT_FALSE(plain->IsDefending());
	// Taken up again because the full bar ended it; a reset of the bar must end it too.
	plain->Defend();
	plain->ResetATB(500);
	EXPECT_FALSE(plain->IsDefending());
}

// A frozen stack's bar stands still while the effect's time is used up. The second half checks how
// a repeated cast replaces the earlier one.
TEST_F(CombatCreatureTest, FreezeHoldsTheBarUntilItRunsOut)
{
	SStackBattle battle;
	CCombatCreature *unit = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	CCombatCreature *immune = battle.AddStack(battle.attacker, STEADFAST, 5, 2, 4);
	immune->AddSpellEffect(Spell(8), 1000, 1);
	EXPECT_EQ(immune->FindSpellEffect(Spell(8)), nullptr) << "ability 10 resists the freeze";

	unit->AddSpellEffect(Spell(8), 1000, 1);
	// The bar need not start at zero, so later positions are compared with this one.
	const float start = unit->GetATBInfo()->GetPosition();
	// Uses 400 of the 1000; the bar stays where it was and 600 remain.
	unit->AdvanceATB(400);
	EXPECT_EQ(unit->GetATBInfo()->GetPosition(), start);
	// 600 is not less than the 600 left: the effect goes and the bar moves.
	unit->AdvanceATB(600);
	EXPECT_EQ(unit->FindSpellEffect(Spell(8)), nullptr);
	EXPECT_GT(unit->GetATBInfo()->GetPosition(), start);

	// Casting twice leaves one effect with the second cast's values, last.
	unit->AddSpellEffect(Spell(4), 3000, 1);
	unit->AddSpellEffect(Spell(9), 3000, 1);
	// The older stone skin is taken out and the new one goes to the end, behind spell 9, so the
	// list holds two effects and not three.
	unit->AddSpellEffect(Spell(4), 7000, 3);
	nstl::vector<CPtr<CObjectBase>> effects;
	unit->GetSpellEffects(&effects);
	ASSERT_EQ(effects.size(), 2u);
	CSpellEffect *last = dynamic_cast<CSpellEffect *>(effects[1].GetPtr());
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->GetSpellID(), 4);
	EXPECT_EQ(last->GetDuration(), 7000);
	EXPECT_EQ(last->GetPower(), 3);
}

// The corpse object exists from the start but is hidden, and death swaps it with the body. Hiding
// uses the same timed visibility entries.
TEST_F(CombatCreatureTest, CorpseAndVisibilityFollowDeathAndHiding)
{
	SStackBattle battle;
	CCombatCreature *unit = battle.AddStack(battle.attacker, WITH_CORPSE, 5, 2, 2);
	CRenderObject *corpse = unit->GetCorpseRenderObject();
	ASSERT_NE(corpse, nullptr);
	ASSERT_EQ(corpse->GetVisibility().size(), 1u);
	EXPECT_EQ(corpse->GetVisibility()[0].visible, 0);
	EXPECT_EQ(corpse->GetModel()->GetRecordNumber(), CORPSE_MODEL);

	// 500 damage exceeds the 5 x 20 health. The killing and the death animation are separate
	// calls, and it is PlayDeath that makes the corpse visible.
	unit->TakeDamage(1000, 500);
	const uint32_t end = unit->PlayDeath(1000);
	EXPECT_EQ(unit->GetShownRenderObject(), corpse);
	const CRenderObject::SVisibilityEntry &shown = corpse->GetVisibility().back();
	EXPECT_EQ(shown.time, end);
	EXPECT_EQ(shown.visible, 1);
	// The body goes 200 after the corpse appears, so for a short time both are shown and there is
	// no gap between them.
	const CRenderObject::SVisibilityEntry &hidden = unit->GetRenderObject()->GetVisibility().back();
	EXPECT_EQ(hidden.time, end + 200);
	EXPECT_EQ(hidden.visible, 0);

	// A hider that is not visible acts on its own and rolls no luck.
	CCombatCreature *hider = battle.AddStack(battle.attacker, HIDER, 5, 2, 4);
	EXPECT_FALSE(hider->ActsOnItsOwn());
	battle.combat->SetTestMode(true);
	hider->SetVisible(300, false);
	EXPECT_FALSE(hider->IsVisible());
	EXPECT_TRUE(hider->ActsOnItsOwn());
	// Rolls are random, so a single zero would prove little; twenty in a row make a chance result
	// unlikely.
	for (int i = 0; i < 20; ++i)
	{
		EXPECT_EQ(hider->RollLuck(), 0);
		EXPECT_FALSE(hider->RollBadMorale());
	}
	EXPECT_EQ(hider->GetRenderObject()->GetVisibility().back().time, 300u);
}

// The centre of a large stack lies between cells. It is named after the higher cell of its square:
// at (5, 5) it covers columns 4 to 5 and rows 4 to 5.
TEST_F(CombatCreatureTest, ALargeStackStandsOnFourCells)
{
	SStackBattle battle;
	const CVec3 a = battle.combat->CellToPosition(TCombatCell(5, 5));
	const CVec3 b = battle.combat->CellToPosition(TCombatCell(4, 4));
	// Built by hand, as the position has to be the midpoint of two cells rather than the centre of
	// one.
	CCombatCreature *unit = new CCombatCreature(battle.combat, CreateCreature(battle.tracker, LARGE, 2), battle.attacker,
		CVec3((a.x + b.x) / 2, (a.y + b.y) / 2, a.z), 0);
	battle.attacker->AddUnit(unit);
	EXPECT_TRUE(unit->IsLarge());
	int32_t x = 0, y = 0;
	unit->GetCell(&x, &y);
	EXPECT_EQ(TCombatCell(x, y), TCombatCell(5, 5));
	EXPECT_TRUE(unit->OccupiesCell(4, 4));
	SCombatOccupancy map;
	map.width = 11;
	map.height = 9;
	EXPECT_TRUE(unit->CanStandAt(map, 5, 5));
	// Blocks one corner of the square. That is enough to refuse (5, 5), while at (7, 5) the stack
	// covers columns 6 to 7 and is not touched.
	map.At(4, 4) = 1;
	EXPECT_FALSE(unit->CanStandAt(map, 5, 5));
	EXPECT_TRUE(unit->CanStandAt(map, 7, 5));
}

// Runs the add, kill and give-turn commands once with good arguments and with those they must
// refuse. A refusal returns false and leaves the world as it was.
TEST_F(CombatCreatureTest, UnitCommandsActOrRefuseAsTheTableSays)
{
	struct SAdd
	{
		int32_t row;
		bool left;
		int32_t record;
		int32_t count;
		bool applied;
	};
	// Rows 2 and 6 are the outermost ones accepted; 0, 1, 7 and 8 are refused. The last two rows
	// use a good place with an unknown record and with a count of zero.
	const SAdd adds[] = {
		{0, true, PLAIN, 5, false},
		{1, true, PLAIN, 5, false},
		{2, true, PLAIN, 5, true},
		{6, false, PLAIN, 5, true},
		{7, true, PLAIN, 5, false},
		{8, true, PLAIN, 5, false},
		{4, true, 4242, 5, false},
		{4, true, PLAIN, 0, false},
	};
	for (const SAdd &add : adds)
	{
		SStackBattle battle;
		CObj<CWorldCmd> cmd = new CAddCombatCreatureCmd(battle.combat, battle.defender, add.record, add.count, add.row, add.left);
		// The commit comes first so that the checksum covers the battle just built; otherwise the
		// later comparison would also pick up that setup.
		const uint32_t crc = (battle.tracker->CommitVersion(), battle.tracker->GetCRC());
		EXPECT_EQ(cmd->Execute(), add.applied) << "row " << add.row;
		EXPECT_EQ(battle.defender->units.size(), add.applied ? 1u : 0u);
		if (!add.applied)
		{
			battle.tracker->CommitVersion();
			EXPECT_EQ(battle.tracker->GetCRC(), crc) << "a refusal changes nothing";
			continue;
		}
		ICombatBase *unit = battle.defender->units[0];
		int32_t x = 0, y = 0;
		unit->GetCell(&x, &y);
		// The left side is column 2 and the right side column 8, whichever army receives the
		// stack.
		EXPECT_EQ(TCombatCell(x, y), TCombatCell(add.left ? 2 : 8, add.row));
		EXPECT_EQ(unit->GetCountAt(0), add.count);
	}

	// A large creature stands between its column and the next one up the row.
	SStackBattle battle;
	EXPECT_TRUE(CObj<CWorldCmd>(new CAddCombatCreatureCmd(battle.combat, battle.attacker, LARGE, 2, 3, true))->Execute());
	ICombatBase *large = battle.attacker->units[0];
	// For row 3 on the left the two cells are (2, 3) and (3, 2), so the stack stands halfway
	// between them on both axes.
	const CVec3 a = battle.combat->CellToPosition(TCombatCell(2, 3));
	const CVec3 b = battle.combat->CellToPosition(TCombatCell(3, 2));
	EXPECT_FLOAT_EQ(large->GetPosition()->x, (a.x + b.x) / 2);
	EXPECT_FLOAT_EQ(large->GetPosition()->y, (a.y + b.y) / 2);
	EXPECT_FALSE(CObj<CWorldCmd>(new CAddCombatCreatureCmd(nullptr, battle.attacker, PLAIN, 2, 3, true))->Execute());
	EXPECT_FALSE(CObj<CWorldCmd>(new CAddCombatCreatureCmd(battle.combat, nullptr, PLAIN, 2, 3, true))->Execute());

	// Kill: the whole health at the arena's time, then death.
	battle.combat->SetTime(400);
	CCombatCreature *victim = battle.AddStack(battle.defender, PLAIN, 5, 8, 4);
	EXPECT_FALSE(CObj<CWorldCmd>(new CCombatKillCreature(battle.combat, nullptr))->Execute());
	EXPECT_FALSE(CObj<CWorldCmd>(new CCombatKillCreature(nullptr, victim))->Execute());
	EXPECT_FALSE(victim->IsDead());
	EXPECT_TRUE(CObj<CWorldCmd>(new CCombatKillCreature(battle.combat, victim))->Execute());
	EXPECT_TRUE(victim->IsDead());
	EXPECT_EQ(victim->GetStack()->GetCount(), 0);
	EXPECT_FALSE(victim->IsDeadAt(399));

	// Give turn: the bar is full at once.
	CCombatCreature *waiting = battle.AddStack(battle.defender, PLAIN, 5, 8, 6);
	EXPECT_FALSE(CObj<CWorldCmd>(new CCombatCreatureGiveTurn(battle.combat, nullptr))->Execute());
	// Shows that the bar was not already full, and that the refused command before it did not fill
	// it.
	EXPECT_LT(waiting->GetATBInfo()->GetPosition(), 1.0f);
	EXPECT_TRUE(CObj<CWorldCmd>(new CCombatCreatureGiveTurn(battle.combat, waiting))->Execute());
	EXPECT_EQ(waiting->GetATBInfo()->GetPosition(), 1.0f);
}

// Builds a stack with damage, an effect, a stance and a spent retaliation, then takes it through
// rollback, saving and cloning. The same numbers must come out each way.
TEST_F(CombatCreatureTest, ASavedStackLoadsClonesAndRollsBackWithItsChecksum)
{
	SStackBattle battle;
	CCombatCreature *unit = battle.AddStack(battle.attacker, WITH_CORPSE, 7, 2, 2);
	battle.AddStack(battle.defender, ARCHER, 4, 8, 2);
	unit->AddSpellEffect(Spell(4), 3000, 2);
	// 7 x 20 = 140 health less 25 leaves 115: six creatures, the top one with 15. The blow lies at
	// 700, later than the battle's clock at 600, so a blow still to come has to be kept as well.
	unit->TakeDamage(700, 25);
	unit->Defend();
	unit->UseRetaliation();
	battle.combat->SetTime(600);
	// Commits the state to return to and notes its checksum, which the rollback and the loaded
	// battle must both reproduce.
	const int32_t version = battle.tracker->CommitVersion();
	const int32_t crc = battle.tracker->GetCRC();

	// A trial: hits, effects, kills and a new stack, then the rollback.
	unit->TakeDamage(900, 1000);
	battle.AddStack(battle.defender, PLAIN, 3, 8, 4);
	CObj<CWorldCmd>(new CAddCombatCreatureCmd(battle.combat, battle.defender, PLAIN, 2, 5, false))->Execute();
	battle.tracker->CommitVersion();
	EXPECT_NE(battle.tracker->GetCRC(), crc);
	// Takes back the damage, the army stack's count and both new stacks at once; the defender is
	// left with its archers only.
	battle.tracker->RestoreVersion(version);
	EXPECT_EQ(battle.tracker->GetCRC(), crc);
	EXPECT_FALSE(unit->IsDead());
	EXPECT_EQ(unit->GetStack()->GetCount(), 6);
	EXPECT_EQ(battle.defender->units.size(), 1u);

	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &battle.combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(tracker->GetCRC(), crc);
	CHeroArmy *army = dynamic_cast<CHeroArmy *>(loaded->GetArmy(1));
	ASSERT_NE(army, nullptr);
	ASSERT_EQ(army->units.size(), 1u);
	CCombatCreature *copy = dynamic_cast<CCombatCreature *>(army->units[0].GetPtr());
	ASSERT_NE(copy, nullptr);
	// The loaded stack and a fresh clone go through the same checks, as both must carry the full
	// state.
	for (CCombatCreature *stack : {copy, dynamic_cast<CCombatCreature *>(unit->Clone())})
	{
		// Holds a reference for the length of the pass; the clone has no army that would own it.
		const CObj<CCombatCreature> held(stack);
		EXPECT_EQ(stack->GetStartCount(), 7);
		EXPECT_EQ(stack->GetCountAt(699), 7);
		EXPECT_EQ(stack->GetCountAt(700), 6);
		EXPECT_EQ(stack->GetHealth(), 15);
		EXPECT_EQ(stack->GetStack()->GetCount(), 6);
		EXPECT_TRUE(stack->IsDefending());
		EXPECT_FALSE(stack->CanRetaliate());
		EXPECT_EQ(stack->GetDefence(), 13) << "stone skin 2 and defending: (5 + 5) x 1.3";
		EXPECT_NE(stack->GetCorpseRenderObject(), nullptr);
	}
	// Saving the loaded battle again gives the same bytes, so nothing was dropped or changed on
	// the way in.
	EXPECT_EQ(SaveBattle(&tracker, &loaded), bytes);
}

// The command record (chunkless, as replays and peers carry it) of each unit
// command reads back under its class id into the same record.
TEST_F(CombatCreatureTest, UnitCommandRecordsReadBackUnderTheirIds)
{
	SStackBattle battle;
	CCombatCreature *unit = battle.AddStack(battle.attacker, PLAIN, 5, 2, 2);
	battle.tracker->CommitVersion();
	// Writes a command into a memory stream and returns a copy of the bytes, since the stream ends
	// with the call.
	const auto record = [&](CObjectBase *command)
	{
		CMemoryStream stream;
		{
			// The inner scope lets go of the serializer before the buffer is read.
			const CObj<CChunklessSerializer> saver = new CChunklessSerializer(battle.tracker, &stream, CHUNKLESS_WRITE);
			command->Serialize(*saver);
		}
		const char *data = stream.GetBuffer();
		return std::vector<uint8_t>(data, data + stream.GetSize());
	};
	const CObj<CWorldCmd> commands[] = {
		new CAddCombatCreatureCmd(battle.combat, battle.defender, PLAIN, 4, 3, false),
		new CCombatKillCreature(battle.combat, unit),
		new CCombatCreatureGiveTurn(battle.combat, unit),
		new CGateOpenClose(battle.combat, true),
	};
	// Written out as numbers, in the order of the commands above, so that a changed class id fails
	// here instead of making stored records unreadable.
	const uint32_t ids[] = {0x75135440, 0xB4527140, 0xB4527141, 0xB4616170};
	for (size_t i = 0; i < 4; ++i)
	{
		EXPECT_EQ(NClassRegistry::GetClassId(commands[i]), ids[i]);
		EXPECT_EQ(commands[i]->Clone(), nullptr);
		const std::vector<uint8_t> bytes = record(commands[i]);
		CObj<CWorldCmd> copy = dynamic_cast<CWorldCmd *>(NClassRegistry::CreateObjectById(ids[i]));
		ASSERT_TRUE(IsValid(copy));
		CMemoryStream stream;
		stream.Write(bytes.data(), int(bytes.size()));
		// Writing left the position at the end; the loader has to start at the first byte.
		stream.Seek(0);
		{
			const CObj<CChunklessSerializer> loader = new CChunklessSerializer(battle.tracker, &stream, CHUNKLESS_READ);
			copy->Serialize(*loader);
		}
		// The commands offer no comparison here, so the copy is written again and the two records
		// are compared byte for byte.
		EXPECT_EQ(record(copy), bytes) << std::hex << ids[i];
	}
	// A command read with nothing set (every reference null) refuses.
	EXPECT_FALSE(CObj<CWorldCmd>(new CAddCombatCreatureCmd)->Execute());
	EXPECT_FALSE(CObj<CWorldCmd>(new CCombatKillCreature)->Execute());
	EXPECT_FALSE(CObj<CWorldCmd>(new CCombatCreatureGiveTurn)->Execute());
	EXPECT_FALSE(CObj<CWorldCmd>(new CGateOpenClose)->Execute());
}
} // namespace
