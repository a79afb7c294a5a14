#pragma once
// Shared by the army and hero tests: a battle between two real armies, a
// creature unit standing for a stack of an adventure-map army (it loses
// whole creatures to damage and keeps spell effects by the shared list
// rules), a war machine stand-in, a guarded object that remembers the guards
// it lost, test records of creatures, artifacts and the attack model, and a
// world hero of a player.
#include <gtest/gtest.h>

#include <cstdint>

#include "world/combat/combat_army.h"
#include "world/combat/combat_hero.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/tests/combat_test_support.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_artifact.h"
#include "world/records/db_creature.h"
#include "world/records/db_spell.h"

namespace NArmyTest
{
using namespace NCombatTest;

// Creature records: health 10 each; the gold cost is the record number's
// entry here.
constexpr int32_t CREATURE_GOLD[][2] = {{1, 100}, {2, 50}, {3, 301}, {4, 1000}};
constexpr int32_t CREATURE_HEALTH = 10;
// The artifact record whose kind forbids retreat, and one of another kind.
constexpr int32_t ARTIFACT_NO_RETREAT = 106;
constexpr int32_t ARTIFACT_OTHER = 107;

template <class T> T *MakeRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

inline void SetUpArmyRecords()
{
	NDb::ClearCache();
	SetUpBarRecord();
	MakeRecord<NDb::SRPGStats>(NDb::SRPGStats::RECORD_IN_USE)->heroInitiative = 8;
	for (const auto &entry : CREATURE_GOLD)
	{
		NDb::SCreature *creature = MakeRecord<NDb::SCreature>(entry[0]);
		creature->health = CREATURE_HEALTH;
		creature->cost.nGold = entry[1];
	}
	MakeRecord<NDb::SArtifact>(ARTIFACT_NO_RETREAT)->kind = CCombatArmy::ARTIFACT_KIND_NO_RETREAT;
	MakeRecord<NDb::SArtifact>(ARTIFACT_OTHER)->kind = 7;
	MakeRecord<NDb::SCharacter>(CCombatHero::ATTACK_CHARACTER);
	for (int32_t spell : {4, 5, 8, 13, 19, 20, 21, 22, 28})
		MakeRecord<NDb::SSpell>(spell);
	NDb::PostLoadAll();
}

inline NDb::SSpell *Spell(int32_t number) { return NDb::Get<NDb::SSpell>(number); }

// A creature unit over an adventure-map stack: damage kills whole creatures
// off the stack; the stack at 0 is a dead unit.
class CArmyStack : public CTestUnit
{
	OBJECT_BASIC_METHODS(CArmyStack);

public:
	CObj<CCreature> pStack;
	int32_t nStartCount = 0;
	int32_t nCleanups = 0;
	int32_t nHits = 0;
	TSpellEffects effects;

	CArmyStack() = default;
	CArmyStack(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, CCreature *stack)
		: CTestUnit(combat, army, x, y), pStack(stack), nStartCount(stack->GetCount())
	{
	}

	CCreature *GetStack() override { return pStack; }
	int32_t GetStartCount() override { return nStartCount; }
	int32_t GetCountAt(uint32_t) override { return IsDead() ? 0 : pStack->GetCount(); }
	int32_t GetTotalHealthAt(uint32_t time) override { return GetCountAt(time) * CREATURE_HEALTH; }
	int32_t GetStartHealth() override { return nStartCount * CREATURE_HEALTH; }
	int32_t GetCurrentHealth() override { return pStack->GetCount() * CREATURE_HEALTH; }
	uint32_t TakeDamage(uint32_t time, int32_t damage) override
	{
		MarkChanged();
		++nHits;
		const int32_t left = pStack->GetCount() - damage / CREATURE_HEALTH;
		pStack->SetCount(left > 0 ? left : 0);
		RemoveSpellEffectsOfRecord(&effects, 8);
		if (left <= 0)
			Kill(time);
		return time;
	}
	void EndCombatCleanup() override
	{
		MarkChanged();
		++nCleanups;
	}
	void Kill(uint32_t time)
	{
		MarkChanged();
		effects.clear();
		CTestUnit::Kill(time);
	}
	// The stack's rules over the shared list.
	void AdvanceATB(uint32_t elapsedMs) override
	{
		if (IsDead())
			return;
		MarkChanged();
		AgeSpellEffects(&effects, elapsedMs + static_cast<uint32_t>(GetCarriedTime()));
		CTestUnit::AdvanceATB(elapsedMs);
	}
	void AddSpellEffect(NDb::SSpell *spell, uint32_t duration, int32_t power) override
	{
		MarkChanged();
		LaySpellEffect(&effects, GetCombat(), spell, static_cast<int32_t>(duration), power);
	}
	CObjectBase *FindSpellEffect(NDb::SSpell *spell) override { return FindSpellEffectIn(effects, spell); }
	void GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *out) override { CopySpellEffects(effects, out); }

