/*
 * Describes the statistics record to the class registry, the source compiler and the saver, then
 * answers initiative questions from the record in use. RPGStatsCurveScaled reads the reference
 * initiative and hands it to RPGStatsCurve, which looks the record up again for itself. Both give
 * 0 when the look-up yields null.
 */
#include "world/records/db_rpg_stats.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SRPGStats::typeID, NDb::SRPGStats)
DEFINE_REGISTRATION_UNIT(RPGStatsRecords)

namespace NDb
{
namespace
{
// The leading number of an entry is the chunk number Serialize uses for the same value, so the two
// lists have to change together.
constexpr SFieldInfo RPG_STATS_FIELDS[] = {
	{3, "HeroInitiative", EFieldKind::Int},
	{1, "TurnBasedFast", EFieldKind::Int},
	{2, "TurnBasedSlow", EFieldKind::Int},
	{4, "ReferenceInitiative", EFieldKind::Int},
	{5, "RealTimeFast", EFieldKind::Int},
	{6, "RealTimeSlow", EFieldKind::Int},
};
} // namespace

REGISTER_RECORD_SOURCE(SRPGStats, "SRPGStats", RPG_STATS_FIELDS)

int SRPGStats::Serialize(IBinSaver &saver)
{
	saver.Add(3, &heroInitiative);
	saver.Add(1, &turnBasedFast);
	saver.Add(2, &turnBasedSlow);
	saver.Add(4, &referenceInitiative);
	saver.Add(5, &realTimeFast);
	saver.Add(6, &realTimeSlow);
	return 0;
}
} // namespace NDb

namespace NWorld
{
const NDb::SRPGStats *GetRPGStats()
{
	return NDb::Get<NDb::SRPGStats>(NDb::SRPGStats::RECORD_IN_USE);
}

float RPGStatsCurve(bool turnBased, float initiative)
{
	const NDb::SRPGStats *stats = GetRPGStats();
	if (stats == nullptr)
		return 0.0f;
	const float fast = static_cast<float>(turnBased ? stats->turnBasedFast : stats->realTimeFast);
	const float slow = static_cast<float>(turnBased ? stats->turnBasedSlow : stats->realTimeSlow);
	// Written so that a NaN initiative counts as the slowest.
	float v = initiative;
	if (!(v >= 2.0f))
		v = 2.0f;
	if (v > 10.0f)
		v = 10.0f;
	// The factor 0.125 is 1 / (10 - 2), the width of the clamped range. With fast 2, slow 10 and v
	// 6 this is 2 + 8 * 4 * 0.125 = 6.
	return fast + (slow - fast) * (10.0f - v) * 0.125f;
}

float RPGStatsCurveScaled(bool turnBased)
{
	const NDb::SRPGStats *stats = GetRPGStats();
	if (stats == nullptr)
		return 0.0f;
	return RPGStatsCurve(turnBased, static_cast<float>(stats->referenceInitiative)) * 1000.0f;
}
} // namespace NWorld
