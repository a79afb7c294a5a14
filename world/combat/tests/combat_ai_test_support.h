/*
 * Gives the tests a small battle whose outcome follows from a few plain numbers. SAIBattle builds
 * the combat and both armies, and its Add places stacks in them. Damage enters through a stack's
 * TakeDamage, which turns the loss into a new count and a new health for the top creature. The
 * count, total health and death answers are read back from those same two fields, so an army's
 * defeat check follows the damage with no state of its own.
 */
#pragma once
// Shared by the tests of the army evaluation and the combat computer player:
// a stand-in creature stack with fixed numbers whose health and count fall
// with the damage it takes (every change versioned, so trials roll back), a
// stand-in hero, and an army that may have a hero.
#include <gtest/gtest.h>

#include <cstdint>

#include "world/combat/tests/combat_test_support.h"
#include "world/kingdom/creature.h"

namespace NAITest
{
using namespace NWorld;
using NCombatTest::CTestArmy;
using NCombatTest::CTestUnit;

// The numbers of a stack.
struct SStackStats
{
	int32_t count = 10;
	int32_t health = 10;
	int32_t minDamage = 2;
	int32_t maxDamage = 4;
	int32_t attack = 5;
	int32_t defence = 5;
	int32_t speed = 5;
	// No shots by default, so CanShoot answers false unless a test sets a number here.
	int32_t shots = 0;
};

class CAIStack : public CTestUnit
{
	OBJECT_BASIC_METHODS(CAIStack);

public:
	int32_t nCount = 0;
	// Health of one whole creature. It must stay above zero, because TakeDamage divides by it.
	int32_t nHealth = 1;
	// Health left of the top creature.
	int32_t nTopHealth = 1;
	int32_t nMinDamage = 0;
	int32_t nMaxDamage = 0;
	int32_t nAttack = 0;
	int32_t nDefence = 0;
	int32_t nSpeed = 0;
	int32_t nShots = 0;
	// Bit n: ability n.
	uint32_t nAbilities = 0;
	uint8_t bOnItsOwn = 0;
	// Spell record numbers.
	nstl::vector<int32_t> spells;

	// Leaves the count at 0, so such a stack answers as dead until its fields are filled.
	CAIStack() = default;
	CAIStack(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, const SStackStats &stats)
		: CTestUnit(combat, army, x, y), nCount(stats.count), nHealth(stats.health), nTopHealth(stats.health),
		  nMinDamage(stats.minDamage), nMaxDamage(stats.maxDamage), nAttack(stats.attack), nDefence(stats.defence),
		  nSpeed(stats.speed), nShots(stats.shots)
	{
	}

