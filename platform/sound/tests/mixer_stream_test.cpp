// The mixer's streams: files decoded as they play, positioned by time,
// looping or ending, reporting their cue markers, and sharing channel 0.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sound/sound_mixer.h"
#include "platform/sound/tests/mixer_test_helpers.h"

using namespace NMixerTest;

namespace NMixerStreamTest
{
namespace
{
constexpr int RATE = 44100;
constexpr int FRAMES = 2 * RATE;  // two seconds
// The last frame, 88199, holds 0.88199, so the whole ramp stays below full scale, while one step
// is still far larger than float rounding at that level.
constexpr float SCALE = 1.0e-5f; // frame i holds i * SCALE

// A two-second mono file whose frames tell their index.
class CStreamFiles
{
public:
	CStreamFiles()
	{
		path = folder / "music.wav";
		// Offsets in frames, one in each half of the file, so a single turn of the loop passes
		// each marker once.
		const std::vector<SCue> cues = {{1000, "beat"}, {50000, "bar"}};
		// Float samples are needed: a 16-bit step is about 0.00003, three times SCALE, and
		// neighbouring frames would become indistinguishable.
		WriteBytes(path, MakeSoundFile(Ramp(FRAMES, SCALE), 1, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, cues));
	}
	const std::string &Path() const { return path; }
	std::string operator/(const std::string &name) const { return folder / name; }

private:
	CScratchFolder folder;
	std::string path;
};

std::vector<int> FramesHeard(const std::vector<float> &stereo)
{
	std::vector<int> frames;
	// Takes the left values only and rounds them back to frame numbers. Silence reads as 0, the
	// same as frame 0.
	for (size_t i = 0; i < stereo.size(); i += 2)
		frames.push_back(static_cast<int>(std::lround(stereo[i] / SCALE)));
	return frames;
}

std::vector<int> FrameRun(int first, int last)
{
	std::vector<int> frames;
	for (int i = first; i <= last; ++i)
		frames.push_back(i);
	return frames;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

TEST(MixerStreamTest, StreamReportsItsLengthAndPlaysFromTheTimeItIsSetTo)
{
	CStreamFiles files;
	COfflineMixer mixer;
	NMixer::TStreamHandle stream = NMixer::OpenStream(files.Path().c_str(), NMixer::MODE_LOOP_NORMAL, 0, 0);
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(NMixer::GetStreamLengthMs(stream), 2000);
	EXPECT_EQ(NMixer::GetStreamLength(stream), FRAMES);
	const int channel = NMixer::PlayStream(0, stream);
	// The answer is a handle that may carry a generation, so the index is taken out before it is
	// compared with 0.
	EXPECT_EQ(NMixer::GetChannelIndex(channel), 0);
	EXPECT_EQ(NMixer::GetFrequency(channel), RATE);
	EXPECT_EQ(FramesHeard(Render(3)), FrameRun(0, 2));

	// Moves a stream that is already playing: 500 ms is frame 22050, and the next frame rendered
	// must be that one, with nothing left over from the old position.
	ASSERT_TRUE(NMixer::SetStreamTime(stream, 500));
	EXPECT_EQ(FramesHeard(Render(3)), FrameRun(22050, 22052));
	// Three frames on, the position is 22053, or 500.07 ms; the time is cut to whole milliseconds.
	EXPECT_EQ(NMixer::GetStreamTime(stream), 500);
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 22053u);

	// Past the end is clamped to the last frame.
	ASSERT_TRUE(NMixer::SetStreamTime(stream, 5000));
	// 5000 ms would be frame 220500; the clamp leaves the last frame, 88199.
	EXPECT_EQ(FramesHeard(Render(1)), FrameRun(FRAMES - 1, FRAMES - 1));
}

TEST(MixerStreamTest, LoopingStreamWrapsAndAnEndingOneStops)
{
	CStreamFiles files;
	COfflineMixer mixer;
	NMixer::TStreamHandle looping = NMixer::OpenStream(files.Path().c_str(), NMixer::MODE_LOOP_NORMAL, 0, 0);
	// The time is set before the stream has a channel, and PlayStream then starts from it.
	NMixer::SetStreamTime(looping, 1990); // frame 87759
	const int loopChannel = NMixer::PlayStream(NMixer::FREE_CHANNEL, looping);
	// From 87759 there are 441 frames to the end; the other 559 of the 1000 are frames 0 to 558,
	// following without a gap.
	EXPECT_EQ(FramesHeard(Render(1000)), Join(FrameRun(87759, FRAMES - 1), FrameRun(0, 558)));
	EXPECT_EQ(NMixer::GetCurrentPosition(loopChannel), 559u);
	// Time follows the wrap too: frame 559 is 12.7 ms into the file, cut to 12.
	EXPECT_EQ(NMixer::GetStreamTime(looping), 12);
	NMixer::StopStream(looping);
	EXPECT_FALSE(NMixer::IsPlaying(loopChannel));

	// Mode 0 has no loop bit, so this stream must end where the one above wrapped.
	NMixer::TStreamHandle once = NMixer::OpenStream(files.Path().c_str(), 0, 0, 0);
	NMixer::SetStreamTime(once, 1990);
	const int onceChannel = NMixer::PlayStream(NMixer::FREE_CHANNEL, once);
	const std::vector<int> heard = FramesHeard(Render(1000));
	EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 441), FrameRun(87759, FRAMES - 1));
	// The 559 frames that held the start of the file in the looping case are silent here.
	EXPECT_EQ(std::vector<int>(heard.begin() + 441, heard.end()), std::vector<int>(559, 0));
	EXPECT_FALSE(NMixer::IsPlaying(onceChannel));
}

