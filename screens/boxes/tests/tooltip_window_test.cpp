// The screen's tooltip window on the demo boxes screen: shown near a point,
// laid out again only for a new text, taken down by a request at the same
// point after a hide, kept inside the virtual screen, and filled from
// windows and adventure-map objects.
#include "screens/boxes/tests/boxes_screen_fixture.h"
#include "screens/boxes/tooltip_window.h"
#include "world/state/world_interface.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

namespace
{
using NUI::CWindowTooltip;

class TooltipTest : public NBoxesTest::BoxesScreenTest
{
protected:
	void SetUp() override
	{
		BoxesScreenTest::SetUp();
		tooltip = new CWindowTooltip(CWindowTooltip::SCREEN_RECORD);
		tooltip->SetPriority(CWindowTooltip::SCREEN_PRIORITY);
		screen->AddChild(tooltip, true);
		tooltip->Show(false);
	}
	void TearDown() override
	{
		tooltip = nullptr;
		BoxesScreenTest::TearDown();
	}
	CTRect<float> Rect() const { return tooltip->GetAbsoluteRect(); }

	CObj<CWindowTooltip> tooltip;
};

TEST_F(TooltipTest, ATextShowsFramedBelowRightOfThePoint)
{
	tooltip->ShowText(nstl::wstring(u"Gold mine"), CVec2(100, 200));
	EXPECT_TRUE(tooltip->IsVisible());
	// Nine characters of 8 units, one line of 16, framed by 32 on each side.
	EXPECT_EQ(Rect(), CTRect<float>(125, 225, 125 + 72 + 64, 225 + 16 + 64));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetAbsoluteRect().left, 125 + 32);
	EXPECT_EQ(tooltip->GetBodyWindow()->GetAbsoluteRect().top, 225 + 32);
	EXPECT_FALSE(tooltip->GetTitleWindow()->IsVisible());
}

TEST_F(TooltipTest, TheSameTextAtANewPointOnlyMovesTheBox)
{
	tooltip->ShowText(nstl::wstring(u"Gold mine"), CVec2(100, 200));
	// A change the layout would undo: the body's width.
	tooltip->GetBodyWindow()->SetPlacementInt(0, 0, 50, 0, 4);
	tooltip->ShowText(nstl::wstring(u"Gold mine"), CVec2(300, 100));
	EXPECT_EQ(Rect().left, 325);
	EXPECT_EQ(Rect().top, 125);
	int32_t w = 0;
	tooltip->GetBodyWindow()->GetPlacement(nullptr, nullptr, &w, nullptr);
	EXPECT_EQ(w, 50);
}

TEST_F(TooltipTest, ARequestAtTheSamePointAfterAHideRequestTakesTheBoxDown)
{
	tooltip->ShowText(nstl::wstring(u"Ore"), CVec2(10, 10));
	tooltip->RequestHide();
	tooltip->ShowText(nstl::wstring(u"Ore"), CVec2(10, 10));
	EXPECT_TRUE(tooltip->IsVisible());
	// Hidden and shown again by the screen, then asked again at the point.
	tooltip->RequestHide();
	tooltip->Show(true);
	tooltip->ShowText(nstl::wstring(u"Ore"), CVec2(10, 10));
	EXPECT_FALSE(tooltip->IsVisible());
	tooltip->ShowText(nstl::wstring(u"Ore"), CVec2(11, 10));
	EXPECT_TRUE(tooltip->IsVisible());
}

TEST_F(TooltipTest, ABoxNearTheEdgesDrawsItsContentShiftedBackInside)
{
	tooltip->ShowText(nstl::wstring(u"Sawmill"), CVec2(1000, 760));
	const float width = 56 + 64;
	const float height = 16 + 64;
	EXPECT_EQ(tooltip->GetShift().x, 1024 - (width + 1025 + 25));
	EXPECT_EQ(tooltip->GetShift().y, 768 - (height + 785 + 25));
	// The text moves with the shift: the visible box ends 25 units before
	// the right edge.
	EXPECT_EQ(tooltip->GetBodyWindow()->GetAbsoluteRect().left + 56 + 32, 1024 - 25);
	// Back in the open, the shift is gone.
	tooltip->ShowText(nstl::wstring(u"Sawmill"), CVec2(100, 100));
	EXPECT_EQ(tooltip->GetShift(), CVec2(0, 0));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetAbsoluteRect().left, 125 + 32);
}

