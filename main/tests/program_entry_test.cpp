// The program's entry with a recording window and faked services: start-up
// order and failures, the window procedure's events, activation, closing
// and the ordered shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/program_entry.h"
#include "main/screen_stack.h"
#include "main/tests/kept_singletons.h"
#include "misc/singletons.h"
#include "platform/input/fake_input.h"
#include "platform/single_instance.h"
#include "platform/window_fake.h"
#include "platform/window_message_box.h"

namespace fs = std::filesystem;
using namespace NPlatform;

namespace
{
// Filled by the faked services as well as by the console commands, so one list shows how service
// calls and configuration files interleave.
std::vector<std::string> trace;

// The temporary stream closes at the end of the statement, so the file is complete when the next
// line runs. Binary mode keeps the line ends as given.
void WriteFile(const fs::path &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "trace <word>" records the word, so configuration files show when they ran.
void TraceCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	// Without arguments the command's own name is recorded, as for "unbindall". With arguments the
	// first one replaces it: "trace global" records "global".
	std::string word(name.c_str());
	if (!args.empty())
	{
		word.clear();
		for (char16_t c : args[0])
			word.push_back(static_cast<char>(c));
	}
	trace.push_back(word);
}

// Does nothing itself; its presence keeps the screen stack from being empty, and so the main loop
// running. One test also uses it as a plain CObjectBase for the singleton factories.
class CTestScreen : public IInterfaceBase
{
	OBJECT_NOCOPY_METHODS(CTestScreen);

public:
	void Activate(bool) override {}
	void Step(bool) override {}
	bool ProcessMessage(const SGameMessage &) override { return false; }
};

class CPushTestScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CPushTestScreen);

public:
	void Exec() override { PushScreen(new CTestScreen()); }
};

// Pushes no screen directly: it queues an interface command whose Exec does so later. A screen
// asked for in "autoexec.cfg" therefore appears in the first loop pass, not during start-up.
void TestScreenCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	PushInterfaceCommand(new CPushTestScreen());
}

// The comma operator runs the four registrations for their side effects while the program's
// globals are initialised, then yields true. The commands thus exist before any test runs a
// configuration file.
const bool commandsRegistered = (NGlobal::RegisterCommand("trace", &TraceCommand, nullptr),
	NGlobal::RegisterCommand("gfx_autodetect", &TraceCommand, nullptr),
	NGlobal::RegisterCommand("unbindall", &TraceCommand, nullptr),
	NGlobal::RegisterCommand("testscreen", &TestScreenCommand, nullptr), true);

struct SMessageBox
{
	std::string text;
	std::string caption;
};

class CProgramEntryTest : public ::testing::Test
{
protected:
	// Shutting the program down clears the services: the tests that run next
	// in this program get back those there were before.
	const NKeptSingletonsTest::CKeptSingletons kept;
	void SetUp() override
	{
		(void)commandsRegistered;
		trace.clear();
		// mkdtemp writes the final name over the X characters, so this has to be a writable array
		// and not a string literal.
		char pattern[] = "/tmp/program_entry_XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		root = pattern;
		fs::create_directories(root / "Bin");
		fs::create_directories(root / "data");
		fs::create_directories(root / "Profiles" / "default");
		WriteFile(root / "data" / "readme.txt", "data");
		// Each configuration file traces a word of its own, so its place in the trace tells when
		// it ran. "user.cfg" also sets a variable that must come back when the configuration is
		// saved.
		WriteFile(root / "Profiles" / "global.cfg", "trace global\r\n");
		WriteFile(root / "Profiles" / "default" / "user.cfg", "trace user\r\nsetvar entry_test_user = 5\r\n");
		WriteFile(root / "Profiles" / "default" / "input.cfg", "trace input\r\n");
		WriteFile(root / "Profiles" / "autoexec.cfg", "trace autoexec\r\n");
		previousFolder = fs::current_path();
		// The program takes the parent of the working folder as its base, so starting in "Bin"
		// makes root the base folder.
		fs::current_path(root / "Bin");
		// Gives the test a runtime folder of its own, set before any start-up looks for it; the 1
		// replaces an existing value.
		setenv("XDG_RUNTIME_DIR", root.c_str(), 1);

		// The sink captures this fixture, so TearDown has to restore the previous one before the
		// fixture is destroyed.
		previousSink = SetMessageBoxSink([this](const char *text, const char *caption) {
			boxes.push_back({text, caption});
		});
		inputSystem = std::make_shared<CFakeInputSystem>();
		inputSystem->AddKeyboard();
		inputSystem->AddMouse();
		services = MakeServices();
	}

