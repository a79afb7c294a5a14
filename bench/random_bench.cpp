// The global ISAAC generator drawing 64K numbers, against the standard
// library's Mersenne twister (std::mt19937) drawing as many in the same run.
// The "ratio" counter is our time over the twister's.
#include "misc/random_gen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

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
	state.counters["ratio"] = twisterTotal > 0 ? oursTotal / twisterTotal : 0;
}
BENCHMARK(BM_NextRandom);
} // namespace

BENCHMARK_MAIN();
