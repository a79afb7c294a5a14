// The static text, the text view, the progress bars and the tooltip window
// on the demo text-widget screen, driven through the screen: texts set and
// laid out at the window's width, a text view that follows its text's height,
// bars at 0, partial and full with the parts they draw, the pips' looks by
// threshold, and the tooltip shown after the cursor rests on the label,
// sized, placed, published in the global variables and taken down again.
#include <cmath>

#include "widgets/progress_bar.h"
#include "widgets/static_text.h"
#include "widgets/tests/text_screen_fixture.h"
#include "widgets/text_view.h"
#include "widgets/tooltip.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using namespace NWidgets;
using NWidgetsTest::CRecordingVisitor;
using NWidgetsTest::TextScreenTest;

int32_t Height(NUI::IWindow *window)
{
	int32_t h = 0;
	window->GetPlacement(nullptr, nullptr, nullptr, &h);
	return h;
}

TEST_F(TextScreenTest, AStaticTextShowsItsRecordTextAndTakesTextFromTheScreens)
{
	CWindowStaticText *label = Find<CWindowStaticText>("Label");
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(Narrow(label->GetTextRef()), "Name:");
	// Five characters of 8 pixels on one line of 16.
	EXPECT_EQ(label->GetTextSize().x, 40);
	EXPECT_EQ(label->GetTextSize().y, 16);
	// The framework's text setter and a UI effector's window SetText both reach it.
	screen->SetTextViewValue("Label", nstl::wstring(u"Hero name:"));
	EXPECT_EQ(label->GetTextSize().x, 80);
	EXPECT_FALSE(static_cast<NUI::ITextView *>(label)->SetText(u"Hero"));
	EXPECT_EQ(label->GetTextSize().x, 32);
	// A narrower window lays the words out on more lines.
	label->SetText(nstl::wstring(u"aaaa bbbb cccc"));
	EXPECT_EQ(label->GetTextSize().y, 16);
	label->SetPlacementInt(40, 40, 80, 20, 4);
	EXPECT_EQ(label->GetTextSize().y, 32);
}

TEST_F(TextScreenTest, AStaticTextClipsItsTextToItsRectangle)
{
	CWindowStaticText *label = Find<CWindowStaticText>("Label");
	struct SClipLog : CRecordingVisitor
	{
		void PushClipRect(const CTRect<float> &rect) override { clips.push_back(rect); }
		void PopClipRect() override { ++pops; }
		std::vector<CTRect<float>> clips;
		int pops = 0;
	} visitor;
	label->Draw(&visitor);
	ASSERT_EQ(visitor.clips.size(), 1u);
	EXPECT_EQ(visitor.clips[0], CTRect<float>(40, 40, 240, 60));
	EXPECT_EQ(visitor.pops, 1);
	ASSERT_EQ(visitor.texts.size(), 1u);
	EXPECT_EQ(visitor.texts[0], CVec2(40, 40));
}

TEST_F(TextScreenTest, ATextViewFollowsTheHeightOfItsText)
{
	CWindowTextView *notes = Find<CWindowTextView>("Notes");
	ASSERT_NE(notes, nullptr);
	EXPECT_EQ(Height(notes), 0);
	EXPECT_EQ(notes->GetParser(), nullptr);
	// Three lines of 16 units.
	EXPECT_TRUE(notes->SetText(u"one<br>two<br>three"));
	EXPECT_EQ(Height(notes), 48);
	EXPECT_EQ(notes->GetTextSize().y, 48);
	EXPECT_EQ(notes->GetTextSize().x, 40);
	// The same text again: true, nothing laid out anew.
	NUI::IML *parser = notes->GetParser();
	EXPECT_TRUE(notes->SetText(u"one<br>two<br>three"));
	EXPECT_EQ(notes->GetParser(), parser);
	// The window's own SetText (a UI effector's) does not reach a text view.
	static_cast<NUI::IWindow *>(notes)->SetText(nstl::wstring(u"other"));
	EXPECT_EQ(Narrow(notes->GetTextRef()), "one<br>two<br>three");
	// An empty text: no parser, height 0, nothing drawn.
	EXPECT_TRUE(notes->SetText(u""));
	EXPECT_EQ(notes->GetParser(), nullptr);
	EXPECT_EQ(Height(notes), 0);
	EXPECT_EQ(notes->GetTextSize().x, 0);
	CRecordingVisitor visitor;
	notes->Draw(&visitor);
	EXPECT_TRUE(visitor.texts.empty());
}

