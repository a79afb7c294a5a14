#pragma once
// Tuning of the role-playing statistics (record 1 is the one in use) and the
// curve that turns an initiative into the duration of a unit's bar.
#include <cstdint>

#include "fileio/resource_db.h"

namespace NDb
{
struct SRPGStats : public CResource
{
	DB_RECORD_METHODS(SRPGStats, 0x7512DCC0);

public:
	static constexpr int32_t RECORD_IN_USE = 1;

	// The initiative of a hero in combat.
	int32_t heroInitiative = 0;
	// Bar durations in seconds of the turn-based curve at its fast and slow ends.
	int32_t turnBasedFast = 0;
	int32_t turnBasedSlow = 0;
	// The initiative at which the curve gives one standard turn.
	int32_t referenceInitiative = 0;
	// The same pair for real-time play.
	int32_t realTimeFast = 0;
	int32_t realTimeSlow = 0;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

namespace NWorld
{
// The record in use (record 1); null when the database has none.
const NDb::SRPGStats *GetRPGStats();
// Bar duration in seconds for an initiative: with v the initiative clamped to
// 2..10, fast + (slow - fast) * (10 - v) * 0.125, over the turn-based pair or
// the real-time pair of record 1 (so 10 gives the fast end and 2 the slow
// one). 0 without the record.
float RPGStatsCurve(bool turnBased, float initiative);
// The length of one standard turn in combat milliseconds: the curve at the
// record's reference initiative, times 1000.
float RPGStatsCurveScaled(bool turnBased);
} // namespace NWorld
