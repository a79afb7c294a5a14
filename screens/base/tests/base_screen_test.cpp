// The screen base: the routing of a frame's messages, the debug keys, the
// save and load of the base part, and a screen that could not be built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "screens/base/base_screen.h"
#include "screens/base/cursor_interface.h"
#include "scene/view/frame_statistics.h"
#include "ui/tests/ui_test_window.h"
#include "ui/widget_records.h"

namespace
{
// The shared record of who received a message, in order. It outlives each test, so SetUp clears
// it.
std::vector<std::string> &Trace()
{
	static std::vector<std::string> trace;
	return trace;
}

// A screen that exposes what the tests need: observers that leave a trace, direct access to
// protected fields, and one saved field of its own.
class CProbeScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CProbeScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x7E5A0B01;

	CProbeScreen()
	{
		AddMemFunObserver<CProbeScreen>("probe_own", &CProbeScreen::Own);
		// The test window observes this name too, so the trace tells which of the two is asked
		// first.
		AddMemFunObserver<CProbeScreen>("probe_shared", &CProbeScreen::Own);
		priorityObservers.AddMemFunObserver<CProbeScreen>("probe_priority", &CProbeScreen::Priority);
	}
	// The base part and the derived field go through the same saver, so a load has to restore
	// both.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NUI::CBaseScreen>(this);
		saver.Add(2, &extra);
		return 0;
	}
	// Puts the windows in place directly, since no window tree can be built without a UI factory.
	void SetWindows(NUI::IWindow *screen, NUI::IWindow *console)
	{
		screenWindow = screen;
		consoleWindow = console;
	}
	// Fields a loaded screen must get back.
	void Fill()
	{
		// The flags and numbers are chosen to differ from a fresh screen where possible, so that a
		// field lost in the save shows up in the test.
		showFps = true;
		showCamera = true;
		currentCameraView = 0;
		screenTime = 123456;
		lastStepTime = 123000;
		interfaceVisible = false;
		cursorShape = 14;
		aiGeometryMode = 2;
		extra = 77;
	}
	void Draw(bool active) override
	{
		++draws;
		NUI::CBaseScreen::Draw(active);
	}
	int32_t extra = 0;
	int draws = 0;

private:
	// The comma expression records the call and then returns true, which marks the message as
	// handled.
	bool Own(const SGameMessage &) { return Trace().push_back("own"), true; }
	bool Priority(const SGameMessage &) { return Trace().push_back("priority"), true; }
};

// A cursor that records each message and answers true. The routing goes on all the same, as the
// traces with further entries after "cursor" show.
class CProbeCursor : public NUI::ICursor
{
public:
	bool ProcessMessage(const SGameMessage &) override { return Trace().push_back("cursor"), true; }
	void Draw(NUI::IUIVisitor *) override {}
	CVec2 GetPosition() const override { return CVec2(20, 20); }
	void SetKind(int) override {}
	int GetKind() const override { return 1; }
	void Step(bool) override {}
	CVec2 GetEdgeScroll() const override { return CVec2(0, 0); }
};

// Has no result to return, yet a message it receives counts as handled, as the routing table
// expects.
void WindowTakes(const SGameMessage &)
{
	Trace().push_back("window");
}

// Reading takes the lines out of the buffer, so a second call returns only what was written since.
std::vector<std::string> ConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

class BaseScreenTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Trace().clear();
		NUITest::Log().clear();
		// The cursor is a member of the fixture and dies with it. TearDown puts the previous one
		// back so that no pointer to a dead cursor stays behind.
		previousCursor = NUI::SetCursor(&cursor);
		screen = new CProbeScreen();
		window = new NUITest::CTestWindow();
		console = new NUITest::CTestWindow();
		CObj<NDb::SWindowSimple> record = new NDb::SWindowSimple();
		console->InitByDesc(record);
		// The name appears in the reaction log that the console test compares.
		console->SetName("Console");
		window->AddFunObserver("probe_window", &WindowTakes);
		window->AddFunObserver("show_console", &WindowTakes);
		window->AddFunObserver("probe_shared", &WindowTakes);
		// Throws away lines left by earlier tests, so that a test counts only its own.
		ConsoleLines();
	}
	void TearDown() override { NUI::SetCursor(previousCursor); }

	// A time of 0 leaves the stamp MakeMessage gave, so a message cannot be sent with an explicit
	// time of 0.
	bool Send(const char *name, EInputKind kind = GMK_KEY_WINDOW_EVENT, uint32_t time = 0)
	{
		SGameMessage message = NInput::MakeMessage(name, 0, 0, kind);
		if (time != 0)
			message.time = time;
		return screen->ProcessMessage(message);
	}

	CProbeCursor cursor;
	NUI::ICursor *previousCursor = nullptr;
	CObj<CProbeScreen> screen;
	CObj<NUITest::CTestWindow> window;
	CObj<NUITest::CTestWindow> console;
};

