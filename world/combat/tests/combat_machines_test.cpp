// War machines and town buildings on the arena: the four machine kinds with
// their wrecks, bars, attack by the artillery skill and damage by the hero;
// town buildings with health by kind and level, cells, damage phases, the
// tower's shooter at its locator, the gate and its command; saving.
#include <gtest/gtest.h>

#include "world/combat/combat_projectile.h"
#include "world/combat/combat_town_building.h"
#include "world/combat/combat_unit_commands.h"
#include "world/combat/combat_war_machine.h"
#include "world/combat/tests/combat_stack_test_support.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_arena.h"

namespace
{
using namespace NCombatTest;

// A place of the arena scene at a fixed point.
class CTestLocator : public ILocator
{
	OBJECT_BASIC_METHODS(CTestLocator);

public:
	CVec3 vPoint;
	SHMatrix GetPlacement() override { return SHMatrix::Translation(vPoint); }
	int Serialize(IBinSaver &) override { return 0; }
};

// A battle whose arena has only the locator "ph_2".
class CLocatorCombat : public CCombat
{
	OBJECT_BASIC_METHODS(CLocatorCombat);

public:
	// Stays null when the object comes from the default constructor; the lookup for "ph_2" then
	// gives null as well.
	CObj<CTestLocator> pLocator;

	CLocatorCombat() = default;
	explicit CLocatorCombat(CRMVersionTracker *tracker) : CCombat(tracker), pLocator(new CTestLocator)
	{
		pLocator->vPoint = CVec3(310, 290, 4);
	}
	// Every name but "ph_2" gives null, and the tower test below relies on that: its tower asks
	// for "ph_1" and so gets no shooter.
	ILocator *FindLocator(const nstl::string &name) override { return name == "ph_2" ? pLocator.GetPtr() : nullptr; }
};

class CTestTown : public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CTestTown);

public:
	void SetHero(CHero *, bool) override {}
	CHero *GetHero(bool) override { return nullptr; }
	// The value behind the tower bonuses checked below: at 0.5 the building of kind 3 gets 35,
	// that of kind 2 gets 25 and a wall gets 0.
	float GetBuildingsValue() override { return 0.5f; }
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace

REGISTER_CLASS(0x0CB20021, NCombatTest::CTestArmy)
REGISTER_CLASS(0x0CB20022, NCombatTest::CHeroArmy)
REGISTER_CLASS(0x0CB20023, NCombatTest::CTestHero)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
// One creature record serves all four machine kinds, so differences between them in the tests come
// from the kind number and not from the record.
constexpr int32_t MACHINE_CREATURE = 30;
constexpr int32_t PHASED = 70;

class CombatMachinesTest : public ::testing::Test
{
protected:
	// The cache is emptied before the records are made, so nothing from an earlier test shows
	// through, and PostLoadAll runs once the linked records exist. Arena building records are
	// added later by AddBuilding, after this step.
	CombatMachinesTest()
	{
		NDb::ClearCache();
		SetUpBarRecord();
		// Attack 5, defence 4 and health 50. The tests build on these: the catapult keeps 5 and 4
		// whatever the hero's skill, and 30 points of damage leave 20 health.
		NDb::SCreature *machine = MakeCreatureRecord(MACHINE_CREATURE, 5, 4, 50, 1);
		machine->name = "Ballista";
		MakeCreatureRecord(CCombatTownBuilding::SHOOTER_CREATURE, 6, 3, 10, 12);
		MakeCreatureRecord(2, 10, 10, 10);
		// The wreck model's number is 700 plus the character's number: 72 gives 772 for the
		// ballista, 73 gives 773 for the cart and 91 gives 791 for the catapult.
		for (int32_t wreck : {72, 73, 91})
			MakeRecord<NDb::SCharacter>(wreck)->model = MakeRecord<NDb::SModel>(700 + wreck);
		for (int32_t skill : {5, 7, 8, 54})
			MakeRecord<NDb::SSkill>(skill);
		MakeRecord<NDb::SSpell>(23);
		// Damage phases: state 0 has four models.
		NDb::SArenaModObject *phases = MakeRecord<NDb::SArenaModObject>(PHASED);
		phases->states.resize(1);
		for (int32_t i = 0; i < 4; ++i)
		{
			NDb::SArenaModVariant variant;
			// Models 800 to 803, one for each damage phase, with the undamaged look first.
			variant.model = MakeRecord<NDb::SModel>(800 + i);
			phases->states[0].variants.push_back(variant);
		}
		NDb::PostLoadAll();
	}
	~CombatMachinesTest() override { NDb::ClearCache(); }

