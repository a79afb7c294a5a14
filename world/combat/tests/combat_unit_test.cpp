// The unit base: cells and standing room, the time its animations keep it
// busy, luck and morale drawn from the battle's random numbers, defending,
// the bar's reset after an action, and quiet battles.
#include <gtest/gtest.h>

#include "world/combat/tests/combat_test_support.h"
#include "scene/records/model_records.h"
#include "world/records/db_spell.h"
#include "world/view/animated_creature.h"
#include "world/view/render_visitor.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NCombatTest;

class CombatUnitTest : public ::testing::Test
{
protected:
	CombatUnitTest()
	{
		// Records outlive a test unless cleared, so the cache is emptied first. PostLoadAll comes
		// last, when the bar record and the spells are all in place.
		NDb::ClearCache();
		SetUpBarRecord();
		// The tests below fetch spells 20 and 28 from the cache by number.
		for (int32_t spell : {19, 20, 21, 22, 28})
			NDb::GetOrCreateRecord(NDb::SSpell::typeID, spell);
		NDb::PostLoadAll();
	}
	~CombatUnitTest() override { NDb::ClearCache(); }
};

// Two like battles of the week kind and mode, each with a unit at (2, 2): the
// twin draws the numbers the battle's unit should roll.
struct STwinBattles
{
	// Each battle has its own tracker. Both go through the same steps, a unit added to each
	// included, so their random numbers stand at the same point when the rolls begin.
	SBattle battle;
	SBattle twin;
	CTestUnit *unit = nullptr;

	STwinBattles(bool testMode, int32_t weekKind)
	{
		for (SBattle *b : {&battle, &twin})
		{
			// SBattle has already called Init with week kind 0. This second call sets the wanted
			// kind, and comes before any unit is added.
			b->combat->Init(nullptr, 4, weekKind, 2, false, 6, 0);
			b->combat->SetTestMode(testMode);
		}
		unit = battle.Add(battle.attacker, 2, 2);
		twin.Add(twin.attacker, 2, 2);
	}
	// floor(r * range / 2^32) of the twin's next number.
	int32_t Draw(int32_t range)
	{
		// The number is made unsigned first, so a negative one does not spoil the product, and 64
		// bits keep the product from overflowing. For 2^31 and a range of 100 this gives 50; the
		// result runs from 0 to range - 1. Each call moves the twin on by one number.
		return static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(twin.tracker->Random())) * range) >> 32);
	}
};

// A unit drawn with a model, as every creature, hero and war machine is.
class CModelUnit : public CTestUnit
{
	OBJECT_BASIC_METHODS(CModelUnit);

public:
	CModelUnit() = default;
	CModelUnit(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, NDb::SModel *model) : CTestUnit(combat, army, x, y)
	{
		// The CTestUnit constructor has already made a render object without a model; this second
		// call supplies the model.
		CreateRenderObject(model, nullptr);
	}
};

// Records what a unit offers an AI map.
struct SAIOffers : NVisit::IAIVisitor
{
	struct SOffer
	{
		NDb::SAIGeometry *geometry;
		SHMatrix placement;
		CObjectBase *record;
		int32_t kind;
		int32_t mask;
	};
	std::vector<SOffer> offers;

	// Hulls are not recorded, so the list shows only what comes through AddAIGeometry.
	CObjectBase *AddHullFromGeometry(CObjectBase *, const SHMatrix &, CObjectBase *, int32_t, int32_t) override { return nullptr; }
	CObjectBase *AddAIGeometry(NDb::SAIGeometry *geometry, const SHMatrix &placement, CObjectBase *record, int32_t kind, int32_t mask) override
	{
		offers.push_back(SOffer{geometry, placement, record, kind, mask});
		return nullptr;
	}
};

