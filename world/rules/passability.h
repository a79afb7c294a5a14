#pragma once
// The passability map of a floor and the searches over it. The map is the
// grid path search's block map (world/grid_path_search.h): 256 x 256 bytes
// indexed x + 256 * y (0 free, anything else blocked), then width, height and
// kind. Every map of the adventure floors has kind 1: square cells with eight
// neighbours, a straight step costing 2 and a diagonal one 3 in the search.
#include <cstdint>

#include "world/rules/grid_path_search.h"
#include "world/state/world_interface.h"

namespace NWorld
{
using SPassabilityMap = SBlockMap;
constexpr int32_t PASSABILITY_KIND_SQUARE = GRID_KIND_SQUARE;
// The answer of a search that finds no way.
constexpr int32_t PASSABILITY_NO_PATH = GRID_NO_PATH;

// Stores the sizes and kind, frees every cell and blocks the outer frame.
// Sizes outside 1..256 leave a map of zero size, on which every search fails.
void InitPassabilityMap(SPassabilityMap *map, int32_t width, int32_t height, int32_t kind);
// Appends the cell's neighbours (eight on a map of any kind but 0, in the
// order of NEIGHBOUR_OFFSETS; six of the hexagonal rule on kind 0), without
// bounds tests.
void GetPassabilityNeighbours(const SPassabilityMap &map, const TCell &cell, TCellPath *cells);
// Whether the cell is inside the map and free.
bool IsPassable(const SPassabilityMap &map, const TCell &cell);
// Blocks the cell when it lies inside 0 <= x < width - 1, 0 <= y < height - 1
// (the marks of the movement rules never reach the far frame or beyond).
void MarkBlocked(SPassabilityMap *map, const TCell &cell);

// The path from start to target (both included) over free cells, and the sum
// of the distance values of the cells stepped onto. Start and target must lie
// in the map's interior and the target must be free (the start may be
// blocked); otherwise, or without a way, the path is empty and the answer
// PASSABILITY_NO_PATH. The map is not changed.
int32_t FindPassabilityPath(TCellPath *path, const SPassabilityMap &map, const TCell &start, const TCell &target);
// On a kind-1 map: the path to the target with the smallest answer (the first
// on ties); empty when none is reachable. Answers that smallest answer.
int32_t FindPassabilityPathToBest(TCellPath *path, const SPassabilityMap &map, const TCell &start, const TCellPath &targets);
} // namespace NWorld
