// A window tree built from the demo data's UI records (compiled by the record
// compiler): placement on the virtual screen at two window sizes, the routing
// of presses, releases, moves, double clicks, captures, focus and game
// messages, UI messages, and the tree saved and loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "ui/ui_message.h"
#include "ui/tests/ui_test_window.h"
#include "ui/virtual_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
REGISTER_CLASS(0x110772C1, NUITest::CTestWindow)

namespace NWindowTreeTest
{
namespace
{
using namespace NUI;
using NUITest::Log;

const CVec2 OK_CENTRE(382, 494);
const CVec2 CANCEL_CENTRE(642, 494);
const CVec2 PANEL_EMPTY(320, 240);

class WindowTreeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		SetScreenSizeGlobal(1024, 768);
		SetScreenOriginGlobal(0, 0);
		RegisterUIMessageHandlers();
		root = Build();
		ASSERT_TRUE(root);
		Log().clear();
	}
	void TearDown() override
	{
		root = nullptr;
		NDataStorage::Shutdown();
		NDb::ClearCache();
		SetScreenSizeGlobal(1024, 768);
	}

	static CObj<CWindow> Build()
	{
		CObj<CWindow> tree = CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(1));
		if (tree)
			tree->Reposition(CTRect<float>(0, 0, 1024, 768));
		return tree;
	}
	CWindow *Find(const char *name) { return dynamic_cast<CWindow *>(root->GetChild(name, true)); }
	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log;
		log.swap(Log());
		return log;
	}

	CObj<CWindow> root;
};

using TLog = std::vector<std::string>;

TEST_F(WindowTreeTest, WindowsArePlacedByTheirAlignmentsOnTheVirtualScreen)
{
	struct SCase
	{
		const char *name;
		CTRect<float> rect;
	};
	const SCase cases[] = {
		{"Panel", CTRect<float>(312, 234, 712, 534)},        // centred
		{"OkButton", CTRect<float>(332, 474, 432, 514)},     // size and vertical alignment from its look
		{"CancelButton", CTRect<float>(592, 474, 692, 514)}, // against the right edge, 20 in
		{"Shape", CTRect<float>(462, 294, 562, 394)},
		{"Dialog", CTRect<float>(100, 50, 924, 718)},        // stretched between the margins
		{"StatusBar", CTRect<float>(0, 736, 1024, 768)},     // stretched along the bottom
	};
	// The virtual screen does not depend on the display: the same placement
	// at two window sizes, and picking by screen pixels finds the same window.
	const CVec2 displays[] = {CVec2(800, 600), CVec2(1920, 1080)};
	for (const CVec2 &display : displays)
	{
		SetScreenSizeGlobal(display.x, display.y);
		root->Reposition(CTRect<float>(0, 0, 1024, 768));
		for (const SCase &test : cases)
		{
			ASSERT_NE(Find(test.name), nullptr) << test.name;
			EXPECT_EQ(Find(test.name)->GetAbsoluteRect(), test.rect) << test.name << " at " << display.x;
		}
		const float sx = display.x / 1024, sy = display.y / 768;
		EXPECT_EQ(root->PickWindow(CVec2(OK_CENTRE.x * sx, OK_CENTRE.y * sy), true), Find("OkButton")) << display.x;
		EXPECT_EQ(root->PickWindow(CVec2(PANEL_EMPTY.x * sx, PANEL_EMPTY.y * sy), true), Find("Panel"));
		const CTRect<float> onScreen = VirtualToScreenRect(Find("OkButton")->GetAbsoluteRect());
		EXPECT_NEAR(onScreen.left, 332 * sx, 0.01);
		EXPECT_NEAR(onScreen.bottom, 514 * sy, 0.01);
	}
}

TEST_F(WindowTreeTest, TheRecordCopyMergesTheLookAndStaysPrivate)
{
	const NDb::SWindow *copy = Find("OkButton")->GetInstanceDesc();
	EXPECT_TRUE(copy->placement.size.IsSet());
	EXPECT_EQ(copy->placement.position.value, CVec2(20, 240));
	EXPECT_EQ(copy->GetRecordNumber(), -1);
	EXPECT_EQ(Find("OkButton")->GetDesc(), NDb::Get<NDb::SWindowSimple>(4));
	// A second tree from the same records changes independently.
	CObj<CWindow> other = Build();
	Find("OkButton")->SetName("Renamed");
	Find("Panel")->Show(false);
	EXPECT_NE(other->GetChild("OkButton", true), nullptr);
	EXPECT_TRUE(other->GetChild("Panel", true)->IsVisible());
	EXPECT_EQ(NDb::Get<NDb::SWindowSimple>(4)->szName, nstl::string("OkButton"));
}

