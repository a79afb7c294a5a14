#pragma once
// The strength of a creature stack in combat as a history stamped with combat
// times. An attack is resolved when it is ordered, but its blow lands when the
// animation reaches it: the damage is entered at that later time, rules read
// the strength at the stack's busy time (after every blow already scheduled)
// and the arena screen at its display time, so numbers drop when the blow is
// seen to land. Every new entry is appended at the end; the stack collapses
// the history to its newest entry when it begins an action.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "world/state/rm_base.h"

namespace NWorld
{
// Number of creatures and remaining health of the top one (the others are at
// full health); count 0 is a dead stack.
struct SStats
{
	int32_t count = 0;
	int32_t health = 0;

	bool operator==(const SStats &other) const { return count == other.count && health == other.health; }
	// Chunk 2 count, 3 health.
	int Serialize(IBinSaver &saver)
	{
		saver.Add(2, &count);
		saver.Add(3, &health);
		return 0;
	}
};

// A value over time: entries in ascending order of the time from which they hold.
template <class TValue> class CTimedValue : public CRMBase
{
public:
	struct SEntry
	{
		uint32_t time = 0;
		TValue value;

		// Chunk 2 time, 3 the value.
		int Serialize(IBinSaver &saver)
		{
			saver.Add(2, &time);
			saver.Add(3, &value);
			return 0;
		}
	};

	CTimedValue() = default;
	explicit CTimedValue(CRMVersionTracker *tracker) : CRMBase(tracker) {}

	// The value that holds at t: that of the last entry not later than t; the
	// first entry's for a time before it; a default value when there is none.
	TValue GetAt(uint32_t t) const
	{
		if (entries.empty())
			return TValue();
		for (size_t i = 1; i < entries.size(); ++i)
			if (entries[i].time > t)
				return entries[i - 1].value;
		return entries.back().value;
	}
	// The newest value; a default value when there is none.
	TValue GetLast() const { return entries.empty() ? TValue() : entries.back().value; }
	void Add(uint32_t t, const TValue &value)
	{
		MarkChanged();
		entries.push_back(SEntry{t, value});
	}
	// Drops every entry but the newest.
	void KeepLast()
	{
		if (entries.size() <= 1)
			return;
		MarkChanged();
		const SEntry last = entries.back();
		entries.clear();
		entries.push_back(last);
	}
	const nstl::vector<SEntry> &GetEntries() const { return entries; }

	// Chunk 1 the world-object part, 2 the entries (data chunk 2 their count;
	// a save of format version 1 counts the element chunks instead).
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.AddVector(2, &entries);
		return 0;
	}

private:
	nstl::vector<SEntry> entries;
};

// The history of one creature stack, with the arithmetic of its writers.
// fullHealth is the health of one creature of the stack; a record that gives
// 0 or less is taken as 1, so that no stack divides by zero.
class CTimedStats : public CTimedValue<SStats>
{
	OBJECT_BASIC_METHODS(CTimedStats);

public:
	static constexpr uint32_t CLASS_ID = 0x75164D00;

	CTimedStats() = default;
	explicit CTimedStats(CRMVersionTracker *tracker) : CTimedValue<SStats>(tracker) {}

	// Appends the stack after damage at t, starting from the newest entry;
	// answers the number of creatures killed. Negative damage counts as 0.
	int32_t TakeDamage(uint32_t t, int32_t damage, int32_t fullHealth);
	// Appends the stack after healing at t, starting from the newest entry.
	// Without raising the top creature is healed up to full health and the
	// answer is the health restored; with raising the surplus brings back
	// whole creatures, never above startCount (the count the stack had when
	// the combat started), and the answer is the number raised. Negative
	// amounts count as 0.
	int32_t Heal(uint32_t t, int32_t amount, bool raise, int32_t fullHealth, int32_t startCount);

	// The history's layout (chunks 1 and 2 above), defined with the class's
	// registration so that naming the class links it.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NWorld
