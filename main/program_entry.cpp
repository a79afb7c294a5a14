/*
 * Takes the program from the single-instance check through start-up, the frame loop and shutdown.
 * One shared state object holds the window system, the window, the caller's service functions and
 * the active and quit flags. Window messages are drained at the start of each loop pass; they
 * change the flags or become events for the input layer, which handles them before the frame is
 * stepped. A quit message does not end the loop by itself: it raises a flag that a pass turns into
 * an exit command. Start-up must succeed before the loop or the shutdown runs.
 */
#include "main/program_entry.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "console/console_registry.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/file_paths.h"
#include "fileio/file_requests.h"
#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "main/config_files.h"
#include "main/game_messages.h"
#include "main/game_timer.h"
#include "main/input_devices.h"
#include "main/interface_commands.h"
#include "main/profiles.h"
#include "main/screen_stack.h"
#include "misc/hires_timer.h"
#include "misc/singletons.h"
#include "platform/fs.h"
#include "platform/single_instance.h"
#include "platform/window_message_box.h"

using namespace NPlatform;

const char SINGLE_INSTANCE_NAME[] = "ORBEK_RTS_ENGINE";
const char MAIN_WINDOW_CLASS[] = "R7";
const char MAIN_WINDOW_TITLE[] = "R7";
const char STARTUP_ERROR_CAPTION[] = "Error";

