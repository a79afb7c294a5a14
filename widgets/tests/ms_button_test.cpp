// Multi-state buttons on the demo widget screen (compiled from its record
// source into the demo data), driven by the shell's mouse messages: the radio
// group pressed at the reset and switched by clicks, the toggle advancing its
// state and setting and removing a global variable through the screen's
// named reactions, a three-state button stepping round its states, the looks
// the mouse chooses, the press that ends outside, the act-on-press mode, a
// record without states refused, and the screen saved and loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"
#include "widgets/background_simple.h"
#include "widgets/button_group.h"
#include "widgets/ms_button.h"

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

// Screen pixels at 1024 x 768: the panel is centred, so its corner is (212, 184).
const CVec2 TOGGLE(316, 300);
const CVec2 SPEED(476, 300);
const CVec2 FIRST(300, 384);
const CVec2 SECOND(420, 384);
const CVec2 THIRD(540, 384);
const CVec2 EMPTY(700, 500);

class CNotifyLog : public CObjectBase, public IButtonNotify
{
	OBJECT_BASIC_METHODS(CNotifyLog);

public:
	void OnRelease(NUI::IWindow *) override { log.push_back("release"); }
	void OnPress(NUI::IWindow *) override { log.push_back("press"); }
	void OnMouseEnter(NUI::IWindow *) override { log.push_back("enter"); }
	void OnMouseLeave(NUI::IWindow *) override { log.push_back("leave"); }
	void OnStateChange(NUI::IWindow *) override { log.push_back("state"); }
	std::vector<std::string> log;
};

class MSButtonTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		NGlobal::RemoveVar("DemoToggle");
		NGlobal::RemoveVar("DemoPick");
		NGlobal::RemoveVar("DemoSpeed");
		NUI::CUIFactory factory;
		screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(801), nullptr, nullptr);
		ASSERT_TRUE(screen);
	}
	void TearDown() override
	{
		screen = nullptr;
		NGlobal::RemoveVar("DemoToggle");
		NGlobal::RemoveVar("DemoPick");
		NGlobal::RemoveVar("DemoSpeed");
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	CWindowMSButton *Button(const char *name) { return dynamic_cast<CWindowMSButton *>(screen->GetChild(name, true)); }
	void Send(const char *message, const CVec2 &point)
	{
		screen->ProcessMessage(NInput::MakeMessage(message,
			NInput::PackMousePosition(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)), 0,
			GMK_MOUSE_WINDOW_EVENT));
	}
	void Click(const CVec2 &point)
	{
		Send("win_mouse_move", point);
		Send("win_left_button_down", point);
		Send("win_left_button_up", point);
		// A frame passes: the click's sequences play to their end.
		screen->Segment(40);
	}
	std::vector<int32_t> RadioStates()
	{
		return {Button("First")->GetButtonState(), Button("Second")->GetButtonState(), Button("Third")->GetButtonState()};
	}
	static std::string Global(const char *name)
	{
		const nstl::wstring value = NGlobal::GetVar(name, NGlobal::CValue(nstl::wstring(u"none"))).GetString();
		return std::string(value.begin(), value.end());
	}

	CObj<NUI::IWindow> screen;
};

TEST_F(MSButtonTest, TheRadioGroupStartsAtItsTopLeftMemberAndClicksMoveTheSelection)
{
	for (const char *name : {"First", "Second", "Third"})
		ASSERT_NE(Button(name), nullptr) << name;
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{1, 0, 0}));
	CButtonGroup *group = Button("First")->GetGroup();
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(group, Button("Third")->GetGroup());
	EXPECT_EQ(group->GetMemberCount(), 3);

	Click(SECOND);
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{0, 1, 0}));
	EXPECT_EQ(Global("DemoPick"), "second");
	Click(THIRD);
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{0, 0, 1}));
	EXPECT_EQ(Global("DemoPick"), "third");
	// The selected member refuses to advance: clicking it changes nothing.
	NGlobal::RemoveVar("DemoPick");
	Click(THIRD);
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{0, 0, 1}));
	// The toggle is in no group.
	EXPECT_EQ(Button("Toggle")->GetGroup(), nullptr);
}

