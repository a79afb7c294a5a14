// The message box on the demo boxes screen: built from its records, laid out
// round its text, pictures and buttons, centred on the screen, and answered
// by simulated clicks and keys with the box's id and parameter.
#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/boxes/message_box.h"
#include "platform/debug_output.h"
#include "screens/boxes/tests/boxes_screen_fixture.h"

#include <string>

// Opens boxes on the fixture's screen and checks their geometry, visible buttons and answers.
// Rectangles are read right after the Show call, with no Pump between, so a box must be fully laid
// out when it is returned. Answers take a click or a posted event, then two Pump calls, and land
// in the fixture's received list, which the table-driven tests clear before each case. Expected
// sizes rest on text of 8 units a character and 16 a line, and on a screen of 1024 x 768.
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
using NBoxesTest::BoxesScreenTest;
using NUI::CWindowMessageBox;

// Absolute rectangles let windows with different parents, such as a button and a picture, be
// compared directly. The window must not be null.
CTRect<float> Rect(NUI::IWindow *window) { return window->GetAbsoluteRect(); }

TEST_F(BoxesScreenTest, APlainBoxCentresItsTextAndTwoButtonsTwentyUnitsApart)
{
	// "Hello" is five characters of 8 units, which gives the 40 used below. Button set 3 is both
	// bits: 1 for OK and 2 for Cancel.
	auto *box = dynamic_cast<CWindowMessageBox *>(NUI::ShowMessageBox(screen, nstl::wstring(u"Hello"), 7, 1234, 3));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(screen->FindWindow("MessageBox", false), box);
	EXPECT_TRUE(box->IsModal());
	// A text of 40 x 16, two buttons of 96 x 28 under it: 212 x 64 of
	// content in a frame 16 wider on each side, centred on the screen.
	EXPECT_EQ(Rect(box), CTRect<float>(390, 336, 634, 432));
	const CTRect<float> ok = Rect(box->GetOkButton());
	const CTRect<float> cancel = Rect(box->GetCancelButton());
	EXPECT_EQ(cancel.left - ok.right, 20);
	EXPECT_EQ((ok.left + cancel.right) / 2, 512);
	// Box top 336, frame 16, one text line of 16 and a gap of 20 put the buttons at 388.
	EXPECT_EQ(ok.top, 336 + 16 + 16 + 20);
	const CTRect<float> text = Rect(box->GetTextWindow(0));
	EXPECT_EQ(text.left + 20, 512);
	EXPECT_EQ(text.top, 352);
}

// The layout trace of a box (its place, each later text's size) is for the
// console's debug windows, not standard error.
TEST_F(BoxesScreenTest, TheLayoutTraceGoesToTheConsolesDebugChannelNotTheDebuggerOutput)
{
	IConsoleBuffer *buffer = GetConsoleBuffer();
	ASSERT_NE(buffer, nullptr);
	// Drains lines left by earlier boxes, so that what is read later comes from this box alone.
	while (buffer->ReadA(NUI::BOX_LAYOUT_CHANNEL) != nullptr)
	{
	}
	std::string debugger;
	const NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) { debugger += text; });
	auto *box = dynamic_cast<CWindowMessageBox *>(NUI::ShowTitledMessageBox(
		screen, nstl::wstring(u"Title"), nstl::wstring(u"Text"), NWorld::SResources(), 1, 0, CWindowMessageBox::BUTTON_OK));
	// The sink writes to a local string by reference, so the previous one goes back before the
	// first assertion that could leave the test early.
	NPlatform::SetDebugSink(previous);
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(debugger, "");
	std::string traced;
	while (const char *line = buffer->ReadA(NUI::BOX_LAYOUT_CHANNEL))
		traced += std::string(line) + "\n";
	const CTRect<float> rect = Rect(box);
	EXPECT_NE(traced.find("coord " + std::to_string(int(rect.left)) + "," + std::to_string(int(rect.top))), std::string::npos)
		<< traced;
	// A titled box has two texts. The title is the first and is not traced, so this line comes
	// from the body.
	EXPECT_NE(traced.find("text "), std::string::npos) << traced;
}

TEST_F(BoxesScreenTest, OneButtonIsCentredAndTheOtherStaysHidden)
{
	// Set 2 holds only the Cancel bit. The hidden OK button must take no room in the row, or
	// Cancel would sit right of 512.
	auto *box = dynamic_cast<CWindowMessageBox *>(NUI::ShowMessageBox(screen, nstl::wstring(u"Hello"), 1, 0, 2));
	ASSERT_NE(box, nullptr);
	EXPECT_FALSE(box->GetOkButton()->IsVisible());
	ASSERT_TRUE(box->GetCancelButton()->IsVisible());
	const CTRect<float> cancel = Rect(box->GetCancelButton());
	EXPECT_EQ((cancel.left + cancel.right) / 2, 512);
}

