// The slider and the scroll bar of the demo controls screen driven by the
// shell's mouse messages: ranges, pages and the lever they give, the lever
// dragged with the grabbed point under the pointer, the track paging toward
// the press point until the lever covers it, the step buttons repeating at
// the record's speed, and the wheel.
#include <cmath>

#include "widgets/scroll_bar.h"
#include "widgets/scrollable_container.h"
#include "widgets/slider.h"
#include "widgets/tests/controls_screen_fixture.h"

namespace
{
using namespace NWidgets;
using NControlsTest::ControlsScreenTest;

// The free-standing slider: 300 wide at (40, 40) in the panel, a lever of
// at least 24.
constexpr float TRACK_X = 40;
constexpr float TRACK_Y = 50;

class SliderTest : public ControlsScreenTest
{
protected:
	CWindowSlider *Volume() { return Find<CWindowSlider>("Volume"); }
	int32_t LeverOffset() { return X(Volume()->GetLever()); }
	int32_t LeverLength() { return W(Volume()->GetLever()); }
	float Maximum()
	{
		float maximum = 0, minimum = 0;
		Volume()->GetRange(&maximum, &minimum);
		return maximum;
	}
};

struct SRangeCase
{
	float first, second, page, position;
	// What the slider made of them.
	float minimum, maximum, shownPage, clamped;
	int32_t leverLength, leverOffset;
	bool leverVisible;
};

TEST_F(SliderTest, RangesGiveTheLeverItsLengthAndPlace)
{
	const SRangeCase cases[] = {
		// A quarter of the range shown: the lever is a quarter of the track.
		{0, 100, 25, 75, 0, 75, 25, 75, 75, 225, true},
		{0, 100, 25, 90, 0, 75, 25, 75, 75, 225, true},
		{0, 100, 25, 30, 0, 75, 25, 30, 75, 90, true},
		// The ends in either order, no page: the whole range, nothing to scroll.
		{10, 0, 0, 5, 0, 0, 10, 0, 300, 0, false},
		// An empty range becomes 0 to 100 shown whole.
		{7, 7, 3, 5, 0, 0, 100, 0, 300, 0, false},
		// A range below one unit keeps the lever at the start.
		{0, 0.5f, 0.25f, 0.25f, 0, 0.25f, 0.25f, 0.25f, 150, 0, true},
		// A small page still gives the minimum lever.
		{0, 1000, 10, 990, 0, 990, 10, 990, 24, 276, true},
		// A range that does not start at 0 puts its minimum at the track's start.
		{20, 120, 25, 20, 20, 95, 25, 20, 75, 0, true},
		{20, 120, 25, 95, 20, 95, 25, 95, 75, 225, true},
		{20, 120, 25, 0, 20, 95, 25, 20, 75, 0, true},
	};
	for (const SRangeCase &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.first << " to " << c.second << " page " << c.page << " at " << c.position);
		CWindowSlider *slider = Volume();
		slider->SetRange(c.first, c.second, c.page);
		slider->SetPosition(c.position);
		float maximum = -1, minimum = -1;
		slider->GetRange(&maximum, &minimum);
		EXPECT_EQ(minimum, c.minimum);
		EXPECT_EQ(maximum, c.maximum);
		EXPECT_EQ(slider->GetPage(), c.shownPage);
		EXPECT_EQ(slider->GetPosition(), c.clamped);
		EXPECT_EQ(slider->IsLeverVisible(), c.leverVisible);
		EXPECT_EQ(LeverLength(), c.leverLength);
		EXPECT_EQ(LeverOffset(), c.leverOffset);
	}
}

// Tells every placement of the lever.
class CMoveLog : public CObjectBase, public ISliderNotify
{
	OBJECT_BASIC_METHODS(CMoveLog);

public:
	void OnSliderMoved(float position, NUI::IWindow *) override { positions.push_back(position); }
	std::vector<float> positions;
};

TEST_F(SliderTest, DraggingTheLeverKeepsTheGrabbedPointUnderThePointer)
{
	CWindowSlider *slider = Volume();
	CObj<CMoveLog> log = new CMoveLog;
	slider->SetNotify(log);
	slider->SetRange(0, 100, 25);
	ASSERT_EQ(LeverOffset(), 0);
	// Grab the lever 10 units into it and drag it right, then left again.
	Press(TRACK_X + 10, TRACK_Y);
	for (float x : {110.0f, 150.0f, 60.0f, 400.0f})
	{
		Move(TRACK_X + x, TRACK_Y);
		const float expected = std::min(std::max((x - 10) * 75 / 225, 0.0f), 75.0f);
		EXPECT_NEAR(slider->GetPosition(), expected, 1e-4) << x;
		if (expected > 0 && expected < 75)
		{
			EXPECT_NEAR(LeverOffset(), x - 10, 1) << x;
		}
	}
	EXPECT_EQ(log->positions.back(), 75.0f);
	Release(TRACK_X + 400, TRACK_Y);
	// Moves after the release do not drag.
	Move(TRACK_X + 100, TRACK_Y);
	EXPECT_EQ(slider->GetPosition(), 75.0f);
	EXPECT_FALSE(slider->IsPaging());
}

