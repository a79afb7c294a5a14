#pragma once
// The program's entry and its outermost loop. Only one copy of the program
// runs; start-up brings the services up in a fixed order, each failure with
// its own message box and exit code; the one game window's messages become
// window events for the input layer; the main loop runs once per frame until
// the screen stack empties (or a null interface command comes up); shutdown
// takes the services down in a fixed order. Everything here runs on the main
// thread.
//
// The graphics device, sound, the debug windows' singleton and the interface
// factory belong to later subsystems; the entry reaches them through
// SEntryServices, which the program fills and tests fake.
#include <cstdint>
#include <functional>
#include <memory>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "platform/input/input_device.h"
#include "platform/window_system.h"

class CObjectBase;

// The single-instance lock, the window class and its title.
extern const char SINGLE_INSTANCE_NAME[]; // "ORBEK_RTS_ENGINE"
extern const char MAIN_WINDOW_CLASS[];    // "R7"
extern const char MAIN_WINDOW_TITLE[];    // "R7"
constexpr int32_t MAIN_WINDOW_ICON = 101;
// Caption of every start-up message box.
extern const char STARTUP_ERROR_CAPTION[]; // "Error"
// Exit code of a start-up that could not get a window or a graphics device.
constexpr int EXIT_CODE_NO_DEVICE = 57005; // 0xDEAD
// The main window is created this big and the graphics device's mode set
// brings it to the display mode.
constexpr int32_t MAIN_WINDOW_CREATE_SIZE = 10000;
constexpr int32_t MIN_TRACKING_SIZE = 100;
// Segment of the game timer, milliseconds.
constexpr int32_t GAME_TIMER_SEGMENT_MS = 50;
// How long an inactive application sleeps per main-loop pass.
constexpr int INACTIVE_SLEEP_MS = 40;
// A window whose left edge is further left than this is off the screen: the
// cursor is not clipped to it.
constexpr int32_t OFF_SCREEN_LEFT = -100;

// The graphics device's request for additional render targets: two lists of
// {value, owned buffer}. The shell passes it empty to the mode set and frees
// it on every way out after that call.
struct SDisplayModeEntry
{
	uint32_t value = 0;
	nstl::vector<uint8_t> buffer;
};

struct SDisplayMode
{
	nstl::vector<SDisplayModeEntry> renderTargets;
	nstl::vector<SDisplayModeEntry> extraTargets;

	void Free();
};

// What start-up, the main loop and shutdown call of the subsystems that the
// program links in. An empty function is a step that succeeds and does nothing.
struct SEntryServices
{
	// The window system; null (or an empty function) means no window can be made.
	std::function<std::unique_ptr<NPlatform::IWindowSystem>()> createWindowSystem;
	NPlatform::TInputSystemFactory inputSystemFactory;

	// Graphics device: the Direct3D object and capability check; the display
	// mode; the per-frame size check and gamma; the release at shutdown.
	std::function<bool(void *window)> gfxInit;
	std::function<bool(bool apply, SDisplayMode *mode)> gfxSetMode;
	std::function<void()> gfxCheckWindowSize;
	std::function<void(bool active)> gfxUpdateGamma;
	std::function<void()> gfxShutdown;

	// Sound: keeps the window and checks the library; starts sound from the
	// sound variables; stops it at shutdown.
	std::function<bool(void *window)> soundSetWindow;
	std::function<bool()> soundSetMode;
	std::function<void()> soundClose;

	// The debug windows' singleton and the interface factory, registered at start-up.
	std::function<CObjectBase *()> createDebugSingleton;
	std::function<CObjectBase *()> createUIFactory;
	// Run once the data is mounted and its records are loaded: what the
	// program takes from the records at start-up (the interface's constants).
	std::function<void()> dataLoaded;
};

// The whole program: start-up, main loop and shutdown. Returns the exit code.
int RunProgram(const SEntryServices &services);

// Start-up in order. True when the main loop is to run; false with the exit
// code in *exitCode when the program is to end now.
bool StartUp(const SEntryServices &services, int *exitCode);
// One pass of the main loop; false when the loop ends.
bool RunMainLoopPass();
void RunMainLoop();
// Shutdown in order; returns the exit code (0).
int ShutDown();
// Destroys the window and the window system (at the end of the process, and
// between runs in tests). The cursor clip goes with the window.
void DestroyMainWindow();

// The game window; null before it is created.
NPlatform::IGameWindow *GetMainWindow();
// Its backend handle (what the graphics, sound and input layers are given).
void *GetMainWindowHandle();
bool IsAppActive();
// Stores the flag; becoming inactive minimises the window.
void SetAppActive(bool active);
bool IsQuitRequested();
void ClearQuitRequest();
// The lower-case absolute path of the working folder's parent, ending in `\`.
const nstl::string &GetBaseFolder();

// The window procedure: what one window message does. Returns the message's
// result (1 for the messages it swallows, 0 otherwise).
int64_t WindowProc(const NPlatform::SWindowMessage &message);
// Takes every waiting window message: a quit raises the quit request, an
// application activation sets the active flag, every other goes to WindowProc.
void PumpMessages();
// Clips the cursor to the window, or releases the clip when the window is off
// the screen to the left.
void ClipCursorToWindow(NPlatform::IGameWindow *window);
// Creates and shows the game window with the class name, title and icon.
bool InitMainWindow(const char *className, const char *title, int32_t iconId);
// The debug singleton, the game timer, the log files and the interface factory.
bool RegisterGlobalSingletons(const SEntryServices &services);
// Deletes "error.txt" and "log.txt" in the working folder and sets the base folder.
void SetUpLogFiles();
