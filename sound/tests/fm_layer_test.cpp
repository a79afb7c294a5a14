// The sound layer over the offline mixer: version check and start-up,
// samples and their modes, sounds that follow their owner's clock (late
// starts, stalls, loops and passes, running out of channels), 3D positions,
// music streams and their volume, and the error texts.
#include <gtest/gtest.h>

#include <set>

#include "platform/sound/sound_mixer.h"
#include "sound/fm_channel.h"
#include "sound/fm_layer.h"
#include "sound/fm_sample.h"
#include "sound/fm_stream.h"
#include "sound/tests/sound_test_helpers.h"

using namespace NSoundTest;

namespace
{
using NFMSound::CSample;
using TLayerTest = CLayerTest;

// A 2D sample of ramp frames, looping when asked.
CSample *RampSample(int frames, bool loop = false)
{
	// The ramp's level rises with the frame number, so a rendered level tells which frame was
	// heard. The tests below rely on this to check positions.
	NFMSound::SSampleParams params;
	params.loop = loop ? 1 : 0;
	const std::vector<uint8_t> bytes = MakeSoundFile(Ramp(frames, RAMP_SCALE), 1, RATE);
	return NFMSound::LoadSample2D(bytes.data(), static_cast<int>(bytes.size()), params);
}

CObj<CSampleNode> NodeOf(CSample *sample)
{
	CObj<CSampleNode> node = new CSampleNode;
	node->Set(sample);
	return node;
}

// A 2D sound of the sample held by the test.
CObj<NFMSound::CSound2D> Sound2D(CSampleNode *node, SClock &clock, uint32_t start, int32_t passes = 0, uint32_t loopStop = 0)
{
	// A 0 for passes or loopStop sets no limit: a looping sound made with these defaults reaches
	// its third pass in a test below.
	NFMSound::SPlayParams params;
	params.startTime = start;
	params.passes = passes;
	params.loopStopTime = loopStop;
	return NFMSound::CreateSound2D(node, params, clock.node);
}

TEST(FmLayerTest, VersionBelowTheRequiredOneIsRefused)
{
	CDebugCapture debug;
	// Just under 3.62, which is accepted further down, so the two values enclose the limit. The
	// refusal has to reach SetWindow and Start as well as CheckVersion.
	NMixer::SetReportedVersion(3.61f);
	EXPECT_FALSE(NFMSound::CheckVersion());
	EXPECT_FALSE(NFMSound::SetWindow(nullptr));
	NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
	EXPECT_FALSE(NFMSound::Start(NFMSound::SStartParams()));
	EXPECT_FALSE(NFMSound::IsRunning());
	EXPECT_TRUE(debug.Has("Error : You are using FMod DLL with wrong version!\n"));
	NMixer::SetReportedVersion(3.62f);
	// Emptied so that the last check sees only what the accepted version reports.
	debug.text.clear();
	EXPECT_TRUE(NFMSound::CheckVersion());
	EXPECT_TRUE(NFMSound::SetWindow(nullptr));
	EXPECT_TRUE(debug.text.empty());
	// Both settings belong to the mixer and outlive this test, which has no fixture to reset them;
	// left as they are, they would carry over into the next test.
	NMixer::SetReportedVersion(0);
	NMixer::SetOutput(NMixer::OUTPUT_AUTO);
}

TEST(FmLayerTest, FailedStartIsReportedAndLeavesTheLayerStopped)
{
	CDebugCapture debug;
	NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
	NFMSound::SStartParams params;
	params.mixRate = 100; // the mixer refuses it
	EXPECT_FALSE(NFMSound::Start(params));
	EXPECT_TRUE(debug.Has("NFMSound::Start():error!\n"));
	EXPECT_FALSE(NFMSound::IsRunning());
	// Every call is harmless while stopped.
	EXPECT_EQ(RampSample(10), nullptr);
	SClock clock;
	// The node itself is valid, so the null result comes from the stopped layer alone.
	CObj<CSampleNode> node = new CSampleNode;
	EXPECT_EQ(Sound2D(node, clock, 0), nullptr);
	EXPECT_EQ(NFMSound::CreateStream("x.ogg", true, 0, clock.node), nullptr);
	NFMSound::SetMusicVolume(10);
	// The 10 set above was ignored: a stopped layer keeps its default music volume.
	EXPECT_EQ(NFMSound::GetMusicVolume(), NFMSound::DEFAULT_MUSIC_VOLUME);
	NFMSound::Update();
	NFMSound::Close();
	NMixer::SetOutput(NMixer::OUTPUT_AUTO);
}

TEST_F(TLayerTest, CloseRestoresTheMasterVolumeOfTheFirstStart)
{
	// The fixture's layer is already running here, so Close has to bring back this value and not
	// the 127 set next.
	const int before = NMixer::GetSFXMasterVolume();
	NFMSound::SetSFXVolume(127);
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), 127);
	NFMSound::Close();
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), before);
	NFMSound::SetSFXVolume(10); // stopped: nothing changes
	EXPECT_EQ(NMixer::GetSFXMasterVolume(), before);
}