// One row of the routing table: the message, whether a window tree is present, the expected answer
// and the expected order of receivers.
struct SRouteCase
{
	const char *message;
	bool withWindow;
	bool handled;
	std::vector<std::string> trace;
};

TEST_F(BaseScreenTest, MessagesGoToCursorPriorityWindowThenOwnObservers)
{
	const SRouteCase cases[] = {
		{"probe_priority", true, true, {"cursor", "priority"}},
		{"probe_window", true, true, {"cursor", "window"}},
		{"probe_shared", true, true, {"cursor", "window"}},
		{"probe_own", true, true, {"cursor", "own"}},
		{"probe_nobody", true, false, {"cursor"}},
		// Without a window tree the screen's own observers come right after the priority ones.
		{"probe_shared", false, true, {"cursor", "own"}},
		{"probe_window", false, false, {"cursor"}},
		// The clock tick is left to the observers after the screen's and to the screens below.
		{"ct_time", true, false, {"cursor"}},
	};
	for (const SRouteCase &entry : cases)
	{
		// The console stays null so that only the screen window can take part in the routing.
		screen->SetWindows(entry.withWindow ? window.GetPtr() : nullptr, nullptr);
		Trace().clear();
		EXPECT_EQ(Send(entry.message), entry.handled) << entry.message;
		EXPECT_EQ(Trace(), entry.trace) << entry.message << " window " << entry.withWindow;
	}
}

TEST_F(BaseScreenTest, IdleMessageSetsTheScreenTimeWhoeverAnswers)
{
	// One message is taken by a priority observer and the other by the window. The time must be
	// set in both cases, so it cannot depend on who handles the message.
	screen->SetWindows(window, nullptr);
	Send("probe_priority", GMK_IDLE, 4242);
	EXPECT_EQ(screen->GetScreenTime(), 4242u);
	Send("probe_window", GMK_IDLE, 5000);
	EXPECT_EQ(screen->GetScreenTime(), 5000u);
	// Other kinds carry their own stamps and leave the screen's clock alone.
	Send("probe_own", GMK_KEY_WINDOW_EVENT, 9999);
	EXPECT_EQ(screen->GetScreenTime(), 5000u);
}

TEST_F(BaseScreenTest, ConsoleKeyReachesTheScreenBeforeTheWindowTree)
{
	screen->SetWindows(window, console);
	console->Show(true);
	EXPECT_TRUE(Send("show_console"));
	// The screen ran the reaction; the window that would take the key never saw it.
	EXPECT_EQ(NUITest::Log(), std::vector<std::string>({"reaction ShowConsole for Console forward 0 after 0"}));
	// The trace is empty: with a console present, not even the cursor gets the key.
	EXPECT_EQ(Trace(), std::vector<std::string>());
	console->Show(false);
	NUITest::Log().clear();
	EXPECT_TRUE(Send("show_console"));
	// The reaction runs forward when the console was hidden and backward (forward 0) when it was
	// visible.
	EXPECT_EQ(NUITest::Log(), std::vector<std::string>({"reaction ShowConsole for Console forward 1 after 0"}));
	// Without a console window the key is not the screen's: the window tree takes it.
	screen->SetWindows(window, nullptr);
	EXPECT_TRUE(Send("show_console"));
	EXPECT_EQ(Trace(), std::vector<std::string>({"cursor", "window"}));
}

TEST_F(BaseScreenTest, DebugKeysToggleTheOverlaysAndTheInterface)
{
	// Pairs a key with the getter that shows its effect, so one loop can check each switch. Two
	// presses must bring back the initial value.
	struct SToggle
	{
		const char *message;
		bool (NUI::CBaseScreen::*read)() const;
		bool initial;
	};
	const SToggle toggles[] = {
		{"showfps", &NUI::CBaseScreen::IsShowingFps, false},
		{"showcam", &NUI::CBaseScreen::IsShowingCamera, false},
		{"hide_interface", &NUI::CBaseScreen::IsInterfaceVisible, true},
	};
	for (const SToggle &toggle : toggles)
	{
		EXPECT_EQ((screen.GetPtr()->*toggle.read)(), toggle.initial) << toggle.message;
		EXPECT_TRUE(Send(toggle.message));
		EXPECT_EQ((screen.GetPtr()->*toggle.read)(), !toggle.initial) << toggle.message;
		EXPECT_TRUE(Send(toggle.message));
		EXPECT_EQ((screen.GetPtr()->*toggle.read)(), toggle.initial) << toggle.message;
	}
	// Wireframe is read through a free function and not from the screen, so the second press also
	// restores the state for later tests.
	EXPECT_FALSE(NUI::IsWireframe());
	EXPECT_TRUE(Send("wireframe"));
	EXPECT_TRUE(NUI::IsWireframe());
	EXPECT_TRUE(Send("wireframe"));
	EXPECT_FALSE(NUI::IsWireframe());
}