	// Puts a machine of the given kind into the army. The row is 2 + kind, so kinds 0 to 3 stand
	// on rows 2 to 5 of column 1 without overlapping; a second machine of the same kind in one
	// battle would land on the same cell.
	static CCombatWarMachine *AddMachine(SStackBattle &battle, CHeroArmy *army, int32_t kind)
	{
		CWarMachine *machine = CreateWarMachine(battle.tracker, MACHINE_CREATURE, kind);
		CCombatWarMachine *unit =
			new CCombatWarMachine(battle.combat, machine, army, battle.combat->CellToPosition(TCombatCell(1, 2 + kind)), 0);
		army->AddUnit(unit);
		return unit;
	}
	// Makes the building's record and adds the unit to the defender. Give each building of a
	// battle its own number, since the number names the record that holds its kind, cell and size.
	// The phase record is asked for again by PHASED and has to be the one the fixture filled, as
	// the tests count four phase objects.
	static CCombatTownBuilding *AddBuilding(SStackBattle &battle, int32_t number, int32_t kind, int32_t level, CVec2 cell = CVec2(3, 1),
		CVec2 size = CVec2(2, 3))
	{
		NDb::SArenaBuilding *record = MakeRecord<NDb::SArenaBuilding>(number);
		record->kind = kind;
		record->cell = cell;
		record->size = size;
		record->modObject = MakeRecord<NDb::SArenaModObject>(PHASED);
		CCombatTownBuilding *unit = new CCombatTownBuilding(battle.combat, record, battle.defender, CVec3(), 0, 0, level);
		battle.defender->AddUnit(unit);
		return unit;
	}
};

CHero *ArtilleryHero(int32_t level, CRMVersionTracker *tracker)
{
	// Skill 5 is the one under test. At level 0 it is left out of the list instead of being added
	// with level 0, while skills 7 and 54 are there at every level.
	std::vector<std::pair<int32_t, int32_t>> skills = {{7, 1}, {54, 1}};
	if (level > 0)
		skills.push_back({5, level});
	return MakeHero(tracker, 3, 0, 1, 0, skills, 2);
}