TEST_F(BoxesScreenTest, ALongTextWrapsAtFourHundredUnitsAndTheBoxGrowsToItsHeight)
{
	// 60 words of four letters and a space: ten of 40 units on a line of 400.
	std::u16string words;
	for (int i = 0; i < 60; ++i)
		words += u"word ";
	auto *box = dynamic_cast<CWindowMessageBox *>(
		NUI::ShowMessageBox(screen, nstl::wstring(words.c_str()), 1, 0, CWindowMessageBox::BUTTON_OK));
	ASSERT_NE(box, nullptr);
	EXPECT_LE(box->GetTextWindow(0)->GetTextSize().x, 400);
	// 60 words at ten a line make six lines, so the text is 96 high and the whole box 176: text,
	// gap 20, buttons 28 and two frame sides of 16.
	EXPECT_EQ(box->GetTextWindow(0)->GetTextSize().y, 6 * 16);
	EXPECT_EQ(Rect(box).GetSizeY(), 96 + 20 + 28 + 32);
}

TEST_F(BoxesScreenTest, ANullParentGetsNoBox)
{
	EXPECT_EQ(NUI::ShowMessageBox(nullptr, nstl::wstring(u"x"), 1, 0, 1), nullptr);
	EXPECT_EQ(NUI::ShowTitledMessageBox(nullptr, nstl::wstring(u"t"), nstl::wstring(u"x"), NWorld::SResources(), 1, 0, 1),
		nullptr);
	EXPECT_EQ(NUI::ShowItemInfoBox(nullptr, NUI::SItemInfo(), true), nullptr);
}

TEST_F(BoxesScreenTest, ClickedButtonsAnswerWithTheBoxIdAndParameter)
{
	struct SCase
	{
		int32_t buttons;
		bool clickOk;
		const char *answer;
	};
	const SCase cases[] = {
		{3, true, "MB_Yes"},
		{3, false, "MB_No"},
		{1, true, "MB_Yes"},
	};
	for (const SCase &c : cases)
	{
		received.clear();
		auto *box = dynamic_cast<CWindowMessageBox *>(
			NUI::ShowMessageBox(screen, nstl::wstring(u"Take it?"), 41, 900017, c.buttons));
		ASSERT_NE(box, nullptr);
		// Keeps the box alive after the screen lets go of it, while the loop still pumps and
		// checks.
		CObj<CWindowMessageBox> hold = box;
		ClickCentre(c.clickOk ? box->GetOkButton() : box->GetCancelButton());
		// The button's reaction posts its message; the box answers it in
		// the next pass and the answer reaches the screens in the one after.
		Pump();
		Pump();
		ASSERT_EQ(received.size(), 1u) << c.answer;
		EXPECT_EQ(received[0].name, c.answer);
		EXPECT_EQ(received[0].value, 41);
		EXPECT_EQ(received[0].parameter, 900017);
		EXPECT_EQ(screen->FindWindow("MessageBox", false), nullptr);
	}
}

TEST_F(BoxesScreenTest, PostedButtonMessagesAreAnsweredByTheButtonSet)
{
	struct SCase
	{
		int32_t buttons;
		const char *posted;
		const char *answer; // null: closes without an answer
	};
	// The answer depends on the button set as well as the message. A posted Yes becomes MB_No when
	// Cancel is the only button, and closes silently when there are none. No and Cancel are
	// answered even if the set has just OK, and close_window counts as a cancel.
	const SCase cases[] = {
		{2, "MB_Button_Yes", "MB_No"},
		{0, "MB_Button_Yes", nullptr},
		{1, "MB_Button_No", "MB_No"},
		{1, "MB_Button_Cancel", "MB_Cancel"},
		{3, "close_window", "MB_Cancel"},
	};
	for (const SCase &c : cases)
	{
		received.clear();
		NUI::IWindow *box = NUI::ShowMessageBox(screen, nstl::wstring(u"Sure?"), 5, 77, c.buttons);
		ASSERT_NE(box, nullptr);
		CObj<NUI::IWindow> hold = box;
		NInput::CGMOBinding ensureCommand(c.posted);
		NInput::PostEvent(c.posted, 0, 0);
		Pump();
		Pump();
		EXPECT_EQ(screen->FindWindow("MessageBox", false), nullptr) << c.posted;
		// With no answer expected the list is empty, so the case ends before received[0] is read.
		if (c.answer == nullptr)
		{
			EXPECT_TRUE(received.empty());
			continue;
		}
		ASSERT_EQ(received.size(), 1u) << c.posted;
		EXPECT_EQ(received[0].name, c.answer);
		EXPECT_EQ(received[0].value, 5);
		EXPECT_EQ(received[0].parameter, 77);
	}
}