TEST_F(TextScreenTest, ATextViewOfNoWidthLaysOutOnceItIsGivenOne)
{
	CWindowTextView *notes = Find<CWindowTextView>("Notes");
	notes->SetWidth(0);
	EXPECT_FALSE(notes->SetText(u"aaaa bbbb cccc"));
	EXPECT_EQ(notes->GetParser(), nullptr);
	CRecordingVisitor visitor;
	notes->Draw(&visitor);
	EXPECT_TRUE(visitor.texts.empty());
	// Two words to a line at 80 units.
	notes->SetWidth(80);
	ASSERT_NE(notes->GetParser(), nullptr);
	EXPECT_EQ(Height(notes), 32);
	notes->Draw(&visitor);
	ASSERT_EQ(visitor.texts.size(), 1u);
	EXPECT_EQ(visitor.texts[0], CVec2(40, 80));
}

// The rectangles a bar drew, left to right, as (left, right, colour).
std::vector<std::vector<float>> BarRects(NUI::IWindow *bar)
{
	CRecordingVisitor visitor;
	bar->Draw(&visitor);
	std::vector<std::vector<float>> rects;
	for (const CRecordingVisitor::SRect &r : visitor.drawn)
		rects.push_back({r.left, r.right, static_cast<float>(r.colour & 0xFFFFFF)});
	return rects;
}
constexpr float GREEN = 0x40C040;
constexpr float GREY = 0x404040;
constexpr float RED = 0xC04040;
constexpr float YELLOW = 0xC0C040;

TEST_F(TextScreenTest, AProgressBarAtZeroPartialAndFull)
{
	CWindowProgressBar *health = Find<CWindowProgressBar>("Health");
	ASSERT_NE(health, nullptr);
	// The record's position, applied when the screen placed the bar.
	EXPECT_FLOAT_EQ(health->GetPosition(), 0.25f);
	struct SCase
	{
		float set, stored;
		std::vector<std::vector<float>> drawn;
	};
	const SCase cases[] = {
		{0.25f, 0.25f, {{40, 90, GREEN}, {90, 240, GREY}}},
		{1.7f, 1.0f, {{40, 240, GREEN}}},
		{-0.2f, 0.0f, {{40, 240, GREY}}},
		{0.0f, 0.0f, {{40, 240, GREY}}},
		{NAN, 0.0f, {{40, 240, GREY}}},
	};
	for (const SCase &c : cases)
	{
		health->SetPosition(c.set);
		EXPECT_FLOAT_EQ(health->GetPosition(), c.stored) << c.set;
		EXPECT_EQ(BarRects(health), c.drawn) << c.set;
	}
	// Moving the window takes the parts along.
	health->SetPosition(0.5f);
	health->SetPlacement(100, 0, 0, 0, 1);
	screen->RepositionWindow(health);
	EXPECT_EQ(BarRects(health), (std::vector<std::vector<float>>{{100, 200, GREEN}, {200, 300, GREY}}));
}

TEST_F(TextScreenTest, APipBarPicksEachValuesLookByThreshold)
{
	CWindowMultiTextureProgressBar *pips = Find<CWindowMultiTextureProgressBar>("Pips");
	ASSERT_NE(pips, nullptr);
	ASSERT_EQ(pips->GetPartCount(), 3);
	const std::pair<float, int32_t> picks[] = {{0.3f, 0}, {0.31f, 1}, {0.9f, 2}, {5.0f, 2}, {-1.0f, 0}, {0.6f, 1}};
	for (const auto &[value, part] : picks)
		EXPECT_EQ(pips->FindPart(value), part) << value;
	// Cells of 20 from the left edge, each with its value's look.
	EXPECT_FALSE(pips->IsSingleValue());
	EXPECT_EQ(BarRects(pips), (std::vector<std::vector<float>>{{40, 60, GREEN}, {60, 80, RED}, {80, 100, GREEN}}));
	// One value as a bar filled in proportion, with the look it picks.
	pips->SetValues(nstl::vector<float>(1, 0.5f), true);
	EXPECT_EQ(BarRects(pips), (std::vector<std::vector<float>>{{40, 140, YELLOW}}));
	nstl::vector<float> values;
	pips->GetValues(&values);
	ASSERT_EQ(values.size(), 1u);
	EXPECT_FLOAT_EQ(values[0], 0.5f);
	// Empty bars draw nothing: no value, or a value of 0.
	pips->SetValues(nstl::vector<float>(), true);
	EXPECT_TRUE(BarRects(pips).empty());
	pips->SetValues(nstl::vector<float>(1, 0.0f), true);
	EXPECT_TRUE(BarRects(pips).empty());
}

