// The stamped strength of a creature stack: which entry holds at a time, the
// arithmetic of blows and heals (a blow lands at its own time, not before),
// collapsing to the newest entry, versioning, and saves old and new.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/combat/stack_history.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;

class StackHistoryTest : public ::testing::Test
{
protected:
	// A history whose first entry holds the stack at time 0.
	CTimedStats *Stack(int32_t count, int32_t health)
	{
		CTimedStats *history = new CTimedStats(tracker);
		// The fixture holds the history from here on, so the plain pointer returned stays good
		// until the test ends.
		held.push_back(history);
		history->Add(0, SStats{count, health});
		return history;
	}

	// Declared before the histories, so it is destroyed after them.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	std::vector<CObj<CTimedStats>> held;
};

TEST_F(StackHistoryTest, TheEntryThatHoldsIsTheLastNotLaterThanTheTime)
{
	CTimedStats *history = Stack(10, 7);
	history->Add(1000, SStats{8, 3});
	history->Add(2500, SStats{5, 1});
	struct SCase
	{
		uint32_t time;
		SStats expected;
	};
	// Each step is read one millisecond before and exactly on its time. The largest time shows
	// that times compare as unsigned: as a signed number it would be -1 and read the first entry.
	const SCase cases[] = {
		{0, {10, 7}}, {999, {10, 7}}, {1000, {8, 3}}, {2499, {8, 3}}, {2500, {5, 1}}, {5000, {5, 1}}, {0xFFFFFFFFu, {5, 1}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.time);
		EXPECT_EQ(history->GetAt(c.time), c.expected);
	}
	// The extra brackets keep the macro from taking the comma inside the braces as the end of an
	// argument.
	EXPECT_EQ(history->GetLast(), (SStats{5, 1}));

	// A time before the first entry reads the first entry.
	CObj<CTimedStats> late = new CTimedStats(tracker);
	late->Add(400, SStats{3, 3});
	late->Add(900, SStats{2, 3});
	EXPECT_EQ(late->GetAt(100), (SStats{3, 3}));
	// An empty history reads as a dead stack rather than failing.
	CObj<CTimedStats> empty = new CTimedStats(tracker);
	EXPECT_EQ(empty->GetAt(100), SStats());
	EXPECT_EQ(empty->GetLast(), SStats());
}

TEST_F(StackHistoryTest, BlowsLandAtTheirTime)
{
	// Five creatures of 10, the top one at 4, hit at 1200 for 13: total 31.
	CTimedStats *history = Stack(5, 4);
	// The stack has 4 * 10 + 4 = 44 health. After 13 damage 31 is left, which is three full
	// creatures and a top one at 1, so one has died.
	EXPECT_EQ(history->TakeDamage(1200, 13, 10), 1);
	EXPECT_EQ(history->GetAt(1199), (SStats{5, 4}));
	EXPECT_EQ(history->GetAt(1200), (SStats{4, 1}));
	// A second blow scheduled later, read before, between and after.
	EXPECT_EQ(history->TakeDamage(2000, 25, 10), 3);
	EXPECT_EQ(history->GetAt(1500), (SStats{4, 1}));
	EXPECT_EQ(history->GetAt(2000), (SStats{1, 6}));
	EXPECT_EQ(history->GetEntries().size(), 3u);
}

