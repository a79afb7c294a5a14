#pragma once
// Shortest paths over a rectangular grid of at most 256 x 256 cells, shared by
// the adventure map and the combat arena. Costs are spread from the target
// outward with a bucket queue; the path is then walked back from the start
// along falling costs. Square grids step to eight neighbours (cost 2 straight,
// 3 diagonal); the hexagonal grid steps to six neighbours of an offset-row
// layout, 2 each.
#include "misc/nstl/vector.h"
#include <cstdint>

namespace NWorld
{
constexpr int GRID_SIDE = 256;
constexpr int GRID_CELLS = GRID_SIDE * GRID_SIDE;
// Cost of a blocked or unreachable cell, and the result of a failed search.
constexpr int32_t GRID_NO_PATH = 0xFFFFFF;

// Grid kinds: 1 and 2 are square; every other value is hexagonal.
constexpr int32_t GRID_KIND_HEX = 0;
constexpr int32_t GRID_KIND_SQUARE = 1;
constexpr int32_t GRID_KIND_SQUARE_ARENA = 2;

struct SGridCell
{
	int32_t x = 0;
	int32_t y = 0;

	bool operator==(const SGridCell &other) const = default;
};

using CGridPath = nstl::vector<SGridCell>;

struct SBlockMap
{
	uint8_t cells[GRID_CELLS]; // x + 256 * y, non-zero = blocked
	int32_t width = 0;
	int32_t height = 0;
	int32_t kind = GRID_KIND_HEX;
};

struct SPathSearch
{
	static constexpr int BUCKET_COUNT = 64; // no step costs more than 3, so they wrap

	// Cell indices (x + 256 * y) queued by cost modulo 64. Each vector is
	// sized to its capacity and bucketFill tells how much of it is queued, so
	// queueing is a store and a conditional count rather than a branch.
	nstl::vector<uint16_t> buckets[BUCKET_COUNT];
	int32_t bucketFill[BUCKET_COUNT] = {};
	int32_t costs[GRID_CELLS]; // 0 = not queued, GRID_NO_PATH = blocked, else cost from target + 1
	int32_t width = 0;
	int32_t height = 0;
	int32_t queued = 0;
};

// Whether a grid of these sizes fits the fixed 256 x 256 maps.
bool IsGridSizeValid(int width, int height);
bool IsSquareGrid(int32_t kind);

// Clears the map and blocks its outer frame. Sizes outside 1..256 are refused:
// the map is left cleared with zero sizes and false is answered.
bool InitBlockMap(SBlockMap *map, int width, int height, int32_t kind);
// `InitBlockMap`, then blocks each listed cell inside the map (the far frame
// edge excluded; other cells are ignored).
bool BuildBlockMapFromCells(SBlockMap *map, int width, int height, const CGridPath &cells, int32_t kind);
// Every blocked cell, x in the outer loop.
void CollectMarkedCells(CGridPath *cells, const SBlockMap &map);
// Appends the cell's 8 square or 6 hexagonal neighbours in table order, with
// no bounds tests.
void GetNeighbourCells(CGridPath *cells, const SBlockMap &map, const SGridCell &cell);

// The path from start to target (both included) and its cost; on failure an
// empty path and GRID_NO_PATH. The search state is left for `GetGridCost`.
int32_t FindGridPath(SPathSearch *search, CGridPath *path, const SBlockMap &map, const SGridCell &start, const SGridCell &target);
int32_t FindGridPath(CGridPath *path, const SBlockMap &map, const SGridCell &start, const SGridCell &target);
// Square grids of kind 1 only: the path to the target of the smallest result,
// the first on equal results; answers that result. For other kinds, or an
// empty list, the path is left as it was and GRID_NO_PATH is answered.
int32_t FindGridPathToNearest(CGridPath *path, const SBlockMap &map, const SGridCell &start, const CGridPath &targets);
// The cell's cost in the state; GRID_NO_PATH for a cell never queued.
int32_t GetGridCost(const SPathSearch &search, int x, int y);
} // namespace NWorld
