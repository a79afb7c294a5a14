// The virtual screen's conversions and the placement rules, on the cases the
// interface relies on.
#include <gtest/gtest.h>

#include "ui/placement.h"
#include "ui/virtual_screen.h"
#include "ui/window.h"

namespace
{
using namespace NUI;

// Puts the global screen size and origin back after each test, because the conversion functions
// read them and later tests count on the 1024 by 768 default.
class VirtualScreenTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		SetScreenSizeGlobal(1024, 768);
		SetScreenOriginGlobal(0, 0);
	}
};

TEST_F(VirtualScreenTest, TheInitialScreenIsTheIdentity)
{
	// The virtual screen is itself 1024 by 768, so the scale is 1 on both axes and the floats can
	// be compared exactly.
	SetScreenSizeGlobal(1024, 768);
	const float values[] = {0, 1, 511.5f, 1023, 1024};
	for (float v : values)
	{
		EXPECT_EQ(VirtualToScreenXF(v), v);
		EXPECT_EQ(ScreenToVirtualPoint(CVec2(v, v)), CVec2(v, v));
	}
	EXPECT_EQ(VirtualToScreenY(767), 767);
}

TEST_F(VirtualScreenTest, ADisplayOf1280By1024)
{
	CVirtualScreenController controller;
	// The controller sets the global screen, which is why the free functions below see the new
	// size. The axes scale separately: x by 1280 / 1024 = 1.25, so 640 becomes 512, and y by 1024
	// / 768, so 512 becomes 384.
	controller.SetScreenSize(1280, 1024);
	EXPECT_EQ(ScreenToVirtualPoint(CVec2(640, 512)), CVec2(512, 384));
	EXPECT_EQ(VirtualToScreenX(1024), 1280);
	CVec2 converted;
	controller.ScreenToVirtualPoint(CVec2(1280, 1024), &converted);
	EXPECT_EQ(converted, CVec2(1024, 768));
	controller.SetScreenSize(800, 600);
	int32_t w = 0, h = 0;
	controller.GetScreenSize(&w, &h);
	EXPECT_EQ(w, 800);
	EXPECT_EQ(h, 600);
	EXPECT_EQ(controller.Clone(), nullptr);
}

TEST_F(VirtualScreenTest, RectangleListsKeepTheirRightAndBottomEdges)
{
	SetScreenSizeGlobal(1000, 700);
	nstl::vector<SScreenRect> rects;
	rects.push_back(SScreenRect{10.3f, 20.7f, 100.1f, 33.3f});
	VirtualToScreenRects(&rects);
	// The list is converted in place, so the source numbers are repeated here. The right edge must
	// equal the converted sum 110.4; rounding x and the width separately could move it away from a
	// neighbour that starts there.
	EXPECT_FLOAT_EQ(rects[0].x + rects[0].w, VirtualToScreenXF(10.3f + 100.1f));
	EXPECT_FLOAT_EQ(rects[0].y + rects[0].h, VirtualToScreenYF(20.7f + 33.3f));
	EXPECT_FLOAT_EQ(rects[0].x, VirtualToScreenXF(10.3f));
}

TEST(PlacementTest, OneAxisByAlignment)
{
	struct SCase
	{
		int32_t alignment, start, extent, offset, nearMargin, farMargin;
		float size, result, sizeAfter;
	};
	// The right-aligned row keeps its fraction: 10 + 100 - 40.5 - 4 = 65.5. The first stretch row
	// starts at 10 + 7 = 17 with size 100 - 7 - 13 = 80 and ignores the offset of 99.
	const SCase cases[] = {
		{0, 10, 100, 5, 0, 0, 40, 15, 40},
		{1, 0, 101, 3, 0, 0, 50, 28, 50},   // halving in integers: 25
		{1, 0, 100, 0, 0, 0, 150.7f, -25, 150.7f}, // a negative half rounds toward zero
		{2, 10, 100, -4, 0, 0, 40.5f, 65.5f, 40.5f},
		{3, 10, 100, 99, 7, 13, 0, 17, 80},
		{3, 0, 10, 0, 8, 8, 0, 8, -6},      // margins larger than the extent
		{7, 10, 100, 5, 0, 0, 40, 15, 40},  // unknown values place like 0
	};
	for (const SCase &test : cases)
	{
		// The size is read and written by the call, so each row works on a copy and checks it
		// afterwards too.
		float size = test.size, result = 0;
		PlaceByAlignment(test.alignment, test.start, test.extent, test.offset, test.nearMargin, test.farMargin, &size, &result);
		EXPECT_EQ(result, test.result) << test.alignment;
		EXPECT_EQ(size, test.sizeAfter) << test.alignment;
	}
}