TEST_F(TLayerTest, SamplesTakeTheirModeLoopPointsAndPriority)
{
	const std::vector<uint8_t> bytes = MakeSoundFile(Ramp(2000, RAMP_SCALE), 1, RATE);
	const int size = static_cast<int>(bytes.size());
	// Whether MODE_LOOP_OFF is set on a sample is left open: both loop bits are masked out of the
	// mode comparison, and MODE_LOOP_NORMAL is then compared by itself.
	const uint32_t loopBits = NMixer::MODE_LOOP_OFF | NMixer::MODE_LOOP_NORMAL;
	struct SCase
	{
		const char *name;
		bool is3D;
		NFMSound::SSampleParams params;
		uint32_t mode;
		int loopStart;
		int loopEnd;
	};
	// The parameters are the loop switch, the loop end and the loop start, in that order: {1,
	// 1000, 200} loops from 200 to 1000. An end of 0 stands for the last frame, 1999 of 2000.
	const SCase cases[] = {
		{"2D", false, {0, 0, 0}, 0xA000, 0, 1999},
		{"2D looping whole", false, {1, 0, 0}, 0xA000 | NMixer::MODE_LOOP_NORMAL, 0, 1999},
		{"2D loop points", false, {1, 1000, 0}, 0xA000 | NMixer::MODE_LOOP_NORMAL, 0, 1000},
		{"3D", true, {0, 0, 0}, 0x9000, 0, 1999},
		{"3D with a loop end", true, {1, 1000, 200}, 0x8000 | NMixer::MODE_LOOP_NORMAL, 200, 1000},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		CObj<CSample> sample = c.is3D ? NFMSound::LoadSample3D(bytes.data(), size, c.params, 20, 100, 77)
									  : NFMSound::LoadSample2D(bytes.data(), size, c.params);
		ASSERT_TRUE(IsValid(sample));
		EXPECT_EQ(sample->IsLooped(), c.params.loop != 0);
		EXPECT_EQ(NMixer::GetSampleMode(sample->GetHandle()) & ~loopBits, c.mode & ~loopBits);
		EXPECT_EQ(NMixer::GetSampleMode(sample->GetHandle()) & NMixer::MODE_LOOP_NORMAL, c.mode & NMixer::MODE_LOOP_NORMAL);
		int start = -1, end = -1;
		NMixer::GetSampleLoopPoints(sample->GetHandle(), &start, &end);
		EXPECT_EQ(start, c.loopStart);
		EXPECT_EQ(end, c.loopEnd);
		int priority = -1;
		NMixer::GetSampleDefaults(sample->GetHandle(), nullptr, nullptr, nullptr, &priority);
		// Only the 3D loader is given a priority, here 77; a 2D sample keeps the mixer's default.
		EXPECT_EQ(priority, c.is3D ? 77 : NMixer::DEFAULT_PRIORITY);
	}
	// Each local reference ended with its round, yet the list still counts the five samples:
	// releasing a sample does not shorten the list at once.
	EXPECT_EQ(NFMSound::GetSampleListSize(), 5);
}

