// The combat computer player: its comparison of outcomes, its choice in
// small hand-made battles (with the real command builders and attack rules
// on stand-in stacks), the give-up decision, and that every search leaves
// the world's checksum as it found it.
#include <gtest/gtest.h>

#include <string>

#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_ai.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/tests/combat_ai_test_support.h"
#include "world/game/world.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/kingdom/war_machine.h"

namespace
{
using namespace NAITest;

// A hero that stands off the grid and casts its spells.
class CAIHero : public CCombatBase, public ICombatHero
{
	OBJECT_BASIC_METHODS(CAIHero);

public:
	CAIHero() = default;
	CAIHero(ICombat *combat, ICombatArmy *army) : CCombatBase(combat, army, CVec3(), 0) {}
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = 0;
		*y = 0;
	}
	bool IsMobile() override { return false; }
	int32_t GetMinDamage() override { return nMinDamage; }
	int32_t GetMaxDamage() override { return nMaxDamage; }
	void GetSpells(nstl::vector<NDb::SSpell *> *out) override
	{
		out->clear();
		for (int32_t spell : spells)
			if (NDb::SSpell *record = NDb::Get<NDb::SSpell>(spell))
				out->push_back(record);
	}
	CHero *GetHero() override { return pWorldHero; }
	using CCombatBase::SetBar;
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CCombatBase>(this);
		saver.Add(2, &nMinDamage);
		saver.Add(3, &nMaxDamage);
		saver.Add(4, &spells);
		saver.AddObj(5, &pWorldHero);
		return 0;
	}

	int32_t nMinDamage = 0;
	int32_t nMaxDamage = 0;
	nstl::vector<int32_t> spells;
	// The adventure-map hero behind it, for its skills and artifacts.
	CObj<CHero> pWorldHero;
};

// A war machine of a kind: a shooter with fixed damage.
class CAIMachine : public CCombatBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CAIMachine);

public:
	CObj<CWarMachine> pMachine;

	CAIMachine() = default;
	CAIMachine(ICombat *combat, ICombatArmy *army, int32_t kind)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(1, 1)), 0),
		  pMachine(CreateWarMachine(combat->GetVersionTracker(), 29, kind))
	{
	}
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = 1;
		*y = 1;
	}
	bool IsMobile() override { return false; }
	CWarMachine *GetWarMachine() override { return pMachine; }
	bool ActsOnItsOwn() override { return true; }
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetMinDamage() override { return 30; }
	int32_t GetMaxDamage() override { return 30; }
	bool CanShoot() override { return true; }
	using CCombatBase::SetBar;
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CCombatBase>(this);
		saver.AddObj(2, &pMachine);
		return 0;
	}
};

// A town the defending army stands for.
class CAITown : public CRMBase, public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CAITown);

public:
	void SetHero(CHero *, bool) override {}
	CHero *GetHero(bool) override { return nullptr; }
};

// The defending army of a town.
class CTownArmy : public CAIArmy
{
	OBJECT_BASIC_METHODS(CTownArmy);

public:
	CObj<CAITown> pTown = new CAITown;

	CTownArmy() = default;
	CTownArmy(ICombat *combat, IPlayer *player) : CAIArmy(combat, player) {}
	IAdvMapTown *GetTown() override { return pTown; }
};

// A stack that blows do not harm.
class CUnhurtStack : public CAIStack
{
	OBJECT_BASIC_METHODS(CUnhurtStack);

public:
	using CAIStack::CAIStack;
	CUnhurtStack() = default;
	uint32_t TakeDamage(uint32_t time, int32_t) override { return time; }
};

SArmyEvaluation Record(int32_t enemyCreatureHealth, int32_t enemyDamage, int32_t enemyHealth, int32_t ownHealth = 100)
{
	SArmyEvaluation record;
	record.sides[0] = {enemyDamage, enemyHealth, enemyCreatureHealth, 2.0f, 1.0f, 1.0f};
	record.sides[1] = {50, ownHealth, ownHealth, 2.0f, 1.0f, 1.0f};
	return record;
}

