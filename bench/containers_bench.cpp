// Our containers against the standard library's on the same work: each run
// times both; the closing lines give both times from the medians of the
// repetitions and our time over the standard library's.
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/median_summary.h"

namespace
{
using TClock = std::chrono::steady_clock;

// Runs our work and then the reference back to back within each iteration, so both totals cover
// the same iterations under much the same machine load. Building, filling and destroying the
// container all happen inside the callables, so allocation and freeing count in both times.
template <class TOurs, class TReference> void CompareRuns(benchmark::State &state, TOurs ours, TReference reference)
{
	double oursSeconds = 0, referenceSeconds = 0;
	for (auto _ : state)
	{
		auto start = TClock::now();
		ours();
		auto middle = TClock::now();
		reference();
		auto stop = TClock::now();
		const double mine = std::chrono::duration<double>(middle - start).count();
		oursSeconds += mine;
		referenceSeconds += std::chrono::duration<double>(stop - middle).count();
		// Only our time drives the iteration count and the table's time column. This call needs
		// UseManualTime on the registration.
		state.SetIterationTime(mine);
	}
	// Total seconds become mean milliseconds per iteration: 0.5 s over 1000 iterations gives 0.5
	// ms. The two counter names must match the ones main looks up, since Counter gives 0 for an
	// unknown name.
	state.counters["ours_ms"] = oursSeconds * 1000 / double(state.iterations());
	state.counters["std_ms"] = referenceSeconds * 1000 / double(state.iterations());
}

void VectorPushBack(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	CompareRuns(
		state,
		[n] {
			nstl::vector<int> v;
			for (int i = 0; i < n; ++i)
				v.push_back(i);
			benchmark::DoNotOptimize(v.data());
		},
		[n] {
			std::vector<int> v;
			for (int i = 0; i < n; ++i)
				v.push_back(i);
			benchmark::DoNotOptimize(v.data());
		});
}

void HashMapIntInsertFind(benchmark::State &state)
{
	const uint32_t n = static_cast<uint32_t>(state.range(0));
	CompareRuns(
		state,
		[n] {
			nstl::hash_map<uint32_t, uint32_t> m;
			// The product wraps modulo 2^32, giving keys 0, 2654435761, 1013904226 and so on. An
			// odd multiplier keeps the keys distinct, so the map ends with n entries and each find
			// below hits, which its unchecked dereference relies on.
			for (uint32_t i = 0; i < n; ++i)
				m[i * 2654435761u] = i;
			uint32_t sum = 0;
			for (uint32_t i = 0; i < n; ++i)
				sum += m.find(i * 2654435761u)->second;
			benchmark::DoNotOptimize(sum);
		},
		[n] {
			std::unordered_map<uint32_t, uint32_t> m;
			for (uint32_t i = 0; i < n; ++i)
				m[i * 2654435761u] = i;
			uint32_t sum = 0;
			for (uint32_t i = 0; i < n; ++i)
				sum += m.find(i * 2654435761u)->second;
			benchmark::DoNotOptimize(sum);
		});
}

void StringAppend(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	CompareRuns(
		state,
		[n] {
			nstl::string s;
			for (int i = 0; i < n; ++i)
				s += static_cast<char>('a' + i % 26);
			benchmark::DoNotOptimize(s.c_str());
		},
		[n] {
			std::string s;
			for (int i = 0; i < n; ++i)
				s += static_cast<char>('a' + i % 26);
			benchmark::DoNotOptimize(s.c_str());
		});
}
} // namespace

// Repetitions make the library report a median aggregate, which replaces the single runs that the
// reporter stored under the same name.
BENCHMARK(VectorPushBack)->Arg(1000)->Arg(100000)->UseManualTime()->Repetitions(5);
BENCHMARK(HashMapIntInsertFind)->Arg(1000)->Arg(100000)->UseManualTime()->Repetitions(5);
BENCHMARK(StringAppend)->Arg(1000)->Arg(100000)->UseManualTime()->Repetitions(5);

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const NBenchSummary::STarget target = NBenchSummary::NoTarget("none was set with the containers");
	// The slash after the size matters because Find matches prefixes: "VectorPushBack/1000" alone
	// would also match the 100000 run. A benchmark filtered out on the command line gives null and
	// prints no line.
	for (const char *name : { "VectorPushBack", "HashMapIntInsertFind", "StringAppend" })
		for (const char *size : { "1000", "100000" })
			if (const NBenchSummary::SResult *result = summary.Find(std::string(name) + "/" + size + "/"))
				NBenchSummary::PrintComparison(std::string(name) + ", " + size + " elements", result->Counter("ours_ms"), "standard library",
					result->Counter("std_ms"), "ms", target);
	return 0;
}