	void TearDown() override
	{
		// The window outlives ShutDown, so it is destroyed here for the tests that started the
		// program.
		DestroyMainWindow();
		ReleaseSingleInstance(SINGLE_INSTANCE_NAME);
		SetMessageBoxSink(previousSink);
		// The working folder lies inside root, so it is left before root is deleted.
		fs::current_path(previousFolder);
		fs::remove_all(root);
	}

	// The window and input lambdas capture the fixture and read its members when called, not when
	// built. A test can therefore change windowCanBeCreated after SetUp and still affect the next
	// start.
	SEntryServices MakeServices()
	{
		SEntryServices result;
		result.createWindowSystem = [this]() -> std::unique_ptr<IWindowSystem> {
			trace.push_back("window");
			auto system = std::make_unique<CFakeWindowSystem>();
			system->canCreate = windowCanBeCreated;
			// Ownership goes to the caller with the unique_ptr; this raw pointer only lets tests
			// look at the fake and is valid as long as the program keeps the system.
			windowSystem = system.get();
			return system;
		};
		result.inputSystemFactory = [this]() -> std::shared_ptr<IInputSystem> { return inputSystem; };
		result.gfxInit = [](void *) { return Step("gfx_init"); };
		result.soundSetWindow = [](void *) { return Step("sound_window"); };
		result.gfxSetMode = [](bool apply, SDisplayMode *mode) {
			// The conditions are evaluated left to right, so a call with apply off, no mode or a
			// filled renderTargets fails without recording "gfx_mode".
			return apply && mode != nullptr && mode->renderTargets.empty() && Step("gfx_mode");
		};
		result.soundSetMode = []() { return Step("sound_mode"); };
		result.soundClose = []() { trace.push_back("sound_close"); };
		result.gfxShutdown = []() { trace.push_back("gfx_shutdown"); };
		return result;
	}

	// Records the step; fails when it is the one the test breaks.
	static bool Step(const char *name)
	{
		// Recorded before the result is decided, so a failing step still appears in the trace, as
		// its last entry.
		trace.push_back(name);
		return failingStep != name;
	}

	// Start-up with a screen pushed by "autoexec.cfg", ready for loop passes.
	void StartWithScreen()
	{
		// Replaces the "autoexec.cfg" written by SetUp, so "autoexec" is not traced in these
		// tests.
		WriteFile(root / "Profiles" / "autoexec.cfg", "testscreen\r\n");
		int exitCode = -1;
		ASSERT_TRUE(StartUp(services, &exitCode));
		// This pass executes the queued command and pushes the screen. Without it the stack would
		// still be empty.
		ASSERT_TRUE(RunMainLoopPass());
		ASSERT_FALSE(IsScreenStackEmpty());
	}

	static void DrainWindowEvents()
	{
		SWindowEvent event;
		while (PopWindowEvent(&event))
		{
		}
	}

	fs::path root;
	fs::path previousFolder;
	TMessageBoxSink previousSink;
	std::vector<SMessageBox> boxes;
	std::shared_ptr<CFakeInputSystem> inputSystem;
	// Not owned; set anew each time the program creates its window system.
	CFakeWindowSystem *windowSystem = nullptr;
	bool windowCanBeCreated = true;
	SEntryServices services;
	// Static because Step is called from lambdas without a capture. It therefore keeps its value
	// from test to test, and each test sets it before starting. Empty means that nothing fails.
	static inline std::string failingStep;
};

