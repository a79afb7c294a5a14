// The active-time bar: its keyframes, the duration an initiative gives, the
// time left to a turn, filling without passing full, and its saved form.
#include <gtest/gtest.h>

#include "world/combat/tests/combat_test_support.h"

namespace
{
using namespace NCombatTest;

// These tests write positions and times to a bar, then read back its current and previous
// keyframes, the computed durations and fill times, and its saved form. The fixture empties the
// record cache, adds the bar record and runs the post-load step before a test body starts, because
// the durations are read from that record. It empties the cache again afterwards so that the
// record does not reach later tests.
class CombatATBTest : public ::testing::Test
{
protected:
	CombatATBTest()
	{
		NDb::ClearCache();
		SetUpBarRecord();
		NDb::PostLoadAll();
	}
	~CombatATBTest() override { NDb::ClearCache(); }

	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
};

TEST_F(CombatATBTest, AWriteAtANewTimeKeepsThePreviousKeyframe)
{
	CObj<CATBInfo> bar = new CATBInfo(tracker, 0.25f);
	EXPECT_EQ(bar->GetPosition(), 0.25f);
	EXPECT_EQ(bar->GetPrevPosition(), 0.25f);
	EXPECT_EQ(bar->GetTime(), 0);
	// Committing here separates the bar's creation from the write below, so IsChanged can only
	// answer for SetKeyframe.
	tracker->CommitVersion();

	bar->SetKeyframe(0.5f, 100);
	EXPECT_TRUE(tracker->IsChanged(bar->GetObjectID()));
	EXPECT_EQ(bar->GetPrevPosition(), 0.25f);
	EXPECT_EQ(bar->GetPrevTime(), 0);
	// A second write at the same time replaces only the current keyframe.
	bar->SetKeyframe(0.75f, 100);
	EXPECT_EQ(bar->GetPosition(), 0.75f);
	EXPECT_EQ(bar->GetTime(), 100);
	EXPECT_EQ(bar->GetPrevPosition(), 0.25f);
	EXPECT_EQ(bar->GetPrevTime(), 0);
	// The time moves from 100 to 300, so the current keyframe is pushed back. It is the replaced
	// 0.75 that moves, not the 0.5 first written at 100.
	bar->SetKeyframe(1.0f, 300);
	EXPECT_TRUE(bar->IsFull());
	EXPECT_EQ(bar->GetPrevPosition(), 0.75f);
	EXPECT_EQ(bar->GetPrevTime(), 100);
}

TEST_F(CombatATBTest, TheInitiativeSetsTheDurationOfAFullBar)
{
	// Turn-based durations fall from 6 s at initiative 2 to 2 s at 10, with 4 s midway at 6.
	// Initiatives 1 and 14 lie outside that span and get the end values.
	const struct
	{
		bool turnBased;
		float initiative;
		float seconds;
	} cases[] = {{true, 10, 2}, {true, 2, 6}, {true, 6, 4}, {true, 1, 6}, {true, 14, 2}, {false, 10, 1}, {false, 2, 5}, {false, 6, 3}};
	for (const auto &c : cases)
		EXPECT_EQ(GetATBDurationFor(c.turnBased, c.initiative), c.seconds) << c.turnBased << " " << c.initiative;

	// A curve that yields 0 (here: no record) makes a bar take one second.
	NDb::ClearCache();
	NDb::PostLoadAll();
	EXPECT_EQ(GetATBDurationFor(true, 6), 1.0f);
}

TEST_F(CombatATBTest, TimeToTurnAndFilling)
{
	EXPECT_EQ(GetTimeToFill(2.0f, 1.0f), 0u);
	EXPECT_EQ(GetTimeToFill(2.0f, 0.5f), 1000u);
	EXPECT_EQ(GetTimeToFill(2.0f, 0.0f), 2000u);
	// The missing quarter of a 3 s bar is 0.25 * 3 * 1000 = 750 ms.
	EXPECT_EQ(GetTimeToFill(3.0f, 0.75f), 750u);
	// Twice the remaining time still stops at exactly full.
	EXPECT_EQ(AdvancePosition(0.9f, 2.0f, 2 * GetTimeToFill(2.0f, 0.9f)), 1.0f);
	// 500 ms is a quarter of 2 s, so 0.25 grows to 0.5.
	EXPECT_FLOAT_EQ(AdvancePosition(0.25f, 2.0f, 500), 0.5f);
}

TEST_F(CombatATBTest, NewBarsStartBelowHalfAndFollowTheTracker)
{
	// Equal draws from two fresh trackers, taken in turn, show that the sequence belongs to the
	// tracker and not to a shared generator.
	CObj<CRMVersionTracker> other = CreateVersionTracker();
	for (int i = 0; i < 50; ++i)
	{
		const float start = DrawATBStart(tracker);
		EXPECT_GE(start, 0.0f);
		EXPECT_LT(start, 0.5f);
		EXPECT_EQ(DrawATBStart(other), start);
	}
}

TEST_F(CombatATBTest, ABarIsSavedWithBothKeyframes)
{
	CObj<CATBInfo> bar = new CATBInfo(tracker, 0.125f);
	bar->SetKeyframe(0.5f, 1200);
	// This second new time drops the starting 0.125, leaving 0.5 at 1200 and 0 at 1900 to be
	// saved.
	bar->SetKeyframe(0.0f, 1900);
	CMemoryStream stream;
	{
		// The inner block releases the saver before the stream is rewound and read. Reading must
		// use the same numbers, 1 for the tracker and 2 for the bar.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &bar);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CATBInfo> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loadedTracker);
		saver->AddObj(2, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetPosition(), 0.0f);
	EXPECT_EQ(loaded->GetTime(), 1900);
	EXPECT_EQ(loaded->GetPrevPosition(), 0.5f);
	EXPECT_EQ(loaded->GetPrevTime(), 1200);
	EXPECT_EQ(loaded->GetObjectID(), bar->GetObjectID());
}
} // namespace
