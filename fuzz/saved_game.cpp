// Feeds the bytes to the load command as a saved game read from disk:
// LoadSavedGame, which checks the file's layout, preloads the command and
// screen lists, then reads the shares, the singletons, the input switch and
// the random generator and runs the after-load pass. Every class the game
// registers is linked in (the world, the transport and game starts, the
// network game, sound and game-data records, the interface's windows, widgets
// and boxes), so the object table can make any of them: window trees and
// list controls come back as the game's load makes them. The singletons are those the program registers at start-up
// (the console buffer and a game timer). After each input the screens and
// queued commands are let go, the input switch is set again, the record
// cache is emptied and the console lines are taken.
// Seeds: the smallest save the load command takes (empty singletons, command
// and screen lists), the same compressed, and saves whose compressed chunks
// claim 2^30 and 2^31 - 1 bytes.
#include <cstdint>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fuzz/console_drain.h"
#include "main/game_timer.h"
#include "main/interface_commands.h"
#include "main/saved_games.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/debug_output.h"

LINK_REGISTRATION_UNIT(GameClasses)

namespace
{
constexpr size_t MAX_INPUT = FUZZ_MAX_LEN;

void SetUpOnce()
{
	static const bool done = []() {
		// A damaged compressed chunk is reported on the debugger output; not wanted per input.
		NPlatform::SetDebugSink([](const char *) {});
		(void)GetConsoleBuffer();
		SetSingleton(new CGameTimer(), SINGLETON_ID_GAME_TIMER);
		return true;
	}();
	(void)done;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SetUpOnce();
	if (size > MAX_INPUT)
		return 0;
	CMemoryStream file;
	if (size > 0)
		file.Write(data, static_cast<int>(size));
	file.Seek(0);
	LoadSavedGame(file, "fuzz.sav", nullptr, nullptr);
	PopAllScreens();
	GetInterfaceCommandQueue().clear();
	SetInputSwitch(true);
	NDb::ClearCache();
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