class CombatAITest : public ::testing::Test
{
protected:
	void SetUp() override { NDb::ClearCache(); }
	void TearDown() override { NDb::ClearCache(); }

	// The battle's checksum after a commit.
	static int32_t Checksum(SAIBattle &battle)
	{
		battle.tracker->CommitVersion();
		return battle.tracker->GetCRC();
	}
	// The choice, checked to leave the world as it was.
	static CObj<CWorldCmd> Choose(SAIBattle &battle, CAIArmy *army, bool flag = true)
	{
		const int32_t before = Checksum(battle);
		CObj<CWorldCmd> command = ChooseCreatureAction(battle.combat, army, flag);
		EXPECT_EQ(Checksum(battle), before);
		return command;
	}
	static void MakeReady(CAIStack *stack) { stack->SetBar(1.0f, 0); }
};

TEST_F(CombatAITest, TheScoresTruncateEachProductBeforeTheSubtraction)
{
	SArmyEvaluation record;
	record.sides[0] = {10, 30, 20, 1.5f, 2.5f, 1.1f};
	record.sides[1] = {7, 11, 5, 2.5f, 1.5f, 0.9f};
	// trunc(1.1 x 1.5 x 10) - trunc(0.9 x 2.5 x 7) = 16 - 15.
	EXPECT_EQ(ScoreDamage(record), 1);
	// trunc(20 x 2.5) - trunc(5 x 1.5) = 50 - 7.
	EXPECT_EQ(ScoreCreatureHealth(record), 43);
	// trunc(30 x 2.5) - trunc(11 x 1.5) = 75 - 16.
	EXPECT_EQ(ScoreHealth(record), 59);
	// trunc(11 x 1.5 + 7 x 2.5) = 34; trunc(30 x 2.5 + 10 x 1.5) = 90.
	EXPECT_EQ(GetOwnStrength(record), 34);
	EXPECT_EQ(GetEnemyStrength(record), 90);

	const SArmyEvaluation worst = GetWorstEvaluation();
	EXPECT_EQ(worst.sides[0].damage, 0x0FFFFFFF);
	EXPECT_EQ(worst.sides[0].health, 0x0FFFFFFF);
	EXPECT_EQ(worst.sides[0].creatureHealth, 0x0FFFFFFF);
	EXPECT_EQ(worst.sides[0].damageFactor, 1.0f);
	EXPECT_EQ(worst.sides[1].damage, 0);
	EXPECT_EQ(worst.sides[1].defence, 0.0f);
}

