/*
 * Decides whether a ship's cell beside a town or shipyard connects to the object. GetEntranceCell
 * picks the table by object type, shifts the matching rows by the object's cell and passes each to
 * CanStepOnFloor, which finds the terrain and leaves the verdict to CanStep. The tables hold only
 * candidates; the terrain under the object decides which of them work.
 */
#include "world/rules/entrance_rules.h"

#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"

namespace NWorld
{
// The order decides which entrance is found first.
const SEntranceStep SHIPYARD_ENTRANCES[SHIPYARD_ENTRANCE_COUNT] = {
	{0, -4, 0, -3}, {-1, -4, -1, -3}, {1, -4, 1, -3}, {-2, -4, -2, -3}, {2, -4, 2, -3}, {-3, -3, -2, -3},
	{-3, -3, -3, -2}, {3, -3, 2, -3}, {3, -3, 3, -2}, {-4, -2, -3, -2}, {4, -2, 3, -2}, {-4, -1, -3, -1},
	{4, -1, 3, -1}, {-4, 0, -3, 0}, {4, 0, 3, 0}, {-4, 1, -3, 1}, {4, 1, 3, 1}, {-3, 2, -2, 2},
	{-3, 2, -3, 1}, {3, 2, 2, 2}, {3, 2, 3, 1}, {0, 3, 0, 2}, {-1, 3, -1, 2}, {1, 3, 1, 2},
	{-2, 3, -2, 2}, {2, 3, 2, 2},
};

// Some outside cells appear twice with different inside cells, such as (-3, -5), which leads to
// (-3, -4) or (-2, -5). The row count must match TOWN_ENTRANCE_COUNT: missing rows would be filled
// with zeros and match offset (0, 0).
const SEntranceStep TOWN_ENTRANCES[TOWN_ENTRANCE_COUNT] = {
	{0, -6, 0, -5}, {-1, -6, -1, -5}, {1, -6, 1, -5}, {-2, -6, -2, -5}, {2, -6, 2, -5}, {-3, -5, -3, -4},
	{-3, -5, -2, -5}, {3, -5, 2, -5}, {3, -5, 3, -4}, {-4, -4, -4, -3}, {-4, -4, -3, -4}, {4, -4, 3, -4},
	{4, -4, 4, -3}, {-5, -3, -5, -2}, {-5, -3, -4, -3}, {5, -3, 4, -3}, {5, -3, 5, -2}, {-6, -2, -5, -2},
	{6, -2, 5, -2}, {-6, -1, -5, -1}, {6, -1, 5, -1}, {-6, 0, -5, 0}, {6, 0, 5, 0}, {-6, 1, -5, 1},
	{6, 1, 5, 1}, {-6, 2, -5, 2}, {6, 2, 5, 2}, {-3, 5, -3, 4}, {-3, 5, -2, 5}, {3, 5, 2, 5},
	{3, 5, 3, 4}, {-4, 4, -4, 3}, {-4, 4, -3, 4}, {4, 4, 3, 4}, {4, 4, 4, 3}, {-5, 3, -5, 2},
	{-5, 3, -4, 3}, {5, 3, 4, 3}, {5, 3, 5, 2}, {0, 6, 0, 5}, {-1, 6, -1, 5}, {1, 6, 1, 5},
	{-2, 6, -2, 5}, {2, 6, 2, 5},
};

namespace
{
// Far beyond any map: such coordinates are no cells of it.
constexpr float CELL_LIMIT = 1.0e9f;

// NaN fails both comparisons and is refused too.
bool IsCellCoordinate(float value) { return value > -CELL_LIMIT && value < CELL_LIMIT; }
} // namespace

bool CanStep(const NVisit::STerrainInfo &terrain, float outsideX, float outsideY, float insideX, float insideY)
{
	// Must come before the casts, since converting a float outside the range of int32_t is
	// undefined.
	if (!IsCellCoordinate(outsideX) || !IsCellCoordinate(outsideY) || !IsCellCoordinate(insideX) ||
		!IsCellCoordinate(insideY))
		return false;
	const int32_t ox = int32_t(outsideX);
	const int32_t oy = int32_t(outsideY);
	const int32_t ix = int32_t(insideX);
	const int32_t iy = int32_t(insideY);
	return IsCellBlockEmpty(terrain, ox, oy) && !IsCellBlockEmpty(terrain, ix, iy) &&
		!NVisit::IsStepBlocked(terrain, ox, oy, ix, iy);
}

bool CanStepOnFloor(IAdvMapFloor *floor, float outsideX, float outsideY, float insideX, float insideY)
{
	if (!IsValid(floor))
		return false;
	ITerrain *terrain = floor->GetTerrain();
	const NVisit::STerrainInfo *info = IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
	return info != nullptr && CanStep(*info, outsideX, outsideY, insideX, insideY);
}

bool GetEntranceCell(IWorld *world, IAdvMapObject *object, float offsetX, float offsetY, TCell *entrance)
{
	if (world == nullptr || !IsValid(object))
		return false;
	const SEntranceStep *table = nullptr;
	int count = 0;
	// The town test comes first, so an object that is both kinds would use the town table.
	if (dynamic_cast<IAdvMapTown *>(object) != nullptr)
	{
		table = TOWN_ENTRANCES;
		count = TOWN_ENTRANCE_COUNT;
	}
	else if (dynamic_cast<IAdvMapShipyard *>(object) != nullptr)
	{
		table = SHIPYARD_ENTRANCES;
		count = SHIPYARD_ENTRANCE_COUNT;
	}
	else
		return false;
	IAdvMapFloor *floor = world->GetFloor(object->GetFloor());
	const TCell cell = GetObjectCell(object);
	for (int i = 0; i < count; ++i)
	{
		const SEntranceStep &step = table[i];
		// Exact comparison works because the offsets are small whole numbers, which floats hold
		// exactly.
		if (step.fOutsideX != offsetX || step.fOutsideY != offsetY)
			continue;
		const float ox = float(cell.x) + step.fOutsideX;
		const float oy = float(cell.y) + step.fOutsideY;
		// A failed row does not end the search, as a later one may share its outside cell. For a
		// town in cell (10, 10) and offset (-3, -5), the outside cell is (7, 5), and the inside
		// cells tried are (7, 6), then (8, 5).
		if (CanStepOnFloor(floor, ox, oy, float(cell.x) + step.fInsideX, float(cell.y) + step.fInsideY))
		{
			// Written only on success, so the caller's value survives a false answer.
			if (entrance != nullptr)
				*entrance = TCell(int32_t(ox), int32_t(oy));
			return true;
		}
	}
	return false;
}
} // namespace NWorld
