#pragma once
// Stand-ins of the blow, event and command tests: a creature stack with set
// values (attack, damage, count, health, abilities, shots) that takes damage
// like a stack does, a hero with a world hero behind it, and a side whose
// hero and town buildings the test chooses.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/string_utils.h"
#include "world/combat/tests/combat_test_support.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_skill.h"
#include "world/records/db_spell.h"
#include "world/records/value_records.h"
#include "world/state/version_tracker.h"

namespace NBlowTest
{
using namespace NCombatTest;

// A creature stack whose values the test sets.
class CBlowUnit : public CTestUnit
{
	OBJECT_BASIC_METHODS(CBlowUnit);

public:
	int32_t nAttack = 10;
	int32_t nDefence = 10;
	int32_t nMinDamage = 1;
	int32_t nMaxDamage = 1;
	int32_t nCount = 10;
	int32_t nMaxHealth = 10;
	int32_t nTopHealth = 10;
	uint32_t nAbilities = 0;
	uint8_t bCanShoot = 0;
	uint8_t bFar = 0;
	int32_t nRetaliations = 1;
	int32_t nSpeed = 4;
	uint8_t bFlies = 0;
	uint8_t bMobile = 1;
	uint8_t bDefending = 0;
	// What the test reads back: the answers of its hits, its bar resets, the
	// cells and ability its last special blow was handed (-1: none yet).
	std::vector<int32_t> hitAnswers;
	TCombatCells specialCells;
	int32_t nSpecialAbility = -1;
	int32_t nResets = 0;
	uint32_t nLastReset = 0;
	// The one spell effect the unit carries, and its spell.
	CPtr<CObjectBase> pEffect;
	CPtr<NDb::SSpell> pEffectSpell;

	CBlowUnit() = default;
	CBlowUnit(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, bool large = false) : CTestUnit(combat, army, x, y, large) {}

	void SetAbilities(std::initializer_list<int32_t> abilities)
	{
		nAbilities = 0;
		for (int32_t n : abilities)
			nAbilities |= 1u << n;
	}
	nstl::wstring GetName() override { return NStr::ToWideString(nstl::string("Stack")); }
	int32_t GetAttack() override { return nAttack; }
	int32_t GetDefence() override { return nDefence; }
	int32_t GetMinDamage() override { return nMinDamage; }
	int32_t GetMaxDamage() override { return nMaxDamage; }
	int32_t GetCountAt(uint32_t) override { return bDead ? 0 : nCount; }
	int32_t GetMaxHealth() override { return nMaxHealth; }
	int32_t GetHealth() override { return nTopHealth; }
	bool HasAbility(int32_t n) override { return n >= 0 && n < 32 && (nAbilities & (1u << n)) != 0; }
	bool CanShoot() override { return bCanShoot != 0; }
	CObjectBase *FindSpellEffect(NDb::SSpell *spell) override { return spell != nullptr && spell == pEffectSpell ? pEffect.GetPtr() : nullptr; }
	bool IsFarTarget(ICombatBase *) override { return bFar != 0; }
	bool CanRetaliate() override { return nRetaliations > 0; }
	void UseRetaliation() override
	{
		MarkChanged();
		--nRetaliations;
	}
	int32_t GetSpeed() override { return nSpeed; }
	bool CanFly() override { return bFlies != 0; }
	bool IsMobile() override { return bMobile != 0; }
	void Defend() override
	{
		MarkChanged();
		bDefending = 1;
		CTestUnit::Defend();
	}
	void ClearDefending() override { ChangeValue(&bDefending, static_cast<uint8_t>(0)); }
	bool IsDefending() override { return bDefending != 0; }
	void ResetATB(uint32_t time) override
	{
		++nResets;
		nLastReset = time;
		CTestUnit::ResetATB(time);
	}
	// A model-less blow has no hit moments of its own: it lands at its end.
	uint32_t PlayMeleeAttack(uint32_t time, ICombatBase *target, int32_t variant, nstl::vector<uint32_t> *hits) override
	{
		const uint32_t end = CTestUnit::PlayMeleeAttack(time, target, variant, hits);
		if (hits != nullptr && hits->empty())
			hits->push_back(end);
		return end;
	}
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t ability, nstl::vector<uint32_t> *hits) override
	{
		specialCells = cells;
		nSpecialAbility = ability;
		return CTestUnit::PlaySpecial(time, target, cells, ability, hits);
	}
	uint32_t PlayHit(uint32_t time, ICombatBase *source, bool showEffect, int32_t answer) override
	{
		hitAnswers.push_back(answer);
		return CTestUnit::PlayHit(time, source, showEffect, answer);
	}
	// Whole creatures first from the top one; answers the creatures lost.
	uint32_t TakeDamage(uint32_t, int32_t damage) override
	{
		if (bDead)
			return 0;
		MarkChanged();
		const int32_t before = nCount;
		const int64_t left = int64_t(nCount - 1) * nMaxHealth + nTopHealth - damage;
		if (left <= 0)
		{
			nCount = 0;
			nTopHealth = 0;
			bDead = 1;
		}
		else
		{
			nCount = int32_t((left + nMaxHealth - 1) / nMaxHealth);
			nTopHealth = int32_t(left - int64_t(nCount - 1) * nMaxHealth);
		}
		return uint32_t(before - nCount);
	}
};