namespace
{
const char AUTOEXEC_CONFIG[] = "..\\Profiles\\autoexec.cfg";
const char DATA_FOLDER[] = "data\\";
const char ERROR_LOG_FILE[] = "error.txt";
const char LOG_FILE[] = "log.txt";

struct SProgramState
{
	bool active = true;
	bool quitRequested = false;
	nstl::string baseFolder;
	std::unique_ptr<IWindowSystem> windowSystem;
	std::unique_ptr<IGameWindow> window;
	SEntryServices services;
	SDisplayMode displayMode;
};

// Built on first use and kept for the life of the process, so a second run sees the same object.
// StartUp resets the services and flags; the window and its system stay until DestroyMainWindow.
SProgramState &State()
{
	static SProgramState state;
	return state;
}

void ShowStartupError(const char *text)
{
	ShowMessageBox(text, STARTUP_ERROR_CAPTION);
}

// An empty service function is a step that succeeds.
template <class TFunction, class... TArgs> bool CallOrTrue(const TFunction &function, TArgs &&...args)
{
	// The short circuit matters: calling an empty std::function throws, so the test for emptiness
	// has to come first.
	return !function || function(std::forward<TArgs>(args)...);
}

template <class TFunction, class... TArgs> void CallIfSet(const TFunction &function, TArgs &&...args)
{
	if (function)
		function(std::forward<TArgs>(args)...);
}

// Changes only the ASCII letters, for example 'D' (68 - 65 + 97 = 100, 'd'). Other bytes stay as
// they are, so UTF-8 sequences in a path are not broken.
void LowerCaseBytes(nstl::string *text)
{
	for (char &c : *text)
	{
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
}

// Key messages keep the repeat count (low word) and the flags' high word
// apart, as the input layer reads them.
void PushKeyEvent(int32_t kind, const SWindowMessage &message)
{
	PushWindowEvent(kind, message.first, LowWord(message.second), HighWord(message.second));
}

void PushMouseEvent(int32_t kind, const SWindowMessage &message)
{
	// The argument order differs from key events: the two halves of the second parameter, the
	// cursor's x and y, go first and the first parameter goes last.
	PushWindowEvent(kind, LowWord(message.second), HighWord(message.second), message.first);
}
} // namespace

// Clearing the lists destroys the entries together with the buffers they own. Calling it on an
// empty mode does nothing, so StartUp and ShutDown can both call it.
void SDisplayMode::Free()
{
	renderTargets.clear();
	extraTargets.clear();
}

IGameWindow *GetMainWindow()
{
	// The state keeps ownership. The pointer must not be held past DestroyMainWindow.
	return State().window.get();
}

void *GetMainWindowHandle()
{
	IGameWindow *window = GetMainWindow();
	return window != nullptr ? window->GetHandle() : nullptr;
}

bool IsAppActive()
{
	return State().active;
}

void SetAppActive(bool active)
{
	State().active = active;
	// Becoming active only sets the flag; nothing here restores the window.
	if (!active && GetMainWindow() != nullptr)
		GetMainWindow()->Minimise();
}

bool IsQuitRequested()
{
	return State().quitRequested;
}

void ClearQuitRequest()
{
	State().quitRequested = false;
}

const nstl::string &GetBaseFolder()
{
	return State().baseFolder;
}

void ClipCursorToWindow(IGameWindow *window)
{
	if (window == nullptr)
		return;
	SWindowRect rect;
	if (!window->GetWindowRect(&rect))
		return;
	// The comparison is strict: a left edge of -100 still clips, -101 releases the cursor.
	if (rect.left < OFF_SCREEN_LEFT)
	{
		window->ClipCursor(nullptr);
		return;
	}
	window->ClipCursor(&rect);
	int32_t x = 0;
	int32_t y = 0;
	if (window->GetCursorPosition(&x, &y))
		window->SetCursorPosition(x, y);
}

int64_t WindowProc(const SWindowMessage &message)
{
	IGameWindow *window = GetMainWindow();
	switch (message.id)
	{
	case WINDOW_MSG_SIZE:
		// A size change while another window is in front must not capture the cursor.
		if (window != nullptr && window->IsCaptionActive())
			ClipCursorToWindow(window);
		return 0;
	case WINDOW_MSG_ACTIVATE:
		// The low word is the activation state and the high word is non-zero for a minimised
		// window. Activation while minimised therefore takes neither branch and leaves the clip
		// alone. Activation does not set the active flag back to true here; WINDOW_MSG_ACTIVATEAPP
		// does that.
		if (LowWord(message.first) == ACTIVATION_INACTIVE)
		{
			State().active = false;
			if (window != nullptr)
			{
				window->Minimise();
				window->ClipCursor(nullptr);
			}
		}
		else if (HighWord(message.first) == 0)
			ClipCursorToWindow(window);
		return 0;
	// Closing only posts a quit, so the window outlives this message and the game leaves through
	// its normal exit command.
	case WINDOW_MSG_CLOSE:
		if (State().windowSystem)
			State().windowSystem->PostQuitMessage(0);
		return 0;
	case WINDOW_MSG_ACTIVATEAPP:
		SetAppActive(message.first != 0);
		return 0;
	case WINDOW_MSG_SETCURSOR:
		// The shell has no cursor of its own; the screens draw theirs.
		if (window != nullptr)
			window->HideSystemCursor();
		return 0;
	case WINDOW_MSG_GETMINMAXINFO:
		if (window != nullptr)
			window->SetMinimumTrackingSize(MIN_TRACKING_SIZE, MIN_TRACKING_SIZE);
		return 0;
	case WINDOW_MSG_NCHITTEST:
		return 1; // all client area
	case WINDOW_MSG_SYSCOMMAND:
		switch (message.first)
		{
		case SYSCOMMAND_SIZE:
		case SYSCOMMAND_MOVE:
		case SYSCOMMAND_MAXIMIZE:
		case SYSCOMMAND_KEYMENU:
		case SYSCOMMAND_SCREENSAVE:
		case SYSCOMMAND_MONITORPOWER:
			return 1;
		default:
			return 0;
		}
	case WINDOW_MSG_POWERBROADCAST:
		// The conditional operator binds more loosely than ||, so either of the two values gives
		// 1.
		return message.first == POWER_QUERY_SUSPEND || message.first == POWER_RESUME_SUSPEND ? 1 : 0;
	case WINDOW_MSG_KEYDOWN:
		PushKeyEvent(WEK_KEY_DOWN, message);
		return 0;
	case WINDOW_MSG_KEYUP:
		PushKeyEvent(WEK_KEY_UP, message);
		return 0;
	case WINDOW_MSG_CHAR:
		PushKeyEvent(WEK_CHAR, message);
		return 0;
	case WINDOW_MSG_MOUSEMOVE:
		PushMouseEvent(WEK_MOUSE_MOVE, message);
		return 0;
	case WINDOW_MSG_RBUTTONDOWN:
		PushMouseEvent(WEK_RIGHT_BUTTON_DOWN, message);
		return 0;
	case WINDOW_MSG_LBUTTONDOWN:
		PushMouseEvent(WEK_LEFT_BUTTON_DOWN, message);
		return 0;
	case WINDOW_MSG_RBUTTONUP:
		PushMouseEvent(WEK_RIGHT_BUTTON_UP, message);
		return 0;
	case WINDOW_MSG_LBUTTONUP:
		PushMouseEvent(WEK_LEFT_BUTTON_UP, message);
		return 0;
	case WINDOW_MSG_RBUTTONDBLCLK:
		PushMouseEvent(WEK_RIGHT_BUTTON_DBLCLK, message);
		return 0;
	case WINDOW_MSG_LBUTTONDBLCLK:
		PushMouseEvent(WEK_LEFT_BUTTON_DBLCLK, message);
		return 0;
	case WINDOW_MSG_MOUSEWHEEL:
		PushMouseEvent(WEK_MOUSE_WHEEL, message);
		return 0;
	default:
		return 0;
	}
}

void PumpMessages()
{
	IWindowSystem *system = State().windowSystem.get();
	if (system == nullptr)
		return;
	SWindowMessage message;
	while (system->TakeMessage(&message))
	{
		if (message.id == WINDOW_MSG_QUIT)
		{
			State().quitRequested = true;
			// Draining goes on after a quit, so messages queued behind it are still handled in
			// this call.
			continue;
		}
		if (message.id == WINDOW_MSG_ACTIVATEAPP)
			SetAppActive(message.first != 0);
		WindowProc(message);
	}
}

bool InitMainWindow(const char *className, const char *title, int32_t iconId)
{
	SProgramState &state = State();
	if (state.services.createWindowSystem)
		state.windowSystem = state.services.createWindowSystem();
	if (!state.windowSystem)
		return false;
	SWindowDesc desc;
	desc.className = className;
	desc.title = title;
	desc.iconId = iconId;
	desc.width = MAIN_WINDOW_CREATE_SIZE;
	desc.height = MAIN_WINDOW_CREATE_SIZE;
	state.window = state.windowSystem->CreateGameWindow(desc);
	if (!state.window)
		return false;
	state.window->Show();
	state.window->HideSystemCursor();
	return true;
}

void DestroyMainWindow()
{
	SProgramState &state = State();
	// The clip is released while the window still exists, and the window goes before the system
	// that created it.
	if (state.window)
		state.window->ClipCursor(nullptr);
	state.window.reset();
	state.windowSystem.reset();
}

void SetUpLogFiles()
{
	nstl::string folder = NFile::GetCurrentFolder();
	if (!folder.empty() && folder.back() != '\\')
		folder += '\\';
	NFile::Delete(folder + ERROR_LOG_FILE);
	NFile::Delete(folder + LOG_FILE);
	nstl::string base;
	NFile::GetFullPath(base, folder + "..\\");
	if (base.empty() || base.back() != '\\')
		base += '\\';
	LowerCaseBytes(&base);
	State().baseFolder = base;
}

bool RegisterGlobalSingletons(const SEntryServices &services)
{
	SetSingleton(services.createDebugSingleton ? services.createDebugSingleton() : nullptr, SINGLETON_ID_DEBUG);
	// An exception in these steps gives false; the steps already done are not undone.
	try
	{
		SetSingleton(new CGameTimer(GAME_TIMER_SEGMENT_MS), SINGLETON_ID_GAME_TIMER);
		SetUpLogFiles();
		SetSingleton(services.createUIFactory ? services.createUIFactory() : nullptr, SINGLETON_ID_UI_FACTORY);
	}
	catch (...)
	{
		return false;
	}
	return true;
}

// The order carries dependencies: the singletons step sets the base folder that the data mount
// uses, the window must exist before graphics, sound and input receive its handle, and the
// configuration is loaded before the display mode and sound are started.
bool StartUp(const SEntryServices &services, int *exitCode)
{
	SProgramState &state = State();
	state.services = services;
	state.active = true;
	state.quitRequested = false;
	*exitCode = 0;

	// A lock that cannot be taken at all does not stop the game; one that
	// another copy holds does, saying so: the lock is the user's on this
	// machine, whatever the display or session the other copy runs on.
	if (AcquireSingleInstance(SINGLE_INSTANCE_NAME) == SINGLE_INSTANCE_ALREADY_TAKEN)
	{
		// No window exists yet, so the message goes to stderr. The exit code stays 0.
		std::fprintf(stderr, "The game is already running: another copy holds %s\n",
			GetSingleInstanceLockPath(SINGLE_INSTANCE_NAME).c_str());
		return false;
	}
	// Critical-error boxes do not exist here: nothing to switch off.
	StartFileLoaderThread();
	RegisterGlobalSingletons(services);
	if (!InitMainWindow(MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE, MAIN_WINDOW_ICON))
	{
		*exitCode = EXIT_CODE_NO_DEVICE;
		return false;
	}
	void *window = GetMainWindowHandle();
	if (!CallOrTrue(services.gfxInit, window))
	{
		ShowStartupError("Failed to initialize Direct3D9");
		*exitCode = EXIT_CODE_NO_DEVICE;
		return false;
	}
	if (!CallOrTrue(services.soundSetWindow, window))
	{
		ShowStartupError("Failed to initialize FMod");
		return false;
	}
	NInput::SetInputSystemFactory(services.inputSystemFactory);
	NInput::ConnectInputToShell();
	NInput::Init(window, false, false, -1);
	NDataStorage::Mount((GetBaseFolder() + DATA_FOLDER).c_str());
	NDb::PostLoadAll();
	CallIfSet(services.dataLoaded);
	LoadGlobalConfig();
	state.displayMode.Free();
	if (!CallOrTrue(services.gfxSetMode, true, &state.displayMode))
	{
		ShowStartupError("Failed to set display mode");
		// RunProgram skips ShutDown when start-up fails, so the buffers are released here.
		state.displayMode.Free();
		return false;
	}
	// Without a sound device the player is told once and the game goes on
	// silent: sound requests keep their handles and start when sound does.
	if (!CallOrTrue(services.soundSetMode))
		ShowStartupError("Failed to set sound mode");
	// Runs after the global and profile settings, so its lines are executed on top of theirs, and
	// after the display mode and sound were set.
	NGlobal::ExecuteConfigFileIfPresent(AUTOEXEC_CONFIG, NGlobal::STORE_KEEP);
	// The first frame's timing needs a calibrated tick counter.
	CalibrateTickTimer();
	return true;
}

bool RunMainLoopPass()
{
	SProgramState &state = State();
	PumpMessages();
	NInput::ProcessWindowEvents();
	// Read once after the messages are pumped, so gamma, the frame and the sleep below agree even
	// if the flag changes during the frame.
	const bool active = IsAppActive();
	if (IsQuitRequested())
	{
		// Cleared before queuing, so one quit request produces one exit command.
		ClearQuitRequest();
		PushInterfaceCommand(new CICExitGame());
	}
	if (active)
		CallIfSet(state.services.gfxCheckWindowSize);
	CallIfSet(state.services.gfxUpdateGamma, active);
	if (!StepFrame(active))
		return false;
	// Limits an inactive program to about 25 passes a second (1000 / 40).
	if (!active)
		std::this_thread::sleep_for(std::chrono::milliseconds(INACTIVE_SLEEP_MS));
	UpdateTickCalibration();
	return true;
}

void RunMainLoop()
{
	while (RunMainLoopPass())
	{
	}
}

// The screens go first, while the services still run. SaveConfig must precede NInput::Done because
// it hands the key bindings to the input layer for writing. The window is left for
// DestroyMainWindow.
int ShutDown()
{
	SProgramState &state = State();
	PopAllScreens();
	ClearFrameRing();
	SaveConfig();
	NDataStorage::Shutdown();
	NInput::Done();
	CallIfSet(state.services.soundClose);
	CallIfSet(state.services.gfxShutdown);
	NDb::ClearCache();
	ClearSingletons();
	state.displayMode.Free();
	return 0;
}

int RunProgram(const SEntryServices &services)
{
	int exitCode = 0;
	if (!StartUp(services, &exitCode))
		return exitCode;
	RunMainLoop();
	return ShutDown();
}
