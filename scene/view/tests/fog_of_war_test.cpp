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