// A wall piece, gate or tower whose kind and values the test sets.
class CTestBuilding : public CCombatBase, public ICombatTownBuilding
{
	OBJECT_BASIC_METHODS(CTestBuilding);

public:
	int32_t nKind = 0;
	int32_t nHealth = 400;
	int32_t nBonus = 0;
	uint8_t bActive = 1;
	uint8_t bTargetable = 1;
	uint8_t bShooter = 0;
	int32_t nCellX = 0;
	int32_t nCellY = 0;

	CTestBuilding() = default;
	CTestBuilding(ICombat *combat, ICombatArmy *army, int32_t kind, int32_t x, int32_t y)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(x, y)), 0), nKind(kind), nCellX(x), nCellY(y)
	{
		CreateRenderObject(nullptr, nullptr);
	}
	int32_t GetKind() override { return nKind; }
	int32_t GetTownBonus() override { return nBonus; }
	bool IsActive() override { return bActive != 0; }
	bool IsTargetable() override { return bTargetable != 0; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = nCellX;
		*y = nCellY;
	}
	bool IsMobile() override { return false; }
	bool IsDead() override { return nHealth <= 0; }
	bool CanShoot() override { return bShooter != 0 && !IsDead(); }
	int32_t GetHealth() override { return nHealth; }
	uint32_t TakeDamage(uint32_t, int32_t damage) override
	{
		MarkChanged();
		nHealth = damage >= nHealth ? 0 : nHealth - damage;
		return nHealth == 0 ? 1 : 0;
	}
};

// A war machine of the kind (1 the catapult).
class CTestMachine : public CCombatBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CTestMachine);

public:
	CObj<CWarMachine> pMachine;
	uint32_t nAbilities = 0;
	int32_t nCellX = 0;
	int32_t nCellY = 0;

	CTestMachine() = default;
	CTestMachine(ICombat *combat, ICombatArmy *army, int32_t kind, int32_t x, int32_t y)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(x, y)), 0), nCellX(x), nCellY(y)
	{
		SWarMachineInfo info;
		info.nKind = kind;
		pMachine = new CWarMachine(combat->GetVersionTracker(), info);
		CreateRenderObject(nullptr, nullptr);
	}
	CWarMachine *GetWarMachine() override { return pMachine; }
	bool HasAbility(int32_t n) override { return n >= 0 && n < 32 && (nAbilities & (1u << n)) != 0; }
	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = nCellX;
		*y = nCellY;
	}
	bool IsMobile() override { return true; }
};

// Random numbers the test lays out; 0 once they run out, and each draw counted.
class CScriptedRandom : public IRMVersionTracker
{
	OBJECT_NOCOPY_METHODS(CScriptedRandom);

public:
	std::vector<uint32_t> values;
	size_t nDrawn = 0;

	int32_t CommitVersion() override { return 0; }
	void DropVersionsBefore(int32_t) override {}
	void RestoreVersion(int32_t) override {}
	int32_t GetCRC() override { return 0; }
	void GetObjectCRCs(nstl::vector<int32_t> *crcs) override { crcs->clear(); }
	int32_t ReturnZero() override { return 0; }
	int32_t Random() override
	{
		const uint32_t value = nDrawn < values.size() ? values[nDrawn] : 0;
		++nDrawn;
		return static_cast<int32_t>(value);
	}
	// The smallest random number that floor(r * range / 2^32) turns into value.
	static uint32_t For(uint32_t value, uint32_t range)
	{
		return static_cast<uint32_t>(((static_cast<uint64_t>(value) << 32) + range - 1) / range);
	}
};

// Text record n reads "t<n>".
inline void SetTextRecord(int32_t n)
{
	NDb::SText *text = NDb::GetOrCreate<NDb::SText>(n);
	text->wszText = NStr::ToWideString(nstl::string("t") + nstl::string(std::to_string(n).c_str()));
}