TEST_F(CombatMachinesTest, EachKindStartsWithItsBarAndWreck)
{
	SStackBattle battle;
	// Kinds 0 to 3 in order: ballista, catapult, caster and cart.
	CCombatWarMachine *ballista = AddMachine(battle, battle.attacker, 0);
	CCombatWarMachine *catapult = AddMachine(battle, battle.attacker, 1);
	CCombatWarMachine *caster = AddMachine(battle, battle.attacker, 2);
	CCombatWarMachine *cart = AddMachine(battle, battle.attacker, 3);
	EXPECT_EQ(ballista->GetWreckRenderObject()->GetModel()->GetRecordNumber(), 772);
	EXPECT_EQ(catapult->GetWreckRenderObject()->GetModel()->GetRecordNumber(), 791);
	EXPECT_EQ(cart->GetWreckRenderObject()->GetModel()->GetRecordNumber(), 773);
	// Kind 2 has no wreck object at all, so code that shows wrecks has to allow for null.
	EXPECT_EQ(caster->GetWreckRenderObject(), nullptr);
	// The wreck exists from the start but is hidden; breaking the machine adds the entry that
	// shows it.
	EXPECT_EQ(ballista->GetWreckRenderObject()->GetVisibility().back().visible, 0);
	// The bar runs from 0 to 1: the catapult begins full and ready to act, the cart begins empty.
	EXPECT_EQ(catapult->GetATBInfo()->GetPosition(), 1.0f);
	EXPECT_EQ(cart->GetATBInfo()->GetPosition(), 0.0f);
	EXPECT_TRUE(ballista->ActsOnItsOwn());
	EXPECT_TRUE(ballista->CanShoot());
	EXPECT_FALSE(catapult->CanShoot());
	EXPECT_EQ(ballista->GetCountAt(0), 1);
	EXPECT_EQ(ballista->GetTypeID(), MACHINE_CREATURE);
	EXPECT_EQ(ballista->GetName(), nstl::wstring(u"Ballista"));

	// The cart never moves; the catapult waits for a standing town building.
	cart->AdvanceATB(100000);
	EXPECT_EQ(cart->GetATBInfo()->GetPosition(), 0.0f);
	// The catapult began with a full bar, so it is emptied first; otherwise standing still could
	// not be told from being full already.
	catapult->ResetATB(0);
	catapult->AdvanceATB(500);
	EXPECT_EQ(catapult->GetATBInfo()->GetPosition(), 0.0f);
	// A wall of level 1 is enough to free the catapult: the same 500 that did nothing a moment ago
	// now moves its bar.
	AddBuilding(battle, 1, 0, 1);
	catapult->AdvanceATB(500);
	EXPECT_GT(catapult->GetATBInfo()->GetPosition(), 0.0f);
	// The ballista's starting bar is not fixed by this test, so the check compares before and
	// after instead of naming a value.
	const float ballistaBar = ballista->GetATBInfo()->GetPosition();
	ballista->AdvanceATB(500);
	EXPECT_GT(ballista->GetATBInfo()->GetPosition(), ballistaBar);
}

TEST_F(CombatMachinesTest, TheArtillerySkillSetsTheBallistasAttackAndDefence)
{
	// Indexed by the level of skill 5. Entry 0 is the record's own attack of 5, which holds while
	// the hero lacks the skill.
	const int32_t byLevel[] = {5, 10, 12, 15, 17};
	for (int32_t level = 0; level <= 4; ++level)
	{
		SStackBattle battle;
		battle.attacker->pHeroUnit = new CTestHero(ArtilleryHero(level, battle.tracker));
		CCombatWarMachine *ballista = AddMachine(battle, battle.attacker, 0);
		CCombatWarMachine *catapult = AddMachine(battle, battle.attacker, 1);
		CCombatWarMachine *caster = AddMachine(battle, battle.attacker, 2);
		EXPECT_EQ(ballista->GetAttack(), byLevel[level]) << level;
		// The ballista's defence follows its attack and not the record's defence of 4: even at
		// level 0 it is 5. The catapult beside it keeps 4.
		EXPECT_EQ(ballista->GetDefence(), ballista->GetAttack());
		EXPECT_EQ(catapult->GetAttack(), 5);
		EXPECT_EQ(catapult->GetDefence(), 4);
		// Damage times (Offence 3 + Knowledge 2); initiative doubled by skill 54.
		EXPECT_EQ(ballista->GetMinDamage(), 10);
		EXPECT_EQ(ballista->GetMaxDamage(), 35);
		// Skill 54 doubles the ballista's 8 to 16, while the catapult under the same hero stays at
		// 8.
		EXPECT_FLOAT_EQ(ballista->GetInitiative(), 16.0f);
		EXPECT_FLOAT_EQ(catapult->GetInitiative(), 8.0f);
		// The caster's school level for its spell is the artillery level itself, 0 to 4; the
		// ballista has none for the same spell.
		EXPECT_EQ(caster->GetSchoolLevel(NDb::Get<NDb::SSpell>(23)), level);
		EXPECT_EQ(ballista->GetSchoolLevel(NDb::Get<NDb::SSpell>(23)), 0);
	}
	// No hero unit is set here, which gives the base values behind the loop above: damage 2 to 7,
	// times 5, made 10 to 35, and initiative 8, doubled, made 16.
	SStackBattle plain;
	CCombatWarMachine *ballista = AddMachine(plain, plain.attacker, 0);
	EXPECT_EQ(ballista->GetMinDamage(), 2);
	EXPECT_EQ(ballista->GetMaxDamage(), 7);
	EXPECT_FLOAT_EQ(ballista->GetInitiative(), 8.0f);
}

