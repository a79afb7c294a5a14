#pragma once
// Shared by the tests of creature stacks, war machines and town buildings:
// record makers, a hero stand-in whose world hero carries chosen statistics
// and skills, and an army that can have that hero, a war machine of a kind,
// a town and the town's buildings.
#include <gtest/gtest.h>

#include "world/combat/combat_creature.h"
#include "world/combat/tests/combat_test_support.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_skill.h"
#include "world/records/db_spell.h"
#include "world/state/world_interface.h"

namespace NCombatTest
{
template <class T> T *MakeRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

// A creature record with the values the tests read.
inline NDb::SCreature *MakeCreatureRecord(int32_t number, int32_t attack, int32_t defence, int32_t health, int32_t shots = 0)
{
	NDb::SCreature *record = MakeRecord<NDb::SCreature>(number);
	record->attack = attack;
	record->defence = defence;
	record->health = health;
	record->shots = shots;
	record->minDamage = 2;
	record->maxDamage = 7;
	record->speed = 4;
	record->initiative = 8;
	record->weeklyGrowth = 10;
	record->nativeTerrain = 99;
	return record;
}

// The leader of a side as the units see it: its world hero and skills.
class CTestHero : public ICombatHero
{
	OBJECT_BASIC_METHODS(CTestHero);

public:
	CObj<CHero> pHero;
	CVec3 vPosition;

	CTestHero() = default;
	explicit CTestHero(CHero *hero) : pHero(hero) {}

	CHero *GetHero() override { return pHero; }
	bool HasSkill(int32_t n) override { return IsValid(pHero) && pHero->GetSkillLevel(n) > 0; }
	ICombat *GetCombat() override { return nullptr; }
	ICombatArmy *GetArmy() override { return nullptr; }
	const CVec3 *GetPosition() override { return &vPosition; }
	bool IsLarge() override { return true; }
	void GetCell(int32_t *x, int32_t *y) override { *x = *y = 0; }
	bool OccupiesCell(int32_t, int32_t) override { return false; }
	void GetCells(TCombatCells *) override {}
	int Serialize(IBinSaver &) override { return 0; }
};

// A side with optional hero, war machine kinds, town and town buildings.
class CHeroArmy : public CTestArmy
{
	OBJECT_BASIC_METHODS(CHeroArmy);

public:
	CObj<CTestHero> pHeroUnit;
	nstl::vector<int32_t> machineKinds;
	CPtr<IAdvMapTown> pTown;

	CHeroArmy() = default;
	CHeroArmy(ICombat *combat, CHero *hero) : CTestArmy(combat, nullptr)
	{
		if (hero != nullptr)
			pHeroUnit = new CTestHero(hero);
	}

	ICombatHero *GetHero() override { return pHeroUnit; }
	IAdvMapTown *GetTown() override { return pTown; }
	bool HasWarMachine(int32_t kind) override
	{
		for (int32_t k : machineKinds)
			if (k == kind)
				return true;
		return false;
	}
	void GetTownBuildings(nstl::vector<CPtr<ICombatTownBuilding>> *out) override
	{
		out->clear();
		for (const CObj<ICombatBase> &unit : units)
			if (ICombatTownBuilding *building = dynamic_cast<ICombatTownBuilding *>(unit.GetPtr()); IsValid(building))
				out->push_back(building);
	}
};

// A world hero with the statistics and the skills (record number, level).
inline CHero *MakeHero(CRMVersionTracker *tracker, int32_t offence, int32_t defence, int32_t level, int32_t speciality,
	const std::vector<std::pair<int32_t, int32_t>> &skills = {}, int32_t knowledge = 0)
{
	SHeroInfo info;
	info.nOffence = offence;
	info.nDefence = defence;
	info.nLevel = level;
	info.nSpeciality = speciality;
	info.nKnowledge = knowledge;
	for (const auto &[skill, skillLevel] : skills)
	{
		SHeroSkill entry;
		entry.pSkill = MakeRecord<NDb::SSkill>(skill);
		entry.nLevel = skillLevel;
		info.skills.push_back(entry);
	}
	return new CHero(nullptr, tracker, info);
}

// A battle whose attacker may have a hero.
struct SStackBattle
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CCombat> combat;
	CObj<CHeroArmy> attacker;
	CObj<CHeroArmy> defender;

	explicit SStackBattle(CHero *(*makeHero)(CRMVersionTracker *) = nullptr, int32_t terrain = 6, int32_t siege = 0,
		CCombat *(*makeCombat)(CRMVersionTracker *) = nullptr)
	{
		combat = makeCombat != nullptr ? makeCombat(tracker) : CreateCombat(tracker);
		combat->Init(nullptr, 4, 0, 2, false, terrain, siege);
		combat->SetTurnBased(true);
		attacker = new CHeroArmy(combat, makeHero != nullptr ? makeHero(tracker) : nullptr);
		defender = new CHeroArmy(combat, nullptr);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}
	// A stack of count creatures of the record at the cell, in the army.
	CCombatCreature *AddStack(CHeroArmy *army, int32_t record, int32_t count, int32_t x, int32_t y)
	{
		CCreature *stack = CreateCreature(tracker, record, count);
		CCombatCreature *unit = new CCombatCreature(combat, stack, army, combat->CellToPosition(TCombatCell(x, y)), 0);
		army->AddUnit(unit);
		return unit;
	}
};
} // namespace NCombatTest
