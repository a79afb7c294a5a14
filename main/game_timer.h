#pragma once
// The global game clock. A game clock runs at an adjustable speed, can be
// paused by any number of independent requests and never jumps more than half
// a second per step; an absolute clock follows real time; fixed-length
// segments of game time are counted for the code that runs in them. The
// timer is a singleton (SINGLETON_ID_GAME_TIMER, also its class id), so it
// travels with saved games.
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/object_base.h"

class IGameTimer : public CObjectBase
{
public:
	// Advances both clocks to the tick count now (milliseconds).
	virtual void Step(uint32_t now) = 0;
	// Restarts both clocks at zero from the tick count now, with no segment done.
	virtual void Init(uint32_t now) = 0;
	virtual const uint32_t *GetGameTime() const = 0;
	virtual const uint32_t *GetAbsTime() const = 0;
	virtual const uint32_t *GetSegmentStart() const = 0;
	virtual float GetSegmentLength() const = 0;
	virtual bool IsSegmentReady() const = 0;
	virtual int32_t GetSegmentNumber() const = 0;
	virtual uint32_t GetPendingSegments() const = 0;
	// Moves to the next segment when the current one is complete; false otherwise.
	virtual bool NextSegment() = 0;
	// Adds (on) or removes (off) one pause request; the game clock stands
	// while any request remains.
	virtual void SetPause(bool on, int32_t key) = 0;
	// The largest pause key (keys are kept in ascending order), -1 without any.
	virtual int32_t GetLastPauseKey() const = 0;
	virtual bool IsPausedBy(int32_t key) const = 0;
	// Clamps speed to GetMinSpeed..GetMaxSpeed, stores it and returns it.
	virtual int32_t SetSpeed(int32_t speed) = 0;
	virtual int32_t GetSpeed() const = 0;
	virtual int32_t GetMinSpeed() const = 0;
	virtual int32_t GetMaxSpeed() const = 0;
};

// One clock: milliseconds advanced by the elapsed ticks times a factor, with
// the part of a millisecond that does not fit carried to the next step.
struct SGameClock
{
	uint32_t lastTick = 0; // 0: no step yet, the next one advances nothing
	uint32_t value = 0;
	float factor = 1.0f;
	float fraction = 0.0f;
	bool paused = false;

	// Advances to tick now; the elapsed time is cut to capMs first and dropped while paused.
	void Advance(uint32_t now, uint32_t capMs);
	// The last tick is not stored, so a loaded clock resumes without a jump.
	int Serialize(IBinSaver &saver);
};

class CGameTimer : public IGameTimer
{
	OBJECT_BASIC_METHODS(CGameTimer);

public:
	static constexpr int32_t DEFAULT_SEGMENT_LENGTH = 50;
	static constexpr uint32_t GAME_STEP_CAP_MS = 500;
	static constexpr uint32_t ABS_STEP_CAP_MS = 0x7fffffff;
	static constexpr int32_t MIN_SPEED = -10;
	static constexpr int32_t MAX_SPEED = 10;

	CGameTimer() = default;
	explicit CGameTimer(int32_t segmentLengthMs) : segmentLength(segmentLengthMs) {}

	int Serialize(IBinSaver &saver) override;

	void Step(uint32_t now) override;
	void Init(uint32_t now) override;
	const uint32_t *GetGameTime() const override { return &gameClock.value; }
	const uint32_t *GetAbsTime() const override { return &absClock.value; }
	const uint32_t *GetSegmentStart() const override { return &segmentStart; }
	float GetSegmentLength() const override { return static_cast<float>(segmentLength); }
	bool IsSegmentReady() const override;
	int32_t GetSegmentNumber() const override { return segmentCount; }
	uint32_t GetPendingSegments() const override;
	bool NextSegment() override;
	void SetPause(bool on, int32_t key) override;
	int32_t GetLastPauseKey() const override;
	bool IsPausedBy(int32_t key) const override;
	int32_t SetSpeed(int32_t speed) override;
	int32_t GetSpeed() const override { return speed; }
	int32_t GetMinSpeed() const override { return MIN_SPEED; }
	int32_t GetMaxSpeed() const override { return MAX_SPEED; }

	// For tests and diagnostics.
	const SGameClock &GetGameClock() const { return gameClock; }
	const SGameClock &GetAbsClock() const { return absClock; }
	const nstl::list<int32_t> &GetPauseKeys() const { return pauseKeys; }

private:
	void AddPauseKey(int32_t key);

	SGameClock gameClock;
	SGameClock absClock;
	uint32_t segmentStart = 0;
	int32_t segmentCount = 0;
	nstl::list<int32_t> pauseKeys;
	int32_t speed = 0;
	int32_t segmentLength = DEFAULT_SEGMENT_LENGTH;
};

// The registered timer singleton, or null.
IGameTimer *GetGameTimer();