// A side whose hero and town buildings the test sets.
class CHeroArmy : public CTestArmy
{
	OBJECT_BASIC_METHODS(CHeroArmy);

public:
	CPtr<ICombatHero> pHero;
	nstl::vector<CPtr<ICombatTownBuilding>> buildings;
	CPtr<IAdvMapTown> pTown;

	CHeroArmy() = default;
	CHeroArmy(ICombat *combat, IPlayer *player) : CTestArmy(combat, player) {}
	ICombatHero *GetHero() override { return pHero; }
	IAdvMapTown *GetTown() override { return pTown; }
	void GetTownBuildings(nstl::vector<CPtr<ICombatTownBuilding>> *out) override { *out = buildings; }
};

// A hero unit over a world hero with the listed (skill, level) pairs.
class CTestHero : public CCombatBase, public ICombatHero
{
	OBJECT_BASIC_METHODS(CTestHero);

public:
	CObj<CHero> pWorldHero;
	int32_t nLevel = 1;
	int32_t nAttack = 0;
	int32_t nDefence = 0;
	// What the hero adds to the hero's attack (spell 13); 0 for other spells.
	int32_t nStrikeBonus = 0;

	CTestHero() = default;
	CTestHero(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(x, y)), 0)
	{
		CreateRenderObject(nullptr, nullptr);
	}
	void SetWorldHero(std::initializer_list<std::pair<int32_t, int32_t>> skills, int32_t speciality = 0)
	{
		SHeroInfo info;
		info.nSpeciality = speciality;
		for (const auto &skill : skills)
		{
			SHeroSkill entry;
			entry.pSkill = NDb::GetOrCreate<NDb::SSkill>(skill.first);
			entry.nLevel = skill.second;
			info.skills.push_back(entry);
		}
		pWorldHero = new CHero(nullptr, GetVersionTracker(), info);
	}
	CHero *GetHero() override { return pWorldHero; }
	bool IsLarge() override { return true; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		const TCombatCell cell = GetCombat()->PositionToCell(*GetPosition());
		*x = cell.x;
		*y = cell.y;
	}
	bool IsMobile() override { return false; }
	bool CanFly() override { return true; }
	nstl::wstring GetName() override { return NStr::ToWideString(nstl::string("Hero")); }
	int32_t GetAttack() override { return nAttack; }
	int32_t GetDefence() override { return nDefence; }
	int32_t GetLevel() override { return nLevel; }
	int32_t GetSpellBonus(NDb::SSpell *spell) override { return spell != nullptr && spell->GetRecordNumber() == 13 ? nStrikeBonus : 0; }
	int32_t GetMinDamage() override { return 10; }
	int32_t GetMaxDamage() override { return 10; }
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetMaxHealth() override { return 100; }
	int32_t GetHealth() override { return 100; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CCombatBase>(this);
		saver.AddObj(2, &pWorldHero);
		return 0;
	}
};

// A battle whose sides can carry heroes and town buildings.
struct SBlowBattle
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CCombat> combat;
	CObj<CHeroArmy> attacker;
	CObj<CHeroArmy> defender;

	explicit SBlowBattle(int32_t arenaKind = 2, bool turnBased = true, IPlayer *attackerPlayer = nullptr, IPlayer *defenderPlayer = nullptr)
	{
		combat = CreateCombat(tracker);
		combat->Init(nullptr, 4, 0, arenaKind, false, 6, 0);
		combat->SetTurnBased(turnBased);
		attacker = new CHeroArmy(combat, attackerPlayer);
		defender = new CHeroArmy(combat, defenderPlayer);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}
	CBlowUnit *Add(CHeroArmy *army, int32_t x, int32_t y, bool large = false)
	{
		CBlowUnit *unit = new CBlowUnit(combat, army, x, y, large);
		army->AddUnit(unit);
		return unit;
	}
	CTestHero *AddHero(CHeroArmy *army, int32_t x, int32_t y, std::initializer_list<std::pair<int32_t, int32_t>> skills,
		int32_t speciality = 0)
	{
		CTestHero *hero = new CTestHero(combat, army, x, y);
		hero->SetWorldHero(skills, speciality);
		army->pHero = hero;
		heroes.push_back(hero);
		return hero;
	}
	std::vector<CObj<CTestHero>> heroes;
};

// Every line the general console channel holds, oldest first (they are taken).
inline std::vector<std::string> TakeLogLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}
} // namespace NBlowTest
