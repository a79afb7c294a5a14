// The sound scene over the offline mixer and a data folder of sound files:
// keyed handles, sounds that stop with their clock or their last owner,
// late starts, saved games, music streams and their file names, the
// listener, and sample files that cannot be loaded.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/saved_singletons.h"
#include "misc/singletons.h"
#include "sound/sample_loaders.h"
#include "sound/sound_scene.h"
#include "sound/tests/sound_test_helpers.h"

using namespace NSoundTest;

namespace
{
constexpr int32_t LONG_SOUND = 5101;  // two seconds
constexpr int32_t LOOP_SOUND = 5102;  // 100 ms, looping
constexpr int32_t SHORT_SOUND = 5103; // half a second
constexpr int32_t BAD_SOUND = 5109;   // not audio
constexpr int32_t MISSING_SOUND = 5110;

NFMSound::CChannel *SoundOf(NSound::CSoundHandle *handle) { return handle->GetSound(); }

class CSceneTest : public CLayerTest
{
protected:
	CSoundData data;
	CObj<NSound::CSoundScene> scene;

	// The base fixture is set up first, and the scene is created last, once the files are mounted
	// and the records have their loop flags.
	void SetUp() override
	{
		CLayerTest::SetUp();
		data.AddSound(LONG_SOUND, MakeSoundFile(Ramp(2 * RATE, RAMP_SCALE), 1, RATE));
		data.AddSound(LOOP_SOUND, MakeSoundFile(Ramp(RATE / 10, RAMP_SCALE), 1, RATE));
		data.AddSound(SHORT_SOUND, MakeSoundFile(Ramp(RATE / 2, RAMP_SCALE), 1, RATE));
		// This file exists but holds no audio, while MISSING_SOUND has no file at all, which gives
		// two different ways for a load to fail. Sample files are named by the number of their
		// record.
		data.AddFile("bin/Sounds/" + std::to_string(BAD_SOUND), std::vector<uint8_t>(300, 'x'));
		data.AddFile("music/theme.wav", MakeSoundFile(Ramp(2 * RATE, RAMP_SCALE), 1, RATE));
		ASSERT_TRUE(data.Mount());
		for (int32_t n : {LONG_SOUND, SHORT_SOUND, BAD_SOUND, MISSING_SOUND})
			SoundRecord(n)->Looped = 0;
		SoundRecord(LOOP_SOUND)->Looped = 1;
		scene = NSound::CreateSoundScene();
	}
	// The scene lets go of its sounds before the base fixture is torn down. The sample shares
	// outlive the scene, so they are emptied to make the next test read its own files.
	void TearDown() override
	{
		scene = nullptr;
		CLayerTest::TearDown();
		NSound::GetSample2DShare().Clear();
		NSound::GetSample3DShare().Clear();
	}
	// One frame of the game: a new frame stamp, the scene's update, the layer's step.
	void Frame(uint32_t time, const CTransformStack *view = nullptr)
	{
		AdvanceFrameRing();
		scene->Update(time, view);
		NFMSound::Update();
	}
};

// The key is the sound, the start time and, for a 3D sound, the position node. The nodes here and
// there hold equal coordinates and still give two handles, because the node itself counts and not
// its value. Six requests therefore make four handles: a, later, placed and elsewhere.
TEST_F(CSceneTest, OneHandleAndOneSoundPerKey)
{
	NDb::SSound *sound = SoundRecord(LONG_SOUND);
	CObj<CTestPosition> here = new CTestPosition(CVec3(1, 2, 3));
	CObj<CTestPosition> there = new CTestPosition(CVec3(1, 2, 3));
	CObj<NSound::CSoundHandle> a = scene->GetSound2D(sound, 0);
	CObj<NSound::CSoundHandle> b = scene->GetSound2D(sound, 0);
	CObj<NSound::CSoundHandle> later = scene->GetSound2D(sound, 500);
	CObj<NSound::CSoundHandle> placed = scene->GetSound3D(sound, here, 0);
	CObj<NSound::CSoundHandle> placedAgain = scene->GetSound3D(sound, here, 0);
	CObj<NSound::CSoundHandle> elsewhere = scene->GetSound3D(sound, there, 0);
	EXPECT_EQ(a, b);
	EXPECT_NE(a, later);
	EXPECT_EQ(placed, placedAgain);
	EXPECT_NE(placed, elsewhere);
	EXPECT_NE(placed, a);
	EXPECT_EQ(scene->GetHandleCount(), 4);
	EXPECT_EQ(NFMSound::GetChannelListSize(), 4);
	EXPECT_NE(dynamic_cast<NFMSound::CSound3D *>(SoundOf(placed)), nullptr);
	EXPECT_NE(dynamic_cast<NFMSound::CSound2D *>(SoundOf(a)), nullptr);
	// Asking every frame changes nothing.
	for (uint32_t t = 100; t <= 600; t += 100)
	{
		EXPECT_EQ(scene->GetSound2D(sound, 0), a.GetPtr());
		Frame(t);
	}
	EXPECT_EQ(NFMSound::GetChannelListSize(), 4);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 4);
}