TEST_F(StackHistoryTest, DamageTable)
{
	struct SCase
	{
		const char *what;
		SStats before;
		int32_t damage, full;
		SStats after;
		int32_t killed;
	};
	// The health of a stack is (count - 1) * full + top. What is left after the blow is split
	// again so that the top creature has from 1 to full: 44 - 4 = 40 gives four at 10, not five
	// with an empty top one. In the huge case the total is 2 * 10^12, beyond 32 bits.
	const SCase cases[] = {
		{"part of the top creature", {5, 10}, 3, 10, {5, 7}, 0},
		{"exactly the top creature", {5, 4}, 4, 10, {4, 10}, 1},
		{"the whole stack", {5, 4}, 44, 10, {0, 0}, 5},
		{"more than the whole stack", {5, 4}, 1000, 10, {0, 0}, 5},
		{"no damage", {3, 2}, 0, 10, {3, 2}, 0},
		{"negative damage heals nothing", {3, 2}, -50, 10, {3, 2}, 0},
		{"a dead stack stays dead", {0, 0}, 5, 10, {0, 0}, 0},
		{"full health 0 counts as 1", {6, 1}, 2, 0, {4, 1}, 2},
		{"negative full health counts as 1", {6, 1}, 6, -3, {0, 0}, 6},
		{"a huge stack does not overflow", {2000000, 1000000}, 1000000, 1000000, {1999999, 1000000}, 1},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		CTimedStats *history = Stack(c.before.count, c.before.health);
		EXPECT_EQ(history->TakeDamage(300, c.damage, c.full), c.killed);
		EXPECT_EQ(history->GetLast(), c.after);
		// An entry is added at the blow's time even when the strength stays the same, as with no
		// damage or a dead stack.
		EXPECT_EQ(history->GetEntries().back().time, 300u);
	}
}

TEST_F(StackHistoryTest, HealTable)
{
	struct SCase
	{
		const char *what;
		SStats before;
		int32_t amount;
		bool raise;
		int32_t full, startCount;
		SStats after;
		int32_t result;
	};
	// Healing first fills the top creature, and with raise set the rest buys whole creatures. {3,
	// 5} with 25 uses 5 on the top one and 20 on two more. A dead stack with 25 spends 10 on the
	// top one and raises one for 10; the last 5 are lost. With a starting count of 4, 95 left over
	// would buy nine, but only one is allowed.
	const SCase cases[] = {
		{"heal only the top creature", {3, 5}, 25, false, 10, 9, {3, 10}, 5},
		{"raise with the surplus", {3, 5}, 25, true, 10, 9, {5, 10}, 2},
		{"raise a dead stack", {0, 0}, 25, true, 10, 9, {1, 10}, 1},
		{"too little to raise: stays dead", {0, 0}, 8, true, 10, 9, {0, 8}, 0},
		{"never above the starting count", {3, 5}, 100, true, 10, 4, {4, 10}, 1},
		{"already at the starting count", {4, 5}, 100, true, 10, 4, {4, 10}, 0},
		{"negative amounts heal nothing", {3, 5}, -20, true, 10, 9, {3, 5}, 0},
		{"full health 0 counts as 1", {2, 1}, 3, true, 0, 9, {5, 1}, 3},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		CTimedStats *history = Stack(c.before.count, c.before.health);
		// The result has two meanings: without raise it is the health restored, with raise the
		// number of creatures brought back. That is why the first case expects 5 and the second 2.
		EXPECT_EQ(history->Heal(700, c.amount, c.raise, c.full, c.startCount), c.result);
		EXPECT_EQ(history->GetLast(), c.after);
		EXPECT_EQ(history->GetAt(699), c.before);
	}
}

TEST_F(StackHistoryTest, KeepLastCollapsesToTheNewestEntry)
{
	CTimedStats *history = Stack(5, 4);
	history->TakeDamage(100, 13, 10);
	history->TakeDamage(200, 5, 10);
	// Committing clears the marks left by the blows, so the change seen below can only come from
	// KeepLast.
	tracker->CommitVersion();
	history->KeepLast();
	ASSERT_EQ(history->GetEntries().size(), 1u);
	// The entry keeps its own time of 200 and is not moved to 0. Time 0 still reads it, because a
	// time before the first entry reads the first. The strength went from 44 to 31 to 26, which is
	// {3, 6}.
	EXPECT_EQ(history->GetEntries()[0].time, 200u);
	EXPECT_EQ(history->GetAt(0), (SStats{3, 6}));
	EXPECT_TRUE(tracker->IsChanged(history->GetObjectID()));

	// One entry, or none: nothing changes and nothing is marked.
	tracker->CommitVersion();
	history->KeepLast();
	EXPECT_EQ(history->GetEntries().size(), 1u);
	EXPECT_FALSE(tracker->IsChanged(history->GetObjectID()));
	CObj<CTimedStats> empty = new CTimedStats(tracker);
	// Committed so that making the object does not count as a change.
	tracker->CommitVersion();
	empty->KeepLast();
	EXPECT_TRUE(empty->GetEntries().empty());
	EXPECT_FALSE(tracker->IsChanged(empty->GetObjectID()));
}

