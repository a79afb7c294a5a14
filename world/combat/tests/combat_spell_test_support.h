#pragma once
// Shared by the spell and ability tests: stand-in units of the three kinds a
// cast tells apart (creature stack, hero, war machine) with settable values,
// a health count kept by the stack arithmetic and real spell effects; an
// army whose hero can be set; a battle of two such armies; spell and text
// records in the record cache; and the combat log read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/tests/combat_test_support.h"
#include "world/records/db_spell.h"

namespace NSpellTest
{
using namespace NWorld;
using NCombatTest::CTestArmy;

// Everything a cast reads of a unit, set by the test.
class CSpellUnitBase : public CCombatBase
{
public:
	int32_t nCellX = 0;
	int32_t nCellY = 0;
	int32_t nCount = 10;
	int32_t nStartCount = 10;
	int32_t nFull = 10;
	int32_t nTop = 10;
	int32_t nSpellPoints = 0;
	int32_t nPower = 1;
	int32_t nLevel = 1;
	int32_t nSchoolLevel = 0;
	int32_t nSpeed = 5;
	float fBarSeconds = 6.0f;
	uint32_t nAdvanced = 0;
	uint8_t bMobile = 1;
	uint8_t bCanShoot = 0;
	uint8_t bCanStand = 1;
	nstl::vector<int32_t> abilities;
	nstl::vector<int32_t> skills;
	TSpellEffects effects;
	// Every damage taken, in order.
	std::vector<int32_t> damages;

	CSpellUnitBase() = default;
	CSpellUnitBase(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(x, y)), 0), nCellX(x), nCellY(y)
	{
		CreateRenderObject(nullptr, nullptr);
	}

	bool IsLarge() override { return false; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = nCellX;
		*y = nCellY;
	}
	bool CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y) override
	{
		TCombatCells cells;
		cells.push_back(TCombatCell(x, y));
		return bCanStand != 0 && AreCellsFree(map, cells);
	}
	nstl::wstring GetName() override { return u"Wolves"; }
	bool IsMobile() override { return bMobile != 0; }
	bool IsDead() override { return nCount <= 0; }
	int32_t GetSpeed() override { return nSpeed; }
	int32_t GetMaxHealth() override { return nFull; }
	int32_t GetHealth() override { return nTop; }
	int32_t GetCountAt(uint32_t) override { return nCount; }
	bool CanShoot() override { return bCanShoot != 0; }
	float GetATBDuration() override { return fBarSeconds; }
	void AdvanceATB(uint32_t ms) override { nAdvanced += ms; }

	uint32_t TakeDamage(uint32_t, int32_t damage) override
	{
		MarkChanged();
		damages.push_back(damage);
		const int32_t total = (nCount - 1) * nFull - damage + nTop;
		const int32_t before = nCount;
		if (total > 0)
		{
			nCount = (total + nFull - 1) / nFull;
			nTop = total - (nCount - 1) * nFull;
		}
		else
		{
			nCount = 0;
			nTop = 0;
			effects.clear();
		}
		return static_cast<uint32_t>(before - nCount);
	}
	int32_t Heal(uint32_t, int32_t amount, bool raise) override
	{
		MarkChanged();
		const int32_t top = std::min(nTop + amount, nFull);
		const int32_t healed = top - nTop;
		if (!raise)
		{
			nTop = top;
			return healed;
		}
		int32_t raised = (nTop + amount - top) / nFull;
		raised = std::min(raised, nStartCount - nCount);
		nCount += raised;
		nTop = top;
		return raised;
	}
	bool IsWounded(bool raise) override
	{
		if (raise)
			return nCount < nStartCount || nTop < nFull;
		return !IsDead() && nTop < nFull;
	}

	bool SpendSpellPoints(uint32_t time, int32_t cost) override
	{
		if (nSpellPoints < cost)
			return false;
		MarkChanged();
		nSpellPoints -= cost;
		ResetATB(time);
		return true;
	}
	int32_t GetSpellPoints() override { return nSpellPoints; }
	int32_t GetSpellPower() override { return nPower; }
	int32_t GetLevel() override { return nLevel; }
	int32_t GetSchoolLevel(NDb::SSpell *) override { return nSchoolLevel; }

	void GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *out) override { CopySpellEffects(effects, out); }
	CObjectBase *FindSpellEffect(NDb::SSpell *spell) override { return FindSpellEffectIn(effects, spell); }
	void AddSpellEffect(NDb::SSpell *spell, uint32_t duration, int32_t power) override
	{
		MarkChanged();
		LaySpellEffect(&effects, GetCombat(), spell, static_cast<int32_t>(duration), power);
	}
	void RemoveSpellEffect(NDb::SSpell *spell) override
	{
		MarkChanged();
		RemoveSpellEffectsOf(&effects, spell);
	}
	CSpellEffect *Effect(int32_t spellId) { return FindSpellEffectOfRecord(effects, spellId); }

	bool HasAbility(int32_t n) override { return std::find(abilities.begin(), abilities.end(), n) != abilities.end(); }
	bool HasSkill(int32_t n) override { return std::find(skills.begin(), skills.end(), n) != skills.end(); }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CCombatBase>(this);
		saver.Add(2, &nCellX);
		saver.Add(3, &nCellY);
		saver.Add(4, &nCount);
		saver.Add(5, &nTop);
		saver.Add(6, &nSpellPoints);
		return 0;
	}
};

