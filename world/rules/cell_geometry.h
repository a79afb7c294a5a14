#pragma once
// World positions and map cells. A cell is two world units wide: a position
// (x, y) lies in cell (floor(x / 2), floor(y / 2)), so a position on a cell
// border belongs to the cell on its positive side, and the centre of cell
// (cx, cy) is ((cx + 0.5) * 2, (cy + 0.5) * 2).
#include <cstdint>

#include "misc/vectors.h"
#include "world/state/world_interface.h"

namespace NVisit
{
struct STerrainInfo;
}

namespace NWorld
{
// The cell of a world position (coordinates beyond a billion cells are clamped).
TCell WorldToTile(float x, float y);
// The same two values as floats.
CVec2 WorldToTileF(float x, float y);
// The cell an object stands on.
TCell GetObjectCell(IAdvMapObject *object);
// The centre of a cell. Height: 0 without terrain data; 1.5 over open water
// (IsCellBlockEmpty); else the terrain's height at the centre.
CVec3 TileToWorld(float cellX, float cellY, const NVisit::STerrainInfo *terrain);
// TileToWorld with the terrain data of a floor's terrain (none: height 0).
CVec3 TileToWorldOnFloor(const TCell &cell, ITerrain *terrain);
// Whether the four corner levels of the cell are all 0 (open water), the
// cell clamped into the level grid; false without one.
bool IsCellBlockEmpty(const NVisit::STerrainInfo &terrain, int32_t x, int32_t y);
// The cell's eight neighbours in the order every walk of the movement rules
// uses: the four straight ones, then the four diagonal ones.
extern const TCell NEIGHBOUR_OFFSETS[8];
} // namespace NWorld