TEST_F(CProgramEntryTest, StartsInOrderEndsWithoutScreenAndShutsDownInOrder)
{
	failingStep.clear();
	// Leftovers of an earlier run, which start-up must delete.
	WriteFile(root / "Bin" / "log.txt", "old");
	WriteFile(root / "Bin" / "error.txt", "old");
	// No screen is pushed, so the main loop ends by itself and RunProgram goes on through the
	// shutdown.
	EXPECT_EQ(0, RunProgram(services));

	// The order matters: "gfx_autodetect" comes before "user", so the player's settings override
	// detected ones, and "unbindall" before "input", so bindings load onto an empty set.
	// "autoexec" runs after both modes are set, and sound closes before graphics.
	const std::vector<std::string> expected = {"window", "gfx_init", "sound_window", "global", "gfx_autodetect", "user",
		"unbindall", "input", "gfx_mode", "sound_mode", "autoexec", "sound_close", "gfx_shutdown"};
	EXPECT_EQ(expected, trace);
	EXPECT_TRUE(boxes.empty());

	// The base folder is the working folder's parent, lower case; data is mounted in it.
	std::string base = root.string();
	// A root of "/tmp/program_entry_Ab" becomes "\tmp\program_entry_ab". The cast to unsigned char
	// is needed because tolower is undefined for negative values.
	for (char &c : base)
		c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	EXPECT_EQ(base + "\\", GetBaseFolder().c_str());
	EXPECT_FALSE(fs::exists(root / "Bin" / "log.txt"));
	EXPECT_FALSE(fs::exists(root / "Bin" / "error.txt"));

	// The window: class and title "R7", shown, created 10000 square.
	ASSERT_NE(nullptr, windowSystem);
	ASSERT_NE(nullptr, GetMainWindow());
	EXPECT_STREQ("R7", windowSystem->window->desc.className);
	EXPECT_STREQ("R7", windowSystem->window->desc.title);
	EXPECT_EQ(MAIN_WINDOW_CREATE_SIZE, windowSystem->window->desc.width);
	EXPECT_TRUE(windowSystem->window->shown);

	// Shutdown wrote the configuration and released every singleton.
	const std::string userConfig = ReadFile(root / "Profiles" / "default" / "user.cfg");
	EXPECT_NE(std::string::npos, userConfig.find("// generated by the game, please do not modify"));
	EXPECT_NE(std::string::npos, userConfig.find("setvar entry_test_user = 5"));
	// SetUp put just a trace line in this file, so the profile name can only come from the save at
	// shutdown.
	EXPECT_NE(std::string::npos, ReadFile(root / "Profiles" / "global.cfg").find("setvar profile_name = default"));
	EXPECT_EQ(nullptr, GetSingleton(SINGLETON_ID_GAME_TIMER));
	EXPECT_TRUE(NDataStorage::GetRootFolder().empty());
}

TEST_F(CProgramEntryTest, RegistersTheGlobalSingletons)
{
	failingStep.clear();
	// MakeServices leaves these two factories unset, and the other tests start without them, so
	// they are optional.
	services.createDebugSingleton = []() -> CObjectBase * { return new CTestScreen(); };
	services.createUIFactory = []() -> CObjectBase * { return new CTestScreen(); };
	int exitCode = -1;
	ASSERT_TRUE(StartUp(services, &exitCode));
	EXPECT_NE(nullptr, GetSingleton(SINGLETON_ID_DEBUG));
	EXPECT_NE(nullptr, GetSingleton(SINGLETON_ID_GAME_TIMER));
	EXPECT_NE(nullptr, GetSingleton(SINGLETON_ID_UI_FACTORY));
	EXPECT_EQ((GetBaseFolder() + "data\\"), NDataStorage::GetRootFolder());
	EXPECT_EQ(0, ShutDown());
	EXPECT_EQ(nullptr, GetSingleton(SINGLETON_ID_DEBUG));
}

// One broken step with what the player must see, what RunProgram must return and where the trace
// must end.
struct SFailureCase
{
	const char *step;
	const char *message; // null: no message box
	int exitCode;
	const char *lastStep;
};

