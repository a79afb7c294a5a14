// The mixer's samples and channels, checked on buffers rendered offline:
// which frame sounds when (loops, positions, resampling), at what level on
// which side (volume, master volume, pan, surround, 3D distance), and how
// channels are handed out when they run short.
#include <gtest/gtest.h>

#include "platform/sound/sound_mixer.h"
#include "platform/sound/tests/mixer_test_helpers.h"

using namespace NMixerTest;

namespace
{
constexpr uint32_t MODE_2D = NMixer::MODE_2D;

// The left channel of the rendered frames.
std::vector<float> Left(const std::vector<float> &stereo)
{
	std::vector<float> left;
	for (size_t i = 0; i < stereo.size(); i += 2)
		left.push_back(stereo[i]);
	return left;
}

// The frame indices a ramp of scale 0.001 sounds at, read back from the output.
std::vector<int> FramesHeard(const std::vector<float> &stereo)
{
	std::vector<int> frames;
	// Rounding absorbs the float error of the 0.001 steps. Silence also reads as 0, so a 0 in the
	// result may be frame 0 or no sound at all.
	for (float v : Left(stereo))
		frames.push_back(static_cast<int>(std::lround(v * 1000.0f)));
	return frames;
}

// The frame runs, each from first to last inclusive.
std::vector<int> Sequence(std::initializer_list<std::pair<int, int>> runs)
{
	// {{0, 19}, {10, 14}} gives 0 to 19 followed by 10 to 14, 25 numbers in all. A run whose last
	// is below its first adds nothing.
	std::vector<int> out;
	for (const auto &run : runs)
		for (int i = run.first; i <= run.second; ++i)
			out.push_back(i);
	return out;
}

TEST(MixerRenderTest, SampleAtTheMixRatePlaysEachFrameOnceAndEnds)
{
	COfflineMixer mixer;
	ASSERT_TRUE(mixer.IsOk());
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Ramp(100), 1, 44100), MODE_2D);
	ASSERT_NE(sample, nullptr);
	EXPECT_EQ(NMixer::GetSampleLength(sample), 100);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	ASSERT_GE(channel, 0);
	// Twenty frames more than the sample has, to see both the silence after it and the channel
	// ending by itself.
	const std::vector<float> out = Render(120);
	for (int i = 0; i < 100; ++i)
	{
		// A mono sample at the default pan of 128 sounds at full level on both sides, so left and
		// right both equal the ramp value.
		ASSERT_FLOAT_EQ(out[2 * i], i * 0.001f) << i;
		ASSERT_FLOAT_EQ(out[2 * i + 1], i * 0.001f) << i;
	}
	for (int i = 100; i < 120; ++i)
		EXPECT_EQ(out[2 * i], 0.0f);
	EXPECT_FALSE(NMixer::IsPlaying(channel));
}

// The frames a looping ramp sounds: up to the loop end, then the loop over and over.
std::vector<int> LoopedFrames(int loopStart, int loopEnd, int count)
{
	// The first pass starts at frame 0, not at loopStart. For 20, 29 and 100 frames it gives 0 to
	// 29, then 20 to 29 seven times. loopStart must not exceed loopEnd, or the second loop would
	// add nothing and never finish.
	std::vector<int> frames;
	for (int i = 0; i <= loopEnd && static_cast<int>(frames.size()) < count; ++i)
		frames.push_back(i);
	while (static_cast<int>(frames.size()) < count)
		for (int i = loopStart; i <= loopEnd && static_cast<int>(frames.size()) < count; ++i)
			frames.push_back(i);
	return frames;
}