// The statistics overlay shows what the scenes drew this frame; the frame's
// end starts the figures again.
TEST_F(BaseScreenTest, StatisticsOverlayShowsTheFramesFigures)
{
	// Ends the frame first to clear figures that earlier drawing may have left.
	NGScene::EndFrame();
	// 149 is one above MAX_SHADOWED_POINT_LIGHTS, the smallest number that brings up the warning.
	NGScene::AddSceneDrawStats(400, 7, 90, 149);
	const NUI::SFrameStatistics stats = screen->GatherFrameStatistics();
	EXPECT_EQ(stats.triangles, 400);
	EXPECT_EQ(stats.counters[1], 7);
	EXPECT_EQ(stats.counters[2], 90);
	EXPECT_EQ(stats.pointLights, 149);
	const nstl::wstring text = screen->GetStatisticsText();
	// Copied into a standard string to search for parts of the text, as the whole also holds
	// values this test does not set.
	const std::u16string shown(text.c_str(), text.size());
	EXPECT_NE(shown.find(u"<br>Tris = 400<br>Particles = 7(90)<br>"), std::u16string::npos);
	EXPECT_NE(shown.find(u"PointLights = 149<br><color=red>too many point lights with shadows"), std::u16string::npos);
	NGScene::EndFrame();
	EXPECT_EQ(screen->GatherFrameStatistics().triangles, 0);
	EXPECT_EQ(screen->GatherFrameStatistics().pointLights, 0);
}

// The render-mode and fog keys switch the current camera view's game view,
// which draws by them and keeps them in its save.
TEST_F(BaseScreenTest, RenderModeAndFogKeysSwitchTheCurrentGameView)
{
	// The call returns false for want of a window tree, but the camera view it made is what the
	// keys act on.
	EXPECT_FALSE(screen->CreateScreenWindow(1, {}));
	NGScene::CGameView *view = screen->GetCameraView(0)->gameView;
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->GetRenderMode(), NGScene::RENDER_MODE_NORMAL);
	EXPECT_EQ(view->GetFogSwitch(), 1);
	// The presses give 0, 1, 2 and then 0 again, so the cycle wraps after 2.
	const int32_t modes[] = {0, 1, 2, 0};
	for (int32_t mode : modes)
	{
		EXPECT_TRUE(Send("toggle_rp"));
		EXPECT_EQ(view->GetRenderMode(), mode);
	}
	EXPECT_TRUE(Send("toggle_fog"));
	EXPECT_EQ(view->GetFogSwitch(), 0);

	CMemoryStream stream;
	{
		// The block releases the saver before the stream is rewound and read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<NGScene::CGameView> saved = view;
		saver->AddObj(1, &saved);
	}
	stream.Seek(0);
	CObj<NGScene::CGameView> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetRenderMode(), 0);
	EXPECT_EQ(loaded->GetFogSwitch(), 0);
	// The live view still answers the key after being saved, and its switch goes back to 1.
	EXPECT_TRUE(Send("toggle_fog"));
	EXPECT_EQ(view->GetFogSwitch(), 1);
}

// The clock tick is not the screen's: a modal screen on top lets it through
// to the screen below, while it stops other kinds of messages.
TEST_F(BaseScreenTest, ClockTickPassesAModalScreenToTheOneBelow)
{
	// The screen stack is shared by all tests, so it is emptied before and after use.
	PopAllScreens();
	CObj<CProbeScreen> below = new CProbeScreen();
	below->AddFunObserver("ct_time", &WindowTakes);
	below->AddFunObserver("probe_mouse", &WindowTakes);
	PushScreen(below);
	PushScreen(screen);
	ASSERT_TRUE(screen->IsModal());
	Trace().clear();
	EXPECT_TRUE(DispatchToScreens(NInput::MakeMessage("ct_time", 0, 0, GMK_KEY_WINDOW_EVENT)));
	// Each of the two screens passes the tick to the cursor, hence two "cursor" entries before the
	// observer of the lower screen.
	EXPECT_EQ(Trace(), std::vector<std::string>({"cursor", "cursor", "window"}));
	Trace().clear();
	DispatchToScreens(NInput::MakeMessage("probe_mouse", 0, 0, GMK_MOUSE_WINDOW_EVENT));
	// A single "cursor" entry shows that the message never reached the lower screen, although it
	// has an observer for it.
	EXPECT_EQ(Trace(), std::vector<std::string>({"cursor"}));
	PopAllScreens();
}