TEST_F(StackHistoryTest, ATrialIsRolledBack)
{
	CTimedStats *history = Stack(5, 4);
	const int32_t version = tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	history->TakeDamage(500, 31, 10);
	EXPECT_TRUE(tracker->IsChanged(history->GetObjectID()));
	// The trial is committed too, so going back has to pass over a finished version and not only
	// drop pending changes.
	tracker->CommitVersion();
	EXPECT_NE(tracker->GetCRC(), crc);
	tracker->RestoreVersion(version);
	EXPECT_EQ(tracker->GetCRC(), crc);
	// The restored state is read through the same pointer: the object stays and its entries are
	// put back.
	ASSERT_EQ(history->GetEntries().size(), 1u);
	EXPECT_EQ(history->GetLast(), (SStats{5, 4}));
}

std::vector<uint8_t> Save(const std::function<void(IBinSaver &)> &write)
{
	CMemoryStream stream;
	{
		// The inner block lets go of the saver before the buffer is read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		write(*saver);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

void Load(const std::vector<uint8_t> &bytes, const std::function<void(IBinSaver &)> &read)
{
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	read(*saver);
}

TEST_F(StackHistoryTest, ASavedHistoryLoadsBackAndClones)
{
	CTimedStats *history = Stack(7, 9);
	// The health goes from 69 to 57, which is {6, 7}. The heal of 4 would bring the top creature
	// to 11 and stops at 10, so the three entries all differ.
	history->TakeDamage(1500, 12, 10);
	history->Heal(2500, 4, false, 10, 7);
	tracker->CommitVersion();
	// AddObj works on a CObj and not on a plain pointer, hence this second holder.
	CObj<CTimedStats> stored = history;
	const std::vector<uint8_t> bytes = Save([&](IBinSaver &saver) {
		saver.AddObj(1, &tracker);
		saver.AddObj(2, &stored);
	});

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CTimedStats> loaded;
	Load(bytes, [&](IBinSaver &saver) {
		saver.AddObj(1, &loadedTracker);
		saver.AddObj(2, &loaded);
	});
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetObjectID(), history->GetObjectID());
	// The history must be tied to the tracker loaded with it, not to the one it was saved from.
	EXPECT_EQ(loaded->GetVersionTracker(), loadedTracker.GetPtr());
	ASSERT_EQ(loaded->GetEntries().size(), 3u);
	for (uint32_t t : {0u, 1499u, 1500u, 2500u, 9000u})
		EXPECT_EQ(loaded->GetAt(t), history->GetAt(t)) << t;
	EXPECT_EQ(loadedTracker->GetCRC(), tracker->GetCRC());

	CObj<CObjectBase> copy = history->Clone();
	CTimedStats *clone = dynamic_cast<CTimedStats *>(copy.GetPtr());
	ASSERT_NE(clone, nullptr);
	// A clone keeps the object number, so it stands for the same object and not for a new one.
	EXPECT_EQ(clone->GetObjectID(), history->GetObjectID());
	ASSERT_EQ(clone->GetEntries().size(), 3u);
	EXPECT_EQ(clone->GetAt(2000), (SStats{6, 7}));
	// The copy has its own entries.
	clone->KeepLast();
	// Had the two shared their entries, KeepLast on the clone would have cut these to one.
	EXPECT_EQ(history->GetEntries().size(), 3u);
}

// Reads the entries chunk of a history written at top-level chunk 1.
struct SReadEntry
{
	uint32_t time = 0;
	int32_t count = 0;
	int32_t health = 0;
};

TEST_F(StackHistoryTest, TheChunksOfTheEntries)
{
	// Without a tracker: only the entries are read back here.
	CObj<CTimedStats> history = new CTimedStats;
	history->Add(0, SStats{4, 9});
	history->Add(800, SStats{3, 2});
	const std::vector<uint8_t> bytes = Save([&](IBinSaver &saver) { saver.AddStruct(1, history.GetPtr()); });
	int32_t count = 0;
	std::vector<SReadEntry> entries;
	Load(bytes, [&](IBinSaver &saver) {
		// Chunk 1 is the history and chunk 2 inside it the entries. A failed ASSERT leaves only
		// this lambda, so the checks after Load still run, and fail on the empty results.
		ASSERT_TRUE(saver.StartChunk(1, 1));
		ASSERT_TRUE(saver.StartChunk(2, 1));
		saver.DataChunk(2, &count, 4, 1);
		// The elements share number 1 and are told apart by an index that starts at 1. The loop
		// stops at the first index that is not there; each chunk that was opened has to be closed
		// before the next is tried.
		for (int i = 1; saver.StartChunk(1, i); ++i)
		{
			SReadEntry entry;
			saver.DataChunk(2, &entry.time, 4, 1);
			if (saver.StartChunk(3, 1))
			{
				saver.DataChunk(2, &entry.count, 4, 1);
				saver.DataChunk(3, &entry.health, 4, 1);
				saver.FinishChunk();
			}
			entries.push_back(entry);
			saver.FinishChunk();
		}
		saver.FinishChunk();
		saver.FinishChunk();
	});
	EXPECT_EQ(count, 2);
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[1].time, 800u);
	EXPECT_EQ(entries[1].count, 3);
	EXPECT_EQ(entries[1].health, 2);
}