TEST_F(SliderTest, PressingTheTrackPagesTowardThePressPointUntilTheLeverCoversIt)
{
	CWindowSlider *slider = Volume();
	// A lever of 30 over 270 free units; 150 along the track is position 500.
	slider->SetRange(0, 1000, 100);
	ASSERT_EQ(LeverLength(), 30);
	Press(TRACK_X + 150, TRACK_Y);
	// One page at once, then again after more than 100 ms, then after each
	// further 10 ms, the button released meanwhile.
	EXPECT_EQ(slider->GetPosition(), 100.0f);
	Release(TRACK_X + 150, TRACK_Y);
	EXPECT_TRUE(screen->IsRegisteredForSegment(slider));
	const std::pair<int32_t, float> frames[] = {{60, 100}, {50, 200}, {10, 200}, {11, 300}, {11, 400}, {11, 500}};
	for (const auto &[time, position] : frames)
	{
		screen->Segment(time);
		EXPECT_EQ(slider->GetPosition(), position) << time;
	}
	// The lever lies under the press point now: paging ends there.
	EXPECT_EQ(LeverOffset(), 150);
	screen->Segment(11);
	EXPECT_EQ(slider->GetPosition(), 500.0f);
	EXPECT_FALSE(slider->IsPaging());
	EXPECT_FALSE(screen->IsRegisteredForSegment(slider));
	// Pressing left of the lever pages back.
	Press(TRACK_X + 10, TRACK_Y);
	EXPECT_EQ(slider->GetPosition(), 400.0f);
	Release(TRACK_X + 10, TRACK_Y);
}

TEST_F(SliderTest, APressOnTheLeverDoesNotPage)
{
	CWindowSlider *slider = Volume();
	slider->SetRange(0, 1000, 100);
	slider->SetPosition(500);
	Click(TRACK_X + 160, TRACK_Y);
	EXPECT_EQ(slider->GetPosition(), 500.0f);
	EXPECT_FALSE(slider->IsPaging());
}

class ScrollBarTest : public ControlsScreenTest
{
protected:
	// The plain container, filled with ten items of 20 with spacing 4 (an
	// extent of 236 in a view 110 high): its bar scrolls 0 to 126.
	void SetUp() override
	{
		ControlsScreenTest::SetUp();
		container = Find<CWindowScrollableContainer>("Items");
		ASSERT_TRUE(container);
		for (int i = 0; i < 10; ++i)
			container->AddItem(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(1806)), true);
		bar = container->GetScrollBar();
		ASSERT_TRUE(bar);
	}
	CWindowScrollableContainer *container = nullptr;
	CWindowScrollBar *bar = nullptr;
};

// The container lies at (40, 80) in the panel, 220 x 110, its bar along the
// right edge: the step buttons at (252..268, 80..96) and (.., 174..190).
constexpr float BAR_X = 40 + 220 - 8;
constexpr float LOWER_Y = 80 + 8;
constexpr float GREATER_Y = 80 + 110 - 8;

TEST_F(ScrollBarTest, HoldingAStepButtonStepsOnceThenAtTheRecordSpeed)
{
	float maximum = 0, minimum = 0;
	bar->GetRange(&maximum, &minimum);
	EXPECT_EQ(maximum, 126.0f);
	EXPECT_TRUE(bar->GetLowerButton()->IsEnabled());
	Press(BAR_X, GREATER_Y);
	EXPECT_EQ(bar->GetPosition(), 1.0f);
	// Speed 50: after 120 ms a step of 6, then 1.5 for each 30 ms frame.
	const float expected[] = {1, 1, 1, 7, 8.5f, 10};
	for (float position : expected)
	{
		screen->Segment(30);
		EXPECT_FLOAT_EQ(bar->GetPosition(), position);
	}
	// The content follows the bar.
	EXPECT_EQ(Y(container->GetContent()), -10);
	Release(BAR_X, GREATER_Y);
	screen->Segment(30);
	EXPECT_FLOAT_EQ(bar->GetPosition(), 10);
	EXPECT_FALSE(screen->IsRegisteredForSegment(bar));
	// The lower button steps back.
	Click(BAR_X, LOWER_Y);
	EXPECT_FLOAT_EQ(bar->GetPosition(), 9);
}

TEST_F(ScrollBarTest, LeavingAHeldStepButtonStopsTheRepeat)
{
	Press(BAR_X, GREATER_Y);
	EXPECT_TRUE(screen->IsRegisteredForSegment(bar));
	Move(BAR_X - 100, GREATER_Y);
	EXPECT_FALSE(screen->IsRegisteredForSegment(bar));
	screen->Segment(200);
	EXPECT_EQ(bar->GetPosition(), 1.0f);
	Release(BAR_X - 100, GREATER_Y);
	EXPECT_EQ(bar->GetPosition(), 1.0f);
}

TEST_F(ScrollBarTest, TheWheelScrollsTheContainerUnderThePointerByPages)
{
	// Away from the container the wheel does nothing to it.
	Move(500, 300);
	TurnWheel(0.5f);
	screen->Segment(10);
	EXPECT_EQ(bar->GetPosition(), 0.0f);
	// Over it, each unit of the wheel is a page (the view's 110).
	Move(100, 100);
	EXPECT_TRUE(screen->IsRegisteredForSegment(bar->GetSlider()));
	TurnWheel(0.5f);
	screen->Segment(10);
	EXPECT_EQ(bar->GetPosition(), 55.0f);
	EXPECT_EQ(Y(container->GetContent()), -55);
	TurnWheel(-1);
	screen->Segment(10);
	EXPECT_EQ(bar->GetPosition(), 0.0f);
	// Leaving the container takes the wheel away again.
	Move(500, 300);
	EXPECT_FALSE(screen->IsRegisteredForSegment(bar->GetSlider()));
}

TEST_F(ScrollBarTest, WithNothingToScrollTheStepButtonsAreDisabled)
{
	container->Clear();
	EXPECT_FALSE(bar->IsLeverVisible());
	EXPECT_FALSE(bar->GetGreaterButton()->IsEnabled());
	Click(BAR_X, GREATER_Y);
	EXPECT_EQ(bar->GetPosition(), 0.0f);
}
} // namespace
