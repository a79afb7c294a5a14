#pragma once
// The geometry of the combat grid, by arena kind: its size, where a cell
// lies on the arena and which cell holds a point, the movement cost of a
// path and the part of it a unit can walk. Kind 1 is a grid of hexagonal
// rows (odd rows shifted by half a cell); every other kind is square.
#include <cstdint>

#include "misc/vectors.h"
#include "world/state/combat_interface.h"

namespace NWorld
{
// The height of every cell centre above the arena.
constexpr float COMBAT_CELL_HEIGHT = 9.0f;
// The distance answered for a unit without cells.
constexpr float COMBAT_NO_DISTANCE = 16777215.0f;

// 1 -> 13 x 13, 3 -> 16 x 16, 4 -> 18 x 16, every other kind 11 x 9.
void GetCombatGridSize(int32_t arenaKind, int32_t *width, int32_t *height);
CVec3 CombatCellToPosition(int32_t arenaKind, const TCombatCell &cell);
TCombatCell CombatPositionToCell(int32_t arenaKind, const CVec3 &point);
// In half cells: 2 a step on the hexagonal grid; 2 straight and 3 diagonal
// on a square one. A path of fewer than 2 cells costs 0.
int32_t GetCombatPathCost(int32_t arenaKind, const TCombatCells &path);
// Cuts the path to the start cell and the steps a unit of the speed can
// pay for (2 half cells per point of speed). A path is only ever shortened.
void TrimCombatPath(int32_t arenaKind, TCombatCells *path, int32_t speed);
} // namespace NWorld