// A unit offers the AI geometry of its model's geometry where it stands and
// as it faces, so that the arena's picking meets its body; a fallen unit and
// one without a model offer nothing.
TEST_F(CombatUnitTest, AUnitOffersItsModelsAIGeometryWhereItStands)
{
	// The unit has to follow two links, from model to geometry and from there to the AI geometry.
	// The last two records share a number but differ in type, so they do not clash in the cache.
	NDb::SModel *model = NDb::GetOrCreate<NDb::SModel>(61201);
	NDb::SGeometry *geometry = NDb::GetOrCreate<NDb::SGeometry>(61001);
	NDb::SAIGeometry *shape = NDb::GetOrCreate<NDb::SAIGeometry>(61001);
	ASSERT_TRUE(model != nullptr && geometry != nullptr && shape != nullptr);
	model->Geometry = geometry;
	geometry->AIGeometry = shape;

	SBattle battle;
	CModelUnit *unit = new CModelUnit(battle.combat, battle.attacker, 3, 4, model);
	battle.attacker->AddUnit(unit);
	SAIOffers offers;
	unit->Visit(&offers);
	ASSERT_EQ(offers.offers.size(), 1u);
	const SAIOffers::SOffer &offer = offers.offers[0];
	EXPECT_EQ(offer.geometry, shape);
	EXPECT_EQ(offer.record, nullptr);
	EXPECT_EQ(offer.kind, 0);
	EXPECT_EQ(offer.mask, -1);
	// The angle 0 matches the last argument the CTestUnit constructor gives its base.
	const SHMatrix expected = MakeFigurePlacement(*unit->GetPosition(), 0).forward;
	// Walks the matrix row by row: i = 6 is row 1, column 2.
	for (int i = 0; i < 16; ++i)
		EXPECT_FLOAT_EQ(offer.placement.m[i / 4][i % 4], expected.m[i / 4][i % 4]) << i;

	// One collector serves both visits, so the single check at the end covers the unit without a
	// model and the dead one. The dead unit is the one that made an offer above, so only bDead can
	// account for the difference.
	SAIOffers none;
	battle.Add(battle.attacker, 5, 5)->Visit(&none);
	unit->bDead = 1;
	unit->Visit(&none);
	EXPECT_TRUE(none.offers.empty());
}

TEST_F(CombatUnitTest, ALargeUnitCoversTheBlockEndingAtItsAnchor)
{
	SBattle battle;
	// The anchor is the corner with the highest x and y: from (5, 4) the block reaches back to (4,
	// 3). The order of the cells, round the block from the anchor, is checked as well.
	CTestUnit *large = battle.Add(battle.attacker, 5, 4, true);
	TCombatCells cells;
	large->GetCells(&cells);
	ASSERT_EQ(cells.size(), 4u);
	EXPECT_EQ(cells[0], TCombatCell(5, 4));
	EXPECT_EQ(cells[1], TCombatCell(4, 4));
	EXPECT_EQ(cells[2], TCombatCell(4, 3));
	EXPECT_EQ(cells[3], TCombatCell(5, 3));
	EXPECT_TRUE(large->OccupiesCell(4, 3));
	EXPECT_FALSE(large->OccupiesCell(6, 4));
	CTestUnit *small = battle.Add(battle.attacker, 1, 1);
	// Emptied so that the count of 1 is this unit's alone, whether GetCells appends or replaces.
	cells.clear();
	small->GetCells(&cells);
	ASSERT_EQ(cells.size(), 1u);
	EXPECT_EQ(cells[0], TCombatCell(1, 1));
	EXPECT_EQ(*small->GetPosition(), battle.combat->CellToPosition(TCombatCell(1, 1)));

	// A map made by hand with one taken cell; the units of the battle are not entered in it.
	SCombatOccupancy map;
	map.width = 11;
	map.height = 9;
	map.At(3, 3) = 1;
	EXPECT_FALSE(small->CanStandAt(map, 3, 3));
	EXPECT_TRUE(small->CanStandAt(map, 3, 4));
}