TEST_F(CSceneTest, HandleNobodyKeepsGoesAtTheSecondUpdate)
{
	// A plain pointer on purpose: it does not own the handle, so the scene is the sole holder. It
	// must not be used after the second update, which drops the handle.
	NSound::CSoundHandle *handle = scene->GetSound2D(SoundRecord(LONG_SOUND), 0);
	ASSERT_NE(handle, nullptr);
	Frame(100);
	EXPECT_EQ(scene->GetHandleCount(), 1);
	Frame(140);
	EXPECT_EQ(scene->GetHandleCount(), 0);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
	EXPECT_EQ(NFMSound::GetChannelListSize(), 0);
}

TEST_F(CSceneTest, ReleasedHandleStopsItsSound)
{
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(LONG_SOUND), 0);
	Frame(100);
	Frame(140); // the file was read in the frame before: it starts now
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 1);
	// A sound that starts late joins at the clock's position: 140 ms at 44.1 frames per
	// millisecond is frame 6174, not 0.
	EXPECT_EQ(NextFrameHeard(), 140 * 441 / 10);
	handle = nullptr;
	Frame(180); // the scene held it until this update
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
	EXPECT_EQ(scene->GetHandleCount(), 0);
}

TEST_F(CSceneTest, StalledClockStopsSoundsAndTheyResumeAtTheMatchingPosition)
{
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(LONG_SOUND), 0);
	Frame(100);
	Frame(140);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 1);
	// The ring moves on while the scene's clock does not, and the layer takes a clock left behind
	// in this way as a reason to stop the sounds that depend on it.
	AdvanceFrameRing();
	NFMSound::Update(); // the scene was not updated in this frame
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
	Frame(1000);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 1);
	// The position is worked out from the clock again: 1000 ms is frame 44100, far beyond the
	// point near 6174 where the sound was stopped.
	EXPECT_EQ(NextFrameHeard(), 44100);
}

TEST_F(CSceneTest, LateLoopingStartWrapsAndCountsPasses)
{
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(LOOP_SOUND), 0);
	Frame(200);
	Frame(250);
	ASSERT_TRUE(IsValid(SoundOf(handle)));
	// One pass is 100 ms, or 4410 frames. The start at 250 ms is 11025 frames in: two whole passes
	// of 8820 frames, then 2205 frames into the third. Passes are counted from 1.
	EXPECT_EQ(SoundOf(handle)->GetPass(), 3);
	EXPECT_EQ(NextFrameHeard(), 2205);
}