TEST_F(CProgramEntryTest, EveryStartUpFailureHasItsMessageAndExitCode)
{
	// Exit codes do not follow the messages: a missing window ends with 57005 and no box, while a
	// sound window or display mode failure shows a box and still returns 0.
	const SFailureCase cases[] = {
		{"window", nullptr, 57005, "window"},
		{"gfx_init", "Failed to initialize Direct3D9", 57005, "gfx_init"},
		{"sound_window", "Failed to initialize FMod", 0, "sound_window"},
		{"gfx_mode", "Failed to set display mode", 0, "gfx_mode"},
	};
	for (const SFailureCase &failure : cases)
	{
		SCOPED_TRACE(failure.step);
		trace.clear();
		boxes.clear();
		failingStep = failure.step;
		// The window does not go through Step, so naming it in failingStep has no effect; the fake
		// has to refuse the creation instead.
		windowCanBeCreated = failingStep != "window";
		EXPECT_EQ(failure.exitCode, RunProgram(services));
		ASSERT_FALSE(trace.empty());
		// Nothing may be recorded after the broken step, so neither "sound_close" nor
		// "gfx_shutdown" runs on a failed start.
		EXPECT_EQ(failure.lastStep, trace.back());
		if (failure.message == nullptr)
			EXPECT_TRUE(boxes.empty());
		else
		{
			ASSERT_EQ(1u, boxes.size());
			EXPECT_EQ(failure.message, boxes[0].text);
			EXPECT_EQ("Error", boxes[0].caption);
		}
		// Removes what the failed start may have left, so that the next case begins without a
		// window or services.
		DestroyMainWindow();
		ClearSingletons();
	}
	failingStep.clear();
}

TEST_F(CProgramEntryTest, WithoutSoundTheGameSaysSoOnceAndGoesOnSilent)
{
	// Unlike the failures above, this one is not fatal: StartUp still returns true after one
	// message, and the normal shutdown returns 0.
	failingStep = "sound_mode";
	boxes.clear();
	int exitCode = -1;
	ASSERT_TRUE(StartUp(services, &exitCode));
	ASSERT_EQ(1u, boxes.size());
	EXPECT_EQ("Failed to set sound mode", boxes[0].text);
	EXPECT_EQ(0, ShutDown());
	failingStep.clear();
}

TEST_F(CProgramEntryTest, SecondCopyLeavesAtOnceWithZeroSayingWhy)
{
	failingStep.clear();
	// Another process's lock: a separate open of the lock file holds it.
	const std::string path = GetSingleInstanceLockPath(SINGLE_INSTANCE_NAME);
	const int other = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	ASSERT_GE(other, 0);
	// A flock lock belongs to the open file and not to the process, so the program's own open of
	// this path conflicts with it. LOCK_NB makes the call fail at once instead of waiting.
	ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, RunProgram(services));
	const std::string said = testing::internal::GetCapturedStderr();
	// Closing the descriptor also gives up the lock.
	close(other);
	EXPECT_EQ("The game is already running: another copy holds " + path + "\n", said);
	EXPECT_TRUE(trace.empty()) << "no window, no service";
	EXPECT_EQ(nullptr, GetMainWindow());
}

