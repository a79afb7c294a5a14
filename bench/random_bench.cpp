// The global ISAAC generator drawing 64K numbers, against the standard
// library's Mersenne twister (std::mt19937) drawing as many in the same run.
// The closing line gives both times from the medians of the repetitions and
// our time over the twister's.
#include "misc/random_gen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "bench/median_summary.h"

namespace
{
constexpr int DRAWS = 64 * 1024;

void BM_NextRandom(benchmark::State &state)
{
	std::mt19937 twister(5489u);
	double oursTotal = 0, twisterTotal = 0;
	for (auto _ : state)
	{
		auto start = std::chrono::steady_clock::now();
		uint32_t sum = 0;
		for (int i = 0; i < DRAWS; ++i)
			sum += NextRandom();
		benchmark::DoNotOptimize(sum);
		oursTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

		state.PauseTiming();
		start = std::chrono::steady_clock::now();
		uint32_t reference = 0;
		for (int i = 0; i < DRAWS; ++i)
			reference += static_cast<uint32_t>(twister());
		benchmark::DoNotOptimize(reference);
		twisterTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DRAWS);
	state.counters["ours_ms"] = oursTotal * 1000 / double(state.iterations());
	state.counters["twister_ms"] = twisterTotal * 1000 / double(state.iterations());
}
BENCHMARK(BM_NextRandom)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_NextRandom"))
		NBenchSummary::PrintComparison("64K draws of the global ISAAC generator", result->Counter("ours_ms"), "std::mt19937", result->Counter("twister_ms"),
			"ms", NBenchSummary::NoTarget("none was set; the generator is kept for its repeatable sequence, which games save, not for its speed"));
	return 0;
}