TEST(MixerRenderTest, LoopPointsRepeatTheirRegionAndAreClampedToTheSample)
{
	struct SCase
	{
		const char *name;
		int loopStart;
		int loopEnd;
		// What the mixer should make of the requested points: the end is clamped to 0..39 first,
		// then the start to 0..end.
		int effectiveStart; // of a 40-frame sample
		int effectiveEnd;
	};
	// With 50 and 35 the end stays 35 and the start is pulled down to it, a loop of one frame.
	// With -5 and -1 both become 0; frame 0 of the ramp is silent, so that row rests mainly on the
	// points read back.
	const SCase cases[] = {
		{"inner loop", 20, 29, 20, 29},
		{"whole sample", 0, 39, 0, 39},
		{"end beyond the sample", 30, 1000, 30, 39},
		{"start after the end", 50, 35, 35, 35},
		{"negative", -5, -1, 0, 0},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each row gets its own mixer, so no sample or channel from the row before is left to mix
		// in.
		COfflineMixer mixer;
		NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Ramp(40), 1, 44100), MODE_2D | NMixer::MODE_LOOP_NORMAL);
		ASSERT_TRUE(NMixer::SetSampleLoopPoints(sample, c.loopStart, c.loopEnd));
		int start = -1, end = -1;
		NMixer::GetSampleLoopPoints(sample, &start, &end);
		EXPECT_EQ(start, c.effectiveStart);
		EXPECT_EQ(end, c.effectiveEnd);
		ASSERT_GE(NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false), 0);
		EXPECT_EQ(FramesHeard(Render(100)), LoopedFrames(c.effectiveStart, c.effectiveEnd, 100));
	}
}

TEST(MixerRenderTest, LeavingTheLoopPlaysOnToTheEndOfTheSample)
{
	COfflineMixer mixer;
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Ramp(40), 1, 44100), MODE_2D | NMixer::MODE_LOOP_NORMAL);
	NMixer::SetSampleLoopPoints(sample, 10, 19);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	// The first 20 frames reach the loop end, the other five are 10 to 14, and the channel now
	// stands at 15, inside the loop.
	EXPECT_EQ(FramesHeard(Render(25)), Sequence({{0, 19}, {10, 14}}));
	// Changes the channel that is already playing, whereas SetSampleMode would only affect
	// channels started later.
	NMixer::SetLoopMode(channel, NMixer::MODE_LOOP_OFF);
	std::vector<int> heard = FramesHeard(Render(30));
	// From 15 to 39 there are 25 frames. The last five of the 30 rendered are silence, which would
	// read as frame 0, so they are cut off before comparing.
	heard.resize(25);
	EXPECT_EQ(heard, Sequence({{15, 39}}));
	EXPECT_FALSE(NMixer::IsPlaying(channel));
}

TEST(MixerRenderTest, PositionsAreClampedToTheSample)
{
	COfflineMixer mixer;
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Ramp(40), 1, 44100), MODE_2D);
	// Paused, so the position read back is the one just set and not one that playback has moved.
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
	EXPECT_TRUE(NMixer::SetCurrentPosition(channel, 25));
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 25u);
	EXPECT_TRUE(NMixer::SetCurrentPosition(channel, 1000000));
	// The clamp goes to the last frame, 39, not to the length, 40, so there is still one frame
	// left to play.
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 39u);
	NMixer::SetPaused(channel, false);
	const std::vector<int> heard = FramesHeard(Render(3));
	// The one remaining frame sounds, then two frames of silence that read as 0.
	EXPECT_EQ(heard, (std::vector<int>{39, 0, 0}));
	EXPECT_FALSE(NMixer::IsPlaying(channel));
}

TEST(MixerRenderTest, SampleAtHalfTheMixRateIsInterpolated)
{
	COfflineMixer mixer;
	// Each frame is 0.1 above the one before. At half the mix rate an output frame advances by
	// half a sample frame, so values between two frames must be computed.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Ramp(10, 0.1f), 1, 22050), MODE_2D);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	EXPECT_EQ(NMixer::GetFrequency(channel), 22050);
	const std::vector<float> left = Left(Render(22));
	// Output i lies at sample position i / 2: output 3 is halfway between 0.1 and 0.2, so 0.15.
	// Output 18 falls exactly on the last frame, 9.
	for (int i = 0; i < 19; ++i)
		EXPECT_NEAR(left[i], i * 0.05f, 1e-6f) << i;
	EXPECT_NEAR(left[19], 0.9f, 1e-6f); // the last frame holds its value
	// Output 20 is position 10, one past the last frame, so the sound is over.
	EXPECT_EQ(left[20], 0.0f);
	EXPECT_FALSE(NMixer::IsPlaying(channel));
}