TEST_F(TLayerTest, ThreeDSampleDistancesAreTenthsOfWorldUnits)
{
	const std::vector<uint8_t> bytes = MakeSoundFile(std::vector<float>(100, 0.5f), 1, RATE);
	CObj<CSample> sample = NFMSound::LoadSample3D(bytes.data(), static_cast<int>(bytes.size()), {}, 20, 100, 0);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample->GetHandle(), nullptr, false);
	// The mixer sees a minimum of 2 and a maximum of 10.
	const float at4[3] = {0, 0, 4};
	// Past the minimum distance the level falls as minimum / distance: 0.5 * 2 / 4 = 0.25.
	NMixer::Set3DAttributes(channel, at4, nullptr);
	EXPECT_NEAR(NMixerTest::Render(1)[0], 0.25f, 1e-6f);
	const float at50[3] = {0, 0, 50};
	// Beyond the maximum the distance counts as 10, so the level stops falling at 0.5 * 2 / 10 =
	// 0.1.
	NMixer::Set3DAttributes(channel, at50, nullptr);
	EXPECT_NEAR(NMixerTest::Render(1)[0], 0.1f, 1e-6f);
}

TEST_F(TLayerTest, UndecodableSampleIsReportedAndGivesNothing)
{
	CDebugCapture debug;
	const std::string junk = "definitely not audio";
	EXPECT_EQ(NFMSound::LoadSample2D(junk.data(), static_cast<int>(junk.size()), {}), nullptr);
	// Comparing the whole text also proves that nothing else was reported.
	EXPECT_EQ(debug.text, std::string("Can't load sample:") + NFMSound::GetErrorText(NMixer::ERR_FILE_FORMAT) + "\n");
	EXPECT_EQ(NFMSound::GetSampleListSize(), 0);
}

TEST_F(TLayerTest, SampleLengthInMilliseconds)
{
	CObj<CSample> second = RampSample(44100);
	// The length is frames divided by the sample rate: 44100 frames at 44100 per second are 1000
	// ms.
	EXPECT_EQ(NFMSound::GetSampleLengthMs(second), 1000);
	CObj<CSample> tenth = RampSample(4410);
	EXPECT_EQ(NFMSound::GetSampleLengthMs(tenth), 100);
	// A sample made without loading has no audio data and counts as 0 ms, just as a null pointer
	// does.
	CObj<CSample> empty = new CSample();
	EXPECT_EQ(NFMSound::GetSampleLengthMs(empty), 0);
	EXPECT_EQ(NFMSound::GetSampleLengthMs(nullptr), 0);
}

TEST_F(TLayerTest, SoundStartsWhenItsClockPassesItsStartAndLateAtTheMatchingPosition)
{
	struct SCase
	{
		uint32_t start;
		uint32_t now;
		int firstFrame; // -1: not started
	};
	// At 44.1 frames per millisecond, 500 ms late means frame 22050. The 49 ms of the third case
	// would be frame 2160, but so small a delay is not skipped and the sound starts at 0.
	const SCase cases[] = {
		{1000, 1000, -1},  // not after the start yet
		{1000, 1001, 0},   // due
		{1000, 1049, 0},   // less than 50 ms late: from the beginning
		{1000, 1500, 22050}, // half a second late
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.now);
		CObj<CSampleNode> node = NodeOf(RampSample(RATE));
		SClock clock;
		CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, c.start);
		// Creating the sound does not start it; the decision falls in the layer's step, after the
		// clock has moved.
		clock.Tick(c.now);
		LayerFrame();
		EXPECT_EQ(sound->IsStarted(), c.firstFrame >= 0);
		if (c.firstFrame >= 0)
		{
			EXPECT_EQ(NextFrameHeard(), c.firstFrame);
		}
		// No further step runs before the check, so releasing the owning reference must stop the
		// channel by itself.
		sound = nullptr;
		EXPECT_EQ(NMixer::GetChannelsPlaying(), 0); // the owner let go: silent at once
	}
}