TEST_F(CombatAITest, AnOutcomeIsBetterByKillsThenDamageThenCreatureHealthThenHealth)
{
	struct SCase
	{
		const char *why;
		SArmyEvaluation candidate;
		SArmyEvaluation best;
		bool better;
	};
	const SCase cases[] = {
		{"the last enemy creature dies", Record(0, 500, 900), Record(1, 0, 1), true},
		{"the best already kills the last", Record(1, 0, 1), Record(0, 500, 900), false},
		{"both kill: less damage", Record(0, 10, 900), Record(0, 20, 0), true},
		{"less enemy damage", Record(50, 10, 50), Record(50, 20, 50), true},
		{"more enemy damage", Record(10, 30, 10), Record(50, 20, 50), false},
		{"same damage, less creature health", Record(40, 20, 90), Record(50, 20, 50), true},
		{"same damage, more creature health", Record(60, 20, 10), Record(50, 20, 50), false},
		{"less health", Record(50, 20, 40), Record(50, 20, 50), true},
		{"a complete tie", Record(50, 20, 50), Record(50, 20, 50), true},
		{"more health", Record(50, 20, 60), Record(50, 20, 50), false},
		{"anything beats the worst record", Record(5000, 5000, 5000), GetWorstEvaluation(), true},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(IsBetterOutcome(c.candidate, c.best), c.better) << c.why;
}

TEST_F(CombatAITest, OnlyAFullBarActsAndABusyCombatGivesNothing)
{
	SAIBattle battle;
	CAIStack *own = battle.Add(battle.attacker, 3, 4);
	battle.Add(battle.defender, 7, 4);
	own->SetBar(0.999f, 0);
	EXPECT_EQ(Choose(battle, battle.attacker), nullptr);
	MakeReady(own);
	EXPECT_NE(Choose(battle, battle.attacker), nullptr);

	// Busy: an animation of the enemy runs past the present time.
	battle.combat->SetTime(100);
	own->PlayDeath(100);
	battle.tracker->CommitVersion();
	ASSERT_TRUE(battle.combat->IsBusy());
	EXPECT_EQ(Choose(battle, battle.attacker), nullptr);
}

TEST_F(CombatAITest, AReadyHeroActsFirstAndAtSettingZeroAComputerHeroDefends)
{
	SAIBattle battle(2, 0);
	CAIHero *hero = new CAIHero(battle.combat, battle.attacker);
	battle.attacker->pHero = hero;
	hero->SetBar(1.0f, 0);
	CAIStack *own = battle.Add(battle.attacker, 3, 4);
	MakeReady(own);
	battle.Add(battle.defender, 7, 4);

	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	ASSERT_NE(dynamic_cast<CDefendCreatureCmd *>(command.GetPtr()), nullptr);
	ASSERT_TRUE(ExecuteCommand(battle.tracker, command));
	// The hero defended: its bar fell back, the stack's is still full.
	EXPECT_LT(hero->GetATBInfo()->GetPosition(), 1.0f);
	EXPECT_EQ(own->GetATBInfo()->GetPosition(), 1.0f);
}

TEST_F(CombatAITest, TheStackAttacksTheEnemyItCanKill)
{
	SAIBattle battle;
	// Ten blows of 5: 50 damage.
	CAIStack *own = battle.Add(battle.attacker, 4, 4, {10, 30, 5, 5, 5, 5, 5, 0});
	MakeReady(own);
	// Two glass cannons of 5 health next to it, and a wall of 20 x 50 health
	// whose damage is as high but which loses only one creature to the blow.
	CAIStack *glass = battle.Add(battle.defender, 5, 4, {2, 5, 10, 10, 5, 5, 5, 0});
	battle.Add(battle.defender, 4, 5, {20, 50, 1, 1, 5, 5, 5, 0});
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	auto *attack = dynamic_cast<CMoveAttackCreatureCmd *>(command.GetPtr());
	ASSERT_NE(attack, nullptr);
	EXPECT_EQ(attack->GetUnit(), static_cast<ICombatBase *>(own));
	EXPECT_EQ(attack->GetTarget(), static_cast<ICombatBase *>(glass));
}

TEST_F(CombatAITest, OfTwoEqualOutcomesTheLaterEnemyIsChosen)
{
	SAIBattle battle;
	CAIStack *own = battle.Add(battle.attacker, 4, 4, {10, 30, 5, 5, 5, 5, 5, 0});
	MakeReady(own);
	// Two equal glass cannons, and a wall that loses one weak creature to the blow.
	battle.Add(battle.defender, 5, 4, {1, 5, 10, 10, 5, 5, 5, 0});
	CAIStack *later = battle.Add(battle.defender, 4, 5, {1, 5, 10, 10, 5, 5, 5, 0});
	battle.Add(battle.defender, 7, 7, {5, 50, 1, 1, 5, 5, 5, 0});
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	auto *attack = dynamic_cast<CMoveAttackCreatureCmd *>(command.GetPtr());
	ASSERT_NE(attack, nullptr);
	EXPECT_EQ(attack->GetTarget(), static_cast<ICombatBase *>(later));
}

TEST_F(CombatAITest, AStackWithShotsShoots)
{
	SAIBattle battle;
	CAIStack *archers = battle.Add(battle.attacker, 3, 2, {10, 10, 2, 3, 5, 5, 5, 12});
	MakeReady(archers);
	CAIStack *far = battle.Add(battle.defender, 7, 6, {3, 10, 1, 1, 5, 5, 5, 0});
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	auto *shot = dynamic_cast<CShootCreatureCmd *>(command.GetPtr());
	ASSERT_NE(shot, nullptr);
	EXPECT_EQ(shot->GetShooter(), static_cast<ICombatBase *>(archers));
	EXPECT_EQ(shot->GetTarget(), static_cast<ICombatBase *>(far));
}

TEST_F(CombatAITest, WithNothingToAttackTheStackDefends)
{
	SAIBattle battle;
	CAIStack *own = battle.Add(battle.attacker, 3, 4);
	MakeReady(own);
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	ASSERT_NE(dynamic_cast<CDefendCreatureCmd *>(command.GetPtr()), nullptr);
	ASSERT_TRUE(ExecuteCommand(battle.tracker, command));
	EXPECT_LT(own->GetATBInfo()->GetPosition(), 1.0f);
}

TEST_F(CombatAITest, AHopelessSideIsResolvedAtOnce)
{
	SAIBattle battle;
	battle.Add(battle.attacker, 3, 4, {1, 10, 1, 1, 5, 5, 5, 0});
	battle.Add(battle.defender, 7, 4, {50, 10, 5, 5, 5, 5, 5, 0});
	battle.tracker->CommitVersion();
	const int32_t version = battle.tracker->CommitVersion();
	EXPECT_EQ(ResolveInstantly(battle.combat, 3000), 0u);
	EXPECT_TRUE(battle.attacker->IsDefeated());
	EXPECT_FALSE(battle.defender->IsDefeated());
	battle.tracker->RestoreVersion(version);
	EXPECT_FALSE(battle.attacker->IsDefeated());

	// An even fight is left to be played.
	SAIBattle even;
	even.Add(even.attacker, 3, 4);
	even.Add(even.defender, 7, 4);
	EXPECT_EQ(ResolveInstantly(even.combat, 3000), 3000u);
	EXPECT_FALSE(even.attacker->IsDefeated());
	EXPECT_FALSE(even.defender->IsDefeated());
}

TEST_F(CombatAITest, AReadyHeroStrikesTheEnemyWhereItPays)
{
	SAIBattle battle;
	NDb::SSpell *strike = NHeroTest::MakeRecord<NDb::SSpell>(13);
	CAIHero *hero = new CAIHero(battle.combat, battle.attacker);
	hero->nMinDamage = 20;
	hero->nMaxDamage = 20;
	hero->spells.push_back(13);
	battle.attacker->pHero = hero;
	hero->SetBar(1.0f, 0);
	battle.Add(battle.attacker, 3, 4);
	battle.Add(battle.defender, 7, 2, {20, 50, 1, 1, 5, 5, 5, 0});
	CAIStack *glass = battle.Add(battle.defender, 7, 6, {1, 15, 10, 10, 5, 5, 5, 0});
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	auto *attack = dynamic_cast<CHeroAttackCmd *>(command.GetPtr());
	ASSERT_NE(attack, nullptr);
	EXPECT_EQ(attack->GetHero(), static_cast<ICombatBase *>(hero));
	EXPECT_EQ(attack->GetTarget(), static_cast<ICombatBase *>(glass));
	EXPECT_EQ(attack->GetStrike(), strike);
}

// Spell 5 hits one enemy for 10 at any distance; the enemy is out of the
// stack's reach. A computer stack at setting 0 does not look at its spells.
TEST_F(CombatAITest, AStackCastsWhenItPaysAndAtSettingZeroAComputerStackOnlyAttacks)
{
	NDb::SSpell *hits = NHeroTest::MakeRecord<NDb::SSpell>(5);
	hits->needsTarget = 1;
	hits->level = 1;
	for (int32_t setting : {4, 0})
	{
		SAIBattle battle(2, setting);
		CAIStack *caster = battle.Add(battle.attacker, 3, 2, {5, 10, 1, 1, 5, 5, 2, 0});
		caster->spells.push_back(5);
		MakeReady(caster);
		CAIStack *glass = battle.Add(battle.defender, 8, 7, {1, 10, 20, 20, 5, 5, 5, 0});
		CObj<CWorldCmd> command = Choose(battle, battle.attacker);
		if (setting > 0)
		{
			auto *cast = dynamic_cast<CCastCombatSpellCmd *>(command.GetPtr());
			ASSERT_NE(cast, nullptr);
			EXPECT_EQ(cast->GetSpell(), hits);
			EXPECT_EQ(cast->GetCaster(), static_cast<ICombatBase *>(caster));
			EXPECT_EQ(cast->GetTarget(), static_cast<ICombatBase *>(glass));
			EXPECT_EQ(cast->GetCell(), TCombatCell(8, 7));
		}
		else
		{
			auto *walk = dynamic_cast<CMoveAttackCreatureCmd *>(command.GetPtr());
			ASSERT_NE(walk, nullptr);
			EXPECT_EQ(walk->GetUnit(), static_cast<ICombatBase *>(caster));
		}
	}
}

// A cast whose outcome equals the best attack's wins: of equal outcomes the
// spell is taken.
TEST_F(CombatAITest, ASpellThatTiesTheBestAttackIsCast)
{
	// Strengthening (spell 9, untargeted) changes nothing the stand-in stacks
	// report, and the enemy takes no harm from blows: every candidate leaves
	// the armies as they are.
	NDb::SSpell *idle = NHeroTest::MakeRecord<NDb::SSpell>(9);
	idle->needsTarget = 0;
	idle->level = 1;
	SAIBattle battle(2, 4);
	CAIStack *caster = battle.Add(battle.attacker, 4, 4, {5, 10, 0, 0, 5, 5, 5, 0});
	caster->spells.push_back(9);
	MakeReady(caster);
	battle.defender->AddUnit(new CUnhurtStack(battle.combat, battle.defender, 5, 4, {5, 10, 0, 0, 5, 5, 5, 0}));
	CObj<CWorldCmd> command = Choose(battle, battle.attacker);
	auto *cast = dynamic_cast<CCastCombatSpellCmd *>(command.GetPtr());
	ASSERT_NE(cast, nullptr);
	EXPECT_EQ(cast->GetSpell(), idle);
}

// A ballista shoots where it pays; a catapult with no town building to aim
// at and a machine of no known kind defend.
TEST_F(CombatAITest, AWarMachineActsByItsKind)
{
	struct SCase
	{
		int32_t kind;
		const char *expected;
	};
	for (const SCase &c : {SCase{0, "shot"}, SCase{1, "defend"}, SCase{3, "defend"}})
	{
		SAIBattle battle;
		CAIMachine *machine = new CAIMachine(battle.combat, battle.attacker, c.kind);
		battle.attacker->AddUnit(machine);
		machine->SetBar(1.0f, 0);
		battle.Add(battle.defender, 7, 2, {20, 50, 1, 1, 5, 5, 5, 0});
		CAIStack *glass = battle.Add(battle.defender, 7, 6, {1, 15, 10, 10, 5, 5, 5, 0});
		CObj<CWorldCmd> command = Choose(battle, battle.attacker);
		if (std::string(c.expected) == "shot")
		{
			auto *shot = dynamic_cast<CShootCreatureCmd *>(command.GetPtr());
			ASSERT_NE(shot, nullptr);
			EXPECT_EQ(shot->GetShooter(), static_cast<ICombatBase *>(machine));
			EXPECT_EQ(shot->GetTarget(), static_cast<ICombatBase *>(glass));
		}
		else
		{
			EXPECT_NE(dynamic_cast<CDefendCreatureCmd *>(command.GetPtr()), nullptr) << c.kind;
		}
	}
}

// A stack that acts on its own leaps (spell 27) to its stored cell; any
// other ready unit waits for its player.
TEST_F(CombatAITest, OnlyAUnitThatActsOnItsOwnGetsAnAutomaticAction)
{
	NDb::SSpell *leap = NHeroTest::MakeRecord<NDb::SSpell>(27);
	SAIBattle battle;
	CAIStack *own = battle.Add(battle.attacker, 3, 4);
	MakeReady(own);
	battle.Add(battle.defender, 7, 4);
	EXPECT_EQ(ChooseAutomaticAction(battle.combat, battle.attacker), nullptr);
	own->bOnItsOwn = 1;
	CObj<CWorldCmd> command = ChooseAutomaticAction(battle.combat, battle.attacker);
	auto *cast = dynamic_cast<CCastCombatSpellCmd *>(command.GetPtr());
	ASSERT_NE(cast, nullptr);
	EXPECT_EQ(cast->GetSpell(), leap);
	EXPECT_EQ(cast->GetTarget(), nullptr);
	EXPECT_EQ(cast->GetCaster(), static_cast<ICombatBase *>(own));
}

// A war machine whose skill the hero has waits for its player: first aid
// (skill 6) for the first-aid tent, ballistics (7) for the ballista,
// artillery (8) for the catapult; another skill leaves it to act on its own.
TEST_F(CombatAITest, AWarMachineWaitsForItsPlayerWhenTheHeroHasItsSkill)
{
	NHeroTest::InstallTestRecords();
	struct SCase
	{
		int32_t kind;
		int32_t skill;
		bool waits;
	};
	const SCase cases[] = {{0, 7, true}, {2, 6, true}, {1, 8, true}, {0, 6, false}, {2, 8, false}, {1, 7, false}};
	for (const SCase &c : cases)
	{
		SAIBattle battle;
		CObj<CWorld> world = CreateWorld(battle.tracker, 3, 0);
		IPlayer *human = CreatePlayer(world, 1, PLAYER_HUMAN);
		SHeroInfo info = NHeroTest::HeroInfo();
		NHeroTest::MakeSkill(c.skill, nullptr); // a skill of its own level
		NHeroTest::GiveSkill(&info, c.skill, 1);
		CAIHero *hero = new CAIHero(battle.combat, battle.attacker);
		hero->pWorldHero = new CHero(human, battle.tracker, info);
		battle.attacker->pHero = hero;
		CAIMachine *machine = new CAIMachine(battle.combat, battle.attacker, c.kind);
		battle.attacker->AddUnit(machine);
		machine->SetBar(1.0f, 0);
		battle.Add(battle.defender, 7, 2, {20, 50, 1, 1, 5, 5, 5, 0});
		ASSERT_EQ(battle.attacker->GetReadyUnit(), static_cast<ICombatBase *>(machine));
		CObj<CWorldCmd> command = ChooseAutomaticAction(battle.combat, battle.attacker);
		EXPECT_EQ(command == nullptr, c.waits) << "kind " << c.kind << " skill " << c.skill;
	}
}

// An artifact of kind 6 on either side's hero forbids giving up, worn in an
// equipment slot or carried.
TEST_F(CombatAITest, AnArtifactOfKindSixOnEitherSideForbidsGivingUp)
{
	NHeroTest::InstallTestRecords();
	struct SCase
	{
		bool ownSide;
		int32_t slot;
	};
	for (const SCase &c : {SCase{true, 2}, SCase{false, 2}, SCase{true, 8}, SCase{true, -1}, SCase{false, -1}})
	{
		const bool ownSide = c.ownSide;
		SCOPED_TRACE(std::string(ownSide ? "own hero" : "enemy hero") + ", slot " + std::to_string(c.slot));
		SAIBattle battle(2, 3);
		CObj<CWorld> world = CreateWorld(battle.tracker, 3, 0);
		IPlayer *computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		computer->SetResources(SResources(0, 0, 0, 0, 0, 0, 10000));
		CAIArmy *own = new CAIArmy(battle.combat, computer);
		battle.combat->SetArmy(own, false);
		CAIArmy *enemy = new CAIArmy(battle.combat, nullptr);
		battle.combat->SetArmy(enemy, true);
		battle.Add(own, 3, 4, {10, 10, 3, 3, 5, 5, 5, 0});
		battle.Add(enemy, 7, 4, {100, 100, 1, 1, 5, 20, 5, 0});
		// A weak defender that can pay gives up (as in the case above)...
		ASSERT_TRUE(ShouldRetreat(battle.combat, own));
		// ...unless a hero of either side carries the artifact.
		CAIArmy *carrier = ownSide ? own : enemy;
		CAIHero *hero = new CAIHero(battle.combat, carrier);
		hero->pWorldHero = new CHero(computer, battle.tracker, NHeroTest::HeroInfo());
		hero->pWorldHero->EquipArtifact(new CArtifact(battle.tracker, NHeroTest::ArtifactOfKind(6)), c.slot);
		ASSERT_EQ(hero->pWorldHero->GetUnequipped().size(), c.slot < 0 ? 1u : 0u);
		carrier->pHero = hero;
		EXPECT_FALSE(ShouldRetreat(battle.combat, own));
	}
}

// The numbers of ShouldRetreat: a defender at setting 3 gives up below 5 %
// of the strength, an attacker never (its threshold is negative).
TEST_F(CombatAITest, AComputerArmyGivesUpALostCombatWhenItCanPay)
{
	struct SCase
	{
		const char *why;
		bool attackerSide;
		bool inTown;
		int32_t gold;
		SStackStats own;
		bool retreats;
	};
	const SStackStats weak = {10, 10, 3, 3, 5, 5, 5, 0};
	const SStackStats doomed = {1, 10, 3, 3, 5, 5, 5, 0};
	const SCase cases[] = {
		{"a weak defender that can pay", false, false, 10000, weak, true},
		{"a weak defender short of gold", false, false, 2499, weak, false},
		{"a weak attacker", true, false, 10000, weak, false},
		{"a town's defence", false, true, 10000, weak, false},
		{"destroyed at once, even without gold", false, false, 0, doomed, true},
		{"a town is defended even then", false, true, 0, doomed, false},
	};
	for (const SCase &c : cases)
	{
		SAIBattle battle(2, 3);
		CObj<CWorld> world = CreateWorld(battle.tracker, 3, 0);
		IPlayer *computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		computer->SetResources(SResources(0, 0, 0, 0, 0, 0, c.gold));
		CAIArmy *own = c.inTown ? new CTownArmy(battle.combat, computer) : new CAIArmy(battle.combat, computer);
		battle.combat->SetArmy(own, c.attackerSide);
		CAIArmy *enemy = new CAIArmy(battle.combat, nullptr);
		battle.combat->SetArmy(enemy, !c.attackerSide);
		battle.Add(own, 3, 4, c.own);
		// A wall: huge health and defence, little damage.
		battle.Add(enemy, 7, 4, {100, 100, 1, 1, 5, 20, 5, 0});
		const int32_t before = Checksum(battle);
		EXPECT_EQ(ShouldRetreat(battle.combat, own), c.retreats) << c.why;
		EXPECT_EQ(Checksum(battle), before) << c.why;
		EXPECT_FALSE(own->IsDefeated()) << c.why;
	}
}

TEST_F(CombatAITest, AnArmyWithoutAPlayerNeverGivesUp)
{
	SAIBattle battle;
	battle.Add(battle.attacker, 3, 4, {1, 10, 1, 1, 5, 5, 5, 0});
	battle.Add(battle.defender, 7, 4, {50, 10, 5, 5, 5, 5, 5, 0});
	const int32_t before = Checksum(battle);
	EXPECT_FALSE(ShouldRetreat(battle.combat, battle.attacker));
	EXPECT_EQ(Checksum(battle), before);
}
} // namespace

REGISTER_CLASS(0x0CA20001, NAITest::CAIStack)
REGISTER_CLASS(0x0CA20002, NAITest::CAIArmy)
REGISTER_CLASS(0x0CA20003, CAIHero)
REGISTER_CLASS(0x0CA20004, CAITown)
REGISTER_CLASS(0x0CA20006, CAIMachine)
REGISTER_CLASS(0x0CA20005, CTownArmy)
REGISTER_CLASS(0x0CA20007, CUnhurtStack)
