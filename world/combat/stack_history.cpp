/*
 * Works out a creature stack's new strength after damage or healing and appends it to the timed
 * history. Both writers start from the newest entry, whatever time they are given, so calls must
 * come in ascending time.
 */
#include "world/combat/stack_history.h"

#include <algorithm>

#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CTimedStats::CLASS_ID, NWorld::CTimedStats)

namespace NWorld
{
namespace
{
int32_t UsableFullHealth(int32_t fullHealth) { return fullHealth > 0 ? fullHealth : 1; }

// Wide arithmetic brought back into the 32-bit fields.
int32_t ClampToInt32(int64_t value)
{
	return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
} // namespace

int CTimedStats::Serialize(IBinSaver &saver) { return CTimedValue<SStats>::Serialize(saver); }

int32_t CTimedStats::TakeDamage(uint32_t t, int32_t damage, int32_t fullHealth)
{
	const int64_t full = UsableFullHealth(fullHealth);
	const SStats before = GetLast();
	// Ten creatures of 20 with 5 left on top, hit for 30, hold 9 * 20 - 30 + 5 = 155: eight
	// remain, the top one with 15, and 2 died.
	const int64_t total = (int64_t(before.count) - 1) * full - std::max(damage, 0) + before.health;
	SStats after;
	if (total > 0)
	{
		// The ceiling of total / full creatures; the top one holds the rest.
		const int64_t count = (total + full - 1) / full;
		after.count = ClampToInt32(count);
		after.health = ClampToInt32(total - (count - 1) * full);
	}
	Add(t, after);
	return before.count - after.count;
}

int32_t CTimedStats::Heal(uint32_t t, int32_t amount, bool raise, int32_t fullHealth, int32_t startCount)
{
	const int64_t full = UsableFullHealth(fullHealth);
	const SStats before = GetLast();
	const int64_t healed = int64_t(before.health) + std::max(amount, 0);
	const int64_t health = std::min(healed, full);
	SStats after = before;
	after.health = ClampToInt32(health);
	if (!raise)
	{
		Add(t, after);
		return ClampToInt32(health - before.health);
	}
	// Three creatures of 10, the top at 4, healed by 30: 34 fills the top and leaves 24, which
	// raises 2, or 1 if startCount is 4.
	int64_t raised = (healed - health) / full;
	if (before.count + raised > startCount)
		raised = std::max<int64_t>(int64_t(startCount) - before.count, 0);
	after.count = ClampToInt32(before.count + raised);
	Add(t, after);
	return ClampToInt32(raised);
}
} // namespace NWorld
