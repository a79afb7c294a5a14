// The software mixer against sox on the same material, in the same run:
// 32 voices of ten seconds of 16-bit mono at 44.1 kHz, each at its own
// level. Ours renders them as 3D sounds (distance attenuation, panning,
// interpolating resampler) into float stereo, 1024 frames at a time as the
// audio device asks. sox ("sox -m" with a volume per input, to a null float
// stereo output) reads the same files and mixes them with the levels our
// attenuation gives; it runs as a process, so its time includes reading the
// files and starting up, which ten seconds of material make small.
// Counters: "ours_x_realtime" and "sox_x_realtime" are seconds of audio per
// second of work; "ratio" is ours over sox's.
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

// sox's seconds of audio per second of wall time, best of three; 0 without sox.
double SoxRealTimeFactor(const SMaterial &material)
{
	if (std::system("sox --version > /dev/null 2>&1") != 0)
		return 0;
	std::string command = "sox -V1 -m";
	for (int v = 0; v < VOICES; ++v)
	{
		char level[32];
		std::snprintf(level, sizeof(level), " -v %.6f ", material.Level(v));
		command += level + ("'" + material.files[v] + "'");
	}
	command += " -t f32 -c 2 /dev/null";
	double best = 0;
	for (int run = 0; run < 3; ++run)
	{
		const auto start = TClock::now();
		if (std::system(command.c_str()) != 0)
			return 0;
		const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
		best = std::max(best, SECONDS / seconds);
	}
	return best;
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
	double ours = 0;
	for (auto _ : state)
	{
		const auto start = TClock::now();
		for (int done = 0; done < FRAMES; done += BLOCK)
			NMixer::Render(out.data(), std::min(BLOCK, FRAMES - done));
		ours += std::chrono::duration<double>(TClock::now() - start).count();
		benchmark::DoNotOptimize(out.data());
	}
	if (NMixer::GetChannelsPlaying() != VOICES)
		state.SkipWithError("voices stopped");
	NMixer::Close();
	const double oursFactor = ours > 0 ? SECONDS * static_cast<double>(state.iterations()) / ours : 0;
	const double soxFactor = SoxRealTimeFactor(material);
	state.counters["ours_x_realtime"] = oursFactor;
	state.counters["sox_x_realtime"] = soxFactor;
	state.counters["ratio"] = soxFactor > 0 ? oursFactor / soxFactor : 0;
}
BENCHMARK(BM_Mixer32Voices3D)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_Mixer32Voices3D"))
		std::printf("32 voices: ours %.1fx real time, sox %.1fx real time (a whole process: start-up and reading the files included), "
					"ours / sox = %.2f (no target set)\n",
			result->Counter("ours_x_realtime"), result->Counter("sox_x_realtime"), result->Counter("ratio"));
	return 0;
}
