#include "world/rules/grid_path_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <vector>

using namespace NWorld;

namespace
{
std::unique_ptr<SBlockMap> MakeMap(int width, int height, int32_t kind, std::initializer_list<SGridCell> blocked = {})
{
	auto map = std::make_unique<SBlockMap>();
	CGridPath cells;
	for (const SGridCell &cell : blocked)
		cells.push_back(cell);
	EXPECT_TRUE(BuildBlockMapFromCells(map.get(), width, height, cells, kind));
	return map;
}

std::vector<SGridCell> ToStd(const CGridPath &path) { return std::vector<SGridCell>(path.begin(), path.end()); }

// Textbook Dijkstra from the target over the same neighbour rules, written
// from the grid description rather than from the code under test.
std::vector<int> ReferenceDistances(const SBlockMap &map, const SGridCell &target)
{
	const bool square = map.kind == 1 || map.kind == 2;
	std::vector<int> dist(GRID_CELLS, -1);
	using TItem = std::pair<int, int>;
	std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> open;
	const int t = target.x + 256 * target.y;
	dist[t] = 0;
	open.push({ 0, t });
	while (!open.empty())
	{
		auto [d, c] = open.top();
		open.pop();
		if (d != dist[c])
			continue;
		CGridPath near;
		GetNeighbourCells(&near, map, SGridCell{ c % 256, c / 256 });
		for (size_t i = 0; i < near.size(); ++i)
		{
			const SGridCell n = near[i];
			if (n.x < 0 || n.y < 0 || n.x >= map.width || n.y >= map.height || map.cells[n.x + 256 * n.y] != 0)
				continue;
			const int step = square && i >= 4 ? 3 : 2;
			const int ni = n.x + 256 * n.y;
			if (dist[ni] < 0 || d + step < dist[ni])
			{
				dist[ni] = d + step;
				open.push({ d + step, ni });
			}
		}
	}
	return dist;
}

int StepCost(const SBlockMap &map, const SGridCell &from, const SGridCell &to)
{
	CGridPath near;
	GetNeighbourCells(&near, map, from);
	for (size_t i = 0; i < near.size(); ++i)
	{
		if (near[i] == to)
			return (map.kind == 1 || map.kind == 2) && i >= 4 ? 3 : 2;
	}
	return -1;
}
} // namespace

TEST(GridBlockMap, FrameIsBlockedAndOversizedGridsAreRefused)
{
	auto map = std::make_unique<SBlockMap>();
	ASSERT_TRUE(InitBlockMap(map.get(), 4, 3, 1));
	CGridPath marked;
	CollectMarkedCells(&marked, *map);
	// x outer, y inner: every cell of a 4 x 3 grid but the two inner ones.
	const std::vector<SGridCell> expected = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 0 }, { 1, 2 }, { 2, 0 }, { 2, 2 }, { 3, 0 }, { 3, 1 }, { 3, 2 } };
	EXPECT_EQ(ToStd(marked), expected);

	for (auto [w, h] : { std::pair{ 257, 10 }, std::pair{ 10, 300 }, std::pair{ 0, 5 }, std::pair{ -3, 5 } })
	{
		EXPECT_FALSE(InitBlockMap(map.get(), w, h, 1)) << w << "x" << h;
		EXPECT_EQ(map->width, 0);
		CollectMarkedCells(&marked, *map);
		EXPECT_EQ(marked.size(), 0u);
	}
	EXPECT_TRUE(InitBlockMap(map.get(), 256, 256, 0));
}

TEST(GridBlockMap, BuildIgnoresCellsOutsideTheMap)
{
	auto map = MakeMap(6, 5, 1, { { 2, 2 }, { 5, 2 }, { 2, 4 }, { -1, 2 }, { 40, 40 }, { 3, 1 } });
	EXPECT_NE(map->cells[2 + 256 * 2], 0);
	EXPECT_NE(map->cells[3 + 256 * 1], 0);
	EXPECT_EQ(map->cells[40 + 256 * 40], 0);
	CGridPath marked;
	CollectMarkedCells(&marked, *map);
	EXPECT_EQ(marked.size(), 2u * 6 + 2 * 3 + 2);
}