class CSpellStack : public CSpellUnitBase, public ICombatCreature
{
	OBJECT_BASIC_METHODS(CSpellStack);

public:
	CSpellStack() = default;
	CSpellStack(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y) : CSpellUnitBase(combat, army, x, y) {}
	int32_t GetStartCount() override { return nStartCount; }
};

class CSpellHero : public CSpellUnitBase, public ICombatHero
{
	OBJECT_BASIC_METHODS(CSpellHero);

public:
	CSpellHero() = default;
	CSpellHero(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y) : CSpellUnitBase(combat, army, x, y) { nCount = 1; }
};

class CSpellMachine : public CSpellUnitBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CSpellMachine);

public:
	CSpellMachine() = default;
	CSpellMachine(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y) : CSpellUnitBase(combat, army, x, y) { nCount = 1; }
};

// A side whose hero the test sets (the hero is not among its units).
class CSpellArmy : public CTestArmy
{
	OBJECT_BASIC_METHODS(CSpellArmy);

public:
	CPtr<ICombatHero> pHero;

	CSpellArmy() = default;
	CSpellArmy(ICombat *combat, IPlayer *player) : CTestArmy(combat, player) {}
	ICombatHero *GetHero() override { return pHero; }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestArmy>(this);
		saver.AddPtr(2, &pHero);
		return 0;
	}
};

// A square 11 x 9 arena with an empty army on each side.
struct SSpellBattle
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CCombat> combat;
	CObj<CSpellArmy> attacker;
	CObj<CSpellArmy> defender;
	// Heroes are kept here, not in the armies' unit lists.
	nstl::vector<CObj<ICombatBase>> heroes;

	explicit SSpellBattle(int32_t weekKind = 0)
	{
		NCombatTest::SetUpBarRecord();
		combat = CreateCombat(tracker);
		combat->Init(nullptr, 4, weekKind, 2, false, 6, 0);
		combat->SetTurnBased(true);
		attacker = new CSpellArmy(combat, nullptr);
		defender = new CSpellArmy(combat, nullptr);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}
	CSpellStack *Stack(CSpellArmy *army, int32_t x, int32_t y)
	{
		CSpellStack *unit = new CSpellStack(combat, army, x, y);
		army->AddUnit(unit);
		return unit;
	}
	CSpellMachine *Machine(CSpellArmy *army, int32_t x, int32_t y)
	{
		CSpellMachine *unit = new CSpellMachine(combat, army, x, y);
		army->AddUnit(unit);
		return unit;
	}
	CSpellHero *Hero(CSpellArmy *army, int32_t x, int32_t y)
	{
		CSpellHero *hero = new CSpellHero(combat, army, x, y);
		heroes.push_back(hero);
		army->pHero = hero;
		return hero;
	}
};