TEST_F(CSceneTest, SoundThatEndedIsForgottenAndAskingAgainStartsANewOne)
{
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(SHORT_SOUND), 0);
	Frame(100);
	Frame(140);
	// The sound began at 140 ms of its 500, so a full second of output is more than enough to
	// finish it.
	NMixerTest::Render(RATE); // past its end
	Frame(1200);
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(SoundOf(handle)));
	// The update that finds the sound ended still counts the handle; the next one removes it, even
	// though the test goes on owning it.
	EXPECT_EQ(scene->GetHandleCount(), 1);
	Frame(1240);
	EXPECT_EQ(scene->GetHandleCount(), 0);
	CObj<NSound::CSoundHandle> again = scene->GetSound2D(SoundRecord(SHORT_SOUND), 0);
	// The old handle is still held here, so its address cannot have been used again and the two
	// pointers can be compared.
	EXPECT_NE(again, handle);
}

TEST_F(CSceneTest, SavedGameResumesItsSounds)
{
	CObj<CTestPosition> position = new CTestPosition(CVec3(5, 0, 0));
	nstl::vector<CObj<NSound::CSoundHandle>> owners;
	owners.push_back(scene->GetSound2D(SoundRecord(LONG_SOUND), 0));
	owners.push_back(scene->GetSound2D(SoundRecord(SHORT_SOUND), 0));
	owners.push_back(scene->GetSound3D(SoundRecord(LONG_SOUND), position, 0));
	Frame(100);
	Frame(140);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 3);

	CMemoryStream file;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		// The shares come first, then the scene as 1 and the owners as 2. Loading below repeats
		// the same order and numbers, and the two blocks must be changed together.
		SerializeShares(*saver);
		saver->AddObj(1, &scene);
		// The owners are saved along with the scene so that the loaded handles have someone
		// holding them; otherwise the scene would drop them within two updates.
		saver->Add(2, &owners);
	}
	// Every holder lets go before loading, so what plays afterwards can come only from the file.
	scene = nullptr;
	owners.clear();
	position = nullptr;
	NFMSound::Update();
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);

	file.Seek(0);
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
		SerializeShares(*saver);
		saver->AddObj(1, &scene);
		saver->Add(2, &owners);
	}
	ASSERT_TRUE(IsValid(scene));
	ASSERT_EQ(owners.size(), 3u);
	EXPECT_EQ(scene->GetHandleCount(), 3);
	for (const auto &owner : owners)
		EXPECT_EQ(owner->GetSound(), nullptr); // handles come back without sounds
	Frame(1000); // the samples built before the load are kept: the sounds start now
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 2);
	// The long sound a second in; the half-second one ended at once.
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(owners[1]->GetSound()));
	NFMSound::CChannel *restored = owners[0]->GetSound();
	EXPECT_EQ(NMixer::GetCurrentPosition(restored->GetChannel()), 44100u);
	float at[3] = {};
	NMixer::Get3DAttributes(owners[2]->GetSound()->GetChannel(), at, nullptr);
	EXPECT_FLOAT_EQ(at[0], 1.0f); // the position node came back too: 2 x 5, a tenth of it
	// The half-second sound ended in the frame before, so its handle goes now although owners
	// still holds it. The two long sounds remain.
	Frame(1040);
	EXPECT_EQ(scene->GetHandleCount(), 2);
}

TEST_F(CSceneTest, UnkeyedSoundPlaysUntilItEnds)
{
	// Without a record there is nothing to play, and the answer is null.
	EXPECT_EQ(scene->PlaySound2D(nullptr, 0), nullptr);
	CObj<NFMSound::CSound2D> sound = scene->PlaySound2D(SoundRecord(SHORT_SOUND), 50);
	ASSERT_TRUE(IsValid(sound));
	// Two frames again: the first has the file read and the second starts the sound.
	Frame(60);
	Frame(80);
	EXPECT_TRUE(sound->IsStarted());
	sound = nullptr; // its owner let go: silent at once
	Frame(100);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
	// Nobody takes it: the channel list alone keeps it.
	EXPECT_NE(scene->PlaySound2D(SoundRecord(SHORT_SOUND), 100), nullptr);
	Frame(120);
	Frame(140);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 1);
}