	bool IsDead() override { return nCount <= 0 || CTestUnit::IsDead(); }
	int32_t GetCountAt(uint32_t) override { return IsDead() ? 0 : nCount; }
	int32_t GetHealth() override { return nHealth; }
	int32_t GetMaxHealth() override { return nHealth; }
	// Only the top creature can be hurt: 8 creatures of 10 health with 5 left on top give 5 + 10 *
	// 7 = 75.
	int32_t GetTotalHealthAt(uint32_t) override { return IsDead() ? 0 : nTopHealth + nHealth * (nCount - 1); }
	int32_t GetMinDamage() override { return nMinDamage; }
	int32_t GetMaxDamage() override { return nMaxDamage; }
	int32_t GetAttack() override { return nAttack; }
	int32_t GetDefence() override { return nDefence; }
	int32_t GetSpeed() override { return nSpeed; }
	int32_t GetShots() override { return nShots; }
	bool CanShoot() override { return nShots > 0; }
	bool ActsOnItsOwn() override { return bOnItsOwn != 0; }
	// The range is checked before the shift, since shifting a 32-bit value by a negative number or
	// by 32 and more is undefined in C++.
	bool HasAbility(int32_t ability) override { return ability >= 0 && ability < 32 && (nAbilities & (1u << ability)) != 0; }
	void GetSpells(nstl::vector<NDb::SSpell *> *out) override
	{
		out->clear();
		for (int32_t spell : spells)
			if (NDb::SSpell *record = NDb::Get<NDb::SSpell>(spell))
				out->push_back(record);
	}
	uint32_t TakeDamage(uint32_t time, int32_t damage) override
	{
		if (IsDead() || damage <= 0)
			return time;
		// The damage is taken from the pooled health, so one hit can kill several creatures and
		// wound the next.
		const int32_t left = GetTotalHealthAt(time) - damage;
		MarkChanged();
		if (left <= 0)
		{
			nCount = 0;
			nTopHealth = 0;
			return PlayDeath(time);
		}
		// Rounds up, so a wounded creature still counts. With 10 creatures of 10 health and 25
		// damage, 75 is left: the count is 84 / 10 = 8 and the top creature keeps 75 - 70 = 5.
		nCount = (left + nHealth - 1) / nHealth;
		nTopHealth = left - nHealth * (nCount - 1);
		return time;
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestUnit>(this);
		saver.Add(2, &nCount);
		saver.Add(3, &nHealth);
		saver.Add(4, &nTopHealth);
		saver.Add(5, &nMinDamage);
		saver.Add(6, &nMaxDamage);
		saver.Add(7, &nAttack);
		saver.Add(8, &nDefence);
		saver.Add(9, &nSpeed);
		saver.Add(10, &nShots);
		saver.Add(11, &nAbilities);
		saver.Add(12, &spells);
		saver.Add(13, &bOnItsOwn);
		return 0;
	}
};

// An army whose hero (or none, owned like its units) comes first in the bar rules.
class CAIArmy : public CTestArmy
{
	OBJECT_BASIC_METHODS(CAIArmy);

public:
	// Held apart from the units, so IsDefeated and KillAll do not look at it. Null means the army
	// has no hero.
	CObj<ICombatHero> pHero;

	CAIArmy() = default;
	CAIArmy(ICombat *combat, IPlayer *player) : CTestArmy(combat, player) {}

	ICombatHero *GetHero() override { return pHero; }
	bool IsDefeated() override
	{
		for (const CObj<ICombatBase> &unit : units)
			if (IsValid(unit) && dynamic_cast<ICombatCreature *>(unit.GetPtr()) != nullptr && !unit->IsDead())
				return false;
		return true;
	}
	void KillAll() override
	{
		// Each stack is dealt exactly its total health, which leaves 0 and takes the death branch
		// of TakeDamage. Units of other classes are passed over.
		for (const CObj<ICombatBase> &unit : units)
			if (auto *stack = dynamic_cast<CAIStack *>(unit.GetPtr()); stack != nullptr && !stack->IsDead())
				stack->TakeDamage(0, stack->GetTotalHealthAt(0));
	}
	ICombatBase *GetReadyUnit() override
	{
		nstl::vector<CPtr<ICombatBase>> list;
		GetUnits(&list);
		return GetArmyReadyUnit(pHero.GetPtr(), list);
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestArmy>(this);
		saver.AddObj(2, &pHero);
		return 0;
	}
};

// A battle of two stand-in armies (no players unless given).
struct SAIBattle
{
	// Declared first, so it exists before the constructor body hands it to CreateCombat and is
	// released after the combat and the armies.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CCombat> combat;
	CObj<CAIArmy> attacker;
	CObj<CAIArmy> defender;

	explicit SAIBattle(int32_t arenaKind = 2, int32_t worldParamA = 4)
	{
		NCombatTest::SetUpBarRecord();
		combat = CreateCombat(tracker);
		combat->Init(nullptr, worldParamA, 0, arenaKind, false, 6, 0);
		combat->SetTurnBased(false);
		attacker = new CAIArmy(combat, nullptr);
		defender = new CAIArmy(combat, nullptr);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}
	CAIStack *Add(CAIArmy *army, int32_t x, int32_t y, const SStackStats &stats = SStackStats())
	{
		CAIStack *stack = new CAIStack(combat, army, x, y, stats);
		army->AddUnit(stack);
		return stack;
	}
};
} // namespace NAITest