TEST_F(CombatUnitTest, NewUnitsStartBelowHalfTheSameOnEveryRun)
{
	// The battles have separate trackers, so equal bars mean that both start from the same random
	// numbers. The comparison is exact because the same draws must give the same float.
	SBattle one, two;
	for (int i = 0; i < 4; ++i)
	{
		const float a = one.Add(one.attacker, i, 0)->GetATBInfo()->GetPosition();
		const float b = two.Add(two.attacker, i, 0)->GetATBInfo()->GetPosition();
		EXPECT_EQ(a, b);
		EXPECT_GE(a, 0.0f);
		EXPECT_LT(a, 0.5f);
	}
}

TEST_F(CombatUnitTest, AnimationsRaiseTheBusyTimeButNeverLowerIt)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	CTestUnit *target = battle.Add(battle.defender, 6, 2);
	EXPECT_EQ(unit->GetBusyUntil(), 0u);
	const uint32_t end = unit->PlayMeleeAttack(1000, target, 0, nullptr);
	EXPECT_GT(end, 1000u);
	EXPECT_EQ(unit->GetBusyUntil(), end);
	// Starting earlier and ending before the busy time leaves it alone.
	const uint32_t length = end - 1000;
	const uint32_t earlier = unit->PlayHit(end - length - length / 4, target, false, 0);
	EXPECT_LT(earlier, end);
	EXPECT_EQ(unit->GetBusyUntil(), end);
	// Without a model a death lasts as long as the attack did, so it ends one length after its
	// start and becomes the new busy time.
	EXPECT_EQ(unit->PlayDeath(end), end + (end - 1000));
	EXPECT_EQ(unit->GetBusyUntil(), end + (end - 1000));
	// Facing a target answers its start and keeps the busy time.
	EXPECT_EQ(unit->FaceTarget(50, target), 50u);
	// With no target the answer is the busy time instead of the start.
	EXPECT_EQ(unit->FaceTarget(50, nullptr), unit->GetBusyUntil());
	EXPECT_EQ(unit->GetBusyUntil(), end + (end - 1000));
	// Hit times are shifted to combat time.
	nstl::vector<uint32_t> hits;
	unit->PlayMeleeAttack(5000, target, 0, &hits);
	for (uint32_t hit : hits)
		EXPECT_GE(hit, 5000u);
}

TEST_F(CombatUnitTest, AQuietBattleQueuesNothing)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.combat->SetNoVisuals(true);
	// A call that shows nothing answers its own start time, so a caller that waits for the end
	// goes on at once.
	EXPECT_EQ(unit->PlayShot(700, nullptr), 700u);
	EXPECT_EQ(unit->PlayDeath(700), 700u);
	EXPECT_EQ(unit->ShowSpellVisual(700, NDb::Get<NDb::SSpell>(20), nullptr, true), 700u);
	EXPECT_EQ(unit->GetBusyUntil(), 0u);
	EXPECT_TRUE(unit->GetRenderObject()->GetEffectsAt().empty());
	// The game state still changes: the bar and the place.
	unit->GainTurnByMorale(700);
	EXPECT_EQ(unit->GetATBInfo()->GetPosition(), 0.5f);
	nstl::vector<CVec3> path;
	path.push_back(CVec3(1, 2, 9));
	path.push_back(CVec3(3, 4, 9));
	// The walk takes no time here, yet the unit is put on the last point of the path.
	EXPECT_EQ(unit->MoveAlongPath(800, path, false), 800u);
	EXPECT_EQ(*unit->GetPosition(), CVec3(3, 4, 9));
}

TEST_F(CombatUnitTest, SpellVisualsLastTwoAndAHalfSeconds)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	NDb::SSpell *spell = NDb::Get<NDb::SSpell>(28);
	// Without a spell there is no length to add, and the start comes back.
	EXPECT_EQ(unit->ShowSpellVisual(100, nullptr, nullptr, true), 100u);
	// 100 + 2500 = 2600. The last argument decides whether the visual also raises the busy time:
	// false leaves it at 0, true sets it to 2600.
	EXPECT_EQ(unit->ShowSpellVisual(100, spell, nullptr, false), 2600u);
	EXPECT_EQ(unit->GetBusyUntil(), 0u);
	EXPECT_EQ(unit->ShowSpellVisual(100, spell, nullptr, true), 2600u);
	EXPECT_EQ(unit->GetBusyUntil(), 2600u);
	unit->ShowGoodLuck(300);
	// Two calls with a spell and the good luck make three; the call with a null spell adds none.
	EXPECT_EQ(unit->GetRenderObject()->GetEffectsAt().size(), 3u);
}