TEST(MixerRenderTest, PanSurroundAndStereoPanSetTheTwoSides)
{
	struct SCase
	{
		int pan;
		bool surround;
		float left;
		float right;
	};
	// Up to 128 the left side stays full and the right is pan / 128: 64 gives 0.25 from 0.5. Above
	// it the right stays full and the left is (255 - pan) / 127: 191 gives 64 / 127. Surround
	// keeps the level and flips the sign of the right side.
	const SCase cases[] = {
		{0, false, 0.5f, 0.0f},
		{64, false, 0.5f, 0.25f},
		{128, false, 0.5f, 0.5f},
		{191, false, 0.5f * 64 / 127, 0.5f},
		{255, false, 0.0f, 0.5f},
		{NMixer::STEREO_PAN, false, 0.5f, 0.5f},
		{NMixer::STEREO_PAN, true, 0.5f, -0.5f},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.pan);
		COfflineMixer mixer;
		NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(64, 0.5f), 1, 44100), MODE_2D);
		const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
		EXPECT_TRUE(NMixer::SetPan(channel, c.pan));
		NMixer::SetSurround(channel, c.surround);
		NMixer::SetPaused(channel, false);
		const std::vector<float> out = Render(4);
		// The output is interleaved, so indices 4 and 5 are the left and right values of the third
		// frame.
		EXPECT_NEAR(out[4], c.left, 1e-6f);
		EXPECT_NEAR(out[5], c.right, 1e-6f);
	}
}

TEST(MixerRenderTest, StereoSampleKeepsItsSidesUnderStereoPan)
{
	COfflineMixer mixer;
	// The two sides differ in size and sign, so swapping, blending or inverting them would show in
	// the output.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Stereo(16, 0.25f, -0.5f), 2, 44100), MODE_2D);
	EXPECT_EQ(NMixer::GetSampleChannels(sample), 2);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
	NMixer::SetPan(channel, NMixer::STEREO_PAN);
	// If surround applied to stereo sounds too, the right side would come out as +0.5.
	NMixer::SetSurround(channel, true); // mono sounds only
	NMixer::SetPaused(channel, false);
	const std::vector<float> out = Render(2);
	EXPECT_FLOAT_EQ(out[0], 0.25f);
	EXPECT_FLOAT_EQ(out[1], -0.5f);
}

TEST(MixerRenderTest, MasterVolumeScalesSoundsButNotAbsoluteVolumes)
{
	COfflineMixer mixer;
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(64, 0.5f), 1, 44100), MODE_2D);
	const int sound = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	// Set while the sound plays; the next frame rendered must already follow it, without
	// restarting the channel.
	ASSERT_TRUE(NMixer::SetSFXMasterVolume(128));
	EXPECT_NEAR(Render(1)[0], 0.5f * 128 / 255, 1e-6f);
	NMixer::SetVolume(sound, 51);
	// Channel and master volume multiply: 0.5 * 51 / 255 is 0.1, and the master's 128 / 255 brings
	// that to about 0.05.
	EXPECT_NEAR(Render(1)[0], 0.5f * 51 / 255 * 128 / 255, 1e-6f);
	NMixer::SetVolumeAbsolute(sound, 114);
	// The master is still 128 here, yet the level is that of 114 / 255 alone, about 0.224.
	EXPECT_NEAR(Render(1)[0], 0.5f * 114 / 255, 1e-6f);
	NMixer::SetSFXMasterVolume(0);
	EXPECT_NEAR(Render(1)[0], 0.5f * 114 / 255, 1e-6f);
	// SetVolume puts the channel back under the master, which is 0 by now, so even full volume is
	// silent.
	NMixer::SetVolume(sound, 255);
	EXPECT_EQ(Render(1)[0], 0.0f);
	// 255 is the highest volume accepted; a value above it is refused, not clamped.
	EXPECT_FALSE(NMixer::SetSFXMasterVolume(256));
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_INVALID_PARAM);
}

