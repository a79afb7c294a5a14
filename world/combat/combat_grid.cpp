/*
 * Converts between arena cells and world positions and measures paths over the grid. Arena kind 1
 * has hexagonal cells and every other kind square ones, so each conversion and path function
 * branches on the kind first. The two conversions are inverses for cell centres and must be
 * changed together.
 */
#include "world/combat/combat_grid.h"

#include <cmath>

namespace NWorld
{
namespace
{
constexpr float ARENA_ORIGIN = 300.0f;
constexpr float HEX_CELL_WIDTH = 4.0f;
constexpr float SQUARE_CELL = 2.0f;
// The distance between two hexagonal rows, computed once.
const float HEX_ROW_STEP = std::sqrt(3.0f) * 2.0f;

// Costs are doubled to stay whole: a straight step is 2 and a diagonal one 3, or one and a half
// steps.
int32_t SquareStepCost(const TCombatCell &a, const TCombatCell &b) { return a.x == b.x || a.y == b.y ? 2 : 3; }
} // namespace

void GetCombatGridSize(int32_t arenaKind, int32_t *width, int32_t *height)
{
	switch (arenaKind)
	{
	case 1:
		*width = 13;
		*height = 13;
		break;
	case 3:
		*width = 16;
		*height = 16;
		break;
	case 4:
		*width = 18;
		*height = 16;
		break;
	default:
		*width = 11;
		*height = 9;
		break;
	}
}

CVec3 CombatCellToPosition(int32_t arenaKind, const TCombatCell &cell)
{
	if (arenaKind == 1)
	{
		// Odd rows sit half a cell further right. Cell (1, 1) lands at x 304, while (1, 2) lands
		// at 302.
		const float x = ARENA_ORIGIN + HEX_CELL_WIDTH * (static_cast<float>(cell.x) - 1 + 0.5f * static_cast<float>(1 + (cell.y & 1)));
		const float y = ARENA_ORIGIN + HEX_ROW_STEP * (static_cast<float>(cell.y) - 1 + 0.66f);
		return CVec3(x, y, COMBAT_CELL_HEIGHT);
	}
	int32_t width = 0, height = 0;
	GetCombatGridSize(arenaKind, &width, &height);
	const float x = ARENA_ORIGIN + SQUARE_CELL * (static_cast<float>(cell.x) - 1.5f);
	// Rows are laid out so that the last one ends at the origin line. With height 9, row 0 is
	// centred at 283 and row 8 at 299.
	const float y = ARENA_ORIGIN - SQUARE_CELL * static_cast<float>(height) + SQUARE_CELL * (static_cast<float>(cell.y) + 0.5f);
	return CVec3(x, y, COMBAT_CELL_HEIGHT);
}

TCombatCell CombatPositionToCell(int32_t arenaKind, const CVec3 &point)
{
	if (arenaKind == 1)
	{
		// The row comes first because its parity decides the column shift. Floor, unlike a cast,
		// also rounds correctly below the origin; the result is not clamped to the grid.
		const int32_t y = static_cast<int32_t>(std::floor((point.y - ARENA_ORIGIN) / HEX_ROW_STEP)) + 1;
		const int32_t x = static_cast<int32_t>(std::floor((point.x - ARENA_ORIGIN) * 0.25f - 0.5f * static_cast<float>(y & 1))) + 1;
		return TCombatCell(x, y);
	}
	int32_t width = 0, height = 0;
	GetCombatGridSize(arenaKind, &width, &height);
	const int32_t x = static_cast<int32_t>(std::floor((point.x - ARENA_ORIGIN) * 0.5f)) + 2;
	const int32_t y = static_cast<int32_t>(std::floor((point.y - ARENA_ORIGIN + SQUARE_CELL * static_cast<float>(height)) * 0.5f));
	return TCombatCell(x, y);
}

int32_t GetCombatPathCost(int32_t arenaKind, const TCombatCells &path)
{
	// The first cell is where the unit stands and costs nothing.
	if (path.size() < 2)
		return 0;
	if (arenaKind == 1)
		return 2 * static_cast<int32_t>(path.size() - 1);
	int32_t cost = 0;
	for (size_t i = 1; i < path.size(); ++i)
		cost += SquareStepCost(path[i - 1], path[i]);
	return cost;
}

void TrimCombatPath(int32_t arenaKind, TCombatCells *path, int32_t speed)
{
	if (arenaKind == 1)
	{
		// Only ever shortens: a path already within reach stays as it is.
		const size_t keep = speed < 0 ? 1 : static_cast<size_t>(speed) + 1;
		if (path->size() > keep)
			path->resize(keep);
		return;
	}
	if (path->size() < 2)
		return;
	// Speed counts straight steps, doubled to match the step costs. Speed 4 gives 8: two diagonals
	// spend 6, a third would make 9, so the path is cut to the start and two steps. The start cell
	// always stays.
	const int32_t budget = 2 * speed;
	int32_t spent = 0;
	for (size_t i = 1; i < path->size(); ++i)
	{
		spent += SquareStepCost((*path)[i - 1], (*path)[i]);
		if (spent > budget)
		{
			path->resize(i);
			return;
		}
	}
}
} // namespace NWorld