TEST_F(CombatUnitTest, LuckRollsUseTheBattlesRandomNumbers)
{
	const struct
	{
		int32_t luck;
		bool testMode;
		// A draw from 1 to 100 must be below ten times the luck, so luck 2 succeeds on 1 to 19 and
		// luck 10 on 1 to 99, which still leaves one miss. Luck -3 gives bad luck on 1 to 29. In
		// test mode luck 0 gives -1 or 1 but never 0.
		int32_t weekKind;
	} cases[] = {{2, false, 0}, {-3, false, 0}, {0, true, 0}, {0, false, 0}, {2, false, 5}, {10, false, 0}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "luck " << c.luck << " test " << c.testMode << " week " << c.weekKind);
		STwinBattles twins(c.testMode, c.weekKind);
		CTestUnit *unit = twins.unit;
		unit->nLuck = c.luck;
		for (int roll = 0; roll < 40; ++roll)
		{
			int32_t expected = 0;
			// Week kind 5 switches luck off before any number is drawn, so the twin must not draw
			// either.
			if (c.weekKind == 5)
				expected = 0;
			else if (c.luck > 0)
				expected = twins.Draw(100) + 1 < 10 * c.luck ? 1 : 0;
			else if (c.luck < 0)
				expected = twins.Draw(100) + 1 < -10 * c.luck ? -1 : 0;
			else if (c.testMode)
				expected = twins.Draw(2) * 2 - 1;
			EXPECT_EQ(unit->RollLuck(), expected);
		}
		// Equal seeds show that the unit drew exactly as many numbers as the twin, also where the
		// answer is 0 without a draw.
		EXPECT_EQ(twins.battle.tracker->GetRandomSeed(), twins.twin.tracker->GetRandomSeed());
	}
}

TEST_F(CombatUnitTest, MoraleRollsUseTheBattlesRandomNumbers)
{
	const struct
	{
		int32_t morale;
		bool testMode;
		int32_t weekKind;
	} cases[] = {{3, false, 0}, {-2, false, 0}, {0, true, 0}, {2, true, 0}, {-2, true, 0}, {0, false, 0}, {-5, true, 5}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "morale " << c.morale << " test " << c.testMode << " week " << c.weekKind);
		STwinBattles twins(c.testMode, c.weekKind);
		CTestUnit *unit = twins.unit;
		unit->nMorale = c.morale;
		for (int roll = 0; roll < 40; ++roll)
		{
			// The twin draws for good morale first and bad morale second. The unit has to be asked
			// in that order too, or the two would use different numbers.
			bool good = false, bad = false;
			if (c.weekKind != 5)
			{
				if (c.testMode)
					good = true;
				else if (c.morale > 0)
					good = twins.Draw(100) + 1 < 10 * c.morale;
				if (c.morale < 0)
					bad = twins.Draw(100) + 1 < -10 * c.morale;
				else if (c.testMode)
					bad = twins.Draw(5) == 0;
			}
			EXPECT_EQ(unit->RollGoodMorale(), good);
			EXPECT_EQ(unit->RollBadMorale(), bad);
		}
		EXPECT_EQ(twins.battle.tracker->GetRandomSeed(), twins.twin.tracker->GetRandomSeed());
	}
}

