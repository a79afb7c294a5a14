// The transparent renderer's radix sort of depth keys against
// std::stable_sort of the same index order, in the same run. Keys are the
// depths of particle quads in a view (random floats, positive and negative,
// with ties). The closing lines print the ratio against the target of 3 at
// 100,000 keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/median_summary.h"
#include "scene/particles/depth_sort.h"

using namespace NGScene;

namespace
{
constexpr double TARGET = 3.0;

// Holds one key set at a time and refills it only when n changes, so a call with another n
// overwrites what earlier references show. The fixed seed gives the three sorts the same keys for
// the same n.
const std::vector<float> &Keys(int64_t n)
{
	static std::vector<float> keys;
	if (static_cast<int64_t>(keys.size()) != n)
	{
		std::mt19937 random(5);
		std::uniform_real_distribution<float> depth(-300.0f, 50.0f);
		keys.resize(n);
		// Snapping to steps of 1/64 makes the ties: -12.34 becomes -790 / 64 = -12.34375. The
		// range of 350 holds about 22,400 steps, so 100,000 keys must repeat some.
		for (float &key : keys)
			key = std::round(depth(random) * 64.0f) / 64.0f;
	}
	return keys;
}

void BM_RadixSortKeys(benchmark::State &state)
{
	const std::vector<float> &keys = Keys(state.range(0));
	std::vector<uint32_t> order;
	for (auto _ : state)
	{
		RadixSortKeys(keys.data(), static_cast<int32_t>(keys.size()), &order);
		benchmark::DoNotOptimize(order.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StableSortKeys(benchmark::State &state)
{
	const std::vector<float> &keys = Keys(state.range(0));
	std::vector<uint32_t> order(keys.size());
	for (auto _ : state)
	{
		// Refilled in each pass, and timed with the sort: otherwise later passes would get indices
		// already in order.
		std::iota(order.begin(), order.end(), 0u);
		// Strict less-than leaves equal depths in index order.
		std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
		benchmark::DoNotOptimize(order.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MergeSortRecords(benchmark::State &state)
{
	const std::vector<float> &keys = Keys(state.range(0));
	std::vector<uint32_t> order;
	for (auto _ : state)
	{
		MergeSortRecordsByDepth(keys.data(), static_cast<int32_t>(keys.size()), &order);
		benchmark::DoNotOptimize(order.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RadixSortKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_StableSortKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_MergeSortRecords)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	// The slash after the count keeps 1000 from matching the runs of 10000 and 100000.
	for (const char *n : {"1000", "10000", "100000"})
	{
		const NBenchSummary::SResult *ours = summary.Find(std::string("BM_RadixSortKeys/") + n + "/");
		const NBenchSummary::SResult *merge = summary.Find(std::string("BM_MergeSortRecords/") + n + "/");
		const NBenchSummary::SResult *reference = summary.Find(std::string("BM_StableSortKeys/") + n + "/");
		// A filter on the command line can leave a sort out; without both times there is no ratio.
		// The record merge sort may be missing, which only drops its part of the line.
		if (!ours || !reference || ours->cpuMs <= 0)
			continue;
		// Above 1 the radix sort is faster: 6.0 ms against 1.5 ms gives 4.00x.
		const double r = reference->cpuMs / ours->cpuMs;
		std::printf("%s keys: radix sort %.1f us, std::stable_sort %.1f us; %.2fx std::stable_sort", n, ours->cpuMs * 1000, reference->cpuMs * 1000, r);
		if (std::string(n) == "100000")
			std::printf(", target %.0fx (%s)", TARGET, r >= TARGET ? "met" : "missed");
		if (merge && merge->cpuMs > 0)
			std::printf("; record merge sort %.1f us, %.2fx std::stable_sort", merge->cpuMs * 1000, reference->cpuMs / merge->cpuMs);
		std::printf("\n");
	}
	// A missed target is only printed; the exit code stays 0.
	return 0;
}