TEST_F(WindowTreeTest, ThePressGoesDownTheTreeAndTheReleaseFollowsTheCapture)
{
	EXPECT_TRUE(root->OnButtonDown(OK_CENTRE, 1));
	EXPECT_EQ(TakeLog(), (TLog{"Root down 382,494 1", "Panel down 382,494 1", "OkButton down 382,494 1"}));
	// Released far away: the captured windows still get it.
	EXPECT_TRUE(root->OnButtonUp(CVec2(5, 5), 1));
	EXPECT_EQ(TakeLog(), (TLog{"Root up 5,5 1", "Panel up 5,5 1", "OkButton up 5,5 1"}));
	EXPECT_FALSE(root->OnButtonUp(CVec2(5, 5), 1));
	EXPECT_EQ(TakeLog(), (TLog{"Root up 5,5 1"}));
	// A disabled window takes no press (the status bar is disabled by its
	// record), but its parent has still found it under the point.
	EXPECT_FALSE(Find("StatusBar")->OnButtonDown(CVec2(500, 750), 2));
	EXPECT_TRUE(root->OnButtonDown(CVec2(500, 750), 2));
}

TEST_F(WindowTreeTest, DisablingAWindowReleasesWhatItsChildrenHold)
{
	root->OnButtonDown(OK_CENTRE, 1);
	TakeLog();
	Find("Panel")->Enable(false);
	EXPECT_EQ(TakeLog(), (TLog{"OkButton up -1,-1 1"}));
	root->OnButtonUp(OK_CENTRE, 1);
	EXPECT_EQ(TakeLog(), (TLog{"Root up 382,494 1", "Panel up 382,494 1"})); // the disabled panel passes it to nobody
	Find("Panel")->ResetState();                          // its record says enabled
	EXPECT_TRUE(Find("Panel")->IsEnabled());
	EXPECT_FALSE(Find("StatusBar")->IsEnabled());
}

TEST_F(WindowTreeTest, MovesTrackTheHoveredWindowAndHeldMovesGoLastToFirst)
{
	root->OnMouseMove(OK_CENTRE, 0);
	EXPECT_EQ(TakeLog(), (TLog{"Root move 382,494 0", "Panel move 382,494 0", "OkButton move 382,494 0"}));
	root->OnMouseMove(CANCEL_CENTRE, 0);
	EXPECT_EQ(TakeLog(), (TLog{"Root move 642,494 0", "Panel move 642,494 0", "OkButton move -1,-1 0", "CancelButton move 642,494 0"}));
	root->OnMouseMove(CVec2(-3, 10), 0);
	EXPECT_EQ(TakeLog(), (TLog{"Root move -3,10 0", "Panel move -3,10 0", "CancelButton move -3,10 0"}));
	// With the left button held every child is offered the move, hidden and
	// far ones too, from the highest priority down; among equal priorities
	// the one added later comes last.
	root->OnMouseMove(CVec2(1, 1), 1);
	EXPECT_EQ(TakeLog(), (TLog{"Root move 1,1 1", "Dialog move 1,1 1", "Panel move 1,1 1", "Shape move 1,1 1", "OkButton move 1,1 1",
							  "CancelButton move 1,1 1", "StatusBar move 1,1 1"}));
}

TEST_F(WindowTreeTest, TheHitShapeAndDoubleClickAsClick)
{
	const CVec2 shape = Find("Shape")->GetAbsolutePosition();
	EXPECT_EQ(root->FindChildAt(shape + CVec2(10, 10), true), Find("Shape"));
	EXPECT_EQ(root->FindChildAt(shape + CVec2(50, 50), true), Find("Shape")); // on the edge
	EXPECT_EQ(root->FindChildAt(shape + CVec2(90, 90), true), Find("Panel")); // outside the triangle
	EXPECT_EQ(root->FindChildAt(shape + CVec2(100, 10), true), Find("Panel")); // the right edge is outside
	EXPECT_TRUE(root->OnDoubleClick(shape + CVec2(10, 10), 1));
	EXPECT_EQ(TakeLog(), (TLog{"Shape down 472,304 1", "Shape up 472,304 1"}));
	// A window without the flag passes a double click only to its children.
	EXPECT_FALSE(Find("OkButton")->OnDoubleClick(OK_CENTRE, 1));
}

TEST_F(WindowTreeTest, APressOutsideTheFocusedLineTakesTheFocusAway)
{
	CWindow *ok = Find("OkButton");
	ok->SetFocus(true);
	EXPECT_TRUE(ok->HasFocus());
	root->OnButtonDown(OK_CENTRE, 1);
	root->OnButtonUp(OK_CENTRE, 1);
	EXPECT_TRUE(ok->HasFocus()); // pressed itself
	root->OnButtonDown(PANEL_EMPTY, 1);
	EXPECT_FALSE(ok->HasFocus()); // nothing in the panel took the press
	Find("Panel")->SetFocus(true);
	root->OnButtonDown(OK_CENTRE, 1);
	EXPECT_TRUE(Find("Panel")->HasFocus()); // a press inside the holder keeps it
	// Focusing one window takes the focus from the other.
	Find("CancelButton")->SetFocus(true);
	EXPECT_FALSE(Find("Panel")->HasFocus());
}

