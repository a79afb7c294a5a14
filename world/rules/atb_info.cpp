/*
 * Moves one side's active-time bars forward and answers who is ready and how long the next turn is
 * away. AdvancePosition and GetTimeToFill work from the same linear fill, one giving the position,
 * the other the time. The army functions reach bars only through the unit interfaces.
 * GetArmyTimeToNextTurn looks at bars still filling and GetArmyReadyUnit at full ones, so a caller
 * needs both to know the side's state.
 */
#include "world/rules/atb_info.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/records/db_rpg_stats.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CATBInfo::CLASS_ID, NWorld::CATBInfo)

namespace NWorld
{
namespace
{
constexpr uint32_t NO_TURN_PENDING = 0xFFFFFF;
constexpr double TWO_POW_32 = 4294967296.0;
} // namespace

CATBInfo::CATBInfo(CRMVersionTracker *tracker, float start) : CRMBase(tracker), fPosition(start), fPrevPosition(start) {}

void CATBInfo::SetKeyframe(float position, int32_t time)
{
	MarkChanged();
	if (time != nTime)
	{
		nPrevTime = nTime;
		fPrevPosition = fPosition;
	}
	fPosition = position;
	nTime = time;
}

int CATBInfo::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &fPosition);
	saver.Add(3, &fPrevPosition);
	saver.Add(4, &nTime);
	saver.Add(5, &nPrevTime);
	return 0;
}

float DrawATBStart(CRMVersionTracker *tracker)
{
	if (tracker == nullptr)
		return 0;
	// Read as unsigned, so the product cannot be negative: 2^31 gives 0.25.
	const uint32_t r = static_cast<uint32_t>(tracker->Random());
	return static_cast<float>(r * (0.5 / TWO_POW_32));
}

float GetATBDurationFor(bool turnBased, float initiative)
{
	const float d = RPGStatsCurve(turnBased, initiative);
	// A duration of 0 would make AdvancePosition divide by zero.
	return d == 0.0f ? 1.0f : d;
}

uint32_t GetTimeToFill(float durationSeconds, float position)
{
	// Rounding up keeps the fraction of a millisecond without which the bar would end just short
	// of full. With 10 seconds at 0.75 the result is 2500.
	const double ms = std::ceil(static_cast<double>(durationSeconds * (1.0f - position) * 1000.0f));
	return ms <= 0 ? 0 : static_cast<uint32_t>(ms);
}

float AdvancePosition(float position, float durationSeconds, uint32_t elapsedMs)
{
	const float p = static_cast<float>(elapsedMs) / durationSeconds * 0.001f + position;
	// IsFull tests for equality, so an overshoot has to be cut to exactly FULL to count as full.
	return p > CATBInfo::FULL ? CATBInfo::FULL : p;
}

bool IsBarFull(ICombatBase *unit)
{
	CATBInfo *bar = IsValid(unit) ? unit->GetATBInfo() : nullptr;
	return IsValid(bar) && bar->IsFull();
}

void AdvanceArmyBars(ICombatArmy *army, ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units, uint32_t elapsedMs)
{
	ICombat *combat = army->GetCombat();
	if (!IsValid(combat))
		return;
	const bool turnBased = combat->IsTurnBased();
	if (IsValid(hero))
	{
		hero->AdvanceATB(elapsedMs);
		if (turnBased && IsBarFull(hero))
			army->SetHoldingTime(true);
	}
	// Held time is asked for every unit: a bar that fills earlier in this
	// step holds back the later ones that would fill too.
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		// The comparison is strict: with 500 ms elapsed, a unit needing 499 has the time carried,
		// while one needing 500 still advances.
		if (combat->IsTimeHeld() && unit->GetTimeToTurn() < elapsedMs)
			unit->AddCarriedTime(static_cast<int32_t>(elapsedMs));
		else
		{
			unit->AdvanceATB(elapsedMs);
			// Morale is rolled before the hold test below, which reads the bar again, so a bar set
			// back here does not hold the clock.
			if (IsBarFull(unit) && unit->RollBadMorale())
				unit->LoseTurnByMorale(static_cast<uint32_t>(combat->GetTime()));
		}
		if (turnBased && IsBarFull(unit))
			army->SetHoldingTime(true);
	}
}

uint32_t GetArmyTimeToNextTurn(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units)
{
	uint32_t best = NO_TURN_PENDING;
	if (IsValid(hero) && !IsBarFull(hero))
		best = hero->GetTimeToTurn();
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit) || unit->IsDead() || IsBarFull(unit))
			continue;
		const uint32_t t = unit->GetTimeToTurn();
		if (t < best)
			best = t;
	}
	return best;
}

ICombatBase *GetArmyReadyUnit(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units)
{
	if (IsValid(hero) && IsBarFull(hero))
		return hero;
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (IsValid(unit) && !unit->IsDead() && IsBarFull(unit))
			return unit;
	}
	return nullptr;
}

bool HasFullBar(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units)
{
	return GetArmyReadyUnit(hero, units) != nullptr;
}
} // namespace NWorld