TEST_F(CProgramEntryTest, WindowMessagesBecomeWindowEvents)
{
	failingStep.clear();
	StartWithScreen();
	// Drops events left from start-up, so the first pop in the loop belongs to the first case.
	DrainWindowEvents();

	// A message with the event it must become. For mouse messages a and b are the low and high
	// word of the second parameter: PackWords(100, 200) gives 100 and 200, while c holds the first
	// parameter.
	struct SEventCase
	{
		SWindowMessage message;
		int32_t kind;
		uint32_t a, b, c;
	};
	const SEventCase cases[] = {
		// Repeat count 3 in the low word; the flags' high word in C.
		{{WINDOW_MSG_KEYDOWN, 'A', 0x001E0003}, WEK_KEY_DOWN, 'A', 3, 0x001E},
		{{WINDOW_MSG_KEYUP, 'A', 0xC01E0001}, WEK_KEY_UP, 'A', 1, 0xC01E},
		{{WINDOW_MSG_CHAR, 'a', 0x001E0001}, WEK_CHAR, 'a', 1, 0x001E},
		{{WINDOW_MSG_MOUSEMOVE, KEY_STATE_SHIFT, PackWords(100, 200)}, WEK_MOUSE_MOVE, 100, 200, KEY_STATE_SHIFT},
		{{WINDOW_MSG_LBUTTONDOWN, KEY_STATE_LBUTTON, PackWords(5, 7)}, WEK_LEFT_BUTTON_DOWN, 5, 7, KEY_STATE_LBUTTON},
		{{WINDOW_MSG_LBUTTONUP, 0, PackWords(5, 7)}, WEK_LEFT_BUTTON_UP, 5, 7, 0},
		{{WINDOW_MSG_RBUTTONDOWN, KEY_STATE_RBUTTON, PackWords(1, 2)}, WEK_RIGHT_BUTTON_DOWN, 1, 2, KEY_STATE_RBUTTON},
		{{WINDOW_MSG_RBUTTONUP, 0, PackWords(1, 2)}, WEK_RIGHT_BUTTON_UP, 1, 2, 0},
		{{WINDOW_MSG_LBUTTONDBLCLK, 1, PackWords(3, 4)}, WEK_LEFT_BUTTON_DBLCLK, 3, 4, 1},
		{{WINDOW_MSG_RBUTTONDBLCLK, 2, PackWords(3, 4)}, WEK_RIGHT_BUTTON_DBLCLK, 3, 4, 2},
		// The wheel keeps its whole first parameter, delta included.
		{{WINDOW_MSG_MOUSEWHEEL, PackWords(0, 120), PackWords(9, 8)}, WEK_MOUSE_WHEEL, 9, 8, PackWords(0, 120)},
	};
	for (const SEventCase &test : cases)
	{
		SCOPED_TRACE(test.kind);
		// Called directly and not through the window's queue, so the event is ready at once
		// without a loop pass.
		EXPECT_EQ(0, WindowProc(test.message));
		SWindowEvent event;
		ASSERT_TRUE(PopWindowEvent(&event));
		EXPECT_EQ(test.kind, event.kind);
		EXPECT_EQ(test.a, event.a);
		EXPECT_EQ(test.b, event.b);
		EXPECT_EQ(test.c, event.c);
		EXPECT_NE(0u, event.stamp);
	}
	// Popping from an empty queue returns false but still fills the event with WEK_NONE and a
	// stamp, so callers may read it either way.
	SWindowEvent empty;
	EXPECT_FALSE(PopWindowEvent(&empty));
	EXPECT_EQ(WEK_NONE, empty.kind);
	EXPECT_NE(0u, empty.stamp);
	EXPECT_EQ(0, ShutDown());
}

TEST_F(CProgramEntryTest, SwallowedMessagesDoNothingElse)
{
	failingStep.clear();
	StartWithScreen();
	DrainWindowEvents();
	// WindowProc answers 1 to these, where it returns 0 for the messages that become events.
	const SWindowMessage swallowed[] = {
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_KEYMENU, 0},
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_SCREENSAVE, 0},
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_MONITORPOWER, 0},
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_SIZE, 0},
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_MOVE, 0},
		{WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_MAXIMIZE, 0},
		{WINDOW_MSG_POWERBROADCAST, POWER_QUERY_SUSPEND, 0},
		{WINDOW_MSG_POWERBROADCAST, POWER_RESUME_SUSPEND, 0},
		{WINDOW_MSG_NCHITTEST, 0, 0},
	};
	for (const SWindowMessage &message : swallowed)
		EXPECT_EQ(1, WindowProc(message)) << message.id << " " << message.first;
	// Two near neighbours that are not swallowed: minimising and a power event outside the two
	// listed above. They return 0, yet neither queues an event nor minimises the window here.
	EXPECT_EQ(0, WindowProc({WINDOW_MSG_SYSCOMMAND, SYSCOMMAND_MINIMIZE, 0}));
	EXPECT_EQ(0, WindowProc({WINDOW_MSG_POWERBROADCAST, 4, 0}));
	SWindowEvent event;
	EXPECT_FALSE(PopWindowEvent(&event));
	EXPECT_EQ(0, windowSystem->window->minimiseCount);
	EXPECT_TRUE(IsAppActive());
	EXPECT_FALSE(IsQuitRequested());
	EXPECT_EQ(0, ShutDown());
}

