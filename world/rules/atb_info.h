#pragma once
// The active-time bar of a combat unit and the rules by which bars decide
// who acts. A bar fills with combat time at a rate set by the unit's
// initiative; a unit whose bar is exactly full (1.0) may act, and acting,
// defending and morale set the bar back. The bar is a versioned world object
// of its own, so the turn order is part of every world version and of saved
// games.
//
// The bar is kept as two keyframes (position, time): a write at a new time
// first moves the current keyframe to the previous one. Nothing reads the
// previous keyframe; it is saved with the bar.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/combat_interface.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CATBInfo : public CRMBase
{
	OBJECT_BASIC_METHODS(CATBInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x75155400;
	static constexpr float FULL = 1.0f;
	static constexpr float HALF = 0.5f;

	// All zero: what loading fills.
	CATBInfo() = default;
	// Registers with the tracker; both keyframes at the start value, time 0.
	CATBInfo(CRMVersionTracker *tracker, float start);

	float GetPosition() const { return fPosition; }
	float GetPrevPosition() const { return fPrevPosition; }
	int32_t GetTime() const { return nTime; }
	int32_t GetPrevTime() const { return nPrevTime; }
	bool IsFull() const { return fPosition == FULL; }

	// The keyframe rule: a new time first keeps the current keyframe as the
	// previous one; a write at the same time replaces only the current one.
	void SetKeyframe(float position, int32_t time);

	// Chunk 1 the world-object part, 2 position, 3 previous position, 4 time,
	// 5 previous time.
	int Serialize(IBinSaver &saver) override;

private:
	float fPosition = 0;
	float fPrevPosition = 0;
	int32_t nTime = 0;
	int32_t nPrevTime = 0;
};

// The start of a new unit's bar: one random number of the tracker mapped
// uniformly to [0, 0.5).
float DrawATBStart(CRMVersionTracker *tracker);
// Seconds a full bar takes at the initiative (1 when the curve gives 0).
float GetATBDurationFor(bool turnBased, float initiative);
// Milliseconds until a bar at the position fills: ceil(duration * (1 -
// position) * 1000), 0 for a full bar.
uint32_t GetTimeToFill(float durationSeconds, float position);
// The position after elapsed milliseconds, never above full.
float AdvancePosition(float position, float durationSeconds, uint32_t elapsedMs);

// The bar rules of one side, in the terms of its interfaces; the army class
// answers its operations with them.
//
// The hero first, then every unit in list order; a unit whose bar would fill
// while the clock is held gets the time carried instead. In turn-based play
// a full bar makes the side hold the clock.
void AdvanceArmyBars(ICombatArmy *army, ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units, uint32_t elapsedMs);
// 2^24 - 1 ms when there is no hero or its bar is full, else the hero's time;
// then the least time of the living units whose bars are still filling.
uint32_t GetArmyTimeToNextTurn(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units);
// The hero when its bar is full, else the first living unit with a full bar.
ICombatBase *GetArmyReadyUnit(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units);
// Whether the side still has a full bar (and so keeps holding the clock).
bool HasFullBar(ICombatBase *hero, const nstl::vector<CPtr<ICombatBase>> &units);

// A bar at exactly full.
bool IsBarFull(ICombatBase *unit);
} // namespace NWorld