TEST_F(TLayerTest, SoundThatWouldBeOverBeforeItStartsEndsAtOnce)
{
	CObj<CSampleNode> node = NodeOf(RampSample(4410)); // 100 ms
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	// At 150 ms the 100 ms sample is already over and it does not loop, so there is no position
	// left to start from.
	clock.Tick(150);
	LayerFrame();
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
	// The owner's reference keeps the object itself, so it can still be asked whether it finished,
	// though its contents are gone and the layer's list has dropped it.
	EXPECT_TRUE(sound->IsContentsDestroyed());
	EXPECT_EQ(NFMSound::GetChannelListSize(), 0);
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
}

TEST_F(TLayerTest, LateLoopingSoundWrapsAndCountsItsPasses)
{
	CObj<CSampleNode> node = NodeOf(RampSample(4410, true)); // 100 ms loop
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	// 250 ms are two full rounds of 100 ms and 50 ms of the third: pass 3, at frame 50 * 44.1 =
	// 2205.
	clock.Tick(250);
	LayerFrame();
	EXPECT_EQ(sound->GetPass(), 3);
	EXPECT_EQ(NextFrameHeard(), 2205);
}

TEST_F(TLayerTest, StalledClockStopsTheSoundAndMovingItResumesAtTheMatchingPosition)
{
	CObj<CSampleNode> node = NodeOf(RampSample(RATE));
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	clock.Tick(100);
	LayerFrame();
	const int first = sound->GetChannel();
	EXPECT_TRUE(NMixer::IsPlaying(first));
	LayerFrame(); // the owner did not update its clock
	EXPECT_EQ(sound->GetChannel(), -1);
	EXPECT_FALSE(NMixer::IsPlaying(first));
	EXPECT_FALSE(sound->IsStarted());
	EXPECT_EQ(NFMSound::GetChannelListSize(), 1); // kept, stopped
	clock.Tick(400);
	LayerFrame();
	EXPECT_TRUE(sound->IsStarted());
	// The sound goes on where the clock says and not where it stopped: 400 ms are frame 17640, as
	// if it had played all along.
	EXPECT_EQ(NextFrameHeard(), 400 * 441 / 10);
	// An update with an unchanged time still counts as a tick.
	clock.Tick(400);
	LayerFrame();
	EXPECT_TRUE(NMixer::IsPlaying(sound->GetChannel()));
}

TEST_F(TLayerTest, PassesEndALoopingSoundAfterTheLastOne)
{
	CObj<CSampleNode> node = NodeOf(RampSample(441, true)); // 10 ms loop
	SClock clock;
	// The last argument allows two passes of 441 frames each, so the sound should be over after
	// 882 frames.
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0, 2);
	clock.Tick(1);
	LayerFrame();
	// Render moves the mixer and Tick moves the clock, independently of each other. After 300
	// frames the first pass is still playing.
	NMixerTest::Render(300);
	clock.Tick(8);
	LayerFrame();
	EXPECT_EQ(sound->GetPass(), 1);
	// 300 + 241 = 541 frames in all, which is frame 100 of the second pass, behind the 300 of the
	// previous step.
	NMixerTest::Render(241); // into the second pass
	clock.Tick(15);
	LayerFrame(); // sees the wrap: the second pass is the last
	EXPECT_EQ(sound->GetPass(), 2);
	EXPECT_FALSE(NFMSound::CChannel::IsFinished(sound));
	// 541 + 441 = 982 frames, past the 882 that two passes last.
	NMixerTest::Render(441);
	clock.Tick(25);
	LayerFrame();
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
}

TEST_F(TLayerTest, LoopStopTimeLetsTheLoopRunOut)
{
	CObj<CSampleNode> node = NodeOf(RampSample(441, true));
	SClock clock;
	// The last argument is the loop stop time, on the same clock as the start time; the 0 before
	// it leaves the passes unlimited.
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0, 0, 20);
	clock.Tick(1);
	LayerFrame();
	// 1000 frames are two rounds of 441 and 118 frames of the third.
	NMixerTest::Render(1000);
	clock.Tick(20);
	LayerFrame();
	// The clock has reached the stop time, but the current round may still play to its end.
	EXPECT_FALSE(NFMSound::CChannel::IsFinished(sound));
	// The third round has 441 - 118 = 323 frames left, so this render runs past its end.
	NMixerTest::Render(441);
	clock.Tick(30);
	LayerFrame();
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
}