TEST_F(CombatMachinesTest, AMachineBreaksAndShowsItsWreck)
{
	SStackBattle battle;
	CCombatWarMachine *ballista = AddMachine(battle, battle.attacker, 0);
	// TakeDamage returns how many units died. 50 - 30 leaves 20, so the answer is 0; the second 30
	// is more than the 20 left, so it returns 1 and health stops at 0 instead of going to -10.
	EXPECT_EQ(ballista->TakeDamage(100, 30), 0u);
	EXPECT_EQ(ballista->GetHealth(), 20);
	EXPECT_FALSE(ballista->IsDead());
	EXPECT_EQ(ballista->TakeDamage(200, 30), 1u);
	EXPECT_EQ(ballista->GetHealth(), 0);
	EXPECT_TRUE(ballista->IsDead());
	// The machine counts as dead even at time 0, before the hit at 200: the time asked for does
	// not bring it back.
	EXPECT_TRUE(ballista->IsDeadAt(0));
	ballista->PlayDeath(300);
	EXPECT_EQ(ballista->GetDeathTime(), 300u);
	const CRenderObject::SVisibilityEntry &wreck = ballista->GetWreckRenderObject()->GetVisibility().back();
	EXPECT_EQ(wreck.time, 300u);
	EXPECT_EQ(wreck.visible, 1);
	const CRenderObject::SVisibilityEntry &own = ballista->GetRenderObject()->GetVisibility().back();
	// The machine's own model is hidden 200 after its death at 300, while the wreck appears at 300
	// exactly. The two overlap, so the cell does not look empty in between.
	EXPECT_EQ(own.time, 500u);
	EXPECT_EQ(own.visible, 0);
	EXPECT_FALSE(battle.combat->GetEvents().empty());
	const float bar = ballista->GetATBInfo()->GetPosition();
	ballista->AdvanceATB(1000);
	EXPECT_EQ(ballista->GetATBInfo()->GetPosition(), bar) << "a broken machine waits";
	// Spending costs nothing and ends the turn.
	CCombatWarMachine *caster = AddMachine(battle, battle.attacker, 2);
	EXPECT_TRUE(caster->SpendSpellPoints(700, 1000));
	EXPECT_EQ(caster->GetATBInfo()->GetPosition(), 0.0f);
}

TEST_F(CombatMachinesTest, TownBuildingHealthFollowsKindLevelAndSiege)
{
	struct SCase
	{
		int32_t kind;
		int32_t level;
		// Given to the battle and not to the building. A wall of level 3 has 300 health at siege 0
		// and 350 at siege 25, so 25 adds 50.
		int32_t siege;
		int32_t health;
	};
	// The pairs that differ only in level show 100 health a level: kind 0 goes from 200 to 300
	// between levels 2 and 3, and kind 1 from 100 to 300 between levels 0 and 2. The kind sets the
	// base: at level 3, kinds 0 to 4 have 300, 400 by the same step, 400, 500 and 200.
	const SCase cases[] = {{0, 2, 0, 200}, {0, 3, 0, 300}, {0, 3, 25, 350}, {1, 2, 0, 300}, {1, 0, 0, 100}, {2, 3, 0, 400},
		{3, 2, 0, 400}, {3, 3, 0, 500}, {4, 3, 0, 200}, {5, 1, 0, 400}};
	for (const SCase &c : cases)
	{
		SStackBattle battle(nullptr, 6, c.siege);
		CCombatTownBuilding *building = AddBuilding(battle, 1, c.kind, c.level);
		EXPECT_EQ(building->GetHealth(), c.health) << "kind " << c.kind << " level " << c.level;
		EXPECT_EQ(building->GetMaxHealthValue(), c.health);
		// A building is no creature, so its type is -1, and its name is the same for the kinds
		// tried here.
		EXPECT_EQ(building->GetTypeID(), -1);
		EXPECT_EQ(building->GetName(), nstl::wstring(u"Tower"));
		EXPECT_FALSE(building->IsMobile());
	}
}