TEST_F(CProgramEntryTest, ClosingTheWindowEndsTheLoopThroughOneExitCommand)
{
	failingStep.clear();
	StartWithScreen();
	// Forgets the start-up steps, so the final comparison sees the shutdown alone.
	trace.clear();
	windowSystem->QueueEvent({WINDOW_MSG_CLOSE, 0, 0});
	// The close posts a quit; the pump turns it into the quit request, the
	// pass into the exit command, which empties the stack and ends the loop.
	EXPECT_FALSE(RunMainLoopPass());
	EXPECT_TRUE(IsScreenStackEmpty());
	// The pass uses up the quit request, so it is not left set for a later loop.
	EXPECT_FALSE(IsQuitRequested());
	EXPECT_EQ(0, ShutDown());
	EXPECT_EQ((std::vector<std::string>{"sound_close", "gfx_shutdown"}), trace);
}

TEST_F(CProgramEntryTest, DeactivationMinimisesAndReleasesTheClip)
{
	failingStep.clear();
	StartWithScreen();
	SFakeWindowState &window = *windowSystem->window;
	// A first parameter of 1 means that the application becomes active, 0 that it loses
	// activation. Queued messages take effect when the next pass pumps them.
	windowSystem->QueueEvent({WINDOW_MSG_ACTIVATEAPP, 1, 0});
	windowSystem->QueueEvent({WINDOW_MSG_ACTIVATE, ACTIVATION_ACTIVE, 0});
	ASSERT_TRUE(RunMainLoopPass());
	EXPECT_TRUE(IsAppActive());
	EXPECT_TRUE(window.clipped);

	windowSystem->QueueEvent({WINDOW_MSG_ACTIVATE, ACTIVATION_INACTIVE, 0});
	windowSystem->QueueEvent({WINDOW_MSG_ACTIVATEAPP, 0, 0});
	ASSERT_TRUE(RunMainLoopPass());
	EXPECT_FALSE(IsAppActive());
	EXPECT_FALSE(window.clipped);
	// Two messages announce the loss of activation, so the exact number of minimise calls is left
	// open.
	EXPECT_GE(window.minimiseCount, 1);
	// Still running: an inactive game keeps stepping its screens.
	EXPECT_TRUE(RunMainLoopPass());
	EXPECT_FALSE(IsScreenStackEmpty());
	EXPECT_EQ(0, ShutDown());
}

TEST_F(CProgramEntryTest, CursorIsClippedToAVisibleWindowOnly)
{
	failingStep.clear();
	StartWithScreen();
	SFakeWindowState &window = *windowSystem->window;
	// The values are left, top, right and bottom, so the window measures 800 by 600 and the cursor
	// at 50, 60 lies inside it. The cursor must be set at least once and yet stay at 50.
	window.rect = SWindowRect{10, 20, 810, 620};
	window.cursorX = 50;
	window.cursorY = 60;
	ClipCursorToWindow(GetMainWindow());
	EXPECT_TRUE(window.clipped);
	EXPECT_EQ(10, window.clipRect.left);
	EXPECT_EQ(620, window.clipRect.bottom);
	EXPECT_EQ(50, window.cursorX);
	EXPECT_GE(window.cursorMoves, 1);

	// Windows parks minimised windows at -32000, -32000. This 160 by 30 rectangle is off the
	// screen, so the call must release the existing clip.
	window.rect = SWindowRect{-32000, -32000, -31840, -31970};
	ClipCursorToWindow(GetMainWindow());
	EXPECT_FALSE(window.clipped);

	// A window whose rectangle cannot be read leaves the clip alone.
	window.rect = SWindowRect{0, 0, 100, 100};
	// Clips to a readable rectangle first, so that the failing call below has a clip to leave in
	// place.
	ClipCursorToWindow(GetMainWindow());
	window.rectReadable = false;
	ClipCursorToWindow(GetMainWindow());
	EXPECT_TRUE(window.clipped);

	// A size change clips only while the caption is active.
	window.rectReadable = true;
	// Resets the flag by hand, so that a clip seen below must come from the size message.
	window.clipped = false;
	window.captionActive = false;
	WindowProc({WINDOW_MSG_SIZE, 0, PackWords(800, 600)});
	EXPECT_FALSE(window.clipped);
	window.captionActive = true;
	// The same message as before; the active caption is the one difference, so it alone decides
	// whether the cursor is clipped.
	WindowProc({WINDOW_MSG_SIZE, 0, PackWords(800, 600)});
	EXPECT_TRUE(window.clipped);
	EXPECT_EQ(0, ShutDown());
}
} // namespace
