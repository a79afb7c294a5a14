// Lookups into loaded animation files: animations by index within the file's
// count, text markers of the first text track matched exactly, files read
// once while their loader is kept alive, and the share's saved table.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fileio/animation_file_share.h"
#include "fileio/animation_lookups.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"

namespace
{
using namespace NAnimation;

std::map<int32_t, int> reads; // file record -> times read

SAnimTextTrack MakeTrack(const std::vector<std::pair<float, const char16_t *>> &markers)
{
	SAnimTextTrack track;
	for (const auto &[time, text] : markers)
		track.entries.push_back(SAnimTextEntry{time, text});
	return track;
}

// File 1: animation 0 has two track groups with two text tracks in the first;
// animation 1 has no track group. File 2: one animation whose track group has
// no text track. Any other file cannot be read.
CAnimFile *ReadFixture(int32_t fileRecord)
{
	++reads[fileRecord];
	SAnimFileInfo info;
	if (fileRecord == 1)
	{
		SAnimation animation;
		SAnimTrackGroup first;
		const char16_t action[] = u"action\0x"; // "action" followed by a zero and more
		first.textTracks.push_back(MakeTrack({{0.5f, u"action"}, {1.0f, u"Action"}, {1.5f, u"actions"}, {2.0f, u"act"}}));
		first.textTracks[0].entries.push_back(SAnimTextEntry{2.25f, nstl::wstring(action, 8)});
		first.textTracks[0].entries.push_back(SAnimTextEntry{2.5f, u"action"});
		first.textTracks.push_back(MakeTrack({{3.0f, u"action"}}));
		SAnimTrackGroup second;
		second.textTracks.push_back(MakeTrack({{4.0f, u"action"}}));
		animation.trackGroups.push_back(first);
		animation.trackGroups.push_back(second);
		info.animations.push_back(animation);
		info.animations.push_back(SAnimation());
	}
	else if (fileRecord == 2)
	{
		SAnimation animation;
		animation.trackGroups.push_back(SAnimTrackGroup());
		info.animations.push_back(animation);
	}
	else
		return nullptr;
	return new CAnimFile(info);
}

class CAnimationLookupsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		reads.clear();
		SetAnimFileReader(&ReadFixture);
	}
	void TearDown() override
	{
		SetAnimFileReader(nullptr);
		ClearFrameRing();
		GetAnimFileShare().Clear();
	}
};

TEST_F(CAnimationLookupsTest, AnimationOnlyWithinTheFilesCount)
{
	struct SCase
	{
		int32_t file;
		int32_t animation;
		bool found;
	};
	const SCase cases[] = {
		{1, 0, true}, {1, 1, true}, {1, 2, false}, {1, -1, false}, {2, 0, true}, {2, 1, false}, {3, 0, false},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(GetAnimation(SAnimationKey{c.file, c.animation}) != nullptr, c.found) << c.file << ":" << c.animation;
	const SAnimation *first = GetAnimation(SAnimationKey{1, 0});
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->trackGroups.size(), 2u);
}

TEST_F(CAnimationLookupsTest, WithoutAReaderNothingLoads)
{
	SetAnimFileReader(nullptr);
	EXPECT_EQ(GetAnimation(SAnimationKey{1, 0}), nullptr);
	// Installed later, the reader is used by the same loader.
	SetAnimFileReader(&ReadFixture);
	EXPECT_NE(GetAnimation(SAnimationKey{1, 0}), nullptr);
}

TEST_F(CAnimationLookupsTest, TextEntriesOfTheFirstTrackMatchExactly)
{
	nstl::vector<SAnimTextEntry> entries;
	entries.push_back(SAnimTextEntry{9.0f, u"kept"});
	GetAnimationTextEntries(SAnimationKey{1, 0}, u"action", &entries);
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[0].text, u"kept");
	EXPECT_EQ(entries[1].time, 0.5f);
	EXPECT_EQ(entries[2].time, 2.5f);
	EXPECT_EQ(entries[2].text, u"action");

	// Nothing to match: no animation, no track group, no text track, no equal text.
	const SAnimationKey empty[] = {{1, 1}, {1, 2}, {2, 0}, {3, 0}};
	for (const SAnimationKey &key : empty)
	{
		nstl::vector<SAnimTextEntry> none;
		GetAnimationTextEntries(key, u"action", &none);
		EXPECT_TRUE(none.empty()) << key.fileRecord << ":" << key.animation;
	}
	nstl::vector<SAnimTextEntry> none;
	GetAnimationTextEntries(SAnimationKey{1, 0}, u"", &none);
	EXPECT_TRUE(none.empty());
}

TEST_F(CAnimationLookupsTest, FileReadOnceWhileTheRingKeepsItsLoader)
{
	const SAnimation *first = GetAnimation(SAnimationKey{1, 0});
	nstl::vector<SAnimTextEntry> entries;
	GetAnimationTextEntries(SAnimationKey{1, 0}, u"action", &entries);
	EXPECT_EQ(GetAnimation(SAnimationKey{1, 0}), first);
	EXPECT_EQ(reads[1], 1);
	// Once the ring lets go, nothing holds the loader: the next lookup reads again.
	ClearFrameRing();
	EXPECT_NE(GetAnimation(SAnimationKey{1, 1}), nullptr);
	EXPECT_EQ(reads[1], 2);
}

TEST_F(CAnimationLookupsTest, ShareSavesItsKeysAndLoadingKeepsLoadedFiles)
{
	CAnimFileShare &share = GetAnimFileShare();
	EXPECT_EQ(share.GetChunkId(), 104);
	EXPECT_TRUE(share.IsCarryOver());
	ASSERT_NE(GetAnimation(SAnimationKey{1, 0}), nullptr);
	CObj<CAnimFileLoader> before = share.Get(1);
	CAnimFile *file = before->GetValue();
	share.Get(7); // a key without a loaded file

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		share.Serialize(*saver);
	}
	stream.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&stream, SAVER_READ);
	share.Serialize(*reader);
	EXPECT_EQ(share.GetEntryCount(), 2u);
	CAnimFileLoader *loaded = share.Get(1);
	ASSERT_NE(loaded, nullptr);
	EXPECT_NE(loaded, before.GetPtr());
	EXPECT_EQ(NClassRegistry::GetClassId(loaded), 0x70683130u);
	EXPECT_EQ(loaded->GetFileRecord(), 1);
	// The file read before the load passed to the loaded loader.
	EXPECT_EQ(loaded->GetValue(), file);
	EXPECT_EQ(share.Get(7)->GetFileRecord(), 7);
	EXPECT_EQ(reads[1], 1);
}
} // namespace