TEST_F(CombatMachinesTest, CellsDamagePhasesAndTheGate)
{
	SStackBattle battle;
	CCombatTownBuilding *gate = AddBuilding(battle, 1, 1, 3);
	TCombatCells cells;
	gate->GetCells(&cells);
	// From corner (3, 1) and size 2 by 3: columns 3 and 4 on rows 1 to 3, six cells. GetCell gives
	// the corner alone.
	const TCombatCells expected = {TCombatCell(3, 1), TCombatCell(4, 1), TCombatCell(3, 2), TCombatCell(4, 2), TCombatCell(3, 3),
		TCombatCell(4, 3)};
	EXPECT_EQ(cells, expected);
	int32_t x = 0, y = 0;
	gate->GetCell(&x, &y);
	EXPECT_EQ(TCombatCell(x, y), TCombatCell(3, 1));

	EXPECT_FALSE(CObj<CWorldCmd>(new CGateOpenClose(nullptr, true))->Execute());
	battle.combat->SetTime(250);
	EXPECT_TRUE(CObj<CWorldCmd>(new CGateOpenClose(battle.combat, true))->Execute());
	EXPECT_TRUE(gate->IsGateOpen());
	// Emptied before asking again, so that cells left from the first call cannot be taken for the
	// answer.
	cells.clear();
	gate->GetCells(&cells);
	EXPECT_TRUE(cells.empty()) << "an open gate takes no cell";
	EXPECT_TRUE(CObj<CWorldCmd>(new CGateOpenClose(battle.combat, false))->Execute());
	EXPECT_FALSE(gate->IsGateOpen());

	// Only the gate opens; a destroyed building takes no cell.
	CCombatTownBuilding *wall = AddBuilding(battle, 2, 0, 3, CVec2(6, 1), CVec2(1, 1));
	// The request is ignored without an error for a building of kind 0, so a caller has to read
	// IsGateOpen to know the result.
	wall->SetGateOpen(0, true);
	EXPECT_FALSE(wall->IsGateOpen());

	// 4 phase models and 400 health: 400, 200, 1 and 0 show 0, 1, 2 and 3.
	CCombatTownBuilding *tower = AddBuilding(battle, 3, 2, 3, CVec2(8, 1), CVec2(1, 1));
	// An assertion that stops the test, because the loop below indexes four objects.
	ASSERT_EQ(tower->GetPhaseRenderObjects().size(), 4u);
	// Taken one after another from 400 health: 400 - 0 = 400, then 200, then 1, then 0. The last
	// phase is kept for a destroyed building; a single point of health still shows phase 2.
	const int32_t damages[] = {0, 200, 199, 1};
	const int32_t phases[] = {0, 1, 2, 3};
	uint32_t time = 1000;
	for (int i = 0; i < 4; ++i, time += 100)
	{
		tower->TakeDamage(time, damages[i]);
		EXPECT_EQ(tower->GetPhaseIndex(), phases[i]);
		for (int32_t p = 0; p < 4; ++p)
		{
			const CRenderObject::SVisibilityEntry &entry = tower->GetPhaseRenderObjects()[p]->GetVisibility().back();
			// Each hit writes a new entry for all four phase objects, the hidden ones too. Even
			// the first hit, of 0 damage, does so, which is why time moves by 100 at each step.
			EXPECT_EQ(entry.time, time);
			EXPECT_EQ(entry.visible, p == phases[i] ? 1 : 0) << "health step " << i << " phase " << p;
		}
	}
	EXPECT_TRUE(tower->IsDead());
	cells.clear();
	tower->GetCells(&cells);
	EXPECT_TRUE(cells.empty());
}

