// The dialogue panel on the demo boxes screen: placed at the bottom of the
// screen window under a top window, speaking a looping two-speaker script
// one line each ten steps with the speaker's picture, catching clicks, and
// asking its screen to close it.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "screens/dialogs/dialog_panel.h"
#include "ui/tests/ml_test_font.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"
#include "widgets/static_text.h"
#include "scene2d/rect_list.h"

// ScreenDialogs is the unit that registers CDialogTop and CDialogPanel by class id; the units
// above it are named here in the same way for the records, screen and widgets the test uses.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenDialogs)

namespace
{
// Gives each test a fresh screen built from record 2001 of the mounted data, at 1024 x 768 and
// with a fixed font table. The cases drive the panel by calling Advance or ProcessMessage directly
// and read the outcome from the child windows or the message queue.
class DialogPanelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Records cached by an earlier test must go before this test's data is mounted.
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		// The queue outlives a single test, and a leftover message could spoil the counts of
		// HideRequests.
		NInput::ClearMessages();
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(2001), nullptr, nullptr);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
		pictureA = NDb::Get<NDb::STexture>(1248);
		pictureB = NDb::Get<NDb::STexture>(1249);
	}
	// The screen goes before the factory that made it, and the global font table is put back while
	// the fixture's own table still exists; otherwise the global pointer would outlive the object.
	void TearDown() override
	{
		NInput::ClearMessages();
		screen = nullptr;
		factory = nullptr;
		NUI::SetMLFontTable(previous);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
	// How many "hide_dialog" messages are queued (the queue is emptied).
	int HideRequests()
	{
		int count = 0;
		SGameMessage message;
		// Messages that do not match are dropped as well. The limit of 100 keeps a queue that
		// never runs dry from hanging the test.
		for (int guard = 0; guard < 100 && NInput::GetMessage(&message); ++guard)
			if (hide.Matches(message))
				++count;
		return count;
	}
	// The picture the speaker's window draws.
	static NDb::CResource *Picture(NUI::IWindow *view)
	{
		// Remembers the texture of the last element drawn, or null if the window drew none.
		struct SPictureLog : NUI::IUIVisitor
		{
			void DrawElement(NDb::CResource *texture, int32_t, const SRectList &) override { drawn = texture; }
			NDb::CResource *drawn = nullptr;
		} visitor;
		view->Draw(&visitor);
		return visitor.drawn;
	}
	static nstl::wstring TextOf(NUI::IWindow *window)
	{
		// A null or differently typed window gives the marker text, so the comparison fails
		// readably instead of crashing.
		auto *text = dynamic_cast<NWidgets::CWindowStaticText *>(window);
		return text ? text->GetTextRef() : nstl::wstring(u"(no text window)");
	}

	// Made first: a message posted by name reaches only commands that exist.
	NInput::CGMOBinding hide{"hide_dialog"};
	NUITest::CFixedFontTable fonts;
	// The table that was in place before SetUp, given back in TearDown.
	NUI::IMLFontTable *previous = nullptr;
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> screen;
	NDb::STexture *pictureA = nullptr;
	NDb::STexture *pictureB = nullptr;
};

TEST_F(DialogPanelTest, ThePanelSitsAtTheBottomUnderItsTopWindow)
{
	NUI::IWindow *panel = NUI::CreateDialogPanel(screen, pictureA, pictureB, nstl::wstring(u"Ann"),
		nstl::wstring(u"Bob"), nstl::wstring(u"Ann:hello<br>"));
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(screen->FindWindow("DialogPanel", false), panel);
	NUI::IWindow *top = screen->FindWindow("DialogTop", false);
	ASSERT_NE(top, nullptr);
	// The record's height is 96, so CreateDialogPanel puts the upper edge at 768 - 96 = 672.
	EXPECT_EQ(panel->GetAbsoluteRect(), CTRect<float>(0, 768 - 96, 1024, 768));
	EXPECT_EQ(top->GetAbsoluteRect().top, 0);
	// A null screen window is answered before any window is made.
	EXPECT_EQ(NUI::CreateDialogPanel(nullptr, pictureA, pictureB, nstl::wstring(), nstl::wstring(), nstl::wstring()),
		nullptr);
}

