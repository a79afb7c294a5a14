#include "world/rules/grid_path_search.h"

#include <algorithm>
#include <cstring>

namespace NWorld
{
namespace
{
constexpr int SQUARE_NEIGHBOURS = 8;
constexpr int HEX_NEIGHBOURS = 6;
constexpr int STRAIGHT_COST = 2;
constexpr int SQUARE_DIAGONAL_COST = 3;

// Table order decides ties, both when queueing and when walking back.
constexpr int SQUARE_DX[SQUARE_NEIGHBOURS] = { 0, 0, -1, 1, 1, 1, -1, -1 };
constexpr int SQUARE_DY[SQUARE_NEIGHBOURS] = { -1, 1, 0, 0, -1, 1, -1, 1 };
constexpr int HEX_DX_ODD_ROW[HEX_NEIGHBOURS] = { 0, 0, -1, 1, 1, 1 };
constexpr int HEX_DX_EVEN_ROW[HEX_NEIGHBOURS] = { 0, 0, -1, 1, -1, -1 };
constexpr int HEX_DY[HEX_NEIGHBOURS] = { -1, 1, 0, 0, -1, 1 };

constexpr int CellIndex(int x, int y) { return x + GRID_SIDE * y; }

struct SStepTable
{
	int count;
	int offset[SQUARE_NEIGHBOURS]; // index delta
	int cost[SQUARE_NEIGHBOURS];
};

// Step tables by grid shape; a hexagonal one per row parity.
SStepTable MakeSquareTable()
{
	SStepTable table{ SQUARE_NEIGHBOURS, {}, {} };
	for (int i = 0; i < SQUARE_NEIGHBOURS; ++i)
	{
		table.offset[i] = CellIndex(SQUARE_DX[i], SQUARE_DY[i]);
		table.cost[i] = i < 4 ? STRAIGHT_COST : SQUARE_DIAGONAL_COST;
	}
	return table;
}

SStepTable MakeHexTable(bool oddRow)
{
	SStepTable table{ HEX_NEIGHBOURS, {}, {} };
	for (int i = 0; i < HEX_NEIGHBOURS; ++i)
	{
		table.offset[i] = CellIndex(oddRow ? HEX_DX_ODD_ROW[i] : HEX_DX_EVEN_ROW[i], HEX_DY[i]);
		table.cost[i] = STRAIGHT_COST;
	}
	return table;
}

const SStepTable SQUARE_TABLE = MakeSquareTable();
const SStepTable HEX_TABLES[2] = { MakeHexTable(false), MakeHexTable(true) };

const SStepTable &StepTable(bool square, int y) { return square ? SQUARE_TABLE : HEX_TABLES[y & 1]; }

bool IsInsideFrame(int width, int height, const SGridCell &cell)
{
	return cell.x > 0 && cell.x < width - 1 && cell.y > 0 && cell.y < height - 1;
}

// Costs from the block map. The frame and everything beyond it count as
// blocked even when the caller cleared them, so a queued cell always has all
// its neighbours inside the 256 x 256 arrays.
//
// A search writes only inside its map, so outside the previous map every
// cost is still GRID_NO_PATH: only the rows and columns of the previous and
// the new map are written again (all of them on a search's first use).
void ResetSearch(SPathSearch *search, const SBlockMap &map)
{
	const bool firstUse = search->width <= 0 || search->height <= 0;
	const int rows = firstUse ? GRID_SIDE : std::min(std::max(search->height, map.height), GRID_SIDE);
	const int columns = firstUse ? GRID_SIDE : std::min(std::max(search->width, map.width), GRID_SIDE);
	search->width = map.width;
	search->height = map.height;
	search->queued = 0;
	for (int32_t &fill : search->bucketFill)
		fill = 0;
	const int innerEnd = std::min(map.width - 1, GRID_SIDE);
	for (int y = 0; y < rows; ++y)
	{
		int32_t *costs = search->costs + CellIndex(0, y);
		if (y <= 0 || y >= map.height - 1 || innerEnd <= 1)
		{
			for (int x = 0; x < columns; ++x)
				costs[x] = GRID_NO_PATH;
			continue;
		}
		const uint8_t *cells = map.cells + CellIndex(0, y);
		costs[0] = GRID_NO_PATH;
		for (int x = 1; x < innerEnd; ++x)
			costs[x] = cells[x] != 0 ? GRID_NO_PATH : 0;
		for (int x = innerEnd; x < columns; ++x)
			costs[x] = GRID_NO_PATH;
	}
}

// Room for `extra` more entries in a bucket; grows only the bucket vector.
uint16_t *BucketWithRoom(SPathSearch *search, int bucket, int extra)
{
	nstl::vector<uint16_t> &entries = search->buckets[bucket];
	const size_t needed = static_cast<size_t>(search->bucketFill[bucket] + extra);
	if (entries.size() < needed)
	{
		size_t grown = entries.size() * 2;
		if (grown < 256)
			grown = 256;
		entries.resize(grown < needed ? needed : grown);
	}
	return entries.begin();
}

// Whether a cell holding `current` takes `cost`: when not yet queued, or
// cheaper and not blocked. Written without short-circuits: the outcome is
// close to random, so a branch would mispredict.
inline int32_t Takes(int32_t current, int32_t cost)
{
	return static_cast<int32_t>(current == 0) | (static_cast<int32_t>(cost < current) & static_cast<int32_t>(current != GRID_NO_PATH));
}

// Offers a cost to a cell. The entry is always stored just past the fill
// (the bucket has room) and counted only when taken.
inline int32_t OfferCell(int32_t *costs, uint16_t *bucket, int32_t &fill, int index, int32_t cost)
{
	const int32_t current = costs[index];
	const int32_t take = Takes(current, cost);
	costs[index] = take != 0 ? cost : current;
	bucket[fill] = static_cast<uint16_t>(index);
	fill += take;
	return take;
}

void QueueCell(SPathSearch *search, int index, int32_t cost)
{
	const int bucket = cost & (SPathSearch::BUCKET_COUNT - 1);
	uint16_t *entries = BucketWithRoom(search, bucket, 1);
	search->queued += OfferCell(search->costs, entries, search->bucketFill[bucket], index, cost);
}

int32_t Fail(CGridPath *path)
{
	path->clear();
	return GRID_NO_PATH;
}

// Fills costs from the target, level by level, until the start has one;
// false when the start cannot be reached.
bool SpreadCosts(SPathSearch *search, bool square, int startIndex, int targetIndex)
{
	constexpr int MASK = SPathSearch::BUCKET_COUNT - 1;
	QueueCell(search, targetIndex, 1);
	search->costs[startIndex] = 0; // a blocked start can still be reached
	int32_t *costs = search->costs;
	int32_t queued = search->queued;
	for (int level = 0; queued > 0; ++level)
	{
		const int current = level & MASK;
		const int32_t count = search->bucketFill[current];
		if (count == 0)
			continue;
		// Steps cost 2 or 3, so nothing is added to the bucket being emptied;
		// the two buckets fed get room for every offer of this level at once.
		const int straight = (level + STRAIGHT_COST) & MASK;
		const int diagonal = (level + SQUARE_DIAGONAL_COST) & MASK;
		uint16_t *straightBucket = BucketWithRoom(search, straight, count * (square ? 4 : HEX_NEIGHBOURS));
		uint16_t *diagonalBucket = square ? BucketWithRoom(search, diagonal, count * 4) : nullptr;
		int32_t straightFill = search->bucketFill[straight];
		int32_t diagonalFill = search->bucketFill[diagonal];
		const uint16_t *entries = search->buckets[current].begin();
		const int32_t straightCost = level + STRAIGHT_COST;
		const int32_t diagonalCost = level + SQUARE_DIAGONAL_COST;
		queued -= count;
		for (int32_t i = 0; i < count; ++i)
		{
			const int index = entries[i];
			// An entry left behind by a later, cheaper queueing of its cell
			// offers nothing new: the cell was spread at that cheaper level.
			if (costs[index] != level)
				continue;
			if (!square)
			{
				const SStepTable &table = HEX_TABLES[(index / GRID_SIDE) & 1];
				for (int n = 0; n < HEX_NEIGHBOURS; ++n)
					queued += OfferCell(costs, straightBucket, straightFill, index + table.offset[n], straightCost);
				continue;
			}
			for (int n = 0; n < 4; ++n)
				queued += OfferCell(costs, straightBucket, straightFill, index + SQUARE_TABLE.offset[n], straightCost);
			for (int n = 4; n < SQUARE_NEIGHBOURS; ++n)
				queued += OfferCell(costs, diagonalBucket, diagonalFill, index + SQUARE_TABLE.offset[n], diagonalCost);
		}
		search->bucketFill[straight] = straightFill;
		if (square)
			search->bucketFill[diagonal] = diagonalFill;
		search->bucketFill[current] = 0;
		// Checked once the level is done: every cell of the start's level then
		// has its final cost, so the walk back finds a shortest path.
		if (costs[startIndex] != 0)
			break;
	}
	search->queued = queued;
	return costs[startIndex] != 0;
}

// Walks from the start to the target along falling costs, adding the cost of
// every cell stepped into. Costs strictly fall on a sound cost map; anything
// else is refused instead of looping.
int32_t WalkBack(SPathSearch *search, CGridPath *path, bool square, int startIndex, int targetIndex)
{
	int32_t total = 0;
	int index = startIndex;
	int32_t previous = search->costs[startIndex];
	while (index != targetIndex)
	{
		path->push_back(SGridCell{ index % GRID_SIDE, index / GRID_SIDE });
		search->costs[index] = 0;
		const SStepTable &table = StepTable(square, index / GRID_SIDE);
		int best = -1;
		int32_t bestCost = GRID_NO_PATH;
		for (int n = 0; n < table.count; ++n)
		{
			int32_t cost = search->costs[index + table.offset[n]];
			if (cost == 0)
				cost = GRID_NO_PATH;
			if (best < 0 || cost < bestCost)
			{
				best = index + table.offset[n];
				bestCost = cost;
			}
		}
		if (bestCost == GRID_NO_PATH || bestCost >= previous)
			return Fail(path);
		total += bestCost;
		previous = bestCost;
		index = best;
	}
	path->push_back(SGridCell{ index % GRID_SIDE, index / GRID_SIDE });
	return total;
}

int32_t Search(SPathSearch *search, CGridPath *path, const SBlockMap &map, bool square, const SGridCell &start, const SGridCell &target)
{
	path->clear();
	ResetSearch(search, map);
	if (!IsGridSizeValid(map.width, map.height))
		return Fail(path);
	if (!IsInsideFrame(map.width, map.height, start) || !IsInsideFrame(map.width, map.height, target))
		return Fail(path);
	const int startIndex = CellIndex(start.x, start.y);
	const int targetIndex = CellIndex(target.x, target.y);
	if (map.cells[targetIndex] != 0)
		return Fail(path);
	if (startIndex == targetIndex)
	{
		path->push_back(start);
		return 0;
	}
	if (!SpreadCosts(search, square, startIndex, targetIndex))
		return Fail(path);
	return WalkBack(search, path, square, startIndex, targetIndex);
}

SPathSearch &SharedSearch()
{
	// One search at a time per thread; the state is too large for the stack.
	static thread_local SPathSearch search;
	return search;
}
} // namespace

bool IsGridSizeValid(int width, int height)
{
	return width >= 1 && width <= GRID_SIDE && height >= 1 && height <= GRID_SIDE;
}

bool IsSquareGrid(int32_t kind)
{
	return kind == GRID_KIND_SQUARE || kind == GRID_KIND_SQUARE_ARENA;
}

bool InitBlockMap(SBlockMap *map, int width, int height, int32_t kind)
{
	std::memset(map->cells, 0, sizeof(map->cells));
	map->kind = kind;
	if (!IsGridSizeValid(width, height))
	{
		map->width = 0;
		map->height = 0;
		return false;
	}
	map->width = width;
	map->height = height;
	for (int y = 0; y < height; ++y)
	{
		map->cells[CellIndex(0, y)] = 1;
		map->cells[CellIndex(width - 1, y)] = 1;
	}
	for (int x = 0; x < width; ++x)
	{
		map->cells[CellIndex(x, 0)] = 1;
		map->cells[CellIndex(x, height - 1)] = 1;
	}
	return true;
}

bool BuildBlockMapFromCells(SBlockMap *map, int width, int height, const CGridPath &cells, int32_t kind)
{
	if (!InitBlockMap(map, width, height, kind))
		return false;
	for (const SGridCell &cell : cells)
	{
		if (cell.x >= 0 && cell.x < width - 1 && cell.y >= 0 && cell.y < height - 1)
			map->cells[CellIndex(cell.x, cell.y)] = 1;
	}
	return true;
}

void CollectMarkedCells(CGridPath *cells, const SBlockMap &map)
{
	cells->clear();
	for (int x = 0; x < GRID_SIDE; ++x)
	{
		for (int y = 0; y < GRID_SIDE; ++y)
		{
			if (map.cells[CellIndex(x, y)] != 0)
				cells->push_back(SGridCell{ x, y });
		}
	}
}

void GetNeighbourCells(CGridPath *cells, const SBlockMap &map, const SGridCell &cell)
{
	if (map.kind != GRID_KIND_HEX)
	{
		for (int i = 0; i < SQUARE_NEIGHBOURS; ++i)
			cells->push_back(SGridCell{ cell.x + SQUARE_DX[i], cell.y + SQUARE_DY[i] });
		return;
	}
	const int *dx = (cell.y & 1) != 0 ? HEX_DX_ODD_ROW : HEX_DX_EVEN_ROW;
	for (int i = 0; i < HEX_NEIGHBOURS; ++i)
		cells->push_back(SGridCell{ cell.x + dx[i], cell.y + HEX_DY[i] });
}

int32_t FindGridPath(SPathSearch *search, CGridPath *path, const SBlockMap &map, const SGridCell &start, const SGridCell &target)
{
	return Search(search, path, map, IsSquareGrid(map.kind), start, target);
}

int32_t FindGridPath(CGridPath *path, const SBlockMap &map, const SGridCell &start, const SGridCell &target)
{
	return FindGridPath(&SharedSearch(), path, map, start, target);
}

int32_t FindGridPathToNearest(CGridPath *path, const SBlockMap &map, const SGridCell &start, const CGridPath &targets)
{
	if (map.kind != GRID_KIND_SQUARE || targets.size() == 0)
		return GRID_NO_PATH;
	CGridPath best;
	CGridPath candidate;
	int32_t bestCost = GRID_NO_PATH;
	bool first = true;
	for (const SGridCell &target : targets)
	{
		const int32_t cost = Search(&SharedSearch(), &candidate, map, true, start, target);
		if (first || cost < bestCost)
		{
			best = candidate;
			bestCost = cost;
			first = false;
		}
	}
	*path = best;
	return bestCost;
}

int32_t GetGridCost(const SPathSearch &search, int x, int y)
{
	if (x < 0 || x >= GRID_SIDE || y < 0 || y >= GRID_SIDE)
		return GRID_NO_PATH;
	const int32_t cost = search.costs[CellIndex(x, y)];
	return cost == 0 ? GRID_NO_PATH : cost;
}
} // namespace NWorld