TEST(MixerStreamTest, SecondStreamOnChannelZeroTakesItOver)
{
	CStreamFiles files;
	COfflineMixer mixer;
	NMixer::TStreamHandle first = NMixer::OpenStream(files.Path().c_str(), NMixer::MODE_LOOP_NORMAL, 0, 0);
	NMixer::TStreamHandle second = NMixer::OpenStream(files.Path().c_str(), NMixer::MODE_LOOP_NORMAL, 0, 0);
	const int a = NMixer::PlayStream(0, first);
	// Naming channel 0 explicitly stops what plays there, whatever its priority; only FREE_CHANNEL
	// has to look for a place.
	const int b = NMixer::PlayStream(0, second);
	EXPECT_EQ(NMixer::GetChannelIndex(a), 0);
	EXPECT_EQ(NMixer::GetChannelIndex(b), 0);
	// Both handles have index 0 and differ only in generation, which is how the first one is known
	// to be over.
	EXPECT_FALSE(NMixer::IsPlaying(a));
	EXPECT_TRUE(NMixer::IsPlaying(b));
	// Closing a stream that no longer plays leaves the other alone.
	EXPECT_TRUE(NMixer::CloseStream(first));
	EXPECT_TRUE(NMixer::IsPlaying(b));
	EXPECT_TRUE(NMixer::CloseStream(second));
	EXPECT_FALSE(NMixer::IsPlaying(b));
	// A closed handle is refused, so closing twice does no harm to the mixer.
	EXPECT_FALSE(NMixer::CloseStream(second));
}

TEST(MixerStreamTest, CueMarkersAreReportedFromUpdateEachTimePlaybackPassesThem)
{
	CStreamFiles files;
	COfflineMixer mixer;
	NMixer::TStreamHandle stream = NMixer::OpenStream(files.Path().c_str(), NMixer::MODE_LOOP_NORMAL, 0, 0);
	std::vector<std::pair<std::string, int>> reached;
	// Captures nothing, since only such a lambda converts to the plain function pointer the mixer
	// takes; the list therefore arrives through the user pointer. The name is copied into a
	// string, and the false it answers is ignored.
	auto callback = [](NMixer::TStreamHandle, const char *name, int offset, void *user) {
		static_cast<std::vector<std::pair<std::string, int>> *>(user)->emplace_back(name, offset);
		return false;
	};
	NMixer::SetStreamSyncCallback(stream, callback, &reached);
	NMixer::PlayStream(0, stream);
	// Plays frames 0 to 998, which stops just short of the marker at 1000.
	Render(999);
	NMixer::Update();
	EXPECT_TRUE(reached.empty());
	// Plays frames 999 and 1000, so the marker is now passed but waits for the next Update.
	Render(2);
	EXPECT_TRUE(reached.empty()); // not from inside the mix
	NMixer::Update();
	EXPECT_EQ(reached, (std::vector<std::pair<std::string, int>>{{"beat", 1000}}));
	// Exactly one turn of the loop, from 1001 round to 1001. Both markers are passed once and a
	// single Update reports them in the order they were played.
	Render(FRAMES); // past "bar" and round to "beat" again
	NMixer::Update();
	EXPECT_EQ(reached, (std::vector<std::pair<std::string, int>>{{"beat", 1000}, {"bar", 50000}, {"beat", 1000}}));
}