TEST_F(TLayerTest, NoFreeChannelEndsTheSoundWithAMessage)
{
	CObj<CSample> busy = RampSample(100, true);
	// The raised priority keeps the new sound, which has the default one, from taking over a busy
	// channel. The sample loops so that no channel becomes free by itself.
	NMixer::SetSampleDefaults(busy->GetHandle(), -1, -1, -1, 255);
	for (int i = 0; i < 32; ++i)
		ASSERT_GE(NMixer::PlaySound(NMixer::FREE_CHANNEL, busy->GetHandle(), nullptr, false), 0);
	CObj<CSampleNode> node = NodeOf(RampSample(RATE));
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	// Capturing begins after the preparations, so the text holds only what the step reports.
	CDebugCapture debug;
	clock.Tick(10);
	LayerFrame();
	EXPECT_EQ(debug.text, "Can't find free channel.\n");
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
}

TEST_F(TLayerTest, SoundOfASampleThatFailedToLoadEndsQuietly)
{
	// A bare CSample stands in the node, as a sample does whose file was empty or did not decode.
	CObj<CSampleNode> node = NodeOf(new CSample());
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	CDebugCapture debug;
	clock.Tick(10);
	LayerFrame();
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
	// The sound must end before it looks for a channel, without a message of its own.
	EXPECT_EQ(debug.text, "");
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 0);
}

TEST_F(TLayerTest, SoundWaitsForItsSample)
{
	// This node holds no sample at all, unlike one holding an empty sample: the sound has to wait
	// and not end.
	CObj<CSampleNode> node = new CSampleNode;
	SClock clock;
	CObj<NFMSound::CSound2D> sound = Sound2D(node, clock, 0);
	clock.Tick(10);
	LayerFrame();
	EXPECT_FALSE(sound->IsStarted());
	EXPECT_EQ(node->recalcs, 1); // asked to load
	node->Set(RampSample(RATE));
	clock.Tick(600);
	LayerFrame();
	EXPECT_TRUE(sound->IsStarted());
	// The wait is not added to the sound's time: at 600 ms it enters at frame 26460, as if the
	// sample had been there from the start.
	EXPECT_EQ(NextFrameHeard(), 600 * 441 / 10);
}

TEST_F(TLayerTest, ThreeDSoundSendsTenthsOfItsPositionAndVelocity)
{
	const std::vector<uint8_t> bytes = MakeSoundFile(std::vector<float>(RATE, 0.1f), 1, RATE);
	CObj<CSampleNode> node = NodeOf(NFMSound::LoadSample3D(bytes.data(), static_cast<int>(bytes.size()), {}, 10, 1000, 0));
	CObj<CTestPosition> position = new CTestPosition(CVec3(10, 20, 30));
	SClock clock;
	NFMSound::SPlayParams params;
	CObj<NFMSound::CSound3D> sound = NFMSound::CreateSound3D(node, params, clock.node, position);
	ASSERT_TRUE(IsValid(sound));
	clock.Tick(100);
	LayerFrame();
	float at[3] = {}, velocity[3] = {};
	ASSERT_TRUE(NMixer::Get3DAttributes(sound->GetChannel(), at, velocity));
	EXPECT_FLOAT_EQ(at[0], 1.0f);
	EXPECT_FLOAT_EQ(at[1], 2.0f);
	EXPECT_FLOAT_EQ(at[2], 3.0f);
	// At the first step there is no earlier position to measure from, so the velocity is 0.
	EXPECT_EQ(velocity[0], 0.0f);

	// 10 world units along x in 100 ms: one mixer unit in a tenth of a second.
	position->MoveTo(CVec3(20, 20, 30));
	clock.Tick(200);
	LayerFrame();
	NMixer::Get3DAttributes(sound->GetChannel(), at, velocity);
	EXPECT_FLOAT_EQ(at[0], 2.0f);
	EXPECT_NEAR(velocity[0], 10.0f, 1e-4f);

	// A step at the same time (a paused game) keeps the last velocity.
	position->MoveTo(CVec3(30, 20, 30));
	// The time step is 0 here, so no speed can be computed from it; the position must still reach
	// the mixer.
	clock.Tick(200);
	LayerFrame();
	NMixer::Get3DAttributes(sound->GetChannel(), at, velocity);
	EXPECT_FLOAT_EQ(at[0], 3.0f);
	EXPECT_NEAR(velocity[0], 10.0f, 1e-4f);
	// Dividing by the zero time step would show up here as infinity or NaN.
	EXPECT_TRUE(std::isfinite(sound->GetLastVelocity().x));
}