TEST_F(DialogPanelTest, TwoSpeakersTakeTurnsEveryTenStepsAndTheTalkLoops)
{
	auto *panel = dynamic_cast<NUI::CDialogPanel *>(NUI::CreateDialogPanel(screen, pictureA, pictureB,
		nstl::wstring(u"Ann"), nstl::wstring(u"Bob"), nstl::wstring(u"Ann:hello<br>Bob:bye<br>")));
	ASSERT_NE(panel, nullptr);
	NUI::IWindow *text = panel->GetChild("Text", false);
	NUI::IWindow *view = panel->GetChild("View", false);
	ASSERT_TRUE(text && view);
	struct SExpect
	{
		// Counted from 0: the Advance call after which the panel is looked at.
		int step;
		const char16_t *line;
		bool pictureA;
	};
	// Calls 0 to 9 show Ann's line, 10 to 19 Bob's, and 20 is Ann's again once the script has come
	// full circle. Steps 9, 10, 19 and 20 sit on the switches, so a timer that is off by one fails
	// here.
	const SExpect expected[] = {{0, u"hello<br>", true}, {9, u"hello<br>", true}, {10, u"bye<br>", false},
		{19, u"bye<br>", false}, {20, u"hello<br>", true}, {30, u"bye<br>", false}};
	int step = 0;
	for (const SExpect &e : expected)
	{
		// The step carries over between rows, and the bound is inclusive: the row for 9 is checked
		// after ten calls in all.
		for (; step <= e.step; ++step)
			panel->Advance();
		EXPECT_EQ(TextOf(text), nstl::wstring(u"<color=green><font face=System size=30>") + e.line) << e.step;
		EXPECT_EQ(Picture(view), e.pictureA ? pictureA : pictureB) << e.step;
	}
	// A reset starts again from the first line.
	panel->ResetState();
	// The last row stopped just after Bob's line was put up, with 9 steps left on the timer. One
	// call can show Ann's line only if ResetState cleared the timer as well as restoring the
	// script.
	panel->Advance();
	EXPECT_EQ(TextOf(text), nstl::wstring(u"<color=green><font face=System size=30>hello<br>"));
}

TEST_F(DialogPanelTest, AScriptWithoutDelimitersGivesEmptyLinesAndKeepsRunning)
{
	auto *panel = dynamic_cast<NUI::CDialogPanel *>(NUI::CreateDialogPanel(
		screen, pictureA, pictureB, nstl::wstring(u"Ann"), nstl::wstring(u"Bob"), nstl::wstring(u"no delimiters")));
	ASSERT_NE(panel, nullptr);
	// Twenty-five calls fetch a line three times, at 0, 10 and 20. The first fetch adds a colon;
	// the later ones take "no delimiters" as the speaker, who matches neither name. No '>' is ever
	// found, so the line stays empty and just the markup prefix is left.
	for (int i = 0; i < 25; ++i)
		panel->Advance();
	EXPECT_EQ(TextOf(panel->GetChild("Text", false)), nstl::wstring(u"<color=green><font face=System size=30>"));
}

TEST_F(DialogPanelTest, ClicksStopAtTheDialogAndConfirmingAsksForItsClose)
{
	NUI::IWindow *panel = NUI::CreateDialogPanel(screen, pictureA, pictureB, nstl::wstring(u"Ann"),
		nstl::wstring(u"Bob"), nstl::wstring(u"Ann:hi>"));
	NUI::IWindow *top = screen->FindWindow("DialogTop", false);
	ASSERT_TRUE(panel && top);
	// Named before its messages are made, for the same reason as the fixture's hide binding.
	NInput::CGMOBinding clickCommand("win_left_button_down");
	EXPECT_TRUE(top->ProcessMessage(NInput::MakeMessage("win_left_button_down", 0, 0, GMK_MOUSE_WINDOW_EVENT)));
	EXPECT_TRUE(panel->ProcessMessage(NInput::MakeMessage("win_left_button_down", 0, 0, GMK_MOUSE_WINDOW_EVENT)));
	// The counts below start from an empty queue.
	NInput::ClearMessages();
	for (const char *name : {"Dialog_Ok", "EndOfTurn", "close_window"})
	{
		NInput::CGMOBinding command(name);
		EXPECT_TRUE(panel->ProcessMessage(NInput::MakeMessage(name, 0, 0, GMK_KEY_WINDOW_EVENT))) << name;
		// Counting also empties the queue, so each command has to account for exactly one request
		// of its own.
		EXPECT_EQ(HideRequests(), 1) << name;
	}
	// Without a parent the confirmation is taken and nothing is asked.
	CObj<NUI::CDialogPanel> alone = new NUI::CDialogPanel(
		nullptr, pictureA, pictureB, nstl::wstring(u"Ann"), nstl::wstring(u"Bob"), nstl::wstring(u"Ann:hi>"));
	// Set up from the same record but never added to a window, so GetParent is null and OnClose
	// takes the command without posting.
	alone->InitByDesc(NDb::Get<NDb::SWindowSimple>(NUI::CDialogPanel::RECORD));
	NInput::CGMOBinding ok("Dialog_Ok");
	EXPECT_TRUE(alone->ProcessMessage(NInput::MakeMessage("Dialog_Ok", 0, 0, GMK_KEY_WINDOW_EVENT)));
	EXPECT_EQ(HideRequests(), 0);
}
} // namespace
