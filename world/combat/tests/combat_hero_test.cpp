// The hero on the arena: statistics read from the world hero, spell points
// spent on the world hero, the spell bonus, a hero that cannot be hurt, the
// melee attack played by the attack model alone; and the spell effects on a
// stack: replaced by a second cast, aged by the bar, removed by a hit and by
// death. Each with its saved form and a trial rolled back.
#include <gtest/gtest.h>

#include "world/combat/tests/combat_army_test_support.h"
#include "world/rules/hero_rules.h"
#include "world/state/world_cmd.h"

// Sets up a battle in which a combat hero on the attacking side stands for a world hero, and calls
// the combat hero's methods directly with explicit times. Results are read from the world hero,
// from the bar, or from the timelines and attachments of the render objects. The second fixture
// extends the first with a defending stack and follows the list of spell effects on it. Saved
// forms are checked by loading the battle and saving it again, which must give the same bytes.
LINK_REGISTRATION_UNIT(WorldModelClasses)
REGISTER_CLASS(0x0CB10011, NArmyTest::CArmyStack)

namespace
{
using namespace NArmyTest;

// The member order is part of the set-up: records is declared before battle and so is built first,
// and the constructor body runs after both.
class CombatHeroTest : public ::testing::Test
{
protected:
	CombatHeroTest()
	{
		// Attack, defence, spell power, knowledge, luck and morale all get different values, so a
		// getter that reads the wrong field is caught.
		SHeroInfo info;
		info.nOffence = 3;
		info.nDefence = 4;
		info.nSpellPower = 5;
		info.nKnowledge = 6;
		info.nLuck = 2;
		info.nMorale = -1;
		info.nLevel = 3;
		info.wszName = u"Ansgar";
		info.spells.push_back(Spell(4));
		info.spells.push_back(Spell(13));
		worldHero = new CHero(battle.attackerPlayer, battle.tracker, info);
		// Set by hand, so the spending test can try one point too many (6) and then the exact
		// amount (5).
		worldHero->SetSpellPoints(5);
		hero = battle.AddHero(battle.attacker, worldHero);
	}
	~CombatHeroTest() override { NDb::ClearCache(); }

	// Whether the render object's visibility timeline shows it at the time.
	static bool ShownAt(CRenderObject *object, uint32_t time)
	{
		// A timeline with no entry at or before the asked time counts as shown.
		bool shown = true;
		for (const CRenderObject::SVisibilityEntry &entry : object->GetVisibility())
		{
			// The last matching entry in list order wins, and an entry counts from its own time
			// on. With "hidden at 1000" and "shown at 1400", time 999 is shown, 1000 hidden and
			// 1400 shown again.
			if (entry.time <= time)
				shown = entry.visible != 0;
		}
		return shown;
	}