TEST_F(BoxesScreenTest, ATitledBoxShowsOnePicturePerNonZeroResource)
{
	NWorld::SResources resources;
	resources.nWood = 5;
	// A negative amount counts as non-zero: it gets a picture, and its caption keeps the minus
	// sign.
	resources.nGold = -1000;
	auto *box = dynamic_cast<CWindowMessageBox *>(NUI::ShowTitledMessageBox(
		screen, nstl::wstring(u"Chest"), nstl::wstring(u"You found"), resources, 3, 0, CWindowMessageBox::BUTTON_OK));
	ASSERT_NE(box, nullptr);
	ASSERT_EQ(box->GetItemWindows().size(), 2u);
	EXPECT_EQ(box->GetTextWindow(0)->GetTextRef(), nstl::wstring(u"<font face=Impact size=24>Chest"));
	// Texts 0 and 1 are the title and the body; the captions follow from 2 in the order of the
	// pictures, wood before gold.
	EXPECT_EQ(box->GetTextWindow(2)->GetTextRef(), nstl::wstring(u"5"));
	EXPECT_EQ(box->GetTextWindow(3)->GetTextRef(), nstl::wstring(u"-1000"));
	// The row: two cells of 48 with 20 between, centred under the texts;
	// each caption centred under its picture.
	const CTRect<float> first = Rect(box->GetItemWindows()[0]);
	const CTRect<float> second = Rect(box->GetItemWindows()[1]);
	EXPECT_EQ(second.left - first.right, 20);
	const CTRect<float> caption = Rect(box->GetTextWindow(3));
	EXPECT_EQ(caption.top, second.bottom + 2);
	// "-1000" is five characters, 40 units wide, so its middle lies at left + 20. One unit of
	// difference is allowed.
	EXPECT_NEAR((caption.left + caption.left + 40) / 2, (second.left + second.right) / 2, 1);

	// An empty body and no resources still give a box, just without a picture row.
	auto *empty = dynamic_cast<CWindowMessageBox *>(NUI::ShowTitledMessageBox(screen, nstl::wstring(u"Nothing"),
		nstl::wstring(), NWorld::SResources(), 4, 0, CWindowMessageBox::BUTTON_OK));
	ASSERT_NE(empty, nullptr);
	EXPECT_TRUE(empty->GetItemWindows().empty());
}
TEST_F(BoxesScreenTest, ASavedBoxLoadsWithItsIdParameterAndButtonsAndStillAnswers)
{
	CObj<NUI::IWindow> saved = NUI::ShowMessageBox(screen, nstl::wstring(u"Quit?"), 9, 424242, 3);
	ASSERT_TRUE(saved);
	// The original leaves the screen but stays alive through saved. Otherwise it would still be on
	// the screen when the No message is posted, beside the loaded copy.
	screen->RemoveChild(saved);
	CMemoryStream stream;
	{
		// The screen goes along as an owning root, as a saved game holds it.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &saved);
		saver.AddObj(2, &screen);
	}
	stream.Seek(0);
	CObj<NUI::IWindow> loaded;
	CObj<NUI::CWindowScreen> loadedScreen;
	{
		// Reading uses the same ids as writing, 1 for the box and 2 for the screen. Each saver has
		// its own scope, so writing is finished before the stream is rewound.
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
		saver.AddObj(2, &loadedScreen);
	}
	auto *box = dynamic_cast<CWindowMessageBox *>(loaded.GetPtr());
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetBoxId(), 9);
	EXPECT_EQ(box->GetParameter(), 424242);
	EXPECT_EQ(box->GetButtons(), 3);
	EXPECT_EQ(box->GetAbsoluteRect().GetSizeX(), saved->GetAbsoluteRect().GetSizeX());
	ASSERT_NE(box->GetTextWindow(0), nullptr);
	EXPECT_EQ(box->GetTextWindow(0)->GetTextRef(), nstl::wstring(u"Quit?"));
	// The loaded box goes on the live screen, not on loadedScreen, because the fixture pumps and
	// listens there.
	CWindowMessageBox::Place(box, screen);
	NInput::CGMOBinding ensureCommand("MB_Button_No");
	NInput::PostEvent("MB_Button_No", 0, 0);
	Pump();
	Pump();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].name, "MB_No");
	EXPECT_EQ(received[0].value, 9);
	EXPECT_EQ(received[0].parameter, 424242);
}
} // namespace