TEST_F(CombatMachinesTest, TowersShootFromTheirLocatorWhileTheyStand)
{
	// The last argument makes the combat, so this battle runs on the arena that knows "ph_2"
	// instead of the default one.
	SStackBattle battle(nullptr, 6, 0, [](CRMVersionTracker *tracker) -> CCombat * { return new CLocatorCombat(tracker); });
	CCombatTownBuilding *keep = AddBuilding(battle, 1, 3, 1);
	CCombatTownBuilding *tower = AddBuilding(battle, 2, 2, 3, CVec2(8, 1), CVec2(1, 1));
	CCombatTownBuilding *inert = AddBuilding(battle, 3, 4, 3, CVec2(9, 1), CVec2(1, 1));
	CCombatTownBuilding *wall = AddBuilding(battle, 4, 0, 3, CVec2(9, 3), CVec2(1, 1));
	ASSERT_NE(keep->GetShooterRenderObject(), nullptr) << "the keep always has its shooter";
	EXPECT_EQ(tower->GetShooterRenderObject(), nullptr) << "no locator ph_1 on this arena";
	EXPECT_EQ(keep->GetATBInfo()->GetPosition(), 1.0f);
	EXPECT_TRUE(keep->CanShoot());
	EXPECT_TRUE(keep->IsActive());
	EXPECT_TRUE(keep->IsTargetable());
	// The tower, which got no shooter, neither acts nor can be aimed at, and the building of kind
	// 4 behaves alike. The wall has no such limit: it is active and a valid target.
	EXPECT_FALSE(tower->IsActive());
	EXPECT_FALSE(tower->IsTargetable());
	EXPECT_FALSE(inert->IsActive());
	EXPECT_FALSE(inert->IsTargetable());
	EXPECT_TRUE(wall->IsActive());
	EXPECT_TRUE(wall->IsTargetable());

	CCombatCreature *target = battle.AddStack(battle.attacker, 2, 5, 2, 4);
	// PlayShot returns the time the projectile arrives, hangs one attachment on the shooter for
	// the flight and keeps the building busy at least until the arrival.
	const uint32_t arrival = keep->PlayShot(2000, target);
	EXPECT_GT(arrival, 2000u);
	EXPECT_EQ(keep->GetShooterRenderObject()->GetAttachments().size(), 1u);
	EXPECT_GE(keep->GetBusyUntil(), arrival);

	keep->ResetATB(0);
	keep->AdvanceATB(300);
	EXPECT_GT(keep->GetATBInfo()->GetPosition(), 0.0f);
	// 1000 is more than any health in the table of the health test, so one hit destroys the keep.
	// The shooter is then hidden, shooting is off and the bar stays where it was.
	EXPECT_EQ(keep->TakeDamage(3000, 1000), 1u);
	EXPECT_EQ(keep->GetShooterRenderObject()->GetVisibility().back().visible, 0);
	EXPECT_FALSE(keep->CanShoot());
	const float bar = keep->GetATBInfo()->GetPosition();
	keep->AdvanceATB(300);
	EXPECT_EQ(keep->GetATBInfo()->GetPosition(), bar);
	tower->AdvanceATB(300);
	EXPECT_EQ(tower->GetATBInfo()->GetPosition(), 0.0f);

	// The town's buildings value makes the towers' bonus.
	EXPECT_EQ(keep->GetTownBonus(), 0);
	CObj<CTestTown> town = new CTestTown;
	battle.defender->pTown = town.GetPtr();
	EXPECT_EQ(keep->GetTownBonus(), 35);
	EXPECT_EQ(tower->GetTownBonus(), 25);
	EXPECT_EQ(wall->GetTownBonus(), 0);
}