// The gain is the minimum distance divided by the distance, with the distance first held within
// 2..10. At 4 it is 2 / 4, so 0.5 becomes 0.25; at 40 it counts as 10 and gives 0.1. A source
// straight to one side is silent on the other, while front, back and above reach both sides
// equally.
TEST(MixerRenderTest, DistanceAttenuatesBetweenMinimumAndMaximumDistance)
{
	struct SCase
	{
		// Relative to a listener at the origin facing +z, the state the mixer starts in.
		float position[3];
		float left;
		float right;
	};
	// Constant 0.5; minimum distance 2, maximum 10.
	const SCase cases[] = {
		{{0, 0, 1}, 0.5f, 0.5f},
		{{0, 0, 2}, 0.5f, 0.5f},
		{{0, 0, 4}, 0.25f, 0.25f},
		{{0, 0, 8}, 0.125f, 0.125f},
		{{0, 0, 10}, 0.1f, 0.1f},
		{{0, 0, 40}, 0.1f, 0.1f},  // held beyond the maximum
		{{0, 0, -4}, 0.25f, 0.25f}, // behind
		{{4, 0, 0}, 0.0f, 0.25f},   // right
		{{-4, 0, 0}, 0.25f, 0.0f},  // left
		{{0, 4, 0}, 0.25f, 0.25f},  // above
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.position[0] << "," << c.position[1] << "," << c.position[2]);
		COfflineMixer mixer;
		NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(64, 0.5f), 1, 44100), NMixer::MODE_HW3D);
		ASSERT_TRUE(NMixer::SetSampleMinMaxDistance(sample, 2.0f, 10.0f));
		// Paused until the position is set, so the first frame rendered already has the right
		// distance and side.
		const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
		ASSERT_TRUE(NMixer::Set3DAttributes(channel, c.position, nullptr));
		NMixer::SetPaused(channel, false);
		const std::vector<float> out = Render(2);
		EXPECT_NEAR(out[0], c.left, 1e-6f);
		EXPECT_NEAR(out[1], c.right, 1e-6f);
	}
}

TEST(MixerRenderTest, ListenerOrientationDecidesTheSide)
{
	COfflineMixer mixer;
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(64, 0.5f), 1, 44100), NMixer::MODE_HW3D);
	// The source will stand at distance 1, the default minimum distance, so it plays without
	// attenuation and only the side changes.
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
	const float right[3] = {1, 0, 0};
	NMixer::Set3DAttributes(channel, right, nullptr);
	NMixer::SetPaused(channel, false);
	// Facing -z the source at +x is on the left.
	const float origin[3] = {0, 0, 0};
	// The listener's right is top cross forward: (0,1,0) x (0,0,-1) = (-1,0,0), so +x lies to the
	// left. The origin array also serves as the velocity, which means standing still.
	NMixer::SetListener3DAttributes(origin, origin, 0, 0, -1, 0, 1, 0);
	std::vector<float> out = Render(1);
	EXPECT_FLOAT_EQ(out[0], 0.5f);
	EXPECT_FLOAT_EQ(out[1], 0.0f);
	// Turning round moves the playing sound to the other side without touching the channel.
	NMixer::SetListener3DAttributes(origin, origin, 0, 0, 1, 0, 1, 0);
	out = Render(1);
	EXPECT_FLOAT_EQ(out[0], 0.0f);
	EXPECT_FLOAT_EQ(out[1], 0.5f);
}

TEST(MixerRenderTest, SourceMovingAwayIsLoweredInPitch)
{
	COfflineMixer mixer;
	// Long enough that the sample cannot end within the second rendered, which would spoil the
	// position check.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(100000, 0.1f), 1, 44100), NMixer::MODE_HW3D);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
	const float position[3] = {0, 0, 5};
	// The velocity points straight away from the listener, so its full 34 units per second count
	// for the Doppler shift.
	const float away[3] = {0, 0, 34};
	NMixer::Set3DAttributes(channel, position, away);
	NMixer::SetPaused(channel, false);
	// The audio is constant and tells nothing about pitch, so it is dropped; the distance the
	// channel has moved is measured instead, about 40091 frames.
	Render(44100);
	// 340 / (340 + 34) of the frames.
	EXPECT_NEAR(static_cast<double>(NMixer::GetCurrentPosition(channel)), 44100.0 * 340 / 374, 2.0);
}