	// The records first: the battle is built over them.
	struct SRecords
	{
		// Does its work in the constructor so that it happens during member initialisation, ahead
		// of the battle.
		SRecords() { SetUpArmyRecords(); }
	} records;
	SArmyBattle battle;
	CHero *worldHero = nullptr;
	CCombatHero *hero = nullptr;
};

TEST_F(CombatHeroTest, StatisticsAreTheWorldHeros)
{
	EXPECT_EQ(hero->GetHero(), worldHero);
	EXPECT_EQ(hero->GetAttack(), 3);
	EXPECT_EQ(hero->GetDefence(), 4);
	EXPECT_EQ(hero->GetSpellPower(), 5);
	EXPECT_EQ(hero->GetKnowledge(), 6);
	EXPECT_EQ(hero->GetLuck(), 2);
	EXPECT_EQ(hero->GetMorale(), -1);
	EXPECT_EQ(hero->GetLevel(), 3);
	EXPECT_EQ(hero->GetName(), nstl::wstring(u"Ansgar"));
	EXPECT_EQ(hero->GetInitiative(), 8.0f);
	EXPECT_EQ(hero->GetSpellPoints(), 5);
	EXPECT_EQ(hero->GetTypeID(), 34);
	nstl::vector<NDb::SSpell *> spells;
	hero->GetSpells(&spells);
	// At least two, not exactly two: the list may hold more than the spells given to the world
	// hero.
	ASSERT_GE(spells.size(), 2u);
	EXPECT_EQ(spells[0], Spell(4));
	// What the world hero learns shows at once.
	worldHero->IncreaseStat(STAT_OFFENCE);
	// Nothing is refreshed between these calls and the checks, so the combat hero must read the
	// world hero on each call and not keep its own copy.
	worldHero->IncreaseLevel();
	EXPECT_EQ(hero->GetAttack(), 4);
	EXPECT_EQ(hero->GetLevel(), 4);
	EXPECT_FALSE(hero->HasSkill(1));
}

TEST_F(CombatHeroTest, ANeverWoundedLargeFlyerThatDoesNotMove)
{
	// The qualified name calls the base class's SetTime directly, with no virtual dispatch.
	battle.combat->CArenaTownBase::SetTime(500);
	EXPECT_EQ(hero->TakeDamage(500, 1000), 0u);
	EXPECT_EQ(hero->Heal(500, 10, true), 0);
	EXPECT_FALSE(hero->IsDead());
	EXPECT_FALSE(hero->IsDeadAt(500));
	// Still full after the 1000 damage above, which was dealt for nothing.
	EXPECT_EQ(hero->GetHealth(), 100);
	EXPECT_EQ(hero->GetTotalHealthAt(0), 100);
	EXPECT_EQ(hero->GetCountAt(0), 1);
	EXPECT_EQ(hero->GetMinDamage(), 10);
	EXPECT_EQ(hero->GetMaxDamage(), 10);
	EXPECT_TRUE(hero->IsLarge());
	EXPECT_TRUE(hero->CanFly());
	EXPECT_FALSE(hero->IsMobile());
	EXPECT_FALSE(hero->CanShoot());

	// The cell of its position; a walk only puts it at the end.
	int32_t x = -1, y = -1;
	hero->GetCell(&x, &y);
	EXPECT_EQ(TCombatCell(x, y), TCombatCell(0, 4));
	nstl::vector<CVec3> path;
	path.push_back(battle.combat->CellToPosition(TCombatCell(1, 1)));
	path.push_back(battle.combat->CellToPosition(TCombatCell(1, 2)));
	// The walk takes no time: it returns the start time it was given, and the hero is not busy
	// afterwards.
	EXPECT_EQ(hero->MoveAlongPath(700, path, false), 700u);
	EXPECT_EQ(*hero->GetPosition(), path.back());
	EXPECT_EQ(hero->GetBusyUntil(), 0u);
}

TEST_F(CombatHeroTest, SpellPointsAreSpentOnTheWorldHero)
{
	battle.combat->CArenaTownBase::SetTime(1000);
	// A large enough advance to fill the bar, since the test needs to see it emptied by a cast.
	hero->AdvanceATB(100000);
	ASSERT_TRUE(hero->GetATBInfo()->IsFull());
	// Makes the present state the baseline, so IsChanged below reports only what the spending
	// calls do.
	battle.tracker->CommitVersion();

	// One point more than the hero has: the call is refused as a whole, with points, bar and
	// tracker left as they were.
	EXPECT_FALSE(hero->SpendSpellPoints(1500, 6));
	EXPECT_EQ(worldHero->GetSpellPoints(), 5);
	EXPECT_TRUE(hero->GetATBInfo()->IsFull());
	EXPECT_FALSE(battle.tracker->IsChanged(worldHero->GetObjectID()));

	EXPECT_TRUE(hero->SpendSpellPoints(1500, 5));
	EXPECT_EQ(worldHero->GetSpellPoints(), 0);
	EXPECT_TRUE(battle.tracker->IsChanged(worldHero->GetObjectID()));
	// The bar holds its place until the cast ends, then empties.
	EXPECT_EQ(hero->GetATBInfo()->GetPosition(), 0.0f);
	EXPECT_EQ(hero->GetATBInfo()->GetTime(), 1500);
	// The full bar is kept as the previous position at 1000, the battle's time, and the empty one
	// is dated 1500, the time passed to the call.
	EXPECT_EQ(hero->GetATBInfo()->GetPrevPosition(), 1.0f);
	EXPECT_EQ(hero->GetATBInfo()->GetPrevTime(), 1000);
}

TEST_F(CombatHeroTest, TheSpellBonusGrowsWithLevelAndSpecialization)
{
	const struct
	{
		// Spell 13 gives 10 for each hero level with speciality 0 or 1 (level 3 gives 30, level 5
		// gives 50). Speciality 2 raises level 3 to 91 but leaves level 1 at 10. Spell 4 gives
		// nothing even with speciality 2.
		int32_t spell, level, speciality, bonus;
	} cases[] = {{13, 3, 0, 30}, {13, 3, 2, 91}, {13, 1, 2, 10}, {4, 3, 2, 0}, {4, 3, 0, 0}, {13, 5, 1, 50}};
	for (const auto &c : cases)
	{
		SHeroInfo info;
		info.nLevel = c.level;
		info.nSpeciality = c.speciality;
		// A separate pair of heroes for each case, released at the end of the round, so the
		// fixture's hero keeps its level and speciality.
		CObj<CHero> world = new CHero(battle.attackerPlayer, battle.tracker, info);
		CObj<CCombatHero> unit = new CCombatHero(battle.attacker, world, CVec3(), 0);
		EXPECT_EQ(unit->GetSpellBonus(Spell(c.spell)), c.bonus) << c.spell << " " << c.level << " " << c.speciality;
		EXPECT_EQ(unit->AdjustSurrenderCost(900), 900);
	}
	// No spell means no bonus.
	EXPECT_EQ(hero->GetSpellBonus(nullptr), 0);
}

TEST_F(CombatHeroTest, OnlyTheAttackModelIsShownDuringAMeleeAttack)
{
	CRenderObject *own = hero->GetRenderObject();
	CRenderObject *attack = hero->GetAttackRenderObject();
	ASSERT_TRUE(IsValid(own));
	ASSERT_TRUE(IsValid(attack));
	EXPECT_TRUE(ShownAt(own, 0));
	EXPECT_FALSE(ShownAt(attack, 0));

	// Plays without a target.
	const uint32_t end = hero->PlayMeleeAttack(1000, nullptr, 0, nullptr);
	// Fatal, because end - 1 is used below as a time inside the attack.
	ASSERT_GT(end, 1000u);
	EXPECT_EQ(hero->GetAttackEnd(), end);
	EXPECT_EQ(hero->GetBusyUntil(), end);
	for (uint32_t t : {0u, 999u})
	{
		EXPECT_TRUE(ShownAt(own, t)) << t;
		EXPECT_FALSE(ShownAt(attack, t)) << t;
	}
	// The swap covers 1000 up to but not including end: the first and last moments inside are
	// checked here, and the moments just outside before and after.
	for (uint32_t t : {1000u, end - 1})
	{
		EXPECT_FALSE(ShownAt(own, t)) << t;
		EXPECT_TRUE(ShownAt(attack, t)) << t;
	}
	EXPECT_TRUE(ShownAt(own, end));
	EXPECT_FALSE(ShownAt(attack, end));

	// A new action starts from the hero's own model alone.
	hero->BeginAction();
	// The same moment showed the attack model a few lines earlier; beginning an action has dropped
	// the queued swap.
	EXPECT_TRUE(ShownAt(own, end - 1));
	EXPECT_FALSE(ShownAt(attack, end - 1));

	// A quiet battle queues nothing.
	battle.combat->SetNoVisuals(true);
	// The start time comes straight back, and the end of the earlier attack is not overwritten.
	EXPECT_EQ(hero->PlayMeleeAttack(9000, nullptr, 0, nullptr), 9000u);
	EXPECT_EQ(hero->GetAttackEnd(), end);
}

// Spell 5 flies a bolt (effect 238) in a flat arc from above the hero to the
// target, which shows the spell on arrival; other spells and a quiet battle
// fly nothing.
TEST_F(CombatHeroTest, SpellFiveFliesABoltThatTheTargetShowsOnArrival)
{
	NDb::SEffect *bolt = NDb::GetOrCreate<NDb::SEffect>(238);
	ICombatBase *target = battle.AddStack(battle.defender, 1, 10, 4);
	CRenderObject *own = hero->GetRenderObject();
	ASSERT_TRUE(IsValid(own));
	// Counted beforehand, so the checks do not depend on what the hero's render object already
	// carries.
	const size_t before = own->GetAttachments().size();
	const uint32_t t = hero->PlayCast(1000, target, Spell(5));
	ASSERT_EQ(own->GetAttachments().size(), before + 1);
	// Refers into the attachment list, so it is read only before the further casts below.
	const CRenderObject::SRenderAttachment &flight = own->GetAttachments().back();
	// PlayCast returns the moment the bolt leaves, not the moment it lands.
	EXPECT_EQ(flight.startTime, t);
	ASSERT_TRUE(IsValid(flight.renderObject));
	EXPECT_EQ(flight.renderObject->GetEffect(), bolt);
	// The flying object has an effect but no model.
	EXPECT_EQ(flight.renderObject->GetModel(), nullptr);

	const CVec3 from = *hero->GetPosition() + CVec3(0, 0, 2);
	// A large target is hit one unit higher than a small one.
	const CVec3 to = *target->GetPosition() + CVec3(0, 0, target->IsLarge() ? 1.0f : 0.0f);
	const nstl::vector<CVec3> &path = flight.renderObject->GetFigure()->GetPathPoints();
	// Twenty equal parts give 21 points, which makes point 10 the middle of the flight.
	ASSERT_EQ(path.size(), 21u);
	EXPECT_LT(Length(path[0] - from), 1e-4f);
	EXPECT_LT(Length(path[20] - to), 1e-4f);
	// The middle lies above the straight line by 2 percent of the distance: 0.2 for a flight of
	// length 10.
	EXPECT_NEAR(path[10].z, (from.z + to.z) / 2 + 0.02f * Length(to - from), 1e-4f);
	// The flight lasts as long as the bolt's own figure needs to walk the path, so a longer path
	// lands later.
	EXPECT_EQ(flight.endTime, t + flight.renderObject->GetFigure()->GetWalkDuration(CAnimatedCreature::MODE_WALK, path, 0.06f));
	EXPECT_GT(flight.endTime, t);
	// The hero stays busy at least until the bolt lands.
	EXPECT_GE(hero->GetBusyUntil(), flight.endTime);
	CCombatBase *struck = dynamic_cast<CCombatBase *>(target);
	ASSERT_NE(struck, nullptr);
	const auto &shown = struck->GetRenderObject()->GetEffectsAt();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown.back().time, flight.endTime);