TEST_F(CSceneTest, SampleThatCannotBeLoadedEndsItsSoundWithARedLine)
{
	// Must exist before the first load is tried, since it is searched below for the message of the
	// failed load.
	CDebugCapture debug;
	CObj<NSound::CSoundHandle> flat = scene->GetSound2D(SoundRecord(BAD_SOUND), 0);
	CObj<CTestPosition> position = new CTestPosition();
	CObj<NSound::CSoundHandle> placed = scene->GetSound3D(SoundRecord(BAD_SOUND), position, 0);
	CObj<NSound::CSoundHandle> missing = scene->GetSound2D(SoundRecord(MISSING_SOUND), 0);
	Frame(100);
	Frame(140);
	// A failed load counts as a finished sound and not as a missing one. That is why the handles
	// are dropped at the next update instead of being tried again in each frame.
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(SoundOf(flat)));
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(SoundOf(placed)));
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(SoundOf(missing)));
	EXPECT_TRUE(debug.Has("Can't load sample:"));
	EXPECT_FALSE(debug.Has("Can't find free channel."));
	// Fetching the lines also empties the console, so it is done once and the same copy is
	// searched three times.
	const std::vector<std::string> lines = DrainConsole();
	// The text and the red tag have to be in the same line; a red line about something else does
	// not count.
	auto has = [&lines](const std::string &text) {
		for (const std::string &line : lines)
			if (line.find(text) != std::string::npos && line.find("<color=red>") != std::string::npos)
				return true;
		return false;
	};
	EXPECT_TRUE(has("Can't load 2D sound! ID = " + std::to_string(BAD_SOUND)));
	EXPECT_TRUE(has("Can't load 3D sound! ID = " + std::to_string(BAD_SOUND)));
	EXPECT_TRUE(has("Can't load 2D sound! ID = " + std::to_string(MISSING_SOUND)));
	Frame(180);
	EXPECT_EQ(scene->GetHandleCount(), 0);
}

TEST_F(CSceneTest, SoundLengthIsKnownOnceTheFileIsRead)
{
	// A length of 0 means that it is not known. The first question about a sound has its file read
	// but still answers 0, and the next one gives 500 ms for RATE / 2 frames.
	EXPECT_EQ(NSound::GetSoundLength(SoundRecord(MISSING_SOUND)), 0);
	EXPECT_EQ(NSound::GetSoundLength(SoundRecord(SHORT_SOUND)), 0); // read now
	EXPECT_EQ(NSound::GetSoundLength(SoundRecord(SHORT_SOUND)), 500);
	NFMSound::Close();
	// The length was known a moment ago, but with the layer closed the answer is 0 again.
	EXPECT_EQ(NSound::GetSoundLength(SoundRecord(SHORT_SOUND)), 0);
}

TEST_F(CSceneTest, MusicStreamsFromTheDataFolderOnChannelZero)
{
	// The file was added as music/theme.wav: backslashes and capitals in a record's name must
	// still lead to it.
	CObj<NSound::CMusicHandle> music = scene->PlayMusic(MusicRecord(5, "Music\\Theme.wav"), 0);
	// PlayMusic only makes the handle; the stream is opened by the scene's next update.
	EXPECT_EQ(music->GetStream(), nullptr);
	Frame(550);
	ASSERT_TRUE(IsValid(music->GetStream()));
	// Kept in a variable because the stream is gone once the handle is released. The channel's
	// number is not its index, so the index has to be asked for separately.
	const int channel = music->GetStream()->GetChannel();
	EXPECT_EQ(NMixer::GetChannelIndex(channel), 0);
	// Frame 22050 is 500 ms, while 550 ms would be frame 24255: a late stream is not placed at the
	// exact time of the clock.
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 22050u);
	// Its owner letting go stops it.
	music = nullptr;
	// Unlike a keyed sound, which the scene holds until its next update, music stops the moment
	// its owner lets go. Only the scene's count waits for the update.
	EXPECT_FALSE(NMixer::IsPlaying(channel));
	Frame(600);
	EXPECT_EQ(scene->GetMusicCount(), 0);
}