TEST_F(WindowTreeTest, AModalWindowTakesEveryPressInItsParent)
{
	CWindow *dialog = Find("Dialog");
	dialog->Show(true);
	dialog->SetModal(true);
	root->OnButtonDown(OK_CENTRE, 1);
	EXPECT_EQ(TakeLog(), (TLog{"Root down 382,494 1", "Dialog down 382,494 1"}));
	SGameMessage mouse = NInput::MakeMessage("ui_demo_nothing", 0, 0, GMK_MOUSE_WINDOW_EVENT);
	EXPECT_TRUE(dialog->ProcessMessage(mouse));
	SGameMessage key = NInput::MakeMessage("ui_demo_nothing", 0, 0, GMK_KEY_WINDOW_EVENT);
	EXPECT_FALSE(dialog->ProcessMessage(key));
}

TEST_F(WindowTreeTest, GameMessagesRunTheHandlersOfTheRecords)
{
	root->SubscribeMessages();
	SGameMessage key = NInput::MakeMessage("ui_demo_ok", 0, 0, GMK_KEY_WINDOW_EVENT);
	EXPECT_TRUE(root->ProcessMessage(key));
	EXPECT_EQ(TakeLog(), (TLog{"reaction OnOk for OkButton forward 0 after 0"}));
	// Key messages reach hidden windows, mouse messages do not.
	Find("Panel")->Show(false);
	EXPECT_TRUE(root->ProcessMessage(key));
	SGameMessage mouse = NInput::MakeMessage("ui_demo_ok", 0, 0, GMK_MOUSE_WINDOW_EVENT);
	EXPECT_FALSE(root->ProcessMessage(mouse));
	EXPECT_EQ(TakeLog(), (TLog{"reaction OnOk for OkButton forward 0 after 0"}));
}

TEST_F(WindowTreeTest, StatesStartOnTheScreenAndAWaitingReactionRunsAfterThem)
{
	NDb::SUIStateSequence states;
	states.states.push_back(NDb::Get<NDb::SUISMoveTo>(1));
	EXPECT_EQ(Find("OkButton")->StartUIStates(states, "Go", true, true), 7);
	EXPECT_EQ(Find("Shape")->StartUIStates(NDb::SUIStateSequence(), "Stay", true, false), 0);
	EXPECT_EQ(TakeLog(), (TLog{"states 1 on OkButton", "reaction Go for OkButton forward 1 after 7",
							  "reaction Stay for Shape forward 0 after 0"}));
	// A reaction name of one blank is none: only the states start.
	NDb::SWindowSimple *record = NDb::Get<NDb::SWindowSimple>(4);
	record->messageHandlers[0].szReaction = " ";
	record->messageHandlers[0].states = states;
	root->SubscribeMessages();
	root->ProcessMessage(NInput::MakeMessage("ui_demo_ok", 0, 0, GMK_KEY_WINDOW_EVENT));
	EXPECT_EQ(TakeLog(), (TLog{"states 1 on OkButton"}));
}

TEST_F(WindowTreeTest, UIMessagesShowEnableAndFocusNamedChildren)
{
	EXPECT_TRUE(root->ProcessUIMessage(SUIMessage{"UI_SHOW_WINDOW", "Dialog", 1}));
	EXPECT_TRUE(Find("Dialog")->IsVisible());
	EXPECT_TRUE(root->ProcessUIMessage(SUIMessage{"UI_ENABLE_WINDOW", "StatusBar", 1}));
	EXPECT_TRUE(Find("StatusBar")->IsEnabled());
	// Offered down the tree: the panel's child is found by the panel.
	EXPECT_TRUE(root->ProcessUIMessage(SUIMessage{"UI_SET_FOCUS", "OkButton", 1}));
	EXPECT_TRUE(Find("OkButton")->HasFocus());
	EXPECT_FALSE(root->ProcessUIMessage(SUIMessage{"UI_SHOW_WINDOW", "Nobody", 1}));
	EXPECT_FALSE(root->ProcessUIMessage(SUIMessage{"NO_SUCH_MESSAGE", "Dialog", 1}));
}

