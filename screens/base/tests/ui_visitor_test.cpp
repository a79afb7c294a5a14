// The drawing visitor's clip rectangles and the screen size it hands on.
#include <gtest/gtest.h>

#include "screens/base/ui_visitor.h"
#include "ui/virtual_screen.h"

namespace
{
struct SClipCase
{
	const char *name;
	CTRect<float> first;
	CTRect<float> second;
	CTRect<float> expected;
};

TEST(UIVisitor, PushedRectanglesCutTheClipAndPopsRestoreIt)
{
	const SClipCase cases[] = {
		{"inside", {10, 20, 300, 200}, {50, 60, 100, 90}, {50, 60, 100, 90}},
		{"overlapping", {10, 20, 300, 200}, {250, 0, 700, 100}, {250, 20, 300, 100}},
		// Outside the current clip: the cut is inside out and draws nothing.
		{"outside", {10, 20, 300, 200}, {400, 300, 500, 400}, {400, 300, 300, 200}},
	};
	for (const SClipCase &entry : cases)
	{
		NUI::CUIVisitor visitor(nullptr, CVec2(640, 480));
		EXPECT_FALSE(visitor.IsClipActive());
		visitor.PushClipRect(entry.first);
		visitor.PushClipRect(entry.second);
		const CTRect<float> &clip = visitor.GetClip();
		EXPECT_EQ(clip.left, entry.expected.left) << entry.name;
		EXPECT_EQ(clip.top, entry.expected.top) << entry.name;
		EXPECT_EQ(clip.right, entry.expected.right) << entry.name;
		EXPECT_EQ(clip.bottom, entry.expected.bottom) << entry.name;
		EXPECT_TRUE(visitor.IsClipActive());
		visitor.PopClipRect();
		// One rectangle is still saved: clipping stays on, at the first cut.
		EXPECT_TRUE(visitor.IsClipActive()) << entry.name;
		EXPECT_EQ(visitor.GetClip().right, std::min(640.0f, entry.first.right)) << entry.name;
		visitor.PopClipRect();
		EXPECT_FALSE(visitor.IsClipActive()) << entry.name;
		EXPECT_EQ(visitor.GetClip().right, 640.0f) << entry.name;
		EXPECT_EQ(visitor.GetClip().bottom, 480.0f) << entry.name;
		// A pop with nothing saved changes nothing.
		visitor.PopClipRect();
		EXPECT_EQ(visitor.GetClip().right, 640.0f) << entry.name;
	}
}

TEST(UIVisitor, ScreenSizeGoesToTheVirtualScreenInWholePixels)
{
	const CVec2 before = NUI::GetScreenSizeGlobal();
	NUI::CUIVisitor visitor(nullptr, CVec2(799.75f, 600.5f));
	EXPECT_EQ(NUI::GetScreenSizeGlobal().x, 799.0f);
	EXPECT_EQ(NUI::GetScreenSizeGlobal().y, 600.0f);
	NUI::SetScreenSizeGlobal(before.x, before.y);
}
} // namespace