TEST(MixerRenderTest, ChannelsAreHandedOutFromOneUpwardsAndTakenByPriority)
{
	COfflineMixer mixer;
	// One file loaded twice gives two samples with defaults of their own, so a priority can be
	// changed for one of them only.
	const std::vector<uint8_t> bytes = MakeSoundFile(std::vector<float>(64, 0.01f), 1, 44100);
	NMixer::TSampleHandle common = LoadBytes(bytes, MODE_2D | NMixer::MODE_LOOP_NORMAL);
	NMixer::TSampleHandle important = LoadBytes(bytes, MODE_2D);
	// The -1 values keep frequency, volume and pan; only the priority rises, from the default 128
	// to 200.
	NMixer::SetSampleDefaults(important, -1, -1, -1, 200);
	std::vector<int> channels;
	// Fills the 32 channels in the order 1 to 31, then 0. Nothing is rendered in this test, so
	// none of them ends on its own.
	for (int i = 0; i < 32; ++i)
		channels.push_back(NMixer::PlaySound(NMixer::FREE_CHANNEL, common, nullptr, false));
	EXPECT_EQ(NMixer::GetChannelIndex(channels[0]), 1);
	EXPECT_EQ(NMixer::GetChannelIndex(channels[30]), 31);
	EXPECT_EQ(NMixer::GetChannelIndex(channels[31]), 0); // music's channel last
	EXPECT_EQ(NMixer::GetChannelsPlaying(), 32);

	// All busy with sounds just as important: refused.
	EXPECT_EQ(NMixer::PlaySound(NMixer::FREE_CHANNEL, common, nullptr, false), -1);
	// Equal priority is not enough to take a channel: both sides of the comparison are 128.
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_CHANNEL_ALLOC);

	// A more important sound takes the oldest of the least important.
	const int taken = NMixer::PlaySound(NMixer::FREE_CHANNEL, important, nullptr, false);
	ASSERT_GE(taken, 0);
	// The 32 running sounds have equal priority, so age decides, and the one started first is on
	// channel 1.
	EXPECT_EQ(NMixer::GetChannelIndex(taken), 1);
	EXPECT_FALSE(NMixer::IsPlaying(channels[0])); // the old handle is stale
	// The stale handle has the same index as the new one but an older generation. Without that
	// check this call would change the volume of the new sound.
	EXPECT_FALSE(NMixer::SetVolume(channels[0], 10));
	EXPECT_TRUE(NMixer::IsPlaying(taken));
	EXPECT_TRUE(NMixer::IsPlaying(NMixer::GetChannelIndex(taken))); // a bare index reaches the occupant
}

TEST(MixerRenderTest, FreeingASampleStopsItsChannels)
{
	COfflineMixer mixer;
	// Looped, so the silence after freeing can only come from the channel being stopped and not
	// from the sample running out.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(64, 0.5f), 1, 44100), MODE_2D | NMixer::MODE_LOOP_NORMAL);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	EXPECT_TRUE(NMixer::FreeSample(sample));
	EXPECT_FALSE(NMixer::IsPlaying(channel));
	EXPECT_EQ(Render(1)[0], 0.0f);
	EXPECT_FALSE(NMixer::FreeSample(sample)); // a stale handle is refused, not used
	EXPECT_EQ(NMixer::GetSampleLength(sample), 0);
}

TEST(MixerRenderTest, DataTheDecoderRefusesLoadsNothing)
{
	COfflineMixer mixer;
	const std::string garbage = "this is not a sound file, whatever its name says";
	// The first argument is an index that the mixer ignores, so -2 has no effect on the result.
	EXPECT_EQ(NMixer::LoadSample(-2, garbage.data(), NMixer::MODE_LOAD_MEMORY, static_cast<int>(garbage.size())), nullptr);
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_FILE_FORMAT);

	// A well-formed file without a single frame.
	const std::vector<uint8_t> empty = MakeSoundFile({}, 1, 44100);
	// Makes sure there really is a file; with no bytes at all the null below would prove nothing
	// about files without frames.
	ASSERT_FALSE(empty.empty());
	EXPECT_EQ(LoadBytes(empty, MODE_2D), nullptr);
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_FILE_BAD);

	// A file cut short keeps the frames that are there.
	std::vector<uint8_t> cut = MakeSoundFile(Ramp(1000), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	// 1000 mono frames of 16 bits take 2000 bytes, so dropping the last 1000 bytes leaves 500
	// whole frames behind a header that still announces 1000.
	cut.resize(cut.size() - 1000);
	NMixer::TSampleHandle partial = LoadBytes(cut, MODE_2D);
	ASSERT_NE(partial, nullptr);
	EXPECT_EQ(NMixer::GetSampleLength(partial), 500);

	// The byte count is positive, so it is the null pointer alone that gets this call refused.
	EXPECT_EQ(NMixer::LoadSample(-2, nullptr, NMixer::MODE_LOAD_MEMORY, 10), nullptr);
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_INVALID_PARAM);
	EXPECT_EQ(NMixer::PlaySound(NMixer::FREE_CHANNEL, nullptr, nullptr, false), -1);
}