	hero->PlayCast(5000, target, Spell(4));
	battle.combat->SetNoVisuals(true);
	hero->PlayCast(9000, target, Spell(5));
	// Neither the cast of spell 4 nor the quiet cast of spell 5 has added an attachment.
	EXPECT_EQ(own->GetAttachments().size(), before + 1);
}

TEST_F(CombatHeroTest, AHeroIsSavedAndLoadedWithItsWorldHero)
{
	// Gives the attack end and the visibility timeline something to save; untouched values would
	// not show a lost field.
	hero->PlayMeleeAttack(1000, nullptr, 0, nullptr);
	CObj<CCombat> combat = battle.combat;
	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	ICombatArmy *army = loaded->GetArmy(1);
	ASSERT_TRUE(IsValid(army));
	CCombatHero *copy = dynamic_cast<CCombatHero *>(army->GetHero());
	ASSERT_NE(copy, nullptr);
	ASSERT_TRUE(IsValid(copy->GetHero()));
	EXPECT_EQ(copy->GetName(), nstl::wstring(u"Ansgar"));
	EXPECT_EQ(copy->GetSpellPoints(), 5);
	EXPECT_EQ(copy->GetAttackEnd(), hero->GetAttackEnd());
	ASSERT_TRUE(IsValid(copy->GetAttackRenderObject()));
	EXPECT_EQ(copy->GetAttackRenderObject()->GetVisibility().size(), hero->GetAttackRenderObject()->GetVisibility().size());
	// The loaded hero belongs to the loaded battle and not to the one it was saved from.
	EXPECT_EQ(copy->GetCombat(), static_cast<ICombat *>(loaded.GetPtr()));
	// Saving the loaded battle again must give identical bytes, which also covers fields without a
	// check of their own.
	EXPECT_EQ(SaveBattle(&tracker, &loaded), bytes);

	CObj<CCombatHero> clone = dynamic_cast<CCombatHero *>(hero->Clone());
	ASSERT_TRUE(IsValid(clone));
	// The clone shares the world hero and does not copy it.
	EXPECT_EQ(clone->GetHero(), worldHero);
	EXPECT_EQ(clone->GetAttackEnd(), hero->GetAttackEnd());
}

