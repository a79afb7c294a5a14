/*
 * Lets a test run the real battle code with units and armies whose answers are plain fields set by
 * hand. SBattle makes the tracker, then the battle, then the two armies; Add builds a unit and
 * hands it to an army, which holds it from then on. The armies gather their valid units into a
 * list and pass it to the shared bar functions, so turn order follows the real rules.
 * SetUpBarRecord belongs before bars are advanced, since it fills in their durations. SaveBattle
 * and LoadBattle use the same chunk numbers, with the tracker first.
 */
#pragma once
// Shared by the combat tests: a unit and an army built on the real unit base
// and bar rules, a battle with one army per side, the bar-duration record in
// the record cache, and save, load and checksum helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat.h"
#include "world/combat/combat_unit_base.h"
#include "world/records/db_rpg_stats.h"
#include "world/rules/atb_info.h"
#include "world/state/version_tracker.h"
#include "world/view/rm_sync_base.h"
#include "world/world_registrations.h"

namespace NCombatTest
{
using namespace NWorld;

// Bar durations: 2 s at initiative 10, 6 s at 2 in turn-based play; 1 s and
// 5 s in real time.
inline void SetUpBarRecord()
{
	// GetOrCreate adds the record when the cache lacks it. After NDb::ClearCache this has to be
	// called again.
	NDb::SRPGStats *stats =
		NDb::GetOrCreate<NDb::SRPGStats>(NDb::SRPGStats::RECORD_IN_USE);
	stats->turnBasedFast = 2;
	stats->turnBasedSlow = 6;
	stats->referenceInitiative = 6;
	stats->realTimeFast = 1;
	stats->realTimeSlow = 5;
}

// A unit of one or four cells with fixed values.
class CTestUnit : public CCombatBase, public ICombatCreature
{
	OBJECT_BASIC_METHODS(CTestUnit);

public:
	// Public so that a test can set a value and have the next call answer with it. A direct write
	// goes round MarkChanged and ChangeValue.
	int32_t nCellX = 0;
	int32_t nCellY = 0;
	uint8_t bLarge = 0;
	uint8_t bDead = 0;
	float fInitiative = 10.0f;
	int32_t nLuck = 0;
	int32_t nMorale = 0;
	// The last visibility the battle gave the unit.
	uint8_t bShown = 1;

	CTestUnit() = default;
	// The battle is used in the initializer list to turn the cell into a position, so it must not
	// be null.
	CTestUnit(ICombat *combat, ICombatArmy *army, int32_t x, int32_t y, bool large = false)
		: CCombatBase(combat, army, combat->CellToPosition(TCombatCell(x, y)), 0), nCellX(x), nCellY(y), bLarge(large ? 1 : 0)
	{
		CreateRenderObject(nullptr, nullptr);
	}

	bool IsLarge() override { return bLarge != 0; }
	void GetCell(int32_t *x, int32_t *y) override
	{
		*x = nCellX;
		*y = nCellY;
	}
	bool CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y) override
	{
		TCombatCells cells;
		cells.push_back(TCombatCell(x, y));
		return AreCellsFree(map, cells);
	}
	bool IsDead() override { return bDead != 0; }
	void SetVisible(uint32_t, bool visible) override { ChangeValue(&bShown, static_cast<uint8_t>(visible ? 1 : 0)); }
	void AdvanceATB(uint32_t elapsedMs) override
	{
		// The bar of a dead unit stands still, while its army may go on passing it time.
		if (!IsDead())
			AdvanceBar(elapsedMs);
	}
	float GetInitiative() override { return fInitiative; }
	int32_t GetLuck() override { return nLuck; }
	int32_t GetMorale() override { return nMorale; }
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t, nstl::vector<uint32_t> *hits) override
	{
		// The animation gets one cell, the first of the list; an empty list gives (0, 0).
		return PlaySpecialAnimation(time, target, cells.empty() ? TCombatCell(0, 0) : cells.front(), hits);
	}
	// Besides setting the flag this plays the death from the given time, which can raise the busy
	// time. A test that wants only a dead unit writes bDead itself.
	void Kill(uint32_t time)
	{
		MarkChanged();
		bDead = 1;
		PlayDeath(time);
	}
	using CCombatBase::SetBar;

	int Serialize(IBinSaver &saver) override
	{
		// The same calls write and read, so a number has to stay with its field and a new field
		// needs a number of its own.
		saver.AddBase<CCombatBase>(this);
		saver.Add(2, &nCellX);
		saver.Add(3, &nCellY);
		saver.Add(4, &bLarge);
		saver.Add(5, &bDead);
		saver.Add(6, &fInitiative);
		saver.Add(7, &nLuck);
		saver.Add(8, &nMorale);
		saver.Add(9, &bShown);
		return 0;
	}
};

// One side: a hero-less list of units, its bars moved by the shared rules.
class CTestArmy : public CRMSyncBase, public ICombatArmy
{
	OBJECT_BASIC_METHODS(CTestArmy);

public:
	CPtr<ICombat> pCombat;
	CPtr<IPlayer> pPlayer;
	// The army holds its units through CObj, so the plain pointer that SBattle::Add returns stays
	// good while the unit is in this list.
	nstl::vector<CObj<ICombatBase>> units;
	uint8_t bHolding = 0;

