// The subtitle clock: the "action" markers of the first text track of the
// timing animation give the switch times; the number shown is the last
// switch reached since the scene's start, -1 before the first. A save keeps
// the times, the start and the clock.
#include <gtest/gtest.h>

#include "fileio/animation_file_share.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/records/animation_records.h"
#include "screens/cutscene/subtitle_animator.h"

namespace
{
using namespace NAnimation;

constexpr int32_t TIMING = 4301;
constexpr uint32_t START = 10000;

// File TIMING: markers at 2, 5.5 and 9 s, with others between them that do
// not switch (another text, a second track, a second group).
CAnimFile *ReadTiming(int32_t fileRecord)
{
	if (fileRecord != TIMING)
		return nullptr;
	const SAnimTextEntry entries[] = {{2.0f, u"action"}, {3.0f, u"Action"}, {5.5f, u"action"}, {7.0f, u"step"}, {9.0f, u"action"}};
	SAnimTextTrack markers;
	for (const SAnimTextEntry &entry : entries)
		markers.entries.push_back(entry);
	SAnimTextTrack other;
	other.entries.push_back(SAnimTextEntry{1.0f, u"action"});
	SAnimTrackGroup group;
	group.textTracks.push_back(markers);
	group.textTracks.push_back(other);
	SAnimation animation;
	animation.trackGroups.push_back(group);
	animation.trackGroups.push_back(group);
	SAnimFileInfo info;
	info.animations.push_back(animation);
	return new CAnimFile(info);
}

class SubtitleAnimatorTest : public testing::Test
{
protected:
	void SetUp() override { SetAnimFileReader(&ReadTiming); }
	void TearDown() override
	{
		SetAnimFileReader(nullptr);
		ClearFrameRing();
		GetAnimFileShare().Clear();
	}
	// The clock at the time, then the node examined in a new frame.
	int32_t At(CFuncBase<int32_t> *node, uint32_t time)
	{
		clock->SetValue(time);
		clock->IncrementVersion();
		AdvanceFrameRing();
		node->Refresh();
		return node->GetValue();
	}

	CObj<CCTime> clock = new CCTime(START);
	NDb::SBasicSkelAnim *timing = NDb::GetOrCreate<NDb::SBasicSkelAnim>(TIMING);
};

TEST_F(SubtitleAnimatorTest, TheSubtitleSwitchesAtEachMarkerOfTheFirstTrack)
{
	CObj<NUI::CSubtitleAnimator> animator = new NUI::CSubtitleAnimator(clock, timing, START);
	ASSERT_EQ(animator->GetSwitchTimes().size(), 3u);
	EXPECT_EQ(animator->GetValue(), 0) << "0 until the first examination";
	struct SCase
	{
		uint32_t sinceStart; // ms
		int32_t shown;
	};
	const SCase cases[] = {
		{0, -1},
		{1900, -1},
		{2000, 0}, // a switch counts from the moment it is reached
		{5400, 0},
		{5500, 1},
		{8999, 1},
		{100000, 2},
	};
	for (const SCase &test : cases)
		EXPECT_EQ(At(animator, START + test.sinceStart), test.shown) << test.sinceStart;
	// A clock behind the start (the views draw a moment behind the world)
	// stands at the start.
	EXPECT_EQ(At(animator, START - 200), -1);
}

TEST_F(SubtitleAnimatorTest, WithoutTimingThereIsNothingToSwitch)
{
	// No record, and a record whose animation file does not exist.
	const NDb::SBasicSkelAnim *records[] = {nullptr, NDb::GetOrCreate<NDb::SBasicSkelAnim>(TIMING + 1)};
	for (const NDb::SBasicSkelAnim *record : records)
	{
		CObj<NUI::CSubtitleAnimator> animator = new NUI::CSubtitleAnimator(clock, record, START);
		EXPECT_TRUE(animator->GetSwitchTimes().empty());
		const int version = animator->GetVersion();
		At(animator, START + 50000);
		EXPECT_EQ(animator->GetVersion(), version) << "never recalculated";
		EXPECT_EQ(animator->GetValue(), 0);
	}
}

TEST_F(SubtitleAnimatorTest, ASaveKeepsTheTimesTheStartAndTheClock)
{
	CObj<NUI::CSubtitleAnimator> animator = new NUI::CSubtitleAnimator(clock, timing, START);
	CMemoryStream stream;
	{
		CObj<CObjectBase> root = animator.GetPtr();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	stream.Seek(0);
	CObj<CObjectBase> root;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &root);
	}
	auto *loaded = dynamic_cast<NUI::CSubtitleAnimator *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetSwitchTimes().size(), 3u);
	EXPECT_FLOAT_EQ(loaded->GetSwitchTimes()[1], 5.5f);
	// Its own loaded clock stood at the start: nothing shown yet.
	AdvanceFrameRing();
	loaded->Refresh();
	EXPECT_EQ(loaded->GetValue(), -1);
	EXPECT_EQ(loaded->GetSubtitleAt(6.0f), 1);
}
} // namespace
