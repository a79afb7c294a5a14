// The window screen: mouse messages in screen pixels, the reactions and
// checks its records make, the screen's script and owner, and the screen
// saved and loaded.
#include <functional>

#include "main/game_messages.h"
#include "misc/singletons.h"
#include "ui/tests/screen_test_fixture.h"

namespace NWindowScreenTest
{
namespace
{
using namespace NScreenTest;
using TLog = std::vector<std::string>;

// A radio group that says when it is pressed.
class CTestGroup : public NUI::IButtonGroup
{
	OBJECT_BASIC_METHODS(CTestGroup);

public:
	void Press() override { Log().push_back("group pressed"); }
};

// The debug service with one shared window, the console.
class CTestDebug : public CObjectBase, public NUI::IDebugWindows
{
	OBJECT_NOCOPY_METHODS(CTestDebug);

public:
	NUI::IWindow *GetConsoleWindow() override { return pConsole.GetPtr(); }
	NUI::IWindow *GetDebugContainer() override { return nullptr; }
	NUI::IWindow *GetStatsWindow() override { return nullptr; }
	CObj<NUI::CWindow> pConsole;
};

// The button's centre (150, 125 virtual) on the 800 x 600 display.
constexpr int32_t BUTTON_X = 117, BUTTON_Y = 97;

TEST_F(ScreenTest, MouseMessagesReachTheTreeInVirtualUnits)
{
	EXPECT_TRUE(screen->ProcessMessage(MouseMessage("win_left_button_down", BUTTON_X, BUTTON_Y)));
	EXPECT_EQ(TakeLog(), (TLog{"Panel down 149.76,124.16 1", "Button down 149.76,124.16 1"}));
	EXPECT_EQ(screen->GetPressedButtons(), 1);
	// Released anywhere, the captured button gets it.
	EXPECT_TRUE(screen->ProcessMessage(MouseMessage("win_left_button_up", 5, 5)));
	EXPECT_EQ(screen->GetPressedButtons(), 0);
	// A press beyond the screen's right edge is not delivered; the release is,
	// and finds nothing captured.
	EXPECT_FALSE(screen->ProcessMessage(MouseMessage("win_left_button_down", 810, 10)));
	EXPECT_EQ(screen->GetPressedButtons(), 0);
	EXPECT_FALSE(screen->ProcessMessage(MouseMessage("win_left_button_up", 810, 10)));
	EXPECT_TRUE(TakeLog().empty());
	// A right double click inside is handled even when no window takes it;
	// a left one is not.
	EXPECT_TRUE(screen->ProcessMessage(MouseMessage("win_right_button_dblclk", 700, 20)));
	EXPECT_FALSE(screen->ProcessMessage(MouseMessage("win_left_button_dblclk", 700, 20)));
	// Enabling clears the pressed buttons.
	screen->ProcessMessage(MouseMessage("win_right_button_down", 700, 20));
	EXPECT_EQ(screen->GetPressedButtons(), 2);
	screen->Enable(true);
	EXPECT_EQ(screen->GetPressedButtons(), 0);
}

TEST_F(ScreenTest, SimpleReactionsSetRemoveSendAndSwitch)
{
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SARSetGlobalVar>(1)));
	EXPECT_FLOAT_EQ(NGlobal::GetVar("ui_test_speed", NGlobal::CValue()).GetFloat(), 1.5f);
	EXPECT_EQ(Var("ui_test_speed"), "1.5");
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SARRemoveGlobalVar>(1)));
	EXPECT_EQ(Var("ui_test_speed"), "unset");

	// A window listens to the game message (a binding makes its command).
	NInput::CGMOBinding listener("ui_test_ping");
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SARSendGameMessage>(1)));
	SGameMessage posted;
	ASSERT_TRUE(NInput::GetMessage(&posted));
	EXPECT_TRUE(listener.Matches(posted));
	EXPECT_EQ(posted.value, 7);
	EXPECT_EQ(posted.kind, GMK_KEY_WINDOW_EVENT);

	// The UI message shows the hidden window; nobody handles an unknown one.
	EXPECT_FALSE(Find("Hidden")->IsVisible());
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SARSendUIMessage>(1)));
	EXPECT_TRUE(Find("Hidden")->IsVisible());
	EXPECT_FALSE(screen->RunReactionRecord("", NDb::Get<NDb::SARSendUIMessage>(2)));

	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SARSwitchTab>(1)));
	EXPECT_EQ(Find<CProbeTabs>("Tabs")->nActive, 2);
	// A window that is no tab control is left alone.
	EXPECT_FALSE(screen->RunReactionRecord("", NDb::Get<NDb::SARSwitchTab>(2)));
	EXPECT_EQ(Find<CProbeTabs>("Tabs")->nActive, 2);
}

