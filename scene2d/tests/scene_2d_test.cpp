// The 2D scene's cutting of rectangles to the clip rectangle: what is left
// of the screen rectangle and the texel rectangle cut in the same proportion.
#include <gtest/gtest.h>

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene2d/scene_2d.h"

namespace
{
using namespace NGScene;

struct SClipCase
{
	const char *name;
	SRectList::SRect rect;
	CVec2 offset;
	SClipRect clip;
	bool drawn;
	CTRect<float> screen;
	CTRect<float> texels;
};

TEST(Scene2DTest, RectanglesAreCutToTheClipRectangle)
{
	const SClipRect all{0, 0, 320, 240};
	const SClipCase cases[] = {
		{"inside", {10, 20, 30, 40, 0, 0, 8, 16, 0}, {0, 0}, all, true, {10, 20, 40, 60}, {0, 0, 8, 16}},
		{"offset", {10, 20, 30, 40, 0, 0, 8, 16, 0}, {5, -5}, all, true, {15, 15, 45, 55}, {0, 0, 8, 16}},
		{"outside", {400, 20, 30, 40, 0, 0, 8, 16, 0}, {0, 0}, all, false, {}, {}},
		{"left half", {0, 0, 100, 50, 0, 0, 10, 5, 0}, {0, 0}, {0, 0, 50, 240}, true, {0, 0, 50, 50}, {0, 0, 5, 5}},
		{"top cut", {0, 0, 100, 50, 0, 0, 10, 5, 0}, {0, 0}, {0, 25, 320, 240}, true, {0, 25, 100, 50}, {0, 2.5f, 10, 5}},
		// A negative width covers [x + w, x] with the texels unchanged (no mirroring).
		{"negative width", {50, 0, -20, 10, 0, 0, 4, 4, 0}, {0, 0}, all, true, {30, 0, 50, 10}, {0, 0, 4, 4}},
		{"degenerate", {10, 10, 0, 10, 0, 0, 4, 4, 0}, {0, 0}, all, false, {}, {}},
		{"touching edge", {320, 0, 10, 10, 0, 0, 4, 4, 0}, {0, 0}, all, false, {}, {}},
		{"empty clip", {0, 0, 10, 10, 0, 0, 4, 4, 0}, {0, 0}, {5, 5, 5, 5}, false, {}, {}},
	};
	for (const SClipCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		CTRect<float> screen, texels;
		ASSERT_EQ(ClipRect(test.rect, test.offset, test.clip, &screen, &texels), test.drawn);
		if (!test.drawn)
			continue;
		EXPECT_FLOAT_EQ(screen.left, test.screen.left);
		EXPECT_FLOAT_EQ(screen.top, test.screen.top);
		EXPECT_FLOAT_EQ(screen.right, test.screen.right);
		EXPECT_FLOAT_EQ(screen.bottom, test.screen.bottom);
		EXPECT_FLOAT_EQ(texels.left, test.texels.left);
		EXPECT_FLOAT_EQ(texels.top, test.texels.top);
		EXPECT_FLOAT_EQ(texels.right, test.texels.right);
		EXPECT_FLOAT_EQ(texels.bottom, test.texels.bottom);
	}
}
// A saved view reads back with a fresh, empty scene and its locale table.
TEST(Scene2DTest, SavedViewGetsAFreshScene)
{
	CObj<C2DGameView> view = new C2DGameView;
	view->SetScreenSize(CVec2(640, 480));
	view->GetTextLocaleInfo()->Update(CVec2(800, 600));
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &view);
	}
	stream.Seek(0);
	CObj<C2DGameView> read;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &read);
	}
	ASSERT_TRUE(IsValid(read));
	ASSERT_NE(read->GetScene(), nullptr);
	EXPECT_NE(read->GetScene(), view->GetScene());
	ASSERT_NE(read->GetTextLocaleInfo(), nullptr);
	EXPECT_EQ(read->GetTextLocaleInfo()->GetScreenSize(), CVec2(800, 600));
	// A clone shares the scene and the table.
	CObj<C2DGameView> clone = static_cast<C2DGameView *>(view->Clone());
	EXPECT_EQ(clone->GetScene(), view->GetScene());
	EXPECT_EQ(clone->GetTextLocaleInfo(), view->GetTextLocaleInfo());
}
} // namespace
