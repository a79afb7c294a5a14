// The newcomer's console in r7 under a virtual X display, driven by xdotool:
// the demo's key bindings (data/profiles, as scripts/run-demo.sh installs
// them) bind the console key; on the main menu that key slides the console
// window down over the top of the display, "help" typed on its input line
// answers with the list of names, and the answer shows in the window (its
// lines change where the window stands; the console's dump holds the list).
// Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
// The console window's band once it slid down: the top 240 rows.
constexpr int CONSOLE_BOTTOM = 240;

int RunTool(const std::vector<std::string> &args)
{
	return WaitForExit(Spawn(args, {}));
}

class R7Console : public CR7Test
{
protected:
	R7Console() : CR7Test("/tmp/r7_console_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	static std::string Display() { return CaptureDisplayRgb(); }

	// Pixels of the band whose colour moved by more than the limit in some
	// channel: text appearing or scrolling, not the backdrop that the
	// console's nearly opaque background lets through faintly.
	static int StrongChanges(const std::string &a, const std::string &b, int top, int bottom, int limit)
	{
		if (a.size() != size_t(WIDTH * HEIGHT * 3) || b.size() != a.size())
			return -1;
		int count = 0;
		for (size_t at = size_t(top * WIDTH * 3); at < size_t(bottom * WIDTH * 3); at += 3)
			for (int c = 0; c < 3; ++c)
				if (std::abs(int(uint8_t(a[at + c])) - int(uint8_t(b[at + c]))) > limit)
				{
					++count;
					break;
				}
		return count;
	}
	// Pixels of the band darker than the level in every channel.
	static int DarkPixels(const std::string &picture, int top, int bottom, int level)
	{
		if (picture.size() != size_t(WIDTH * HEIGHT * 3))
			return -1;
		int count = 0;
		for (size_t at = size_t(top * WIDTH * 3); at < size_t(bottom * WIDTH * 3); at += 3)
			count += uint8_t(picture[at]) < level && uint8_t(picture[at + 1]) < level && uint8_t(picture[at + 2]) < level;
		return count;
	}
	static void Key(const char *key) { RunTool({"xdotool", "key", "--clearmodifiers", key}); }

	// The seconds of processor time the game's main thread has had, -1 once it
	// has ended: how far a starved game got is told by the work it did, not
	// by the clock on the wall.
	double Worked() const
	{
		const long ticks = MainThreadTicks(game);
		return ticks < 0 ? -1.0 : double(ticks) / double(sysconf(_SC_CLK_TCK));
	}
};

// The main thread's work after which a press that moved nothing is taken as
// lost (the menu did not take keys yet), and after which a console that
// started to slide should be down.
constexpr double LOST_PRESS_WORK = 1.5;
constexpr double SLIDE_WORK = 15.0;

TEST_F(R7Console, TheDemoKeyOpensTheConsoleAndHelpAnswersInIt)
{
	fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "data/profiles/default/input.cfg", profiles / "default" / "input.cfg");
	WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
	WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
	// A run may ask for fewer drawing threads (a starved machine, say).
	setenv("LP_NUM_THREADS", "2", 0);
	game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
	std::string window;
	ASSERT_TRUE(WaitWhileWorking(game, [&] {
		window = FindGameWindow();
		return !window.empty() && RunTool({"xdotool", "windowfocus", "--sync", window}) == 0 &&
			CountDisplayColours() > 100;
	})) << Console();
	const int band = WIDTH * (CONSOLE_BOTTOM - 30);
	// The menu's backdrop is bright enough that most of the band is not dark.
	ASSERT_LT(DarkPixels(Display(), 30, CONSOLE_BOTTOM, 70), band / 2);

	// The window takes keys once the menu runs: press until the console is
	// down. A press is pressed again only when the game has had the time to
	// take it and nothing moved: a starved game takes it seconds late, and a
	// second press while the first one waits, or while the console slides,
	// would send it back up.
	const auto Dark = [&] { return DarkPixels(Display(), 30, CONSOLE_BOTTOM, 70); };
	int presses = 0;
	ASSERT_TRUE(WaitWhileWorking(game, [&] {
		const int idle = Dark();
		Key("grave");
		++presses;
		const double pressedAt = Worked();
		const auto pressed = std::chrono::steady_clock::now();
		for (;;)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			const int dark = Dark();
			if (dark > band * 3 / 4)
				return true;
			const double worked = Worked() - pressedAt;
			if (worked < 0 || worked > SLIDE_WORK || std::chrono::steady_clock::now() - pressed > START_TIMEOUT)
				return false;
			if (worked > LOST_PRESS_WORK && std::abs(dark - idle) < WIDTH)
				return false;
		}
	})) << "the console comes down; presses " << presses;
	// It stays down.
	std::this_thread::sleep_for(std::chrono::milliseconds(800));
	ASSERT_GT(Dark(), band * 3 / 4) << "the console stays down; presses " << presses;
	// Its input line has the focus: the key's own character went there, and
	// is erased first. The band is taken once it stands still.
	Key("BackSpace");
	std::string before = Display();
	int still = 0;
	ASSERT_TRUE(WaitWhileWorking(game, [&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		std::string now = Display();
		still = StrongChanges(before, now, 25, CONSOLE_BOTTOM, 80);
		before = std::move(now);
		return still >= 0 && still < 500;
	})) << "the console stands still; last " << still;
	RunTool({"xdotool", "type", "--delay", "60", "help"});
	Key("Return");
	std::string dump;
	ASSERT_TRUE(WaitWhileWorking(game, [&] {
		dump = Console();
		return dump.find("Total:") != std::string::npos;
	})) << dump;
	// The lines of the answer replace what the window showed, in a frame
	// after the one that ran the command (a starved game draws it late);
	// the window is still down.
	std::string after;
	EXPECT_TRUE(WaitWhileWorking(game, [&] {
		after = Display();
		return StrongChanges(before, after, 25, CONSOLE_BOTTOM, 80) > still + 2000;
	})) << "still " << still << ", changed " << StrongChanges(before, after, 25, CONSOLE_BOTTOM, 80);
	EXPECT_GT(DarkPixels(after, 30, CONSOLE_BOTTOM, 70), band / 2);
	// The answer lists the commands, among them the ones the newcomer needs.
	for (const char *name : {"help", "save", "load", "exit", "mainmenu", "advmap"})
		EXPECT_NE(std::string::npos, dump.find(std::string("\n") + name)) << name;
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
	const std::string errors = ReadFile(bin / "stderr.txt");
	EXPECT_EQ(std::string::npos, errors.find("ERROR")) << errors;
}
} // namespace