	CTestArmy() = default;
	CTestArmy(ICombat *combat, IPlayer *player)
		: CRMSyncBase(combat->GetSyncSource(), combat->GetVersionTracker()), pCombat(combat), pPlayer(player)
	{
	}

	ICombat *GetCombat() override { return pCombat; }
	IPlayer *GetPlayer() override { return pPlayer; }
	void AddUnit(ICombatBase *unit) override
	{
		MarkChanged();
		units.push_back(unit);
	}
	void GetUnits(nstl::vector<CPtr<ICombatBase>> *out) override
	{
		// The list is replaced, not extended. Dead and hidden units stay in it; only invalid
		// entries are left out.
		out->clear();
		for (const CObj<ICombatBase> &unit : units)
			if (IsValid(unit))
				out->push_back(unit.GetPtr());
	}
	void GetActiveUnits(nstl::vector<CPtr<ICombatBase>> *out) override
	{
		// Narrower than GetUnits: a unit must also be alive and visible.
		out->clear();
		for (const CObj<ICombatBase> &unit : units)
			if (IsValid(unit) && !unit->IsDead() && unit->IsVisible())
				out->push_back(unit.GetPtr());
	}
	void AdvanceUnits(uint32_t elapsedMs) override
	{
		nstl::vector<CPtr<ICombatBase>> list;
		GetUnits(&list);
		AdvanceArmyBars(this, nullptr, list, elapsedMs);
		MarkChanged();
	}
	uint32_t GetBusyUntil() override
	{
		// The latest end among the units, or 0 for an empty army. Dead units count too, so a death
		// still playing keeps the army busy.
		uint32_t busy = 0;
		for (const CObj<ICombatBase> &unit : units)
			if (IsValid(unit) && unit->GetBusyUntil() > busy)
				busy = unit->GetBusyUntil();
		return busy;
	}
	uint32_t GetTimeToNextTurn() override
	{
		nstl::vector<CPtr<ICombatBase>> list;
		GetUnits(&list);
		return GetArmyTimeToNextTurn(nullptr, list);
	}
	ICombatBase *GetReadyUnit() override
	{
		nstl::vector<CPtr<ICombatBase>> list;
		GetUnits(&list);
		return GetArmyReadyUnit(nullptr, list);
	}
	bool HasReadyUnit() override { return GetReadyUnit() != nullptr; }
	bool IsHoldingTime() override { return bHolding != 0; }
	void SetHoldingTime(bool hold) override { ChangeValue(&bHolding, static_cast<uint8_t>(hold ? 1 : 0)); }
	void UpdateHoldingTime() override
	{
		// This can only let go of the hold, never take it. In real time, or while a unit is ready,
		// the flag stays as it is.
		if (IsValid(pCombat) && pCombat->IsTurnBased() && !HasReadyUnit())
			SetHoldingTime(false);
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMSyncBase>(this);
		saver.AddPtr(2, &pCombat);
		saver.AddPtr(3, &pPlayer);
		saver.AddObjVector(4, &units);
		saver.Add(5, &bHolding);
		return 0;
	}
};

// A battle on an arena of the kind with an empty army on each side.
struct SBattle
{
	// Declared first, so it is made before the battle that needs it and destroyed after the battle
	// and the armies.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CCombat> combat;
	CObj<CTestArmy> attacker;
	CObj<CTestArmy> defender;

	explicit SBattle(int32_t arenaKind = 2, bool turnBased = true)
	{
		combat = CreateCombat(tracker);
		combat->Init(nullptr, 4, 0, arenaKind, false, 6, 0);
		combat->SetTurnBased(turnBased);
		// The army takes its sync source and tracker from the battle, so the battle has to exist
		// by now.
		attacker = new CTestArmy(combat, nullptr);
		defender = new CTestArmy(combat, nullptr);
		combat->SetArmy(attacker, true);
		combat->SetArmy(defender, false);
	}
	CTestUnit *Add(CTestArmy *army, int32_t x, int32_t y, bool large = false)
	{
		CTestUnit *unit = new CTestUnit(combat, army, x, y, large);
		army->AddUnit(unit);
		return unit;
	}
};

// The tracker and the battle written as a saved game is, and read back.
inline std::vector<uint8_t> SaveBattle(CObj<CRMVersionTracker> *tracker, CObj<CCombat> *combat)
{
	CMemoryStream stream;
	{
		// The inner block lets go of the saver before the stream's buffer is read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, combat);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

inline void LoadBattle(const std::vector<uint8_t> &bytes, CObj<CRMVersionTracker> *tracker, CObj<CCombat> *combat)
{
	CMemoryStream stream;
	// An empty vector may give a null data pointer, so nothing is written for it.
	if (!bytes.empty())
		stream.Write(bytes.data(), static_cast<int>(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, tracker);
	saver->AddObj(2, combat);
}
} // namespace NCombatTest