TEST(GridNeighbours, TableOrderForSquareAndBothHexRowParities)
{
	struct SCase
	{
		int32_t kind;
		SGridCell cell;
		std::vector<SGridCell> expected;
	};
	const SCase cases[] = {
		{ 2, { 5, 5 }, { { 5, 4 }, { 5, 6 }, { 4, 5 }, { 6, 5 }, { 6, 4 }, { 6, 6 }, { 4, 4 }, { 4, 6 } } },
		{ 0, { 5, 5 }, { { 5, 4 }, { 5, 6 }, { 4, 5 }, { 6, 5 }, { 6, 4 }, { 6, 6 } } },
		{ 0, { 5, 4 }, { { 5, 3 }, { 5, 5 }, { 4, 4 }, { 6, 4 }, { 4, 3 }, { 4, 5 } } },
		// Any kind but 0 lists square neighbours here.
		{ 7, { 5, 4 }, { { 5, 3 }, { 5, 5 }, { 4, 4 }, { 6, 4 }, { 6, 3 }, { 6, 5 }, { 4, 3 }, { 4, 5 } } },
	};
	for (const SCase &c : cases)
	{
		auto map = MakeMap(10, 10, c.kind);
		CGridPath out;
		out.push_back(SGridCell{ 99, 99 }); // appended, not replaced
		GetNeighbourCells(&out, *map, c.cell);
		auto got = ToStd(out);
		ASSERT_EQ(got.front(), (SGridCell{ 99, 99 }));
		got.erase(got.begin());
		EXPECT_EQ(got, c.expected) << "kind " << c.kind << " row " << c.cell.y;
	}
}

TEST(GridPathSearch, RefusedSearchesGiveEmptyPathAndNoPathCost)
{
	auto map = MakeMap(10, 10, 1, { { 5, 5 } });
	struct SCase
	{
		SGridCell start, target;
	};
	const SCase cases[] = {
		{ { 2, 2 }, { 5, 5 } }, // blocked target
		{ { 2, 2 }, { 0, 4 } }, // target on the frame
		{ { 2, 2 }, { 9, 4 } },
		{ { 0, 2 }, { 3, 3 } }, // start on the frame
		{ { 2, 2 }, { 300, 4 } },
		{ { 5, 5 }, { 5, 5 } }, // start equal to a blocked target
	};
	for (const SCase &c : cases)
	{
		CGridPath path;
		path.push_back(SGridCell{ 1, 1 });
		EXPECT_EQ(FindGridPath(&path, *map, c.start, c.target), GRID_NO_PATH);
		EXPECT_EQ(path.size(), 0u);
	}
	// Sizes set by hand beyond the fixed arrays are refused, not searched.
	map->width = 1000;
	CGridPath path;
	EXPECT_EQ(FindGridPath(&path, *map, { 2, 2 }, { 3, 3 }), GRID_NO_PATH);
	EXPECT_EQ(path.size(), 0u);
}

TEST(GridPathSearch, StartEqualToTargetIsOneCellAtNoCost)
{
	for (int32_t kind : { 0, 1, 2 })
	{
		auto map = MakeMap(8, 8, kind);
		CGridPath path;
		EXPECT_EQ(FindGridPath(&path, *map, { 3, 4 }, { 3, 4 }), 0);
		EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 3, 4 } }));
	}
}