TEST_F(MSButtonTest, TheToggleAdvancesOnReleaseAndRunsTheReactionOfItsNewState)
{
	CWindowMSButton *toggle = Button("Toggle");
	ASSERT_NE(toggle, nullptr);
	CObj<CNotifyLog> notify = new CNotifyLog;
	toggle->SetNotify(notify);
	EXPECT_EQ(toggle->GetButtonState(), 0);

	Send("win_mouse_move", TOGGLE);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_HOVER);
	Send("win_left_button_down", TOGGLE);
	// Acting on release: the press only shows the pressed look.
	EXPECT_EQ(toggle->GetButtonState(), 0);
	EXPECT_TRUE(toggle->IsPressedState());
	EXPECT_EQ(Global("DemoToggle"), "none");
	Send("win_left_button_up", TOGGLE);
	EXPECT_EQ(toggle->GetButtonState(), 1);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_HOVER);
	EXPECT_EQ(Global("DemoToggle"), "on");
	// The background shown is the hover look of state 1.
	EXPECT_EQ(toggle->GetBackground(), toggle->GetStateLooks(1)->looks[CWindowMSButton::LOOK_HOVER].pBackground.GetPtr());
	Send("win_mouse_move", EMPTY);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_NORMAL);
	EXPECT_EQ(notify->log, (std::vector<std::string>{"enter", "press", "state", "release", "leave"}));

	Click(TOGGLE);
	EXPECT_EQ(toggle->GetButtonState(), 0);
	EXPECT_EQ(Global("DemoToggle"), "none");

	// The records leave the disabled look empty: it shows the normal one.
	toggle->Enable(false);
	EXPECT_EQ(toggle->GetLastLook(), CWindowMSButton::LOOK_DISABLED);
	EXPECT_NE(toggle->GetBackground(), nullptr);
	Click(TOGGLE);
	EXPECT_EQ(toggle->GetButtonState(), 0);
	toggle->Enable(true);
	EXPECT_EQ(toggle->GetLastLook(), CWindowMSButton::LOOK_NORMAL);
}

TEST_F(MSButtonTest, AThreeStateButtonStepsRoundItsStatesAndShowsItsNormalLookForTheOthers)
{
	CWindowMSButton *speed = Button("Speed");
	ASSERT_NE(speed, nullptr);
	const char *expected[] = {"normal", "fast", "slow", "normal"};
	for (int click = 0; click < 4; ++click)
	{
		Click(SPEED);
		EXPECT_EQ(speed->GetButtonState(), (click + 1) % 3);
		EXPECT_EQ(Global("DemoSpeed"), expected[click]);
	}
	// Only the normal looks are in the records: hover, pressed, disabled and
	// right-pressed show parts made from the normal look's records.
	for (int32_t state = 0; state < 3; ++state)
		for (int32_t look = 0; look < CWindowMSButton::LOOK_COUNT; ++look)
		{
			const CWindowMSButton::SLook &shown = speed->GetStateLooks(state)->looks[look];
			ASSERT_NE(shown.pBackground, nullptr) << state << " " << look;
			EXPECT_NE(dynamic_cast<NWidgets::CBackgroundSimpleTexture *>(shown.pBackground.GetPtr()), nullptr);
		}
	EXPECT_NE(speed->GetStateLooks(0)->looks[1].pBackground, speed->GetStateLooks(0)->looks[0].pBackground);
	EXPECT_EQ(speed->GetStateByName("fast"), 2);
}

// A text given from outside shows until the next look change, when the
// look's own text comes back; a caption given at run time follows the
// look's text through every look, as the record's caption does.
TEST_F(MSButtonTest, AGivenTextLastsUntilTheNextLookAndACaptionThroughAll)
{
	CWindowMSButton *toggle = Button("Toggle");
	ASSERT_NE(toggle, nullptr);
	const nstl::wstring own = toggle->GetText();
	toggle->SetText(u"For now");
	EXPECT_EQ(toggle->GetText(), nstl::wstring(u"For now"));
	Send("win_mouse_move", TOGGLE);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_HOVER);
	EXPECT_EQ(toggle->GetText(), own) << "the hover look shows its own text";

	toggle->SetCaption(u" 7");
	EXPECT_EQ(toggle->GetText(), own + nstl::wstring(u" 7"));
	Send("win_mouse_move", EMPTY);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_NORMAL);
	EXPECT_EQ(toggle->GetText(), own + nstl::wstring(u" 7"));
	toggle->Enable(false);
	EXPECT_EQ(toggle->GetText(), own + nstl::wstring(u" 7"));
}

TEST_F(MSButtonTest, APressThatLeavesAndEndsOutsideRunsNothing)
{
	CWindowMSButton *toggle = Button("Toggle");
	CObj<CNotifyLog> notify = new CNotifyLog;
	toggle->SetNotify(notify);
	Send("win_mouse_move", TOGGLE);
	Send("win_left_button_down", TOGGLE);
	// The press captured the button: moves with the button held reach it.
	toggle->OnMouseMove(EMPTY, 1);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_NORMAL);
	toggle->OnMouseMove(TOGGLE, 1);
	EXPECT_EQ(toggle->GetCurrentLook(), CWindowMSButton::LOOK_PRESSED);
	toggle->OnMouseMove(EMPTY, 1);
	Send("win_left_button_up", EMPTY);
	EXPECT_EQ(toggle->GetButtonState(), 0);
	EXPECT_EQ(Global("DemoToggle"), "none");
	// Leaving showed look 0, so the release found no pressed look to end.
	EXPECT_EQ(notify->log, (std::vector<std::string>{"enter", "press", "leave", "leave"}));
}