////////////////////////////////////////////////////////////////////////////////
// Spell effects on a stack

class CombatSpellEffectTest : public CombatHeroTest
{
protected:
	// The base fixture is complete by now, so its battle can take the stack.
	CombatSpellEffectTest() { stack = battle.AddStack(battle.defender, 1, 10, 4); }

	// (spell, duration, power) of each effect, in list order.
	std::vector<std::vector<int32_t>> Effects() const
	{
		std::vector<std::vector<int32_t>> out;
		// Reads through each entry, so it is only for lists without null effects.
		for (const CObj<CSpellEffect> &effect : stack->effects)
			out.push_back({effect->GetSpellID(), effect->GetDuration(), effect->GetPower()});
		return out;
	}

	CArmyStack *stack = nullptr;
};

TEST_F(CombatSpellEffectTest, ASecondCastReplacesTheFirstAtTheEnd)
{
	stack->AddSpellEffect(Spell(4), 3000, 1);
	stack->AddSpellEffect(Spell(5), 2000, 2);
	// The old effect of spell 4 leaves the front and the new one goes to the back, so the order
	// changes from 4, 5 to 5, 4.
	stack->AddSpellEffect(Spell(4), 5000, 3);
	using TList = std::vector<std::vector<int32_t>>;
	EXPECT_EQ(Effects(), (TList{{5, 2000, 2}, {4, 5000, 3}}));
	CSpellEffect *found = dynamic_cast<CSpellEffect *>(stack->FindSpellEffect(Spell(4)));
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->GetPower(), 3);
	EXPECT_EQ(stack->FindSpellEffect(Spell(8)), nullptr);
	nstl::vector<CPtr<CObjectBase>> copies;
	stack->GetSpellEffects(&copies);
	ASSERT_EQ(copies.size(), 2u);
	// The copied list holds pointers to the same effects, not clones of them.
	EXPECT_EQ(copies[1].GetPtr(), static_cast<CObjectBase *>(found));
	// A null spell lays nothing.
	stack->AddSpellEffect(nullptr, 100, 1);
	EXPECT_EQ(Effects().size(), 2u);
}

