/*
 * Adapts the grid path search to the world's cell type: cells are converted on the way in, and
 * found paths on the way out. A map must be initialised before it is marked, tested or searched,
 * since the bounds tests read its stored sizes.
 */
#include "world/rules/passability.h"

#include "world/rules/cell_geometry.h"

namespace NWorld
{
namespace
{
SGridCell ToGrid(const TCell &cell) { return SGridCell{cell.x, cell.y}; }

void FromGrid(const CGridPath &grid, TCellPath *path)
{
	path->clear();
	for (const SGridCell &cell : grid)
		path->push_back(TCell(cell.x, cell.y));
}
} // namespace

void InitPassabilityMap(SPassabilityMap *map, int32_t width, int32_t height, int32_t kind)
{
	InitBlockMap(map, width, height, kind);
}

void GetPassabilityNeighbours(const SPassabilityMap &map, const TCell &cell, TCellPath *cells)
{
	CGridPath neighbours;
	GetNeighbourCells(&neighbours, map, ToGrid(cell));
	// Appends without clearing, so the caller can gather the neighbours of several cells.
	for (const SGridCell &neighbour : neighbours)
		cells->push_back(TCell(neighbour.x, neighbour.y));
}

bool IsPassable(const SPassabilityMap &map, const TCell &cell)
{
	if (cell.x < 0 || cell.y < 0 || cell.x >= map.width || cell.y >= map.height)
		return false;
	// The row stride is GRID_SIDE whatever the map's width, so narrower maps leave gaps between
	// rows.
	return map.cells[cell.x + GRID_SIDE * cell.y] == 0;
}

void MarkBlocked(SPassabilityMap *map, const TCell &cell)
{
	if (cell.x < 0 || cell.y < 0 || cell.x >= map->width - 1 || cell.y >= map->height - 1)
		return;
	map->cells[cell.x + GRID_SIDE * cell.y] = 1;
}

int32_t FindPassabilityPath(TCellPath *path, const SPassabilityMap &map, const TCell &start, const TCell &target)
{
	CGridPath grid;
	const int32_t cost = FindGridPath(&grid, map, ToGrid(start), ToGrid(target));
	// Replaces the caller's old path even when the search fails.
	FromGrid(grid, path);
	return cost;
}

int32_t FindPassabilityPathToBest(TCellPath *path, const SPassabilityMap &map, const TCell &start, const TCellPath &targets)
{
	// The path is emptied before the targets are read, so the two must be different objects.
	path->clear();
	CGridPath targetCells;
	for (const TCell &target : targets)
		targetCells.push_back(ToGrid(target));
	CGridPath grid;
	const int32_t cost = FindGridPathToNearest(&grid, map, ToGrid(start), targetCells);
	FromGrid(grid, path);
	return cost;
}
} // namespace NWorld
