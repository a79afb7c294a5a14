// Grid path searches on a 256 x 256 square grid with 30% of the cells blocked:
// the bucket-queue search against a textbook Dijkstra (a binary heap,
// distance and parent vectors, all kept between searches as ours keeps its
// buffers) over the same grid and the same start/target
// pairs in the same run. The counters are the milliseconds of each for all
// the pairs; the closing line gives their medians over the repetitions and
// our time over the textbook search's.
#include "world/rules/grid_path_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/median_summary.h"

using namespace NWorld;

namespace
{
constexpr int SIDE = 256;
constexpr int PAIRS = 64;

struct SFixture
{
	std::unique_ptr<SBlockMap> map = std::make_unique<SBlockMap>();
	std::vector<std::pair<SGridCell, SGridCell>> pairs;
};

SFixture MakeFixture()
{
	SFixture fixture;
	std::mt19937 random(2024u);
	CGridPath blocked;
	for (int y = 0; y < SIDE; ++y)
		for (int x = 0; x < SIDE; ++x)
			if (random() % 100 < 30)
				blocked.push_back(SGridCell{ x, y });
	BuildBlockMapFromCells(fixture.map.get(), SIDE, SIDE, blocked, GRID_KIND_SQUARE);
	CGridPath path;
	while (static_cast<int>(fixture.pairs.size()) < PAIRS)
	{
		const SGridCell start{ 1 + static_cast<int>(random() % (SIDE - 2)), 1 + static_cast<int>(random() % (SIDE - 2)) };
		const SGridCell target{ 1 + static_cast<int>(random() % (SIDE - 2)), 1 + static_cast<int>(random() % (SIDE - 2)) };
		if (FindGridPath(&path, *fixture.map, start, target) != GRID_NO_PATH && path.size() > 1)
			fixture.pairs.push_back({ start, target });
	}
	return fixture;
}

using TItem = std::pair<int, int>;

// The textbook search's buffers, kept from one search to the next as ours
// keeps its own: each search only refills them.
struct STextbookBuffers
{
	std::vector<int> dist = std::vector<int>(GRID_CELLS, -1);
	std::vector<int> parent = std::vector<int>(GRID_CELLS, -1);
	std::vector<TItem> heap;
};

// The textbook version: a binary heap of (distance, cell), lazy deletion,
// stopping when the start is settled, then following parents to the target.
int TextbookSearch(const SBlockMap &map, SGridCell start, SGridCell target, std::vector<SGridCell> *path, STextbookBuffers *buffers)
{
	static const int dx[8] = { 0, 0, -1, 1, 1, 1, -1, -1 };
	static const int dy[8] = { -1, 1, 0, 0, -1, 1, -1, 1 };
	std::vector<int> &dist = buffers->dist;
	std::vector<int> &parent = buffers->parent;
	std::fill(dist.begin(), dist.end(), -1);
	std::fill(parent.begin(), parent.end(), -1);
	// A binary heap on the kept vector, as std::priority_queue keeps it.
	std::vector<TItem> &open = buffers->heap;
	open.clear();
	const auto push = [&open](TItem item) {
		open.push_back(item);
		std::push_heap(open.begin(), open.end(), std::greater<TItem>());
	};
	const int s = start.x + SIDE * start.y;
	const int t = target.x + SIDE * target.y;
	dist[t] = 0;
	push({ 0, t });
	while (!open.empty())
	{
		std::pop_heap(open.begin(), open.end(), std::greater<TItem>());
		const auto [d, c] = open.back();
		open.pop_back();
		if (d != dist[c])
			continue;
		if (c == s)
			break;
		const int x = c % SIDE, y = c / SIDE;
		for (int i = 0; i < 8; ++i)
		{
			const int nx = x + dx[i], ny = y + dy[i];
			if (nx < 0 || ny < 0 || nx >= map.width || ny >= map.height)
				continue;
			const int n = nx + SIDE * ny;
			if (map.cells[n] != 0 && n != s)
				continue;
			const int nd = d + (i < 4 ? 2 : 3);
			if (dist[n] < 0 || nd < dist[n])
			{
				dist[n] = nd;
				parent[n] = c;
				push({ nd, n });
			}
		}
	}
	path->clear();
	for (int c = s; c >= 0; c = parent[c])
		path->push_back(SGridCell{ c % SIDE, c / SIDE });
	return dist[s];
}

void BM_GridPathSearch(benchmark::State &state)
{
	const SFixture fixture = MakeFixture();
	CGridPath path;
	std::vector<SGridCell> textbookPath;
	STextbookBuffers textbookBuffers;
	double oursTotal = 0, textbookTotal = 0;
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		for (const auto &[start, target] : fixture.pairs)
			benchmark::DoNotOptimize(FindGridPath(&path, *fixture.map, start, target));
		oursTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

		state.PauseTiming();
		begin = std::chrono::steady_clock::now();
		for (const auto &[start, target] : fixture.pairs)
			benchmark::DoNotOptimize(TextbookSearch(*fixture.map, start, target, &textbookPath, &textbookBuffers));
		textbookTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
		state.ResumeTiming();
	}
	const double n = static_cast<double>(state.iterations());
	state.SetItemsProcessed(static_cast<int64_t>(n * PAIRS));
	state.counters["ours_ms"] = oursTotal * 1000 / n;
	state.counters["textbook_ms"] = textbookTotal * 1000 / n;
}
BENCHMARK(BM_GridPathSearch)->Unit(benchmark::kMillisecond)->Repetitions(9);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	if (const NBenchSummary::SResult *result = summary.Find("BM_GridPathSearch"))
	{
		char what[96];
		std::snprintf(what, sizeof(what), "%d path searches on a %d x %d grid, 30%% blocked", PAIRS, SIDE, SIDE);
		NBenchSummary::PrintComparison(what, result->Counter("ours_ms"), "textbook Dijkstra (binary heap)", result->Counter("textbook_ms"), "ms",
			NBenchSummary::NoTarget("none was set with the search; the line keeps its standing against the textbook search in view"));
	}
	return 0;
}