TEST_F(CombatUnitTest, DefendingAndMoraleSetHalfABar)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	// Defend takes no time argument and stamps the bar with the battle's time, 1500.
	// LoseTurnByMorale uses the time it is given, so 1700 is written though the battle is still at
	// 1500.
	battle.combat->SetTime(1500);
	unit->SetBar(0.9f, 1400);
	unit->Defend();
	EXPECT_EQ(unit->GetATBInfo()->GetPosition(), 0.5f);
	EXPECT_EQ(unit->GetATBInfo()->GetTime(), 1500);
	unit->SetBar(1.0f, 1600);
	unit->LoseTurnByMorale(1700);
	EXPECT_EQ(unit->GetATBInfo()->GetPosition(), 0.5f);
	EXPECT_EQ(unit->GetATBInfo()->GetTime(), 1700);
	// The two calls leave one effect between them.
	EXPECT_EQ(unit->GetRenderObject()->GetEffectsAt().size(), 1u);
}

TEST_F(CombatUnitTest, AResetAfterAnActionHoldsTheBarUntilTheActionEnds)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.combat->SetTime(1000);
	unit->SetBar(1.0f, 900);
	unit->AddCarriedTime(30);
	// The reset ends 700 ms after the battle's time of 1000. The bar is written twice: its old
	// position 1.0 again at 1000, then 0 at 1700. That is why the previous time is 1000 and not
	// the 900 of SetBar. The carried time of 30 is dropped as well.
	unit->ResetATB(1700);
	CATBInfo *bar = unit->GetATBInfo();
	EXPECT_EQ(bar->GetPosition(), 0.0f);
	EXPECT_EQ(bar->GetTime(), 1700);
	EXPECT_EQ(bar->GetPrevPosition(), 1.0f);
	EXPECT_EQ(bar->GetPrevTime(), 1000);
	EXPECT_EQ(unit->GetCarriedTime(), 0);

	// Ending now writes only the empty bar at the present time.
	unit->SetBar(0.75f, 800);
	// The end equals the battle's time, so there is nothing to hold and the previous entry stays
	// the one from 800.
	unit->ResetATB(1000);
	EXPECT_EQ(bar->GetPosition(), 0.0f);
	EXPECT_EQ(bar->GetTime(), 1000);
	EXPECT_EQ(bar->GetPrevPosition(), 0.75f);
	EXPECT_EQ(bar->GetPrevTime(), 800);
}

TEST_F(CombatUnitTest, AWalkKeepsTheUnitBusyAndSettlesWhereItGot)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	nstl::vector<CVec3> path;
	path.push_back(CVec3(300, 290, 9));
	path.push_back(CVec3(306, 290, 9));
	const uint32_t end = unit->MoveAlongPath(1000, path, false);
	EXPECT_NEAR(static_cast<double>(end), 3000.0, 1.0); // 6 units at 0.003 a millisecond
	EXPECT_EQ(unit->GetBusyUntil(), end);
	EXPECT_EQ(*unit->GetPosition(), CVec3(306, 290, 9));
	// With true as the last argument the unit goes to the first point and the start time comes
	// back. The walk is still there to be settled below.
	EXPECT_EQ(unit->MoveAlongPath(1000, path, true), 1000u);
	EXPECT_EQ(*unit->GetPosition(), CVec3(300, 290, 9));

	// At 2000 the walk has run for 1000 ms, which at 0.003 a millisecond is 3 units from x = 300.
	// Settling leaves the unit there and clears the busy time.
	battle.combat->SetTime(2000);
	unit->SettleOnPath();
	EXPECT_EQ(unit->GetBusyUntil(), 0u);
	EXPECT_NEAR(unit->GetPosition()->x, 303.0f, 1e-3f);
}

TEST_F(CombatUnitTest, OnlyLivingUnitsArePicked)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	EXPECT_TRUE(IsLivingVisibleUnit(unit));
	unit->bDead = 1;
	EXPECT_FALSE(IsLivingVisibleUnit(unit));
	// Any object may be asked about; a battle is not a unit, and null is answered with false.
	EXPECT_FALSE(IsLivingVisibleUnit(battle.combat));
	EXPECT_FALSE(IsLivingVisibleUnit(nullptr));
}
} // namespace
