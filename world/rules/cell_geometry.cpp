/*
 * Converts between world positions and map cells and finds the height at a cell's centre. Both
 * directions share the cell width of two units, so the factors in ToCell and TileToWorld must
 * change together.
 */
#include "world/rules/cell_geometry.h"

#include <cmath>

#include "world/rules/terrain_info.h"

namespace NWorld
{
namespace
{
// Far beyond any map, and safe to add neighbour offsets to.
constexpr float CELL_LIMIT = 1.0e9f;

int32_t ToCell(float coordinate)
{
	// Floor, not a cast, keeps negative positions in the right cell: -1 becomes -0.5 and then cell
	// -1, not 0.
	const float cell = std::floor(coordinate * 0.5f);
	// The negated test also catches NaN, which becomes cell 0.
	if (!(cell > -CELL_LIMIT))
		return cell != cell ? 0 : -int32_t(CELL_LIMIT);
	if (cell > CELL_LIMIT)
		return int32_t(CELL_LIMIT);
	return static_cast<int32_t>(cell);
}
} // namespace

const TCell NEIGHBOUR_OFFSETS[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};

TCell WorldToTile(float x, float y) { return TCell(ToCell(x), ToCell(y)); }

CVec2 WorldToTileF(float x, float y)
{
	const TCell cell = WorldToTile(x, y);
	return CVec2(float(cell.x), float(cell.y));
}

TCell GetObjectCell(IAdvMapObject *object)
{
	const CVec3 position = object->GetPosition();
	return WorldToTile(position.x, position.y);
}

bool IsCellBlockEmpty(const NVisit::STerrainInfo &terrain, int32_t x, int32_t y)
{
	const CArray2D<uint8_t> &levels = terrain.levels;
	if (levels.GetSizeX() < 2 || levels.GetSizeY() < 2)
		return false;
	// The last usable index is size - 2 because the test below also reads x + 1 and y + 1.
	x = x < 0 ? 0 : (x > levels.GetSizeX() - 2 ? levels.GetSizeX() - 2 : x);
	y = y < 0 ? 0 : (y > levels.GetSizeY() - 2 ? levels.GetSizeY() - 2 : y);
	return levels[y][x] == 0 && levels[y][x + 1] == 0 && levels[y + 1][x] == 0 && levels[y + 1][x + 1] == 0;
}

CVec3 TileToWorld(float cellX, float cellY, const NVisit::STerrainInfo *terrain)
{
	CVec3 position((cellX + 0.5f) * 2.0f, (cellY + 0.5f) * 2.0f, 0.0f);
	if (terrain == nullptr)
		return position;
	// NaN and huge values fail here, so they are not converted to int32_t, which would be
	// undefined.
	const bool finite = std::fabs(cellX) < CELL_LIMIT && std::fabs(cellY) < CELL_LIMIT;
	if (finite && IsCellBlockEmpty(*terrain, int32_t(cellX), int32_t(cellY)))
		position.z = 1.5f;
	else
		position.z = NVisit::GetTerrainHeight(*terrain, cellX + 0.5f, cellY + 0.5f);
	return position;
}

CVec3 TileToWorldOnFloor(const TCell &cell, ITerrain *terrain)
{
	return TileToWorld(float(cell.x), float(cell.y), IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr);
}
} // namespace NWorld
