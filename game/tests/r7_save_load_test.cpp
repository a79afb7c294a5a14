// A running game saved and loaded from the console in r7 under a virtual X
// display, driven by xdotool with the demo's key bindings: the single-player
// map started, its first box answered, the hero screen opened over the map
// (a key bound to the panel's "Hero" command), then "save NAME" and
// "load NAME" typed into the console; the save file is written, the loaded
// game runs on (its replay grows again), and "exit" ends the program with 0
// and no error line. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
// The OK button of the map's first box.
constexpr int OK_X = 511;
constexpr int OK_Y = 463;

int RunTool(const std::vector<std::string> &args)
{
	return WaitForExit(Spawn(args, {}));
}

class R7SaveLoad : public CR7Test
{
protected:
	R7SaveLoad() : CR7Test("/tmp/r7_save_load_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	static void Key(const char *key) { RunTool({"xdotool", "key", "--clearmodifiers", key}); }
	// A console line typed into the open console's input line.
	static void Type(const std::string &line)
	{
		RunTool({"xdotool", "type", "--delay", "40", line});
		Key("Return");
	}
	uintmax_t ReplaySize() const
	{
		std::error_code error;
		const uintmax_t size = fs::file_size(profiles / "current.replay", error);
		return error ? 0 : size;
	}
	// Whether the console's dump shows the text within a few seconds.
	bool WaitForLine(const std::string &text) const
	{
		for (int poll = 0; poll < 60; ++poll)
		{
			if (Console().find(text) != std::string::npos)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}
};

TEST_F(R7SaveLoad, TheConsoleSavesAndLoadsTheRunningGameAndExits)
{
	const std::string bindings = ReadFile(fs::path(ENGINE_SOURCE_DIR) / "data/profiles/default/input.cfg");
	WriteFile(profiles / "default" / "input.cfg", bindings + "bind adv_hero_screen 'H'\r\n");
	WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
	WriteFile(profiles / "autoexec.cfg", "advmap 149 1 1\r\n");
	setenv("LP_NUM_THREADS", "2", 1);
	game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
	std::string window;
	ASSERT_TRUE(WaitUntil([&] {
		window = FindGameWindow();
		return !window.empty() && RunTool({"xdotool", "windowfocus", "--sync", window}) == 0 && ReplaySize() > 0;
	})) << Console();
	// The map's first box answered; then the hero screen opens on its key.
	RunTool({"xdotool", "mousemove", "--window", window, std::to_string(OK_X), std::to_string(OK_Y), "click", "1"});
	std::this_thread::sleep_for(std::chrono::seconds(2));
	Key("h");
	std::this_thread::sleep_for(std::chrono::seconds(2));

	// The console opens on its key; "help" answered shows it took the line.
	ASSERT_TRUE(WaitUntil([&] {
		Key("grave");
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		Key("BackSpace");
		Type("help");
		return WaitForLine("Total:");
	})) << Console();
	const fs::path save = profiles / "default" / "Saves" / "e2e.sav";
	Type("save e2e");
	ASSERT_TRUE(WaitUntil([&] { return fs::exists(save) && fs::file_size(save) > 1000; })) << Console();
	const uintmax_t saved = ReplaySize();
	EXPECT_TRUE(WaitUntil([&] { return ReplaySize() > saved; })) << "the game goes on after the save";

	// The load starts the replay again where the save was made; the loaded
	// game's segments make it grow from there.
	Type("load e2e");
	ASSERT_TRUE(WaitForLine("load e2e")) << Console();
	std::this_thread::sleep_for(std::chrono::seconds(2));
	const uintmax_t loaded = ReplaySize();
	EXPECT_TRUE(WaitUntil([&] { return ReplaySize() > loaded; })) << "the loaded game goes on";

	Type("exit");
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
	const std::string console = Console();
	for (const char *error : {"ERROR", "Can't", "can't", "failed", "damaged", "refused"})
		EXPECT_EQ(std::string::npos, console.find(error)) << console;
	EXPECT_EQ(std::string::npos, ReadFile(bin / "stderr.txt").find("ERROR"));
}
} // namespace