TEST(GridPathSearch, HandCheckedPathsAndCosts)
{
	struct SCase
	{
		int32_t kind;
		SGridCell start, target;
		std::vector<SGridCell> path;
		int32_t cost; // sum of the stepped-into cells' costs (distance + 1)
	};
	const SCase cases[] = {
		// Straight line: cells at distance 4, 2, 0 from the target.
		{ 1, { 1, 1 }, { 4, 1 }, { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } }, 5 + 3 + 1 },
		// One diagonal step (3) beats two straight ones (4).
		{ 1, { 2, 2 }, { 3, 3 }, { { 2, 2 }, { 3, 3 } }, 1 },
		// Knight's move: both orders walk 5, but the diagonal neighbour (3,3)
		// holds the lower cost (3 against 4), so it is taken first.
		{ 1, { 2, 2 }, { 3, 4 }, { { 2, 2 }, { 3, 3 }, { 3, 4 } }, 3 + 1 },
		// Hexagonal, even row 2: "down" leads to (2,3); odd row 3 down-right is (3,4).
		{ 0, { 2, 2 }, { 3, 4 }, { { 2, 2 }, { 2, 3 }, { 3, 4 } }, 3 + 1 },
		// Hexagonal, odd row 3: its diagonal neighbours lie to the right.
		{ 0, { 3, 3 }, { 4, 2 }, { { 3, 3 }, { 4, 2 } }, 1 },
	};
	for (const SCase &c : cases)
	{
		auto map = MakeMap(8, 8, c.kind);
		CGridPath path;
		EXPECT_EQ(FindGridPath(&path, *map, c.start, c.target), c.cost);
		EXPECT_EQ(ToStd(path), c.path) << "kind " << c.kind;
	}
}

TEST(GridPathSearch, EqualNeighboursOnTheWayBackTakeTheEarlierTableEntry)
{
	CGridPath path;
	// Square, (3,2) blocked: (3,1) and (3,3) both hold 4; entry 4 (+1,-1) wins.
	auto square = MakeMap(8, 8, 1, { { 3, 2 } });
	EXPECT_EQ(FindGridPath(&path, *square, { 2, 2 }, { 4, 2 }), 4 + 1);
	EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 2, 2 }, { 3, 1 }, { 4, 2 } }));
	// Hexagonal, even row: (2,3) (entry 1) and (1,3) (entry 5) both hold 3.
	auto hex = MakeMap(8, 8, 0);
	EXPECT_EQ(FindGridPath(&path, *hex, { 2, 2 }, { 2, 4 }), 3 + 1);
	EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 2, 2 }, { 2, 3 }, { 2, 4 } }));
	// Odd row 3 towards (3,1): (3,2) (entry 0) and (4,2) (entry 4) both hold 3.
	EXPECT_EQ(FindGridPath(&path, *hex, { 3, 3 }, { 3, 1 }), 3 + 1);
	EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 3, 3 }, { 3, 2 }, { 3, 1 } }));
}

TEST(GridPathSearch, BlockedStartIsLeftAndCostMapIsReadable)
{
	auto map = MakeMap(8, 8, 1, { { 2, 2 }, { 4, 3 } });
	SPathSearch *search = new SPathSearch;
	CGridPath path;
	EXPECT_EQ(FindGridPath(search, &path, *map, { 2, 2 }, { 2, 4 }), 3 + 1);
	EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 2, 2 }, { 2, 3 }, { 2, 4 } }));
	EXPECT_EQ(GetGridCost(*search, 4, 3), GRID_NO_PATH);
	EXPECT_EQ(GetGridCost(*search, 0, 0), GRID_NO_PATH);
	EXPECT_EQ(GetGridCost(*search, -1, 500), GRID_NO_PATH);
	// The walk back clears the path's cells but the target keeps cost 1.
	EXPECT_EQ(GetGridCost(*search, 2, 4), 1);
	delete search;
}

TEST(GridPathSearch, WalledOffTargetFails)
{
	auto map = MakeMap(8, 8, 1, { { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 4 }, { 4, 5 }, { 4, 6 } });
	CGridPath path;
	EXPECT_EQ(FindGridPath(&path, *map, { 2, 3 }, { 6, 3 }), GRID_NO_PATH);
	EXPECT_EQ(path.size(), 0u);
}

TEST(GridPathSearch, UnblockedFrameDoesNotLetTheSearchLeaveTheGrid)
{
	auto map = MakeMap(6, 6, 1);
	for (int i = 0; i < GRID_CELLS; ++i)
		map->cells[i] = 0;
	CGridPath path;
	EXPECT_EQ(FindGridPath(&path, *map, { 1, 1 }, { 4, 4 }), 7 + 4 + 1);
	EXPECT_EQ(path.size(), 4u);
}