TEST_F(StackHistoryTest, AnOldSaveWithoutACountLoadsByItsElements)
{
	// Builds by hand the layout read in the test above, but leaves out the count in chunk 2 of the
	// entries, so the loader has to find the number of elements by itself.
	std::vector<uint8_t> bytes = Save([](IBinSaver &saver) {
		saver.StartChunk(1, 1);
		saver.StartChunk(2, 1);
		const uint32_t times[] = {0, 300, 900};
		const int32_t counts[] = {6, 5, 2};
		for (int i = 0; i < 3; ++i)
		{
			saver.StartChunk(1, i + 1);
			// DataChunk takes a pointer it may also write through, so the constant tables are
			// copied to locals.
			uint32_t time = times[i];
			int32_t count = counts[i];
			int32_t health = 4;
			saver.DataChunk(2, &time, 4, 1);
			saver.StartChunk(3, 1);
			saver.DataChunk(2, &count, 4, 1);
			saver.DataChunk(3, &health, 4, 1);
			saver.FinishChunk();
			saver.FinishChunk();
		}
		saver.FinishChunk();
		saver.FinishChunk();
	});
	ASSERT_EQ(bytes[0], 4); // the version chunk: id 4, length 4, the version
	// Byte 0 is the number, byte 1 the length and byte 2 the first of the version, which becomes
	// 1. The check above stops the test if another chunk comes first.
	bytes[2] = 1;
	CObj<CTimedStats> old = new CTimedStats;
	// An entry that loading must throw away: had it been kept, there would be four.
	old->Add(5, SStats{99, 99});
	Load(bytes, [&](IBinSaver &saver) { saver.AddStruct(1, old.GetPtr()); });
	ASSERT_EQ(old->GetEntries().size(), 3u);
	EXPECT_EQ(old->GetAt(300), (SStats{5, 4}));
	EXPECT_EQ(old->GetAt(1000), (SStats{2, 4}));
}
} // namespace