TEST_F(BaseScreenTest, ViewWithoutRenderWorldIgnoresTheAIGeometryKey)
{
	EXPECT_FALSE(screen->CreateScreenWindow(1, {}));
	ASSERT_EQ(screen->GetCameraViewCount(), 1);
	// The key counts as handled even though the view has no world to take hulls from, and the mode
	// stays 0.
	EXPECT_TRUE(Send("show_ai_geometry"));
	EXPECT_EQ(screen->GetAIGeometryMode(), 0);
	EXPECT_EQ(screen->GetAIGeometryView(), nullptr);
}

TEST_F(BaseScreenTest, BasePartIsSavedAndLoadedWithTheScreen)
{
	// Without a UI factory the views are made but no window tree.
	EXPECT_FALSE(screen->CreateScreenWindow(1, {}));
	screen->Fill();
	// The two icons have no picture, which is enough to check that the list and its times are
	// saved.
	screen->GetFloatingIcons().Add(1000, CVec3(2, 4, 6), CVec2(0.1f, -0.25f), 1500, nullptr);
	screen->GetFloatingIcons().Add(1800, CVec3(-1, 0, 3), CVec2(0, -0.5f), 900, nullptr);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<CProbeScreen> saved = screen;
		saver->AddObj(1, &saved);
	}
	stream.Seek(0);
	CObj<CProbeScreen> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(loaded->IsShowingFps());
	EXPECT_TRUE(loaded->IsShowingCamera());
	EXPECT_FALSE(loaded->IsInterfaceVisible());
	EXPECT_EQ(loaded->GetScreenTime(), 123456u);
	EXPECT_EQ(loaded->GetLastStepTime(), 123000u);
	EXPECT_EQ(loaded->GetCursorShape(), 14);
	EXPECT_EQ(loaded->GetAIGeometryMode(), 2);
	EXPECT_EQ(loaded->extra, 77);
	EXPECT_EQ(loaded->GetFloatingIcons().GetCount(), 2);
	// The later icon starts at 1800. With span 0 the test is 1800 > 1800, which is false; with
	// span 1 it is 1800 > 1799, so the icon counts. Together they show that its start time came
	// back exactly.
	EXPECT_TRUE(loaded->GetFloatingIcons().NoneStartedWithin(1800, 0));
	EXPECT_FALSE(loaded->GetFloatingIcons().NoneStartedWithin(1800, 1));
	ASSERT_EQ(loaded->GetCameraViewCount(), 1);
	EXPECT_NE(loaded->GetCameraView(0)->gameView, nullptr);
	EXPECT_NE(loaded->GetCameraView(0)->aiMap, nullptr);
	// The screen was made without a world source, so there is none to restore, while the views
	// themselves must exist.
	EXPECT_EQ(loaded->GetCameraView(0)->renderWorld, nullptr);
	EXPECT_NE(loaded->GetView2D(), nullptr);
	EXPECT_NE(loaded->GetWindowObjectsView(), nullptr);
	// The debug keys come back with the constructor, not from the file.
	EXPECT_TRUE(loaded->ProcessMessage(NInput::MakeMessage("showfps", 0, 0, GMK_KEY_WINDOW_EVENT)));
	EXPECT_FALSE(loaded->IsShowingFps());
}

TEST_F(BaseScreenTest, ScreenThatCouldNotBeBuiltIsNotPushed)
{
	PopAllScreens();
	// No window record is expected under this id, and the call must fail without one.
	EXPECT_FALSE(screen->CreateScreenWindow(424242, {}));
	// The second argument tells whether the screen was built. With false the stack stays empty and
	// one console line names the screen.
	EXPECT_FALSE(NUI::PushInitialisedScreen(screen, false, "probe"));
	EXPECT_TRUE(IsScreenStackEmpty());
	const std::vector<std::string> lines = ConsoleLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("screen \"probe\" could not be initialised"), std::string::npos) << lines[0];
	// The same screen is accepted once the flag says it was built, so the refusal rests on the
	// flag and not on the object.
	EXPECT_TRUE(NUI::PushInitialisedScreen(screen, true, "probe"));
	EXPECT_EQ(GetTopScreen(), screen.GetPtr());
	PopAllScreens();
}
} // namespace

// Ties the id to the class. The save test loads into an empty pointer, so the screen has to be
// created from the id found in the stream.
REGISTER_CLASS(CProbeScreen::CLASS_ID, CProbeScreen)