TEST_F(TLayerTest, ThreeDSoundOfAnEmptySampleEnds)
{
	CObj<CSampleNode> node = NodeOf(new CSample());
	CObj<CTestPosition> position = new CTestPosition();
	SClock clock;
	CObj<NFMSound::CSound3D> sound = NFMSound::CreateSound3D(node, NFMSound::SPlayParams(), clock.node, position);
	clock.Tick(10);
	LayerFrame();
	EXPECT_TRUE(NFMSound::CChannel::IsFinished(sound));
	// A 3D sound needs a position node, so a null one is refused at creation and not at the first
	// step.
	EXPECT_EQ(NFMSound::CreateSound3D(node, NFMSound::SPlayParams(), clock.node, nullptr), nullptr);
}

// ---- Music streams ------------------------------------------------------------

class CStreamTest : public CLayerTest
{
protected:
	NMixerTest::CScratchFolder folder;
	std::string path;

	void SetUp() override
	{
		CLayerTest::SetUp();
		path = folder / "music.wav";
		// The file lasts two seconds, 88200 frames; the late starts below are worked out from this
		// length.
		NMixerTest::WriteBytes(path, MakeSoundFile(Ramp(2 * RATE, RAMP_SCALE), 1, RATE));
	}
};

TEST_F(CStreamTest, MusicPlaysOnChannelZeroFromItsTimeAtTheMusicVolume)
{
	SClock clock;
	CObj<NFMSound::CStream> stream = NFMSound::CreateStream(path.c_str(), true, 1000, clock.node);
	EXPECT_FALSE(stream->IsOpen()); // nothing opens before the first step
	clock.Tick(900);
	LayerFrame();
	EXPECT_FALSE(stream->IsOpen());
	clock.Tick(1550); // 550 ms in, less the 50 ms lead
	LayerFrame();
	ASSERT_TRUE(stream->IsOpen());
	EXPECT_EQ(NMixer::GetChannelIndex(stream->GetChannel()), 0);
	EXPECT_EQ(NMixer::GetVolume(stream->GetChannel()), NFMSound::DEFAULT_MUSIC_VOLUME);
	EXPECT_EQ(NMixer::GetPan(stream->GetChannel()), NMixer::STEREO_PAN);
	float out[2];
	NMixer::Render(out, 1);
	// The level is first scaled back from the music volume to full, as the ramp can only be read
	// at full level. 500 ms are frame 22050, give or take one for rounding.
	EXPECT_NEAR(FrameHeard(out[0] * 255 / NFMSound::DEFAULT_MUSIC_VOLUME), 22050, 1);

	// Late by more than its length: it loops round.
	SClock late;
	CObj<NFMSound::CStream> again = NFMSound::CreateStream(path.c_str(), true, 0, late.node);
	// The first clock has to tick as well; otherwise its stream would close because of a stalled
	// clock and not because it lost channel 0.
	clock.Tick(1560);
	// 2550 ms less the 50 ms lead are 2500 ms; one full round of 2000 ms leaves 500 ms, again
	// frame 22050.
	late.Tick(2550);
	LayerFrame();
	EXPECT_EQ(NMixer::GetChannelIndex(again->GetChannel()), 0);
	EXPECT_EQ(NMixer::GetCurrentPosition(again->GetChannel()), 22050u);
	// It took channel 0 over: the first has ended and goes at the next step.
	EXPECT_FALSE(NMixer::IsPlaying(stream->GetChannel()));
	clock.Tick(1600);
	late.Tick(2600);
	LayerFrame();
	EXPECT_TRUE(stream->IsContentsDestroyed());
	EXPECT_EQ(NFMSound::GetStreamListSize(), 1);
}