TEST_F(CombatSpellEffectTest, EffectsAgeWithTheBarAndRunOut)
{
	stack->AddSpellEffect(Spell(4), 1000, 1);
	stack->AddSpellEffect(Spell(5), 5000, 1);
	stack->AdvanceATB(400);
	using TList = std::vector<std::vector<int32_t>>;
	// Both lose the 400 of the advance: 1000 - 400 = 600 and 5000 - 400 = 4600.
	EXPECT_EQ(Effects(), (TList{{4, 600, 1}, {5, 4600, 1}}));
	// 600 is not less than the 600 left: the effect runs out.
	stack->AdvanceATB(600);
	EXPECT_EQ(Effects(), (TList{{5, 4000, 1}}));
	// Carried time counts too.
	stack->AddCarriedTime(1000);
	stack->AdvanceATB(500);
	// The carried 1000 is added to the advance of 500, so the effect ages by 1500: 4000 - 1500 =
	// 2500.
	EXPECT_EQ(Effects(), (TList{{5, 2500, 1}}));
	// A dead stack's bar does not move, and it keeps nothing.
	stack->Kill(0);
	EXPECT_TRUE(Effects().empty());
}

TEST_F(CombatSpellEffectTest, AHitRemovesOnlyTheEffectsOfSpellEight)
{
	stack->AddSpellEffect(Spell(8), 3000, 1);
	stack->AddSpellEffect(Spell(4), 3000, 1);
	stack->AddSpellEffect(Spell(5), 3000, 1);
	stack->TakeDamage(0, 10);
	using TList = std::vector<std::vector<int32_t>>;
	EXPECT_EQ(Effects(), (TList{{4, 3000, 1}, {5, 3000, 1}}));
	// The hit cost one creature of ten, so the stack survives and keeps the other effects.
	EXPECT_EQ(stack->pStack->GetCount(), 9);
	// The killing hit empties the list.
	stack->TakeDamage(0, 1000);
	EXPECT_TRUE(stack->IsDead());
	EXPECT_TRUE(Effects().empty());
}