TEST_F(MSButtonTest, StatesByIndexAndByName)
{
	CWindowMSButton *toggle = Button("Toggle");
	toggle->SetButtonState(5);
	EXPECT_EQ(toggle->GetButtonState(), 1);
	toggle->SetButtonState(-1);
	EXPECT_EQ(toggle->GetButtonState(), 1);
	EXPECT_EQ(Global("DemoToggle"), "none"); // no effects
	EXPECT_EQ(toggle->GetStateByName("on"), 1);
	EXPECT_EQ(toggle->GetStateByName("o"), -1);
	EXPECT_EQ(toggle->GetStateByName("off"), 0);
	// Switching runs the new state's reaction.
	toggle->SwitchState(1);
	EXPECT_EQ(Global("DemoToggle"), "on");
	toggle->ForceLook(CWindowMSButton::LOOK_PRESSED, true);
	EXPECT_TRUE(toggle->IsPressedState());
	toggle->ForceLook(0, false);
	EXPECT_FALSE(toggle->IsPressedState());
}

TEST_F(MSButtonTest, ActingOnThePressAdvancesBeforeTheEffects)
{
	// A look of the toggle's kind that acts on the press.
	NDb::SWindowMSButtonShared *look = NDb::Get<NDb::SWindowMSButtonShared>(801);
	ASSERT_NE(look, nullptr);
	look->nActOnRelease = 0;
	// On a press the forward flag goes to the named run as stored: set, it
	// starts a new run.
	NDb::SWindowMSButton *record = NDb::Get<NDb::SWindowMSButton>(801);
	ASSERT_NE(record, nullptr);
	record->states[1].bForward = 1;
	CObj<NUI::CWindow> made = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowMSButton>(801));
	CWindowMSButton *button = dynamic_cast<CWindowMSButton *>(made.GetPtr());
	ASSERT_NE(button, nullptr);
	screen->AddChild(button, false);
	button->Reposition(CTRect<float>(0, 0, 1024, 768));
	CObj<CNotifyLog> notify = new CNotifyLog;
	button->SetNotify(notify);
	const CVec2 inside(button->GetAbsoluteRect().left + 5, button->GetAbsoluteRect().top + 5);
	EXPECT_TRUE(button->OnButtonDown(inside, 1));
	EXPECT_EQ(button->GetButtonState(), 1);
	EXPECT_EQ(Global("DemoToggle"), "on");
	EXPECT_TRUE(button->OnButtonUp(inside, 1));
	EXPECT_EQ(button->GetButtonState(), 1);
	EXPECT_EQ(button->GetCurrentLook(), CWindowMSButton::LOOK_HOVER);
	EXPECT_EQ(notify->log, (std::vector<std::string>{"state", "press", "release", "enter"}));

	// Any other mode: looks and notices, no click.
	look->nActOnRelease = 2;
	EXPECT_TRUE(button->OnButtonDown(inside, 1));
	EXPECT_TRUE(button->OnButtonUp(inside, 1));
	EXPECT_EQ(button->GetButtonState(), 1);
	look->nActOnRelease = 1;
}

TEST_F(MSButtonTest, AButtonWithoutStatesIsRefusedWithAMessage)
{
	CObj<NDb::SWindowMSButtonShared> look = new NDb::SWindowMSButtonShared;
	CObj<NDb::SWindowMSButton> record = new NDb::SWindowMSButton;
	record->shared = look.GetPtr();
	record->szName = "Empty";
	record->PostLoad();
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
	EXPECT_EQ(NUI::CreateWindowByDesc(record), nullptr);
	const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(line, nullptr);
	EXPECT_NE(std::string(line).find("\"Empty\""), std::string::npos) << line;

	// One look but no click states: refused as well.
	look->states.resize(1);
	EXPECT_EQ(NUI::CreateWindowByDesc(record), nullptr);
	record->states.resize(1);
	CObj<NUI::CWindow> made = NUI::CreateWindowByDesc(record);
	EXPECT_NE(made, nullptr);
}

TEST_F(MSButtonTest, TheScreenIsSavedAndLoadedWithItsButtonStates)
{
	Click(TOGGLE);
	Click(THIRD);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &screen);
	}
	stream.Seek(0);
	CObj<NUI::IWindow> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	loaded->AfterLoad();
	screen = loaded;
	EXPECT_EQ(Button("Toggle")->GetButtonState(), 1);
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{0, 0, 1}));
	EXPECT_EQ(Button("Toggle")->GetSequenceHandle(), 0);
	// The loaded buttons still click.
	NGlobal::RemoveVar("DemoPick");
	Click(FIRST);
	EXPECT_EQ(RadioStates(), (std::vector<int32_t>{1, 0, 0}));
	EXPECT_EQ(Global("DemoPick"), "first");
}
} // namespace