TEST_F(ScreenTest, ComplexReactionsRunTheBranchTheirCheckPicks)
{
	// Complex reaction n checks: 1 the button enabled, 2 the hidden window
	// visible, 3 tab 2 active, 4 the screen script's Two(), 5 a script that
	// does not compile, 6 the owner's check.
	struct SCase
	{
		const char *what;
		int32_t reaction;
		std::function<void()> before;
		const char *branch;
	};
	const SCase cases[] = {
		{"enabled button", 1, [] {}, "one"},
		{"disabled button", 1, [&] { Find("Button")->Enable(false); }, "zero"},
		{"enabled but hidden button", 1, [&] { Find("Button")->Enable(true), Find("Button")->Show(false); }, "zero"},
		{"hidden window", 2, [] {}, "zero"},
		{"shown window", 2, [&] { Find("Hidden")->Show(true); }, "one"},
		{"first tab", 3, [] {}, "zero"},
		{"tab 2", 3, [&] { Find<CProbeTabs>("Tabs")->nActive = 2; }, "one"},
		{"tab 2 of a hidden control", 3, [&] { Find("Panel")->Show(false); }, "zero"},
		{"script", 4, [] {}, "two"},
		{"script error", 5, [] {}, "error"},
		{"owner", 6, [] {}, "two"},
	};
	for (const SCase &test : cases)
	{
		test.before();
		NGlobal::RemoveVar("ui_branch");
		EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SMessageReactionComplex>(test.reaction))) << test.what;
		EXPECT_EQ(Var("ui_branch"), test.branch) << test.what;
	}
	// The script's error went to the console.
	const std::vector<std::string> lines = DrainConsole(2);
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back().rfind("Script error: ", 0), 0u) << lines.back();
}

TEST_F(ScreenTest, EveryStageOfAComplexReactionRuns)
{
	// Before: set ui_a, fail, (set ui_c); the branch; after: set ui_after.
	EXPECT_FALSE(screen->RunReactionRecord("", NDb::Get<NDb::SMessageReactionComplex>(7)));
	EXPECT_EQ(Var("ui_a"), "1");
	EXPECT_EQ(Var("ui_c"), "unset");
	EXPECT_EQ(Var("ui_branch"), "zero");
	EXPECT_EQ(Var("ui_after"), "1");
	// A check whose answer has no branch, with nothing around it: true.
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SMessageReactionComplex>(8)));
}

TEST_F(ScreenTest, ProgrammedReactionsAskTheOwnerFirst)
{
	EXPECT_TRUE(screen->RunProgrammedReaction("Slider", "named_set"));
	EXPECT_EQ(Var("ui_named"), "ran");
	EXPECT_TRUE(screen->RunProgrammedReaction("Slider", "owned"));
	EXPECT_FALSE(screen->RunProgrammedReaction("Slider", "unknown"));
	EXPECT_EQ(TakeLog(), (TLog{"owner Slider named_set", "owner Slider owned", "owner Slider unknown"}));
}

