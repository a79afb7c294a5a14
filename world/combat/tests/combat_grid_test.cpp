// The combat grid: sizes by arena kind, cell centres and the cells that hold
// points on the hexagonal and square grids, path costs and the trimming of a
// path to a unit's speed.
#include <gtest/gtest.h>

#include <cmath>

#include "world/combat/combat_grid.h"

namespace
{
using namespace NWorld;

// Lets the tables below write a path as a braced list of cells; an empty list gives an empty path.
TCombatCells Path(std::initializer_list<TCombatCell> cells)
{
	TCombatCells path;
	for (const TCombatCell &cell : cells)
		path.push_back(cell);
	return path;
}

TEST(CombatGridTest, TheArenaKindSelectsTheGridSize)
{
	const struct
	{
		int32_t kind, width, height;
	} cases[] = {{0, 11, 9}, {1, 13, 13}, {2, 11, 9}, {3, 16, 16}, {4, 18, 16}, {5, 11, 9}, {-1, 11, 9}};
	// Kinds 5 and -1 get the same 11 by 9 as kinds 0 and 2, so an unexpected kind still yields a
	// usable grid.
	for (const auto &c : cases)
	{
		int32_t width = 0, height = 0;
		GetCombatGridSize(c.kind, &width, &height);
		EXPECT_EQ(width, c.width) << c.kind;
		EXPECT_EQ(height, c.height) << c.kind;
	}
}

TEST(CombatGridTest, CellCentresOfBothGrids)
{
	// Distance between neighbouring rows of the hexagonal grid, about 3.4641.
	const float rowStep = 2.0f * std::sqrt(3.0f);
	const struct
	{
		int32_t kind;
		TCombatCell cell;
		CVec3 centre;
	} cases[] = {
		{1, {1, 1}, {304.0f, 300.0f + 0.66f * rowStep, 9.0f}},
		{1, {1, 2}, {302.0f, 300.0f + 1.66f * rowStep, 9.0f}},
		{2, {0, 0}, {297.0f, 283.0f, 9.0f}},
		{3, {2, 5}, {301.0f, 279.0f, 9.0f}},
	};
	for (const auto &c : cases)
	{
		const CVec3 centre = CombatCellToPosition(c.kind, c.cell);
		EXPECT_NEAR(centre.x, c.centre.x, 1e-4f);
		EXPECT_NEAR(centre.y, c.centre.y, 1e-4f);
		EXPECT_EQ(centre.z, 9.0f);
	}
	// The same two centres as plain numbers, to check the formula in the table: 0.66 * 3.4641 =
	// 2.286 and 1.66 * 3.4641 = 5.750, both added to 300.
	EXPECT_NEAR(CombatCellToPosition(1, TCombatCell(1, 1)).y, 302.286f, 1e-3f);
	EXPECT_NEAR(CombatCellToPosition(1, TCombatCell(1, 2)).y, 305.750f, 1e-3f);
}

// Runs over every cell of kinds 0 to 4, the edge rows and columns included, but tests centres
// only, not points near a cell's border.
TEST(CombatGridTest, EveryCellCentreMapsBackToItsCell)
{
	for (int32_t kind : {0, 1, 2, 3, 4})
	{
		int32_t width = 0, height = 0;
		GetCombatGridSize(kind, &width, &height);
		for (int32_t y = 0; y < height; ++y)
		{
			for (int32_t x = 0; x < width; ++x)
			{
				const TCombatCell back = CombatPositionToCell(kind, CombatCellToPosition(kind, TCombatCell(x, y)));
				EXPECT_EQ(back, TCombatCell(x, y)) << "kind " << kind << " cell " << x << "," << y;
			}
		}
	}
}

TEST(CombatGridTest, PathCostsAndTrimming)
{
	const TCombatCells bent = Path({{0, 0}, {1, 0}, {2, 1}});
	// On the square grids a straight step costs 2 and a diagonal one 3, so bent costs 2 + 3 = 5;
	// on the hexagonal grid each step costs 2. The trimmed lengths fit a budget of twice the
	// speed: at speed 2 the path of two diagonals may spend 4, which pays for one step and leaves
	// two cells.
	const struct
	{
		int32_t kind;
		TCombatCells path;
		int32_t cost;
		int32_t speed;
		size_t trimmed;
	} cases[] = {
		{2, bent, 5, 1, 2},
		{2, bent, 5, 3, 3},
		{2, bent, 5, 0, 1},
		{2, Path({{4, 4}}), 0, 0, 1},
		{2, TCombatCells(), 0, 2, 0},
		{2, Path({{0, 0}, {1, 1}, {2, 2}}), 6, 2, 2},
		{3, Path({{0, 0}, {0, 1}, {0, 2}, {0, 3}}), 6, 3, 4},
		{1, Path({{0, 0}, {1, 0}, {2, 1}, {3, 1}}), 6, 2, 3},
		{1, Path({{0, 0}, {1, 0}}), 2, 5, 2},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed << " cells " << c.path.size());
		EXPECT_EQ(GetCombatPathCost(c.kind, c.path), c.cost);
		// Trimming works in place, so it gets a copy and the original stays for comparison.
		TCombatCells path = c.path;
		TrimCombatPath(c.kind, &path, c.speed);
		ASSERT_EQ(path.size(), c.trimmed);
		// What is left must be the start of the old path: cells are cut from the end only, and the
		// starting cell stays even at speed 0.
		for (size_t i = 0; i < path.size(); ++i)
			EXPECT_EQ(path[i], c.path[i]);
	}
}
} // namespace