TEST_F(TooltipTest, ThreeBlocksStandOneUnderTheOther)
{
	tooltip->ShowTexts(
		nstl::wstring(u"Title"), nstl::wstring(u"The body"), nstl::wstring(u"Third"), CVec2(100, 100));
	const CTRect<float> title = tooltip->GetTitleWindow()->GetAbsoluteRect();
	const CTRect<float> body = tooltip->GetBodyWindow()->GetAbsoluteRect();
	const CTRect<float> third = tooltip->GetThirdWindow()->GetAbsoluteRect();
	EXPECT_EQ(body.top, title.top + 16 + 20);
	EXPECT_EQ(third.top, body.top + 16 + 20);
	EXPECT_EQ(Rect().GetSizeY(), 3 * 16 + 2 * 20 + 64);
	EXPECT_EQ(Rect().GetSizeX(), 64 + 64);
}

TEST_F(TooltipTest, AWindowTooltipComesFromTheDeepestWindowUnderThePoint)
{
	NUI::IWindow *bar = screen->FindWindow("ResourceBar", false);
	NUI::IWindow *gold = screen->FindWindow("Goldpic", true);
	ASSERT_TRUE(bar && gold);
	bar->SetTooltipText(nstl::wstring(u"Your treasury"));
	gold->SetTooltipText(nstl::wstring(u"List item"));
	const CTRect<float> g = gold->GetAbsoluteRect();
	EXPECT_TRUE(NUI::ShowWindowTooltip(tooltip, screen, CVec2(g.left + 2, g.top + 2)));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetTextRef(), nstl::wstring(u"Goldpic"));
	EXPECT_TRUE(NUI::ShowWindowTooltip(tooltip, screen, CVec2(g.left - 4, g.top + 2)));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetTextRef(), nstl::wstring(u"Your treasury"));
	EXPECT_FALSE(NUI::ShowWindowTooltip(tooltip, screen, CVec2(500, 100)));
}

class CSilentObject : public NWorld::IAdvMapInteractive
{
	OBJECT_NOCOPY_METHODS(CSilentObject);

public:
	void Visit(NWorld::IWorld *, NWorld::IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	void GetNameAndDescription(
		nstl::wstring &title, nstl::wstring &body, nstl::wstring &, NWorld::IAdvMapHero *, NWorld::IPlayer *) override
	{
		title = szTitle;
		body = szBody;
	}
	nstl::wstring szTitle;
	nstl::wstring szBody;
};

TEST_F(TooltipTest, AnInteractiveObjectShowsItsTextsOrMissingTooltip)
{
	CObj<CSilentObject> object = new CSilentObject();
	EXPECT_TRUE(NUI::ShowObjectTooltip(tooltip, object, CVec2(50, 50), nullptr, nullptr));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetTextRef(), nstl::wstring(u"<font face=System size=16>Missing Tooltip"));
	object->szTitle = u"Windmill";
	object->szBody = u"Gives resources weekly";
	EXPECT_TRUE(NUI::ShowObjectTooltip(tooltip, object, CVec2(50, 50), nullptr, nullptr));
	EXPECT_EQ(tooltip->GetTitleWindow()->GetTextRef(), nstl::wstring(u"<font face=Impact size=24>Windmill"));
	EXPECT_EQ(tooltip->GetBodyWindow()->GetTextRef(), nstl::wstring(u"Gives resources weekly"));
	EXPECT_FALSE(NUI::ShowObjectTooltip(tooltip, nullptr, CVec2(50, 50), nullptr, nullptr));
}
} // namespace

namespace
{
TEST_F(TooltipTest, TheHoverIsDueAfterTheDelayAtTheSamePoint)
{
	// "tooltip_delay" is 500 ms by default; a new point starts the wait again.
	EXPECT_FALSE(tooltip->IsHoverDue(CVec2(10, 10), 1000));
	EXPECT_FALSE(tooltip->IsHoverDue(CVec2(10, 10), 1500));
	EXPECT_TRUE(tooltip->IsHoverDue(CVec2(10, 10), 1501));
	EXPECT_FALSE(tooltip->IsHoverDue(CVec2(11, 10), 3000));
	// The clock wrapping round does not stop the wait from ending.
	EXPECT_FALSE(tooltip->IsHoverDue(CVec2(5, 5), 0xFFFFFF00u));
	EXPECT_TRUE(tooltip->IsHoverDue(CVec2(5, 5), 0x200u));
}
} // namespace
