// The nine-part frame: how many tiles of which cells the painter lays round a
// rectangle, and the cut last column and row.
#include <gtest/gtest.h>

#include <cmath>

#include "screens/boxes/box_frame.h"

namespace
{
struct SCount
{
	int interior = 0, left = 0, right = 0, top = 0, bottom = 0, corners = 0;
};

SCount CountCells(const nstl::vector<NUI::SBoxFrameTile> &tiles)
{
	SCount c;
	for (const NUI::SBoxFrameTile &t : tiles)
	{
		const bool midX = t.srcX == 32;
		const bool midY = t.srcY == 32;
		if (midX && midY)
			++c.interior;
		else if (midY)
			(t.srcX == 0 ? c.left : c.right)++;
		else if (midX)
			(t.srcY == 0 ? c.top : c.bottom)++;
		else
			++c.corners;
	}
	return c;
}

TEST(BoxFrame, ColumnsAndRowsFollowTheRectangleAndTheLastOnesAreCut)
{
	struct SCase
	{
		float w, h;
		int columns, rows;
		float lastWidth, lastHeight;
	};
	const SCase cases[] = {
		{96, 96, 4, 4, 0, 0},
		{100, 40, 4, 2, 4, 8},
		{10, 10, 1, 1, 10, 10},
	};
	for (const SCase &c : cases)
	{
		const nstl::vector<NUI::SBoxFrameTile> tiles = NUI::MakeBoxFrameTiles(50, 60, 50 + c.w, 60 + c.h);
		const SCount n = CountCells(tiles);
		EXPECT_EQ(n.interior, c.columns * c.rows);
		EXPECT_EQ(n.left, c.rows);
		EXPECT_EQ(n.right, c.rows);
		EXPECT_EQ(n.top, c.columns);
		EXPECT_EQ(n.bottom, c.columns);
		EXPECT_EQ(n.corners, 4);
		// The interior's last tile: cut to what is left, its source cut alike.
		const NUI::SBoxFrameTile &last = tiles[c.columns * c.rows - 1];
		EXPECT_EQ(last.x, 50 + (c.columns - 1) * 32);
		EXPECT_EQ(last.w, c.lastWidth);
		EXPECT_EQ(last.h, c.lastHeight);
		EXPECT_EQ(last.srcW, c.lastWidth);
	}
}

TEST(BoxFrame, BordersLieOutsideTheRectangle)
{
	const nstl::vector<NUI::SBoxFrameTile> tiles = NUI::MakeBoxFrameTiles(100, 100, 164, 132);
	for (const NUI::SBoxFrameTile &t : tiles)
	{
		if (t.srcX == 0)
		{
			EXPECT_EQ(t.x, 68);
		}
		if (t.srcX == 64)
		{
			EXPECT_EQ(t.x, 164);
		}
		if (t.srcY == 0)
		{
			EXPECT_EQ(t.y, 68);
		}
		if (t.srcY == 64)
		{
			EXPECT_EQ(t.y, 132);
		}
	}
}
} // namespace

namespace
{
// A text measured from a damaged font made a box "-920349632" units across:
// the frame is cut to the screen instead of counting its tiles by the billion.
TEST(BoxFrame, ABoxIsNeverLargerThanTheScreen)
{
	const float nan = std::nanf("");
	const struct
	{
		float x1, y1, x2, y2;
	} cases[] = {
		{-920349632.0f, 234.0f, 920349632.0f, 300.0f},
		{0.0f, -3e38f, 100.0f, 3e38f},
		{nan, nan, nan, nan},
		{500.0f, 400.0f, 100.0f, 50.0f},
	};
	// The most a box the size of the 1024 x 768 screen can take.
	const size_t most = size_t(1024 / 32 + 3) * size_t(768 / 32 + 3);
	for (const auto &c : cases)
	{
		const nstl::vector<NUI::SBoxFrameTile> tiles = NUI::MakeBoxFrameTiles(c.x1, c.y1, c.x2, c.y2);
		EXPECT_LE(tiles.size(), most) << c.x1 << " " << c.y1;
		for (const NUI::SBoxFrameTile &t : tiles)
			ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && t.w >= 0 && t.h >= 0);
	}
}
} // namespace
