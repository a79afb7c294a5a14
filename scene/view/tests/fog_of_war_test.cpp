// The fog of war a game view keeps: a new grid pushes the current one back
// for the cross-fade, an equal grid changes nothing but the value, and world
// points map onto the grid's corners.
#include <gtest/gtest.h>

#include "scene/view/game_view.h"

namespace
{
CArray2D<uint8_t> Grid(int width, int height, uint8_t value)
{
	CArray2D<uint8_t> grid(width, height);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			grid.Get(x, y) = value;
	return grid;
}
} // namespace

TEST(FogOfWar, ANewGridPushesTheCurrentOneBackAndAnEqualOneKeepsBoth)
{
	NGScene::CFogOfWar fog;
	EXPECT_FALSE(fog.HasMask());
	struct SStep
	{
		CArray2D<uint8_t> grid;
		float value;
		bool changes;
		int previousWidth;
	};
	const SStep steps[] = {
		{Grid(17, 17, 0), 0.5f, true, 0},
		{Grid(17, 17, 0), 1.0f, false, 0},   // same contents: only the value
		{Grid(17, 17, 255), 0.5f, true, 17}, // other contents
		{Grid(33, 33, 255), 0.5f, true, 17}, // other size
	};
	int32_t stamp = fog.GetStamp();
	for (const SStep &step : steps)
	{
		EXPECT_EQ(fog.SetMask(step.grid, step.value), step.changes);
		EXPECT_EQ(fog.GetStamp() != stamp, step.changes);
		stamp = fog.GetStamp();
		EXPECT_EQ(fog.GetValue(), step.value);
		EXPECT_EQ(fog.GetCurrent().GetSizeX(), step.grid.GetSizeX());
		EXPECT_EQ(fog.GetPrevious().GetSizeX(), step.previousWidth);
	}
	EXPECT_EQ(fog.GetPrevious().Get(3, 3), 255);
	fog.SetBlend(1.5f);
	EXPECT_EQ(fog.GetBlend(), 1.0f);
	fog.SetBlend(-1);
	EXPECT_EQ(fog.GetBlend(), 0.0f);
}

TEST(FogOfWar, CornerIOfTheGridSitsAtTwiceIInTheWorld)
{
	const CVec4 mapping = NGScene::CFogOfWar::GetMapping(Grid(17, 9, 0));
	for (int i : {0, 5, 16})
		EXPECT_FLOAT_EQ(2.0f * i * mapping.x + mapping.z, (i + 0.5f) / 17.0f) << i;
	for (int j : {0, 8})
		EXPECT_FLOAT_EQ(2.0f * j * mapping.y + mapping.w, (j + 0.5f) / 9.0f) << j;
}

TEST(FogOfWar, TheViewSwitchesStartAsTheKeysExpect)
{
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	EXPECT_EQ(view->GetRenderMode(), NGScene::RENDER_MODE_NORMAL);
	for (int32_t expected : {0, 1, 2})
	{
		NGScene::CycleViewRenderMode(view);
		EXPECT_EQ(view->GetRenderMode(), expected);
	}
	const int32_t fog = view->GetFogSwitch();
	NGScene::ToggleViewFlag(view);
	EXPECT_EQ(view->GetFogSwitch(), 1 - fog);
}

// The passes leave the fog out of what lies wholly where both grids are
// explored: a box is clear only when every corner its pixels read (with a
// corner's margin) is explored in the previous and the current grid, or the
// fog has no strength.
TEST(FogOfWar, ABoxIsClearOnlyWhereEveryCornerItsPixelsReadIsExplored)
{
	NGScene::CFogOfWar fog;
	auto box = [](float x, float y, float half) {
		SBound bound;
		bound.centre = CVec3(x, y, 0);
		bound.halfSize = CVec3(half, half, 1);
		return bound;
	};
	EXPECT_TRUE(fog.IsClearOver(box(10, 10, 1))) << "no grid yet: nothing is darkened";
	CArray2D<uint8_t> grid = Grid(33, 33, 255);
	grid.Get(16, 16) = 0; // the corner at (32, 32)
	fog.SetMask(grid, 0.5f);
	struct SCase
	{
		float x, y, half;
		bool clear;
	};
	const SCase cases[] = {
		{10, 10, 1, true},      // far from the unexplored corner
		{32, 32, 0.5f, false},  // on it
		{35, 32, 0.5f, false},  // within a corner's margin of the pixels it shades
		{37, 32, 0.5f, true},   // beyond the margin
		{20, 20, 13, false},    // a wide box reaching over it
		{100, 100, 1, true},    // past the grid's edge: its clamped (explored) edge
	};
	for (const SCase &c : cases)
		EXPECT_EQ(fog.IsClearOver(box(c.x, c.y, c.half)), c.clear) << c.x << ", " << c.y;
	// A new grid fades from the old one: what either leaves unexplored is not clear.
	CArray2D<uint8_t> next = Grid(33, 33, 255);
	next.Get(2, 2) = 128; // the corner at (4, 4)
	fog.SetMask(next, 0.5f);
	EXPECT_FALSE(fog.IsClearOver(box(32, 32, 0.5f))) << "still unexplored in the previous grid";
	EXPECT_FALSE(fog.IsClearOver(box(4, 4, 0.5f)));
	EXPECT_TRUE(fog.IsClearOver(box(10, 10, 1)));
	// Without strength nothing is darkened anywhere.
	fog.SetMask(next, 0.0f);
	EXPECT_TRUE(fog.IsClearOver(box(4, 4, 0.5f)));
}