// ---- The tooltip -------------------------------------------------------------------

class TooltipTest : public TextScreenTest
{
protected:
	// The label's middle.
	static constexpr float X = 140, Y = 50;

	void Rest(int32_t time)
	{
		Mouse("win_mouse_move", X, Y);
		screen->Segment(time);
	}
	CWindowTooltip *Shown() { return dynamic_cast<CWindowTooltip *>(screen->GetTooltipTracker().pShown.GetPtr()); }
};

TEST_F(TooltipTest, TheLabelsTooltipIsShownAboveItAndPublished)
{
	Rest(300);
	EXPECT_EQ(Shown(), nullptr);
	Rest(300);
	CWindowTooltip *tooltip = Shown();
	ASSERT_NE(tooltip, nullptr);
	EXPECT_EQ(screen->FindWindow("Tooltip", false), tooltip);
	CWindowTextView *text = dynamic_cast<CWindowTextView *>(tooltip->GetChild("TooltipText", false));
	ASSERT_NE(text, nullptr);
	// The record's prefix, then the owner's tooltip text.
	EXPECT_EQ(Narrow(text->GetTextRef()), "<color=FFFFE080>The name your hero goes by");
	// 26 characters on one line: the child shrinks to the text at its record place.
	int32_t x = 0, y = 0, w = 0, h = 0;
	text->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{8, 4, 208, 16}));
	// Offset and far margins of (8, 4) round it; 3 units above the label's top.
	tooltip->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{140, 40 - 24 - 3, 224, 24}));
	EXPECT_EQ(Global("TOOLTIP_X"), "140");
	EXPECT_EQ(Global("TOOLTIP_Y"), "13");
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "1");
	// No show states: the show ended at once.
	EXPECT_TRUE(tooltip->IsShown());
	EXPECT_FALSE(tooltip->IsPending());

	// Leaving the label takes it down; the variables stay.
	Mouse("win_mouse_move", 700, 600);
	screen->Segment(40);
	screen->Segment(40);
	EXPECT_EQ(Shown(), nullptr);
	EXPECT_FALSE(tooltip->IsShown());
	EXPECT_EQ(screen->FindWindow("Tooltip", false), nullptr);
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "1");
}

TEST_F(TooltipTest, ACursorThatLeavesTheScreenDropsThePendingTooltip)
{
	Rest(400);
	// Out of the screen before the delay has passed.
	Mouse("win_mouse_move", 1100, 50);
	screen->Segment(400);
	screen->Segment(400);
	EXPECT_EQ(Shown(), nullptr);
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "none");
	// Back on the label the wait starts again.
	Rest(300);
	EXPECT_EQ(Shown(), nullptr);
	Rest(300);
	EXPECT_NE(Shown(), nullptr);
	// Leaving the screen takes a shown tooltip down too.
	Mouse("win_mouse_move", 1100, 50);
	screen->Segment(40);
	screen->Segment(40);
	EXPECT_EQ(Shown(), nullptr);
}

TEST_F(TooltipTest, PlacesAtTheScreensEdges)
{
	CObj<CWindowTooltip> tooltip = dynamic_cast<CWindowTooltip *>(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowTooltip>(1701)));
	ASSERT_NE(tooltip, nullptr);
	tooltip->ResetState();
	struct SCase
	{
		CVec2 cursor;
		float anchorTop;
		std::u16string text;
		int32_t x, y;
	};
	// 224 x 24 for the label's text; a text of 150 characters is as wide as
	// the screen allows before it is cut to the maximum width.
	const SCase cases[] = {
		{CVec2(1000, 300), 200, u"The name your hero goes by", 1024 - 224 - 3, 200 - 24 - 3},
		{CVec2(10.7f, 300), 20, u"The name your hero goes by", 10, 300 + 32},
		{CVec2(-5, 300.9f), 27, u"The name your hero goes by", 0, 0},
		{CVec2(-5, 300.9f), 26, u"The name your hero goes by", 0, 332},
	};
	for (const SCase &c : cases)
	{
		tooltip->Show(c.cursor, CTRect<float>(0, c.anchorTop, 10, c.anchorTop + 10), nstl::wstring(c.text.c_str()), screen, 300, 4);
		int32_t x = 0, y = 0;
		tooltip->GetPlacement(&x, &y, nullptr, nullptr);
		EXPECT_EQ(x, c.x) << c.cursor.x << " " << c.anchorTop;
		EXPECT_EQ(y, c.y) << c.cursor.x << " " << c.anchorTop;
	}
}

