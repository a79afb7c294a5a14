// Where the mix goes: SDL's dummy device, the silent real-time output when no
// device opens (as on a machine without a sound card), the reported version,
// and a rendered file measured by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <SDL.h>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/sound/sound_mixer.h"
#include "platform/sound/tests/mixer_test_helpers.h"

using namespace NMixerTest;

namespace
{
// Sets an environment variable for one scope.
class CScopedEnv
{
	// Holds what the destructor needs to undo the change: the variable's name, its earlier text,
	// and whether it was set at all.
	std::string name;
	std::string saved;
	// Keeps "was unset" apart from "was set to an empty string"; with the saved text alone the two
	// would look the same.
	bool had = false;

public:
	CScopedEnv(const char *variable, const char *value) : name(variable)
	{
		// The old value is copied into a string before setenv runs, because the pointer getenv
		// returns may not survive a change to the environment.
		if (const char *old = std::getenv(variable))
		{
			had = true;
			saved = old;
		}
		setenv(variable, value, 1);
	}
	// Runs at scope end, including when a failed ASSERT leaves the test body early, so a driver
	// name does not reach the tests that follow.
	~CScopedEnv()
	{
		if (had)
			setenv(name.c_str(), saved.c_str(), 1);
		else
			unsetenv(name.c_str());
	}
};

TEST(MixerOutputTest, ReportsItsVersionUnlessATestSetsAnother)
{
	EXPECT_FLOAT_EQ(NMixer::GetVersion(), 3.62f);
	NMixer::SetReportedVersion(3.61f);
	EXPECT_FLOAT_EQ(NMixer::GetVersion(), 3.61f);
	// The reported version is state shared by the whole process; 0 restores it for later tests as
	// well as for the check below.
	NMixer::SetReportedVersion(0);
	EXPECT_FLOAT_EQ(NMixer::GetVersion(), NMixer::MIXER_VERSION);
}

TEST(MixerOutputTest, OpensAnSdlDevice)
{
	// Must come before Init, since SDL reads this variable when its audio part starts. The dummy
	// driver accepts audio without sound hardware.
	CScopedEnv driver("SDL_AUDIODRIVER", "dummy");
	NMixer::SetOutput(NMixer::OUTPUT_AUTO);
	ASSERT_TRUE(NMixer::Init(44100, 32, 0));
	EXPECT_NE(NMixer::GetOutputHandle(), nullptr);
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(4410, 0.5f), 1, 44100), NMixer::MODE_2D);
	EXPECT_GE(NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false), 0);
	NMixer::Update();
	NMixer::Close();
	EXPECT_EQ(NMixer::GetOutputHandle(), nullptr);
	// Shuts SDL down so that the next test's Init starts its audio afresh and reads
	// SDL_AUDIODRIVER again.
	SDL_Quit();
}

TEST(MixerOutputTest, WithoutADeviceTheMixerRunsSilentlyInRealTime)
{
	// SDL finds no driver of this name, so no device opens and OUTPUT_AUTO has to fall back to
	// silent output.
	CScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
	std::string reported;
	// The sink appends to a local string, which is why the previous sink goes back in place right
	// after Init has made its report.
	NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&reported](const char *text) { reported += text; });
	// With the fake clock in place before Init, time passes only through AdvanceMs, so the
	// positions below can be compared exactly.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock scopedClock(&clock);
	NMixer::SetOutput(NMixer::OUTPUT_AUTO);
	ASSERT_TRUE(NMixer::Init(44100, 32, 0));
	NPlatform::SetDebugSink(previous);
	EXPECT_NE(reported.find("no audio device"), std::string::npos) << reported;
	EXPECT_EQ(NMixer::GetOutputHandle(), nullptr);

	// 100000 frames outlast the 48951 consumed below, so the channel is still playing at each
	// position check.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(std::vector<float>(100000, 0.5f), 1, 44100), NMixer::MODE_2D);
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, false);
	clock.AdvanceMs(100);
	NMixer::Update();
	// 100 ms at 44100 Hz is 4410 frames; Update alone moved the channel, as there is no device and
	// nothing is rendered.
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 4410u);
	// After a stall it catches up by one second at most.
	clock.AdvanceMs(5000);
	NMixer::Update();
	// 5000 ms would be 220500 frames, well past the end of the sample; the cap of one second
	// leaves 44100.
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 4410u + 44100u);
	clock.AdvanceMs(10);
	NMixer::Update();
	// The four seconds cut off above are dropped, not owed: 10 ms later the channel has moved by
	// just 441 frames.
	EXPECT_EQ(NMixer::GetCurrentPosition(channel), 4410u + 44100u + 441u);
	NMixer::Close();
	SDL_Quit();
}