TEST_F(CombatSpellEffectTest, RemovalScansFromTheBackAndTakesEveryMatch)
{
	// Two effects of one spell can only come from outside the replacing rule.
	TSpellEffects effects;
	// Pushed straight into the list, since AddSpellEffect would have replaced the first effect of
	// spell 4 with the second.
	effects.push_back(new CSpellEffect(battle.combat, Spell(4), 100, 1));
	effects.push_back(new CSpellEffect(battle.combat, Spell(5), 200, 1));
	effects.push_back(new CSpellEffect(battle.combat, Spell(4), 300, 1));
	// A null entry, to show that removal and ageing both cope with one.
	effects.push_back(nullptr);
	RemoveSpellEffectsOf(&effects, Spell(4));
	ASSERT_EQ(effects.size(), 2u);
	EXPECT_EQ(effects[0]->GetSpellID(), 5);
	// Removal by spell takes entries 0 and 2 and leaves the null one in place.
	EXPECT_EQ(effects[1].GetPtr(), nullptr);
	// Ageing drops a null entry with the run-out ones.
	EXPECT_TRUE(AgeSpellEffects(&effects, 50));
	ASSERT_EQ(effects.size(), 1u);
	// The surviving effect of spell 5 has aged from 200 to 150.
	EXPECT_EQ(effects[0]->GetDuration(), 150);
	EXPECT_EQ(FindSpellEffectOfRecord(effects, 5), effects[0].GetPtr());
	EXPECT_EQ(FindSpellEffectOfRecord(effects, 4), nullptr);
}

TEST_F(CombatSpellEffectTest, EffectsAreSavedWithTheirStackAndRolledBackWithATrial)
{
	stack->AddSpellEffect(Spell(4), 3000, 2);
	stack->AddSpellEffect(Spell(8), 1500, 1);
	// The trial has to come back to this state, so it is committed before the checksum is taken.
	battle.tracker->CommitVersion();
	const uint32_t crc = battle.tracker->GetCRC();

	// Touches the list in three ways, by ageing, removal and adding. If it were kept, spell 4
	// would have 2000 left, spell 8 would be gone and spell 5 would stand at the end.
	struct CHitAndAge : public CWorldCmd
	{
		OBJECT_NOCOPY_METHODS(CHitAndAge);

	public:
		// Must be set before the command is executed, as Execute uses it unchecked.
		CPtr<CArmyStack> stack;
		bool Execute() override
		{
			stack->AdvanceATB(1000);
			stack->TakeDamage(0, 10);
			stack->AddSpellEffect(NDb::Get<NDb::SSpell>(5), 100, 1);
			return true;
		}
		int Serialize(IBinSaver &) override { return 0; }
	};
	CObj<CHitAndAge> trial = new CHitAndAge;
	trial->stack = stack;
	// True is the command's own result; its changes are undone all the same, as the checksum and
	// the list show.
	EXPECT_TRUE(TryExecuteCommand(battle.tracker, trial));
	EXPECT_EQ(battle.tracker->GetCRC(), crc);
	using TList = std::vector<std::vector<int32_t>>;
	EXPECT_EQ(Effects(), (TList{{4, 3000, 2}, {8, 1500, 1}}));

	CObj<CCombat> combat = battle.combat;
	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	CCombatArmy *army = dynamic_cast<CCombatArmy *>(loaded->GetArmy(0));
	ASSERT_NE(army, nullptr);
	ASSERT_EQ(army->GetUnitList().size(), 1u);
	CArmyStack *copy = dynamic_cast<CArmyStack *>(army->GetUnitList()[0].GetPtr());
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->effects.size(), 2u);
	// The effects come back in list order, spell 4 first and spell 8 second.
	EXPECT_EQ(copy->effects[1]->GetSpell(), Spell(8));
	EXPECT_EQ(copy->effects[1]->GetDuration(), 1500);
	EXPECT_EQ(copy->effects[0]->GetPower(), 2);
	EXPECT_EQ(SaveBattle(&tracker, &loaded), bytes);

	CObj<CSpellEffect> clone = dynamic_cast<CSpellEffect *>(stack->effects[0]->Clone());
	ASSERT_TRUE(IsValid(clone));
	// As with events, a cloned effect keeps the object id of its source.
	EXPECT_EQ(clone->GetObjectID(), stack->effects[0]->GetObjectID());
	EXPECT_EQ(clone->GetSpell(), Spell(4));
	EXPECT_EQ(clone->GetDuration(), 3000);
}
} // namespace