TEST(MixerStreamTest, ResampledStereoStreamAndItsSampleHandle)
{
	CStreamFiles files;
	const std::string path = files / "stereo.ogg";
	ASSERT_TRUE(WriteBytes(path, MakeSoundFile(Stereo(22050, 0.25f, -0.25f), 2, 22050, SF_FORMAT_OGG | SF_FORMAT_VORBIS)));
	COfflineMixer mixer;
	NMixer::TStreamHandle stream = NMixer::OpenStream(path.c_str(), 0, 0, 0);
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(NMixer::GetStreamLengthMs(stream), 1000);
	NMixer::TSampleHandle sample = NMixer::GetStreamSample(stream);
	EXPECT_EQ(NMixer::GetSampleLength(sample), 22050);
	EXPECT_EQ(NMixer::GetSampleChannels(sample), 2);
	// Refusing this keeps the stream from losing the sample it still plays through.
	EXPECT_FALSE(NMixer::FreeSample(sample)); // it goes with the stream

	// Playing the handle plays the stream.
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	ASSERT_GE(channel, 0);
	EXPECT_EQ(NMixer::GetFrequency(channel), 22050);
	// 22050 frames at half the mix rate last 44100 output frames; the extra 100 show the end.
	const std::vector<float> out = Render(2 * 22050 + 100);
	// Output 20000 is frame 10000 of the file, well inside it. The tolerance allows for Vorbis not
	// storing exact values.
	EXPECT_NEAR(out[2 * 20000], 0.25f, 0.01f);
	EXPECT_NEAR(out[2 * 20000 + 1], -0.25f, 0.01f);
	// Output 44150 lies 50 frames after the end of the stream.
	EXPECT_EQ(out[2 * 44150], 0.0f);
	EXPECT_FALSE(NMixer::IsPlaying(channel));
	EXPECT_TRUE(NMixer::CloseStream(stream));
	// The sample handle went with the stream, so it now counts as unknown and has length 0.
	EXPECT_EQ(NMixer::GetSampleLength(sample), 0);
}

TEST(MixerStreamTest, FilesThatCannotBeStreamedAreRefused)
{
	CStreamFiles files;
	const std::string text = files / "notes.txt";
	// A file that exists and can be read but holds no sound, to tell ERR_FILE_FORMAT apart from
	// ERR_FILE_NOT_FOUND.
	WriteBytes(text, std::vector<uint8_t>(400, 'x'));
	COfflineMixer mixer;
	EXPECT_EQ(NMixer::OpenStream((files / "missing.ogg").c_str(), 0, 0, 0), nullptr);
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_FILE_NOT_FOUND);
	EXPECT_EQ(NMixer::OpenStream(text.c_str(), 0, 0, 0), nullptr);
	EXPECT_EQ(NMixer::GetError(), NMixer::ERR_FILE_FORMAT);
	EXPECT_EQ(NMixer::OpenStream(nullptr, 0, 0, 0), nullptr);
	// A null stream gives the same answers as a failed call, -1 for a channel and 0 for a length.
	EXPECT_EQ(NMixer::PlayStream(0, nullptr), -1);
	EXPECT_EQ(NMixer::GetStreamLengthMs(nullptr), 0);
}
} // namespace
} // namespace NMixerStreamTest