// Shortest paths against a textbook search on random grids of all kinds and
// sizes up to the full 256 x 256.
TEST(GridPathSearch, MatchesTextbookDijkstraOnRandomGrids)
{
	std::mt19937 random(12345u);
	auto map = std::make_unique<SBlockMap>();
	for (int round = 0; round < 60; ++round)
	{
		const int32_t kind = round % 3;
		const int width = round < 50 ? 5 + static_cast<int>(random() % 40) : 256;
		const int height = round < 50 ? 5 + static_cast<int>(random() % 40) : 256;
		CGridPath blocked;
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				if (random() % 100 < 30)
					blocked.push_back(SGridCell{ x, y });
		ASSERT_TRUE(BuildBlockMapFromCells(map.get(), width, height, blocked, kind));
		const SGridCell start{ 1 + static_cast<int>(random() % (width - 2)), 1 + static_cast<int>(random() % (height - 2)) };
		const SGridCell target{ 1 + static_cast<int>(random() % (width - 2)), 1 + static_cast<int>(random() % (height - 2)) };
		if (map->cells[target.x + 256 * target.y] != 0 || start == target)
			continue;
		map->cells[start.x + 256 * start.y] = 0;
		const std::vector<int> dist = ReferenceDistances(*map, target);
		CGridPath path;
		const int32_t cost = FindGridPath(&path, *map, start, target);
		const int want = dist[start.x + 256 * start.y];
		if (want < 0)
		{
			EXPECT_EQ(cost, GRID_NO_PATH);
			EXPECT_EQ(path.size(), 0u);
			continue;
		}
		ASSERT_GE(path.size(), 2u);
		EXPECT_EQ(path[0], start);
		EXPECT_EQ(path.back(), target);
		int walked = 0;
		int32_t costSum = 0;
		for (size_t i = 1; i < path.size(); ++i)
		{
			const int step = StepCost(*map, path[i - 1], path[i]);
			ASSERT_GT(step, 0) << "round " << round;
			walked += step;
			costSum += dist[path[i].x + 256 * path[i].y] + 1;
		}
		EXPECT_EQ(walked, want) << "round " << round;
		EXPECT_EQ(cost, costSum) << "round " << round;
	}
}

TEST(GridPathSearch, NearestTargetTakesTheSmallestResultFirstOnTies)
{
	auto map = MakeMap(12, 12, 1, { { 8, 8 } });
	CGridPath targets;
	for (SGridCell t : { SGridCell{ 8, 8 }, SGridCell{ 9, 2 }, SGridCell{ 2, 5 }, SGridCell{ 5, 2 }, SGridCell{ 3, 2 } })
		targets.push_back(t);
	// From (2,2): (3,2) is nearest; it comes after (5,2) in the list.
	CGridPath path;
	EXPECT_EQ(FindGridPathToNearest(&path, *map, { 2, 2 }, targets), 1);
	EXPECT_EQ(ToStd(path), (std::vector<SGridCell>{ { 2, 2 }, { 3, 2 } }));

	// (2,5) and (5,2) are mirror images: the first listed wins.
	targets.clear();
	targets.push_back(SGridCell{ 2, 5 });
	targets.push_back(SGridCell{ 5, 2 });
	EXPECT_EQ(FindGridPathToNearest(&path, *map, { 2, 2 }, targets), 5 + 3 + 1);
	EXPECT_EQ(path.back(), (SGridCell{ 2, 5 }));

	// Only kind 1 searches; other kinds and an empty list leave the path.
	auto arena = MakeMap(12, 12, 2);
	EXPECT_EQ(FindGridPathToNearest(&path, *arena, { 2, 2 }, targets), GRID_NO_PATH);
	EXPECT_EQ(path.back(), (SGridCell{ 2, 5 }));
	EXPECT_EQ(FindGridPathToNearest(&path, *map, { 2, 2 }, CGridPath()), GRID_NO_PATH);
	EXPECT_EQ(path.back(), (SGridCell{ 2, 5 }));

	// All unreachable: the first failure's empty path.
	targets.clear();
	targets.push_back(SGridCell{ 8, 8 });
	EXPECT_EQ(FindGridPathToNearest(&path, *map, { 2, 2 }, targets), GRID_NO_PATH);
	EXPECT_EQ(path.size(), 0u);
}
