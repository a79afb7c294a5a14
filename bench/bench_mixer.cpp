// The software mixer against sox on the same material, in the same run:
// 32 voices of ten seconds of 16-bit mono at 44.1 kHz, each at its own
// level. Ours renders them as 3D sounds (distance attenuation, panning,
// interpolating resampler) into float stereo, 1024 frames at a time as the
// audio device asks. sox ("sox -m" with a volume per input, to a null float
// stereo output) reads the same files and mixes them with the levels our
// attenuation gives; it runs as a process, so its time includes reading the
// files and starting up, which ten seconds of material make small.
// Both are timed in wall time, one run of the ten seconds per iteration;
// "x_realtime" is seconds of audio per second of work. The closing line
// gives the medians of the repetitions and our time over sox's.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/median_summary.h"
#include "platform/sound/sound_mixer.h"

namespace
{
using TClock = std::chrono::steady_clock;

constexpr int RATE = 44100;
constexpr int VOICES = 32;
constexpr int SECONDS = 10;
constexpr int FRAMES = RATE * SECONDS;
constexpr int BLOCK = 1024;
constexpr float MIN_DISTANCE = 1.0f;
constexpr float MAX_DISTANCE = 100.0f;

struct SMaterial
{
	std::filesystem::path folder;
	std::vector<std::string> files;
	std::vector<std::vector<char>> bytes;
	std::vector<float> distances;
	std::vector<float> sides;

	SMaterial()
	{
		folder = std::filesystem::temp_directory_path() / ("bench_mixer_" + std::to_string(getpid()));
		std::filesystem::create_directories(folder);
		std::mt19937 random(7);
		std::uniform_real_distribution<float> distance(0.5f, 60.0f);
		std::uniform_real_distribution<float> side(-1.0f, 1.0f);
		std::vector<float> pcm(FRAMES);
		for (int v = 0; v < VOICES; ++v)
		{
			// A tone with a little noise, different for every voice.
			const double hz = 110.0 * (1 + v % 12) + v;
			std::normal_distribution<float> noise(0.0f, 0.02f);
			for (int i = 0; i < FRAMES; ++i)
				pcm[i] = 0.4f * static_cast<float>(std::sin(2 * M_PI * hz * i / RATE)) + noise(random);
			const std::string path = (folder / ("voice" + std::to_string(v) + ".wav")).string();
			SF_INFO info{};
			info.samplerate = RATE;
			info.channels = 1;
			info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
			SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
			sf_writef_float(file, pcm.data(), FRAMES);
			sf_close(file);
			files.push_back(path);
			FILE *f = std::fopen(path.c_str(), "rb");
			std::vector<char> data(std::filesystem::file_size(path));
			const size_t got = std::fread(data.data(), 1, data.size(), f);
			std::fclose(f);
			data.resize(got);
			bytes.push_back(std::move(data));
			distances.push_back(distance(random));
			sides.push_back(side(random));
		}
	}
	~SMaterial() { std::filesystem::remove_all(folder); }

	// What our attenuation makes of the voice's distance.
	float Level(int v) const { return distances[v] <= MIN_DISTANCE ? 1.0f : MIN_DISTANCE / std::min(distances[v], MAX_DISTANCE); }
};

const SMaterial &Material()
{
	static const SMaterial material;
	return material;
}

// sox mixing the same voices at the levels our attenuation gives, as one
// process; empty without sox.
std::string SoxCommand(const SMaterial &material)
{
	if (std::system("sox --version > /dev/null 2>&1") != 0)
		return {};
	std::string command = "sox -V1 -m";
	for (int v = 0; v < VOICES; ++v)
	{
		char level[32];
		std::snprintf(level, sizeof(level), " -v %.6f ", material.Level(v));
		command += level + ("'" + material.files[v] + "'");
	}
	return command + " -t f32 -c 2 /dev/null";
}

void BM_Sox32Voices(benchmark::State &state)
{
	const std::string command = SoxCommand(Material());
	if (command.empty())
	{
		state.SkipWithError("no sox");
		return;
	}
	for (auto _ : state)
		if (std::system(command.c_str()) != 0)
		{
			state.SkipWithError("sox failed");
			return;
		}
	state.counters["x_realtime"] = benchmark::Counter(SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mixer32Voices3D(benchmark::State &state)
{
	const SMaterial &material = Material();
	NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
	if (!NMixer::Init(RATE, VOICES, 0))
	{
		state.SkipWithError("the mixer did not start");
		return;
	}
	std::vector<NMixer::TSampleHandle> samples;
	for (const std::vector<char> &bytes : material.bytes)
	{
		NMixer::TSampleHandle sample = NMixer::LoadSample(-2, bytes.data(), NMixer::MODE_LOAD_MEMORY | NMixer::MODE_HW3D, static_cast<int>(bytes.size()));
		NMixer::SetSampleMinMaxDistance(sample, MIN_DISTANCE, MAX_DISTANCE);
		NMixer::SetSampleMode(sample, NMixer::MODE_LOOP_NORMAL);
		samples.push_back(sample);
	}
	for (int v = 0; v < VOICES; ++v)
	{
		const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, samples[v], nullptr, false);
		const float d = material.distances[v];
		const float position[3] = {d * material.sides[v], 0.0f, d * std::sqrt(1 - material.sides[v] * material.sides[v])};
		NMixer::Set3DAttributes(channel, position, nullptr);
	}
	std::vector<float> out(2 * BLOCK);
	for (auto _ : state)
	{
		for (int done = 0; done < FRAMES; done += BLOCK)
			NMixer::Render(out.data(), std::min(BLOCK, FRAMES - done));
		benchmark::DoNotOptimize(out.data());
	}
	if (NMixer::GetChannelsPlaying() != VOICES)
		state.SkipWithError("voices stopped");
	NMixer::Close();
	state.counters["x_realtime"] = benchmark::Counter(SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mixer32Voices3D)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);
// A process a run: sox's own start is part of what it costs.
BENCHMARK(BM_Sox32Voices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	NBenchSummary::PrintComparison("32 voices, 10 s of audio", summary.Find("BM_Mixer32Voices3D"),
		"sox -m (a whole process: start-up and reading the files included)", summary.Find("BM_Sox32Voices"),
		NBenchSummary::NoTarget("none was set with the mixer; sox mixes at the same levels but without panning, and pays for its start and its files"));
	return 0;
}