TEST_F(WindowTreeTest, AChildWhosePriorityChangedIsTheOneRemoved)
{
	CWindow *panel = Find("Panel");
	CObj<CWindow> ok = Find("OkButton");
	ok->SetPriority(10);
	panel->RemoveChild(ok);
	EXPECT_EQ(panel->GetChildCount(), 2);
	EXPECT_EQ(panel->GetChild("OkButton", false), nullptr);
	EXPECT_NE(panel->GetChild("CancelButton", false), nullptr);
	EXPECT_NE(panel->GetChild("Shape", false), nullptr);
	EXPECT_EQ(panel->GetChild(" ", false), nullptr);
}

TEST_F(WindowTreeTest, AChildAddedAgainIsListedOnceAndGoneOnceRemoved)
{
	CWindow *panel = Find("Panel");
	CObj<CWindow> ok = Find("OkButton");
	panel->AddChild(ok, true);
	EXPECT_EQ(panel->GetChildCount(), 3);
	EXPECT_EQ(root->PickWindow(OK_CENTRE, true), ok.GetPtr());
	panel->RemoveChild(ok);
	EXPECT_EQ(panel->GetChildCount(), 2);
	EXPECT_EQ(root->PickWindow(OK_CENTRE, true), panel);
}

TEST_F(WindowTreeTest, TheTreeIsSavedAndLoadedWithItsRunTimeState)
{
	root->OnButtonDown(OK_CENTRE, 1);
	Find("CancelButton")->SetFocus(true);
	Find("StatusBar")->Show(false);
	CWindow *shape = Find("Shape");
	shape->SetName("Renamed");
	shape->SetPlacement(200, 0, 0, 0, 1); // moves it by 50 from its offset of 150
	Find("CancelButton")->SetTooltipText(u"Run away");
	TakeLog();

	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &root);
	}
	stream.Seek(0);
	CObj<CWindow> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_TRUE(IsSoundWindowTree(loaded));
	loaded->AfterLoad();
	root = loaded;

	EXPECT_EQ(Find("Renamed")->GetAbsoluteRect(), CTRect<float>(512, 294, 612, 394));
	EXPECT_FALSE(Find("StatusBar")->IsVisible());
	EXPECT_TRUE(Find("CancelButton")->HasFocus());
	EXPECT_TRUE(*Find("CancelButton")->GetTooltipText() == nstl::wstring(u"Run away"));
	EXPECT_EQ(Find("OkButton")->GetParent(), Find("Panel"));
	EXPECT_EQ(Find("OkButton")->GetDesc(), NDb::Get<NDb::SWindowSimple>(4));
	EXPECT_EQ(Find("OkButton")->GetAbsoluteRect(), CTRect<float>(332, 474, 432, 514));
	// The press in progress was saved: the release reaches the button.
	root->OnButtonUp(CVec2(0, 0), 1);
	EXPECT_EQ(TakeLog(), (TLog{"Root up 0,0 1", "Panel up 0,0 1", "OkButton up 0,0 1"}));
	// The child index came back: removing and finding children still works.
	Find("Panel")->RemoveChild(Find("CancelButton"));
	EXPECT_EQ(Find("CancelButton"), nullptr);
}

TEST_F(WindowTreeTest, AWindowLinkedUnderItselfIsNoTree)
{
	EXPECT_TRUE(IsSoundWindowTree(root));
	CObj<CWindow> keep = root;
	CWindow *ok = Find("OkButton");
	ok->AddChild(root, false); // the root now hangs under one of its own windows
	EXPECT_FALSE(IsSoundWindowTree(ok));
	EXPECT_FALSE(IsSoundWindowTree(root));
	ok->RemoveChild(root); // unlinked again, so that the windows can go
	root->SetParent(nullptr);
}

std::string ReadBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UIRecordSourceTest, TheCompilerGivesTheRecordsBackAsTheyWere)
{
	const std::string gdbc = ENGINE_BINARY_DIR "/bin/gdbc";
	const std::string dir = ::testing::TempDir();
	const std::string source = ENGINE_SOURCE_DIR "/data/records/ui_demo.xml";
	const std::string texts = ENGINE_SOURCE_DIR "/data/records/texts.xml";
	ASSERT_EQ(std::system((gdbc + " compile " + source + " " + texts + " -o " + dir + "ui.gdb").c_str()), 0);
	ASSERT_EQ(std::system((gdbc + " dump " + dir + "ui.gdb -o " + dir + "ui.xml").c_str()), 0);
	ASSERT_EQ(std::system((gdbc + " compile " + dir + "ui.xml -o " + dir + "again.gdb").c_str()), 0);
	EXPECT_EQ(ReadBytes(dir + "again.gdb"), ReadBytes(dir + "ui.gdb"));
	const std::string dumped = ReadBytes(dir + "ui.xml");
	EXPECT_NE(dumped.find("<Name>CancelButton</Name>"), std::string::npos);
	EXPECT_NE(dumped.find("<DoubleClickAsClick>true</DoubleClickAsClick>"), std::string::npos);
}
} // namespace
} // namespace NWindowTreeTest
