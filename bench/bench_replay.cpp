// Replaying a long game on map 46 of the demo data without a screen: a local
// game of the built-in scenario is played by the computer for every player
// once, and its replay file is then played back again and again. Each
// iteration times only the playing back (every segment read from the file,
// its commands run, the version committed and the checksum compared), not the
// scenario set-up that builds the world first. Target: at least 5,000
// segments per second.
//
// Outside reference in the same run: zlib's crc32 over the same replay bytes
// read from the file (a plain read plus the checksum of every byte, the
// least any reader of the file must do). The closing line gives both times
// per file from the medians of the repetitions, our time over the
// reference's, and our rate against the target.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_demo_data.h"
#include "bench/median_summary.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "transport/headless_game.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using TClock = std::chrono::steady_clock;

constexpr int32_t MAP = 46;
constexpr int32_t GAME_DAYS = 28;
constexpr double TARGET_SEGMENTS_PER_SECOND = 5000;

std::filesystem::path replayPath;
int recordedSegments = 0;
size_t replayBytes = 0;

void BM_ReplayLongGame(benchmark::State &state)
{
	int64_t segments = 0;
	for (auto _ : state)
	{
		NWorld::SReplayGame game;
		if (!NWorld::OpenReplayGame(replayPath.string().c_str(), &game))
		{
			state.SkipWithError("the replay did not open");
			return;
		}
		NWorld::SHeadlessReplayResult result;
		const TClock::time_point start = TClock::now();
		NWorld::PlayReplayToEnd(&game, 100000000, &result);
		const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
		state.SetIterationTime(seconds);
		segments += result.nSegments;
	}
	state.counters["segments"] = double(segments) / double(state.iterations());
	state.counters["segments_per_s"] = benchmark::Counter(double(segments), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayLongGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference: the same bytes read from the file and checksummed by zlib.
void BM_ReadAndCrc32Reference(benchmark::State &state)
{
	for (auto _ : state)
	{
		const TClock::time_point start = TClock::now();
		std::ifstream in(replayPath, std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		uLong crc = crc32(0L, Z_NULL, 0);
		crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()));
		benchmark::DoNotOptimize(crc);
		const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
		state.SetIterationTime(seconds);
	}
}
BENCHMARK(BM_ReadAndCrc32Reference)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
	if (!NBenchDemoData::MountDemoData("bench_replay", MAP))
		return 1;
	// The game runs in <temp>/bin, so its profile folder "..\Profiles\" is <temp>/Profiles.
	char pattern[] = "/tmp/bench_replay_XXXXXX";
	const std::filesystem::path root = mkdtemp(pattern);
	std::filesystem::create_directories(root / "bin");
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(root / "bin");
	NWorld::SHeadlessGameResult played;
	if (!NWorld::PlayLocalGame(MAP, 2, GAME_DAYS, &played))
	{
		std::fprintf(stderr, "bench_replay: map %d did not start\n", MAP);
		return 1;
	}
	recordedSegments = played.nSegments;
	replayPath = root / "Profiles" / "game.replay";
	std::filesystem::rename(root / "Profiles" / "current.replay", replayPath);
	replayBytes = std::filesystem::file_size(replayPath);

	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();

	std::printf("replay of %d days on map %d: %d segments, %zu bytes\n", int(GAME_DAYS), int(MAP), recordedSegments, replayBytes);
	const NBenchSummary::SResult *ours = summary.Find("BM_ReplayLongGame");
	const double segments = ours != nullptr ? ours->Counter("segments") : 0;
	const NBenchSummary::STarget target{ "target at least " + NBenchSummary::Number(TARGET_SEGMENTS_PER_SECOND) + " segments per second",
		[segments](double oursMs, double) { return oursMs > 0 && segments * 1000 / oursMs >= TARGET_SEGMENTS_PER_SECOND; } };
	const double perSecond = ours != nullptr && ours->realMs > 0 ? segments * 1000 / ours->realMs : 0;
	NBenchSummary::PrintComparison("replay played back, " + NBenchSummary::Number(segments) + " segments at " + NBenchSummary::Number(perSecond) +
			" a second",
		ours, "read + zlib crc32 of the file", summary.Find("BM_ReadAndCrc32Reference"), target);
	std::filesystem::current_path(previous);
	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
	NDataStorage::Shutdown();
	return 0;
}