	int Serialize(IBinSaver &saver) override
	{
		CTestUnit::Serialize(saver);
		saver.AddObj(20, &pStack);
		saver.Add(21, &nStartCount);
		saver.Add(22, &nCleanups);
		saver.Add(23, &nHits);
		saver.AddObjVector(24, &effects);
		return 0;
	}
};

// A war machine of a hero; damage destroys it.
class CArmyMachine : public CCombatBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CArmyMachine);

public:
	CObj<CWarMachine> pMachine;
	uint8_t bDead = 0;

	CArmyMachine() = default;
	CArmyMachine(ICombat *combat, ICombatArmy *army, CWarMachine *machine)
		: CCombatBase(combat, army, CVec3(), 0), pMachine(machine)
	{
	}

	CWarMachine *GetWarMachine() override { return pMachine; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = 0;
		*y = 0;
	}
	bool IsDead() override { return bDead != 0; }
	int32_t GetTotalHealthAt(uint32_t) override { return IsDead() ? 0 : 1; }
	uint32_t TakeDamage(uint32_t time, int32_t) override
	{
		ChangeValue(&bDead, static_cast<uint8_t>(1));
		return time;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CCombatBase>(this);
		saver.AddObj(2, &pMachine);
		saver.Add(3, &bDead);
		return 0;
	}
};

// A guarded map object that remembers the stacks it lost.
class CGuardedObject : public IAdvMapGuarded
{
	OBJECT_BASIC_METHODS(CGuardedObject);

public:
	nstl::vector<CObj<CCreature>> guards;
	nstl::vector<CPtr<CCreature>> removed;

	const nstl::vector<CObj<CCreature>> &GetGuards() override { return guards; }
	void RemoveGuard(CCreature *stack) override { removed.push_back(stack); }
	void OnGuardsDefeated(IWorld *) override {}
	int Serialize(IBinSaver &) override { return 0; }
};

// A battle between two real armies of two players (side 0's player may be
// left out: guards).
struct SArmyBattle
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CPlayer> attackerPlayer = new CPlayer(tracker, 1, PLAYER_HUMAN);
	CObj<CPlayer> defenderPlayer = new CPlayer(tracker, 2, PLAYER_HUMAN);
	CObj<CCombat> combat;
	CObj<CCombatArmy> attacker;
	CObj<CCombatArmy> defender;

	explicit SArmyBattle(bool turnBased = true, bool defenderHasPlayer = true)
	{
		combat = CreateCombat(tracker);
		combat->Init(nullptr, 4, 0, 2, false, 6, 0);
		combat->SetTurnBased(turnBased);
		attacker = new CCombatArmy(combat, attackerPlayer);
		defender = new CCombatArmy(combat, defenderHasPlayer ? defenderPlayer.GetPtr() : nullptr);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}

	CHero *MakeHero(CPlayer *player, int32_t level = 1)
	{
		SHeroInfo info;
		info.nLevel = level;
		return new CHero(player, tracker, info);
	}
	CCombatHero *AddHero(CCombatArmy *army, CHero *hero)
	{
		CCombatHero *unit = new CCombatHero(army, hero, combat->CellToPosition(TCombatCell(0, 4)), 1.5707964f);
		army->SetHero(unit);
		return unit;
	}
	CArmyStack *AddStack(CCombatArmy *army, int32_t creature, int32_t count, int32_t row = 1, CHero *hero = nullptr, int slot = -1)
	{
		CCreature *stack = CreateCreature(tracker, creature, count);
		if (hero != nullptr)
			hero->SetCreature(slot, stack);
		CArmyStack *unit = new CArmyStack(combat, army, 2, row, stack);
		army->AddUnit(unit);
		return unit;
	}
	CArmyMachine *AddMachine(CCombatArmy *army, int32_t kind, CHero *hero = nullptr)
	{
		CWarMachine *machine = CreateWarMachine(tracker, 30 + kind, kind);
		if (hero != nullptr)
			hero->AddWarMachine(machine);
		CArmyMachine *unit = new CArmyMachine(combat, army, machine);
		army->AddUnit(unit);
		return unit;
	}
};
} // namespace NArmyTest