TEST(MixerRenderTest, CompressedFormatsDecode)
{
	struct SCase
	{
		const char *name;
		int format;
	};
	const SCase cases[] = {
		{"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
		{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		COfflineMixer mixer;
		const std::vector<uint8_t> bytes = MakeSoundFile(Sine(44100, 44100, 441.0f, 0.5f), 1, 44100, c.format);
		// An empty result would mean the test file could not be encoded, which is not a failure of
		// the mixer's decoding.
		ASSERT_FALSE(bytes.empty());
		NMixer::TSampleHandle sample = LoadBytes(bytes, MODE_2D);
		ASSERT_NE(sample, nullptr);
		// The length must be exact even for Vorbis: padding added by its blocks may not be counted
		// as audio.
		EXPECT_EQ(NMixer::GetSampleLength(sample), 44100);
		NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
		const std::vector<float> out = Render(44100);
		double sum = 0;
		for (size_t i = 0; i < out.size(); i += 2)
			sum += static_cast<double>(out[i]) * out[i];
		// Vorbis does not keep the exact sample values, so the level is compared instead: the RMS
		// of a 0.5 sine is about 0.354.
		EXPECT_NEAR(std::sqrt(sum / 44100), 0.5 / std::sqrt(2.0), 0.01);
	}
}

TEST(MixerRenderTest, ChannelCallsOutsideTheMixerAreRefused)
{
	// Holds only while no mixer exists, so the tests before this one must have closed theirs.
	EXPECT_FALSE(NMixer::IsInitialised());
	EXPECT_EQ(NMixer::PlaySound(NMixer::FREE_CHANNEL, nullptr, nullptr, false), -1);
	// The sample is null as well, yet the error is about initialisation, so that check comes
	// first.
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_UNINITIALIZED);
	EXPECT_FALSE(NMixer::StopSound(0));
	// Answers 0 without writing to the null buffer.
	EXPECT_EQ(NMixer::Render(nullptr, 10), 0);

	COfflineMixer mixer;
	// A second Init is refused while the first is in force; the output choice is likewise fixed
	// until the mixer is closed.
	EXPECT_FALSE(NMixer::Init(44100, 32, 0));
	EXPECT_FALSE(NMixer::SetOutput(NMixer::OUTPUT_AUTO));
	// With 32 channels the indices run from 0 to 31, so 32 is the first one out of range.
	EXPECT_FALSE(NMixer::StopSound(32));
	// -1 means "any free channel" to PlaySound only; here it names no channel.
	EXPECT_FALSE(NMixer::IsPlaying(-1));
}

TEST(MixerRenderTest, InitRefusesParametersOutsideItsRange)
{
	// Offline output keeps a sound device out of this test, whichever way Init turns out.
	NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
	// Each call breaks one limit: a mix rate below 8000, fewer than one channel, and a flag where
	// none is defined. The error code checked afterwards is that of the last call.
	EXPECT_FALSE(NMixer::Init(100, 32, 0));
	EXPECT_FALSE(NMixer::Init(44100, 0, 0));
	EXPECT_FALSE(NMixer::Init(44100, 32, 1));
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_INVALID_PARAM);
	EXPECT_FALSE(NMixer::IsInitialised());
	// The output choice outlasts a failed Init, so it is set back for the tests that run later.
	NMixer::SetOutput(NMixer::OUTPUT_AUTO);
}
} // namespace