TEST_F(ScreenTest, AScriptThatFailsLeavesTheScreenWithoutAHost)
{
	EXPECT_NE(screen->GetScriptHost(), nullptr);
	NDb::SScript *script = NDb::Get<NDb::SScript>(1);
	script->szText = "function (";
	CObj<NUI::IWindow> broken = factory->CreateScreen(NDb::Get<STestScreen>(SCREEN), nullptr, nullptr);
	EXPECT_EQ(dynamic_cast<NUI::CWindowScreen *>(broken.GetPtr())->GetScriptHost(), nullptr);
	// Without a host the script check answers 0.
	NGlobal::RemoveVar("ui_branch");
	dynamic_cast<NUI::IScreen *>(broken.GetPtr())->RunReactionRecord("", NDb::Get<NDb::SMessageReactionComplex>(4));
	EXPECT_EQ(Var("ui_branch"), "zero");
}

TEST_F(ScreenTest, TextViewsAndSegmentWindowsAreReachedByName)
{
	screen->SetTextViewValue("Info", u"nested");
	EXPECT_TRUE(Find<CProbeTextView>("Info")->wszShown == nstl::wstring(u"nested"));
	screen->SetTextViewValue("Panel", u"not a text view"); // does nothing
	screen->RegisterForSegment(Find("Slider"), true);
	EXPECT_TRUE(screen->IsRegisteredForSegment(Find("Slider")));
	screen->RegisterForSegment(Find("Slider"), false);
	EXPECT_FALSE(screen->IsRegisteredForSegment(Find("Slider")));
}

TEST_F(ScreenTest, TheScreenIsSavedAndLoadedWithItsReactionsAndScript)
{
	screen->ProcessMessage(MouseMessage("win_left_button_down", BUTTON_X, BUTTON_Y));
	SaveAndLoad();
	EXPECT_EQ(screen->GetPressedButtons(), 0);
	EXPECT_EQ(Find("Button")->GetParent(), Find("Panel"));
	EXPECT_TRUE(screen->RunProgrammedReaction("Slider", "named_set"));
	EXPECT_EQ(Var("ui_named"), "ran");
	// The script host came back with its functions.
	EXPECT_TRUE(screen->RunReactionRecord("", NDb::Get<NDb::SMessageReactionComplex>(4)));
	EXPECT_EQ(Var("ui_branch"), "two");
}
TEST_F(ScreenTest, ButtonGroupsAreKeptPerParentAndPressedAfterLoading)
{
	NUI::IWindow *panel = Find("Panel");
	NUI::IButtonGroup *group = screen->GetButtonGroup(1, nullptr, panel);
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(screen->GetButtonGroup(1, Find("Button"), panel), group);
	EXPECT_NE(screen->GetButtonGroup(2, nullptr, panel), group);
	EXPECT_NE(screen->GetButtonGroup(1, nullptr, Find("Slider")), group);
	TakeLog();
	SaveAndLoad();
	EXPECT_EQ(TakeLog(), (TLog{"group pressed", "group pressed", "group pressed"}));
}

TEST_F(ScreenTest, ActivatingTwiceAddsTheDebugWindowsOnce)
{
	CObj<CTestDebug> debug = new CTestDebug();
	debug->pConsole = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(HIDDEN));
	debug->pConsole->SetName("Console");
	SetSingleton(debug, NUI::IDebugWindows::SINGLETON_ID);
	const int32_t children = screen->GetChildCount();
	screen->Activate(true);
	screen->Activate(true);
	EXPECT_EQ(screen->GetChildCount(), children + 1);
	EXPECT_EQ(debug->pConsole->GetParent(), screen.GetPtr());
	SetSingleton(nullptr, NUI::IDebugWindows::SINGLETON_ID);
}
} // namespace

REGISTER_CLASS(NUI::IButtonGroup::CLASS_ID, CTestGroup)
} // namespace NWindowScreenTest