TEST_F(TooltipTest, ALongTextIsReshapedToTheRatio)
{
	CObj<CWindowTooltip> tooltip = dynamic_cast<CWindowTooltip *>(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowTooltip>(1701)));
	ASSERT_NE(tooltip, nullptr);
	// Twelve words of 56 pixels: four to a line at 300, three lines of 16; a
	// line's width counts the space after its last word (256).
	nstl::wstring text;
	for (int i = 0; i < 12; ++i)
		text += i == 0 ? u"abcdefg" : u" abcdefg";
	tooltip->Show(CVec2(100, 400), CTRect<float>(0, 300, 10, 310), text, screen, 300, 4);
	CWindowTextView *child = dynamic_cast<CWindowTextView *>(tooltip->GetChild("TooltipText", false));
	ASSERT_NE(child, nullptr);
	// sqrt(256 x 48 / 4) x 4 = 221.7: three words to a line, four lines.
	const float reshaped = std::sqrt(256.0f * 48.0f / 4.0f) * 4.0f;
	int32_t x = 0, y = 0, w = 0, h = 0;
	child->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{8, 4, static_cast<int32_t>(reshaped), 64}));
	tooltip->GetPlacement(nullptr, nullptr, &w, &h);
	EXPECT_EQ(w, static_cast<int32_t>(8 + 8 + reshaped));
	EXPECT_EQ(h, 4 + 4 + 64);
	// Two lines of 16 are not higher than 32: kept as laid out.
	tooltip->Show(CVec2(100, 400), CTRect<float>(0, 300, 10, 310), nstl::wstring(u"abcdefg abcdefg abcdefg abcdefg abcdefg"), screen, 300, 4);
	child->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ((std::vector<int32_t>{w, h}), (std::vector<int32_t>{256, 32}));
}

TEST_F(TooltipTest, ATooltipWithoutItsTextChildIsNotShown)
{
	CObj<CWindowTooltip> tooltip = dynamic_cast<CWindowTooltip *>(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowTooltip>(1701)));
	ASSERT_NE(tooltip, nullptr);
	tooltip->Show(CVec2(100, 400), CTRect<float>(0, 300, 10, 310), nstl::wstring(u"tip"), screen, 300, 4);
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "1");
	EXPECT_EQ(Global("TOOLTIP_X"), "100");
	tooltip->DetachFromParent();
	tooltip->RemoveChildByName("TooltipText");
	tooltip->SetPlacement(5, 5, 0, 0, 3);
	tooltip->Show(CVec2(300, 400), CTRect<float>(0, 300, 10, 310), nstl::wstring(u"tip"), screen, 300, 4);
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "none");
	EXPECT_EQ(Global("TOOLTIP_X"), "100");
	EXPECT_EQ(screen->FindWindow("Tooltip", false), nullptr);
	int32_t x = 0;
	tooltip->GetPlacement(&x, nullptr, nullptr, nullptr);
	EXPECT_EQ(x, 5);
	// A screen that is no window fails the same way.
	CObj<CWindowTooltip> other = dynamic_cast<CWindowTooltip *>(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowTooltip>(1701)));
	NGlobal::SetVar("TOOLTIP_ENABLED", NGlobal::CValue(1), -1);
	other->Show(CVec2(300, 400), CTRect<float>(0, 300, 10, 310), nstl::wstring(u"tip"), nullptr, 300, 4);
	EXPECT_EQ(Global("TOOLTIP_ENABLED"), "none");
}

TEST_F(TooltipTest, TheShowAndHideFlagsFollowTheSequence)
{
	// A show sequence that takes a while: a move of the tooltip.
	CObj<CWindowTooltip> tooltip = dynamic_cast<CWindowTooltip *>(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowTooltip>(1701)));
	ASSERT_NE(tooltip, nullptr);
	EXPECT_FALSE(tooltip->IsShown());
	EXPECT_FALSE(tooltip->IsPending());
	// No states under the name: each start reports its end at once.
	tooltip->StartShow(screen);
	EXPECT_TRUE(tooltip->IsShown());
	EXPECT_FALSE(tooltip->IsPending());
	tooltip->StartHide(screen);
	EXPECT_FALSE(tooltip->IsShown());
	EXPECT_FALSE(tooltip->IsPending());
	// Without a screen nothing reports: pending stays until a sequence ends.
	tooltip->StartShow(nullptr);
	tooltip->StartHide(nullptr);
	EXPECT_FALSE(tooltip->IsShown());
	EXPECT_TRUE(tooltip->IsPending());
	tooltip->OnSequenceFinished();
	EXPECT_FALSE(tooltip->IsPending());
}
} // namespace