TEST_F(CSceneTest, MusicNamesLeadingOutOfTheDataFolderAreRefused)
{
	// Parent folders at the start and further in, paths from the root with either slash, and a
	// drive letter. The file music/theme.wav does exist in the data folder, so the names ending in
	// it are refused for their form and not for a missing file.
	const char *const names[] = {"..\\outside.wav", "music\\..\\..\\outside.wav", "/etc/passwd", "\\music\\theme.wav", "c:\\music\\theme.wav", ""};
	int number = 20;
	for (const char *name : names)
	{
		SCOPED_TRACE(name);
		CObj<NSound::CMusicHandle> music = scene->PlayMusic(MusicRecord(number++, name), 0);
		Frame(100);
		EXPECT_EQ(music->GetStream(), nullptr);
		EXPECT_EQ(scene->GetMusicCount(), 0);
		const std::vector<std::string> lines = DrainConsole();
		// One refusal gives exactly one line. The console is emptied in each round, so lines of an
		// earlier name are not counted again.
		ASSERT_EQ(lines.size(), 1u);
		EXPECT_NE(lines[0].find("Music file outside the data folder refused: "), std::string::npos) << lines[0];
	}
}

TEST_F(CSceneTest, ListenerFollowsTheViewOnlyWhenItChanges)
{
	NSound::CCSHMatrix *listener = scene->GetListener();
	EXPECT_EQ(listener->GetValue(), SHMatrix::Identity());
	// A new listener already stands at version 2. It moves to 3 when a different matrix arrives
	// and stays there when the same view is passed again, so nodes that depend on it see no
	// change.
	EXPECT_EQ(listener->GetVersion(), 2);
	Frame(10); // no view: unchanged
	EXPECT_EQ(listener->GetVersion(), 2);
	CTransformStack view;
	view.Push(SHMatrix::Translation(CVec3(0, 0, 5)));
	Frame(20, &view);
	EXPECT_EQ(listener->GetVersion(), 3);
	EXPECT_EQ(listener->GetValue(), view.Get());
	Frame(30, &view);
	EXPECT_EQ(listener->GetVersion(), 3);

	// A 3D sound is placed relative to it: (2x, 2y, w) of the transformed point.
	CObj<CTestPosition> position = new CTestPosition(CVec3(1, 2, 3));
	NSound::CPositionTransform relative(position, listener);
	relative.Refresh();
	AdvanceFrameRing();
	relative.Refresh();
	// The point (1, 2, 3) moves to (1, 2, 8). Doubling x and y gives 2 and 4, and the third value
	// is w, which a translation leaves at 1, so the depth of 8 does not appear.
	EXPECT_EQ(relative.GetValue().x, 2.0f);
	EXPECT_EQ(relative.GetValue().y, 4.0f);
	EXPECT_EQ(relative.GetValue().z, 1.0f);
}

TEST_F(CSceneTest, ClonedSceneSharesClockAndHandles)
{
	CObj<NSound::CSoundHandle> handle = scene->GetSound2D(SoundRecord(LONG_SOUND), 0);
	CObj<NSound::CSoundScene> copy = dynamic_cast<NSound::CSoundScene *>(scene->Clone());
	ASSERT_TRUE(IsValid(copy));
	EXPECT_EQ(copy->GetClock(), scene->GetClock());
	EXPECT_EQ(copy->GetListener(), scene->GetListener());
	// The clone answers a known key with the existing handle, so asking it does not start a second
	// sound.
	EXPECT_EQ(copy->GetSound2D(SoundRecord(LONG_SOUND), 0), handle.GetPtr());
	scene->DestroyContents(); // back to a fresh scene with a clock of its own
	EXPECT_EQ(scene->GetHandleCount(), 0);
	// The clone keeps the old clock, so emptying one scene does not take the time away from the
	// other.
	EXPECT_NE(scene->GetClock(), copy->GetClock());
	EXPECT_EQ(scene->GetClock()->GetVersion(), 2);
}
} // namespace