// The spell record in the record cache with the given values.
inline NDb::SSpell *MakeSpell(int32_t id, int32_t school, bool needsTarget, bool onAllies, int32_t cost = 0, int32_t costWithSkill = 0,
	int32_t level = 1)
{
	NDb::SSpell *spell = NDb::GetOrCreate<NDb::SSpell>(id);
	spell->school = school;
	spell->needsTarget = needsTarget ? 1 : 0;
	spell->onAllies = onAllies ? 1 : 0;
	spell->notInCombat = 0;
	spell->cost = cost;
	spell->costWithSkill = costWithSkill;
	spell->level = level;
	return spell;
}

// The spells as the demo data has them (magic schools 0 to 3, abilities 4).
inline void MakeDemoSpells()
{
	MakeSpell(4, 0, true, true, 6, 5, 2);
	MakeSpell(5, 1, true, false, 6, 5, 1);
	MakeSpell(6, 2, true, false, 12, 10, 3);
	MakeSpell(7, 3, true, false, 5, 4, 1);
	MakeSpell(8, 2, true, false, 7, 6, 1);
	MakeSpell(9, 0, true, true, 5, 4, 1);
	MakeSpell(10, 3, true, false, 10, 8, 2);
	MakeSpell(11, 2, false, false, 15, 12, 3);
	MakeSpell(12, 4, true, true);
	MakeSpell(13, 4, true, false);
	MakeSpell(14, 4, true, false);
	MakeSpell(15, 4, true, false);
	MakeSpell(16, 4, true, true);
	MakeSpell(17, 4, true, true);
	MakeSpell(18, 4, false, true);
	MakeSpell(23, 4, true, true);
	MakeSpell(27, 4, true, false);
}

// Text record id reads "#id" so that a refusal names its text.
inline void MakeText(int32_t id)
{
	NDb::SText *text = NDb::GetOrCreate<NDb::SText>(id);
	const std::string value = "#" + std::to_string(id);
	text->wszText = NStr::ToWideString(nstl::string(value.c_str()));
}

inline void MakeRefusalTexts()
{
	for (int32_t id : {995, 998, 999, 1000, 1001, 1002, 1003, 1004, 1005})
		MakeText(id);
}

inline std::string Narrow(const nstl::wstring &text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i)
		out += static_cast<char>(text[i]);
	return out;
}

// The texts the check appended, joined by "|".
inline std::string Joined(const nstl::vector<nstl::wstring> &texts)
{
	std::string out;
	for (const nstl::wstring &text : texts)
		out += (out.empty() ? "" : "|") + Narrow(text);
	return out;
}

// Every line waiting on the console's general output, taken off it.
inline std::vector<std::string> TakeLogLines()
{
	std::vector<std::string> lines;
	IConsoleBuffer *console = GetConsoleBuffer();
	if (console == nullptr)
		return lines;
	while (const char *line = console->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

inline NDb::SSpell *Spell(int32_t id) { return NDb::Get<NDb::SSpell>(id); }

// Both spell test programs start from the demo spells, the refusal texts and
// an empty combat log.
class CSpellTestBase : public ::testing::Test
{
protected:
	void SetUp() override
	{
		MakeDemoSpells();
		MakeRefusalTexts();
		TakeLogLines();
	}
};
} // namespace NSpellTest

REGISTER_CLASS(0x0CB20001, NSpellTest::CSpellStack)
REGISTER_CLASS(0x0CB20002, NSpellTest::CSpellHero)
REGISTER_CLASS(0x0CB20003, NSpellTest::CSpellMachine)
REGISTER_CLASS(0x0CB20004, NSpellTest::CSpellArmy)