TEST_F(CombatMachinesTest, MachinesAndBuildingsSaveLoadAndRollBack)
{
	SStackBattle battle;
	CCombatWarMachine *ballista = AddMachine(battle, battle.attacker, 0);
	CCombatTownBuilding *gate = AddBuilding(battle, 1, 1, 2);
	// Leaves the machine 50 - 20 = 30 health and the gate, with 300 at level 2, 180. The checks
	// after loading expect these numbers.
	ballista->TakeDamage(100, 20);
	gate->TakeDamage(100, 120);
	gate->SetGateOpen(100, true);
	battle.combat->SetTime(400);
	// The version is committed before the checksum is read, so that both stand for the same state.
	const int32_t version = battle.tracker->CommitVersion();
	const int32_t crc = battle.tracker->GetCRC();

	// A second version that undoes everything the first one set: the machine breaks, the gate is
	// destroyed and closed.
	ballista->TakeDamage(500, 100);
	ballista->PlayDeath(500);
	gate->TakeDamage(500, 1000);
	gate->SetGateOpen(500, false);
	battle.tracker->CommitVersion();
	EXPECT_NE(battle.tracker->GetCRC(), crc);
	battle.tracker->RestoreVersion(version);
	EXPECT_EQ(battle.tracker->GetCRC(), crc);
	// The pointers from before the rollback are still used: restoring a version puts the old state
	// back into the same objects.
	EXPECT_FALSE(ballista->IsDead());
	EXPECT_TRUE(gate->IsGateOpen());

	// Saved after the rollback, so the bytes hold the first version and the loaded checksum can be
	// compared with the same crc.
	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &battle.combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(tracker->GetCRC(), crc);
	// Army 1 is the attacker and army 0 the defender.
	CHeroArmy *attacker = dynamic_cast<CHeroArmy *>(loaded->GetArmy(1));
	CHeroArmy *defender = dynamic_cast<CHeroArmy *>(loaded->GetArmy(0));
	ASSERT_TRUE(attacker != nullptr && defender != nullptr);
	CCombatWarMachine *machine = dynamic_cast<CCombatWarMachine *>(attacker->units[0].GetPtr());
	CCombatTownBuilding *building = dynamic_cast<CCombatTownBuilding *>(defender->units[0].GetPtr());
	ASSERT_TRUE(machine != nullptr && building != nullptr);
	EXPECT_EQ(machine->GetHealth(), 30);
	EXPECT_EQ(machine->GetKind(), 0);
	EXPECT_NE(machine->GetWreckRenderObject(), nullptr);
	EXPECT_EQ(building->GetHealth(), 180);
	EXPECT_EQ(building->GetKind(), 1);
	EXPECT_TRUE(building->IsGateOpen());
	EXPECT_EQ(building->GetPhaseRenderObjects().size(), 4u);
	// Saving the loaded battle again must give the same bytes, which also catches fields that have
	// no check of their own here.
	EXPECT_EQ(SaveBattle(&tracker, &loaded), bytes);
}

TEST_F(CombatMachinesTest, AProjectileFliesAnArcOfTwentySteps)
{
	// Twenty steps need 21 points, as both ends are included; a smaller array would be overrun.
	CVec3 points[21];
	BuildProjectileArc(CVec3(0, 0, 1), CVec3(10, 0, 1), 0.1f, points);
	EXPECT_EQ(points[0], CVec3(0, 0, 1));
	EXPECT_EQ(points[20], CVec3(10, 0, 1));
	// Half way the arc rises by the distance times the height factor.
	EXPECT_FLOAT_EQ(points[10].x, 5.0f);
	EXPECT_FLOAT_EQ(points[10].z, 2.0f);
	// r = 0.25: 1 - (2r - 1)^2 = 0.75.
	EXPECT_FLOAT_EQ(points[5].z, 1.75f);

	// A quiet battle flies nothing.
	SStackBattle battle;
	CCombatWarMachine *ballista = AddMachine(battle, battle.attacker, 0);
	CCombatCreature *target = battle.AddStack(battle.defender, 2, 5, 8, 2);
	EXPECT_GT(ballista->PlayShot(100, target), 100u);
	EXPECT_EQ(ballista->GetRenderObject()->GetAttachments().size(), 1u);
	battle.combat->SetNoVisuals(true);
	// With visuals off the shot arrives at the moment it starts, and the attachment count stays at
	// the 1 left by the earlier shot.
	EXPECT_EQ(ballista->PlayShot(5000, target), 5000u);
	EXPECT_EQ(ballista->GetRenderObject()->GetAttachments().size(), 1u);
}
} // namespace