TEST(PlacementTest, RectanglesUseOnlyTheSetAlignments)
{
	NDb::SUIPlacement placement;
	// Only the horizontal rule is set: (200 - 50) / 2 + 4 = 79, and the kept width of 50 puts the
	// right edge at 129. The vertical axis stays at 7 to 27 although the position has a y of 100.
	placement.horizontal.Set(1);
	placement.position.Set(CVec2(4, 100));
	CTRect<float> rect(3, 7, 53, 27);
	PlaceRectByAlignment(placement, CTRect<float>(0, 0, 200, 100), &rect);
	EXPECT_EQ(rect, CTRect<float>(79, 7, 129, 27));
}

TEST(PlacementTest, TextureSpans)
{
	// These variables carry over from call to call. The destination is still 10 at the third call,
	// which adds 80 - 64 = 16 to reach 26.
	float spanStart = -1, spanEnd = -1, destination = 10;
	AlignTextureSpan(0, &spanStart, 50, 64, &spanEnd, &destination);
	EXPECT_EQ(spanStart, 0);
	EXPECT_EQ(spanEnd, 50);
	AlignTextureSpan(2, &spanStart, 50, 64, &spanEnd, &destination);
	EXPECT_EQ(spanStart, 14);
	EXPECT_EQ(spanEnd, 64);
	AlignTextureSpan(2, &spanStart, 80, 64, &spanEnd, &destination);
	EXPECT_EQ(destination, 26);
	EXPECT_EQ(spanStart, 0);
	// 5 is a marker: a centred span must come back untouched.
	spanStart = spanEnd = 5;
	AlignTextureSpan(1, &spanStart, 80, 64, &spanEnd, &destination);
	EXPECT_EQ(spanStart, 5);
}

TEST(PlacementTest, ConvexPolygonsInEitherWinding)
{
	// The same square listed in both directions, so that the test does not depend on the winding.
	const nstl::vector<CVec2> clockwise = {CVec2(0, 0), CVec2(0, 10), CVec2(10, 10), CVec2(10, 0)};
	const nstl::vector<CVec2> anticlockwise = {CVec2(0, 0), CVec2(10, 0), CVec2(10, 10), CVec2(0, 10)};
	// Points on the border and on vertices pass; which of the passing answers
	// comes depends on the edge that first decides.
	struct SCase
	{
		CVec2 point;
		bool passes;
	};
	const SCase cases[] = {
		{CVec2(5, 5), true}, {CVec2(5, 0), true}, {CVec2(10, 10), true}, {CVec2(0, 5), true},
		{CVec2(11, 5), false}, {CVec2(-1, -1), false}, {CVec2(15, 0), false}, {CVec2(5, 10.5f), false},
	};
	for (const SCase &test : cases)
	{
		EXPECT_EQ(ClassifyPointInPolygon(clockwise, test.point) != 0, test.passes) << test.point.x << "," << test.point.y;
		EXPECT_EQ(ClassifyPointInPolygon(anticlockwise, test.point) != 0, test.passes) << test.point.x << "," << test.point.y;
	}
	// The exact answers are checked for one winding, whose first edge runs from (0, 0) to (10, 0).
	EXPECT_EQ(ClassifyPointInPolygon(anticlockwise, CVec2(5, 0)), 2); // between the ends of the first edge
	EXPECT_EQ(ClassifyPointInPolygon(anticlockwise, CVec2(0, 0)), 3); // its origin
	// A single vertex matches only a point equal to it, and an empty polygon matches nothing.
	EXPECT_EQ(ClassifyPointInPolygon({CVec2(3, 4)}, CVec2(3, 4)), 3);
	EXPECT_EQ(ClassifyPointInPolygon({CVec2(3, 4)}, CVec2(3, 5)), 0);
	EXPECT_EQ(ClassifyPointInPolygon({}, CVec2(0, 0)), 0);
}
} // namespace