// sox's "stat" report of a file (or of one channel of it) as name -> value.
std::map<std::string, double> SoxStat(const std::string &path, int channel)
{
	std::map<std::string, double> stats;
	// sox prints the report on stderr, hence the redirection into the pipe. The -n output writes
	// no file, and remix counts channels from 1. The path stands in single quotes, so it must not
	// contain one.
	const std::string command = "sox '" + path + "' -n remix " + std::to_string(channel) + " stat 2>&1";
	FILE *pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return stats;
	char line[256];
	while (std::fgets(line, sizeof(line), pipe) != nullptr)
	{
		const std::string text(line);
		const size_t colon = text.find(':');
		if (colon == std::string::npos)
			continue;
		std::string name = text.substr(0, colon);
		// Strips only the blanks before the colon. Runs of blanks inside a name stay, which is why
		// the keys looked up below contain several spaces.
		while (!name.empty() && name.back() == ' ')
			name.pop_back();
		// atof skips the padding after the colon and stops at the first character that is not part
		// of the number.
		stats[name] = std::atof(text.c_str() + colon + 1);
	}
	pclose(pipe);
	return stats;
}

TEST(MixerOutputTest, RenderedFileMeasuredBySoxMatchesTheMix)
{
	if (std::system("sox --version > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "sox is not installed";
	CScratchFolder folder;
	COfflineMixer mixer;
	// 44 periods of a 441 Hz tone recorded at 22050 Hz, looped, played at
	// volume 128 panned half left.
	const int rate = 22050;
	// One period is 22050 / 441 = 50 frames, so 2200 frames hold exactly 44 periods and the loop
	// joins without a click that would disturb the measurements.
	NMixer::TSampleHandle sample = LoadBytes(MakeSoundFile(Sine(2200, rate, 441.0f, 0.8f), 1, rate), NMixer::MODE_2D | NMixer::MODE_LOOP_NORMAL);
	// Started paused so that volume and pan are set before the first frame is mixed.
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sample, nullptr, true);
	NMixer::SetVolume(channel, 128);
	NMixer::SetPan(channel, 64);
	NMixer::SetPaused(channel, false);
	const std::vector<float> out = Render(44100);

	double sumLeft = 0, sumRight = 0, peakLeft = 0;
	for (size_t i = 0; i < out.size(); i += 2)
	{
		sumLeft += static_cast<double>(out[i]) * out[i];
		sumRight += static_cast<double>(out[i + 1]) * out[i + 1];
		peakLeft = std::max(peakLeft, static_cast<double>(std::fabs(out[i])));
	}
	const double rmsLeft = std::sqrt(sumLeft / 44100);
	const double rmsRight = std::sqrt(sumRight / 44100);
	// The peak is 0.8 * 128 / 255 = 0.402, and a sine's RMS is its peak divided by the square root
	// of 2: about 0.284.
	EXPECT_NEAR(rmsLeft, 0.8 * 128 / 255 / std::sqrt(2.0), 2e-3);
	// Pan 64 leaves the left side at full level and scales the right by 64 / 128.
	EXPECT_NEAR(rmsRight, rmsLeft / 2, 1e-3);

	const std::string path = folder / "mix.wav";
	// Stored as 16-bit, whose step of about 0.00003 is far below the 0.001 tolerances used against
	// sox.
	ASSERT_TRUE(WriteBytes(path, MakeSoundFile(out, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
	std::map<std::string, double> left = SoxStat(path, 1);
	std::map<std::string, double> right = SoxStat(path, 2);
	// Checked with count first, because operator[] would quietly create a missing entry with the
	// value 0.
	ASSERT_TRUE(left.count("RMS     amplitude")) << "sox gave no statistics";
	EXPECT_NEAR(left["Length (seconds)"], 1.0, 1e-6);
	EXPECT_NEAR(left["RMS     amplitude"], rmsLeft, 1e-3);
	EXPECT_NEAR(left["Maximum amplitude"], peakLeft, 1e-3);
	EXPECT_NEAR(left["Rough   frequency"], 441.0, 5.0);
	EXPECT_NEAR(right["RMS     amplitude"], rmsRight, 1e-3);
}
} // namespace
