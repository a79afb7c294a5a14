// The render world's per-frame step on the populated demo map 46 (about 120
// visual objects: terrain regions, map objects, heroes, towns), in a game
// view without drawing: a frame in which nothing changed, and a frame in
// which every object changed and is rebuilt. Target: the unchanged frame
// under 0.2 ms.
//
// The plain reference in the same run follows the same source the simple
// way: it keeps the last stamp of every index and scans the whole table each
// frame, rebuilding (through a second render world, which then runs the rest
// of its frame: commands, terrain, fading, sound) every index whose stamp
// moved.
// The closing lines give both from the medians of the repetitions and our
// time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_demo_data.h"
#include "bench/median_summary.h"
#include "misc/class_registry.h"
#include "render/render_world.h"
#include "scene/view/game_view.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
constexpr int32_t MAP = 46;

double Seconds(std::chrono::steady_clock::time_point begin)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The demo map and a render world following its floor.
struct SDemoWorld
{
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<NRender::CSetRender> render;
	// The reference's render world: it follows no source of its own.
	CObj<NGScene::CGameView> referenceView = new NGScene::CGameView;
	CObj<NRender::CSetRender> reference;
	NWorld::CWorldSyncSrc *source = nullptr;
	uint32_t time = 1000;

	SDemoWorld()
	{
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, MAP, false);
		source = world->GetFloor(0)->GetSyncSource();
		render = new NRender::CSetRender(source, view);
		reference = new NRender::CSetRender(nullptr, referenceView);
		Frame();
	}
	void Frame()
	{
		time += 40;
		render->Update(nullptr, time);
		AdvanceFrameRing();
	}
	void ReferenceFrame(struct SPollingFollower *polling);
	void TouchAll()
	{
		const auto &entries = source->GetEntries();
		for (size_t i = 1; i < entries.size(); ++i)
			if (entries[i].pObject)
				source->Touch(int32_t(i));
	}
};

// The simple follower: every index's last stamp, the whole table scanned.
struct SPollingFollower
{
	std::vector<int32_t> stamps;
	std::vector<NRender::CSetRender::TEntry> entries;

	int Sync(NWorld::CWorldSyncSrc *source, NRender::CSetRender *visitor)
	{
		const auto &table = source->GetEntries();
		stamps.resize(table.size(), -1);
		entries.resize(table.size());
		int rebuilt = 0;
		for (size_t i = 1; i < table.size(); ++i)
		{
			if (table[i].nStamp == stamps[i])
				continue;
			stamps[i] = table[i].nStamp;
			entries[i].clear();
			if (NVisit::IVisObj *object = table[i].pObject.GetPtr())
				visitor->VisitEntry(&entries[i], object);
			++rebuilt;
		}
		return rebuilt;
	}
};

void SDemoWorld::ReferenceFrame(SPollingFollower *polling)
{
	polling->Sync(source, reference);
	reference->Update(nullptr, time);
	AdvanceFrameRing();
}

void Report(benchmark::State &state, double ours, double reference)
{
	const double n = double(state.iterations());
	state.counters["ours_ms"] = ours * 1000 / n;
	state.counters["reference_ms"] = reference * 1000 / n;
}

void BM_UnchangedFrame(benchmark::State &state)
{
	if (!NBenchDemoData::MountDemoData("bench_render_sync", MAP))
	{
		state.SkipWithError("no demo data");
		return;
	}
	SDemoWorld demo;
	SPollingFollower polling;
	demo.ReferenceFrame(&polling);
	double ours = 0, reference = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		demo.Frame();
		ours += Seconds(begin);

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		demo.ReferenceFrame(&polling);
		reference += Seconds(begin);
		state.ResumeTiming();
	}
	Report(state, ours, reference);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond)->Iterations(500)->Repetitions(9);

void BM_EveryObjectChanged(benchmark::State &state)
{
	if (!NBenchDemoData::MountDemoData("bench_render_sync", MAP))
	{
		state.SkipWithError("no demo data");
		return;
	}
	SDemoWorld demo;
	SPollingFollower polling;
	demo.ReferenceFrame(&polling);
	double ours = 0, reference = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		demo.TouchAll();
		state.ResumeTiming();
		auto begin = std::chrono::steady_clock::now();
		demo.Frame();
		ours += Seconds(begin);

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		demo.ReferenceFrame(&polling);
		reference += Seconds(begin);
		state.ResumeTiming();
	}
	Report(state, ours, reference);
}
BENCHMARK(BM_EveryObjectChanged)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(9);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const char *reference = "polling reference";
	if (const NBenchSummary::SResult *result = summary.Find("BM_UnchangedFrame"))
		NBenchSummary::PrintComparison("unchanged frame", result->Counter("ours_ms"), reference, result->Counter("reference_ms"), "ms",
			NBenchSummary::OursUnder(0.2, "ms"));
	if (const NBenchSummary::SResult *result = summary.Find("BM_EveryObjectChanged"))
		NBenchSummary::PrintComparison("every object changed", result->Counter("ours_ms"), reference, result->Counter("reference_ms"), "ms",
			NBenchSummary::NoTarget("only the unchanged frame, which every quiet frame pays, has one; this is the worst case, shown beside it"));
	return 0;
}