TEST_F(CStreamTest, MusicVolumeIsSixtyPercentAndIgnoresTheMasterVolume)
{
	SClock clock;
	CObj<NFMSound::CStream> stream = NFMSound::CreateStream(path.c_str(), true, 0, clock.node);
	clock.Tick(100);
	LayerFrame();
	NFMSound::SetMusicVolume(191);
	// Sixty percent of 191 is 114.6, truncated to 114; for 255 below it is 153. The change reaches
	// the stream that is already playing.
	EXPECT_EQ(NFMSound::GetMusicVolume(), 114);
	EXPECT_EQ(NMixer::GetVolume(stream->GetChannel()), 114);
	// If the master volume applied to music, the next render would be silent.
	NFMSound::SetSFXVolume(0);
	float out[2];
	NMixer::Render(out, 1);
	EXPECT_GT(out[0], 0.0f);
	// 100 ms less the 50 ms lead are 50 ms, which is frame 2205; the level is scaled back from
	// volume 114.
	EXPECT_NEAR(FrameHeard(out[0] * 255 / 114), 2205, 1);
	NFMSound::SetMusicVolume(255);
	EXPECT_EQ(NMixer::GetVolume(stream->GetChannel()), 153);
}

TEST_F(CStreamTest, StalledClockClosesTheStreamAndMovingItReopensIt)
{
	SClock clock;
	CObj<NFMSound::CStream> stream = NFMSound::CreateStream(path.c_str(), true, 0, clock.node);
	clock.Tick(100);
	LayerFrame();
	EXPECT_TRUE(stream->IsOpen());
	// The clock has not ticked since the last step, so the stream closes but stays in the layer's
	// list, ready to open again.
	LayerFrame();
	EXPECT_FALSE(stream->IsOpen());
	EXPECT_EQ(NFMSound::GetStreamListSize(), 1);
	clock.Tick(1050);
	LayerFrame();
	ASSERT_TRUE(stream->IsOpen());
	// 1050 ms less the 50 ms lead are 1000 ms, so the reopened stream starts at frame 44100.
	EXPECT_EQ(NMixer::GetCurrentPosition(stream->GetChannel()), 44100u);
}

TEST_F(CStreamTest, StreamThatCannotBeOpenedEnds)
{
	SClock clock;
	CObj<NFMSound::CStream> missing = NFMSound::CreateStream((folder / "missing.ogg").c_str(), true, 0, clock.node);
	// This file exists, but the stream does not loop, and 5000 ms lie beyond its 2000 ms. The
	// other stream ends because its file is missing.
	CObj<NFMSound::CStream> once = NFMSound::CreateStream(path.c_str(), false, 0, clock.node);
	clock.Tick(5000); // later than the end of a stream that does not loop
	LayerFrame();
	EXPECT_TRUE(missing->IsContentsDestroyed());
	EXPECT_TRUE(once->IsContentsDestroyed());
	EXPECT_EQ(NFMSound::GetStreamListSize(), 0);
	// A null path is refused at creation, whereas a missing file is noticed only at the first
	// step.
	EXPECT_EQ(NFMSound::CreateStream(nullptr, true, 0, clock.node), nullptr);
}

TEST(FmLayerTest, ErrorTextsCoverTheMixerCodes)
{
	EXPECT_STREQ(NFMSound::GetErrorText(0), "No errors");
	// A set drops duplicates, so a size of 18 proves that each code has a text of its own.
	std::set<std::string> texts;
	for (int code = 1; code <= 18; ++code)
	{
		const std::string text = NFMSound::GetErrorText(code);
		EXPECT_NE(text, "Unknown error") << code;
		texts.insert(text);
	}
	EXPECT_EQ(texts.size(), 18u);
	// One past the last code, a negative one and one far outside must get the fallback text.
	for (int code : {19, -1, 1000})
		EXPECT_STREQ(NFMSound::GetErrorText(code), "Unknown error");
}
} // namespace
