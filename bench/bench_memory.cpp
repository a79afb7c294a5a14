// Mixed small allocations in one thread: the program's pool against glibc's
// malloc and free on the same request sequence, in the same run. The
// counters are nanoseconds per operation of each; the closing line gives
// their medians over the repetitions and the pool's time over glibc's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/median_summary.h"
#include "memorylib/memory.h"

namespace
{
constexpr int OPERATION_COUNT = 1 << 16;
constexpr int LIVE_SLOTS = 1024;

// Each step frees whatever lives in one slot of the live set and puts a new
// block of the given size there. Sizes are log-uniform from 8 to 32768 bytes,
// so small requests dominate as they do in the program.
struct SStep
{
	std::uint32_t slot;
	std::uint32_t size;
};

std::vector<SStep> MakeSteps()
{
	std::uint32_t state = 12345;
	auto next = [&state] {
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	};
	std::vector<SStep> steps(OPERATION_COUNT);
	for (SStep &step : steps)
	{
		const std::uint32_t power = 1u << (3 + next() % 13);
		const std::uint32_t size = power + next() % power;
		step.slot = next() % LIVE_SLOTS;
		step.size = size > 32768 ? 32768 : size;
	}
	return steps;
}

template <class TAllocate, class TFree>
double RunSteps(const std::vector<SStep> &steps, TAllocate allocate, TFree release)
{
	static void *live[LIVE_SLOTS];
	const auto start = std::chrono::steady_clock::now();
	for (const SStep &step : steps)
	{
		release(live[step.slot]);
		char *block = static_cast<char *>(allocate(step.size));
		block[0] = 1;
		live[step.slot] = block;
	}
	for (void *&block : live)
	{
		release(block);
		block = nullptr;
	}
	benchmark::ClobberMemory();
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MixedSmallAllocations(benchmark::State &state)
{
	const std::vector<SStep> steps = MakeSteps();
	double poolSeconds = 0;
	double mallocSeconds = 0;
	for (auto _ : state)
	{
		poolSeconds += RunSteps(steps, NMemory::Allocate, NMemory::Free);
		mallocSeconds += RunSteps(steps, std::malloc, std::free);
	}
	const double operations = double(state.iterations()) * (OPERATION_COUNT + LIVE_SLOTS);
	state.counters["pool_ns_per_op"] = poolSeconds * 1e9 / operations;
	state.counters["glibc_ns_per_op"] = mallocSeconds * 1e9 / operations;
}
BENCHMARK(BM_MixedSmallAllocations)->Unit(benchmark::kMillisecond)->Repetitions(9);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_MixedSmallAllocations"))
		NBenchSummary::PrintComparison("mixed small allocations, 8 to 32768 bytes", result->Counter("pool_ns_per_op"), "glibc malloc and free",
			result->Counter("glibc_ns_per_op"), "ns per operation",
			NBenchSummary::NoTarget("none was set when the pool became global new; the line keeps its standing against glibc in view"));
	return 0;
}
