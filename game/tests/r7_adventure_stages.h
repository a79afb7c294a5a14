// The stages of a session on the adventure map of map 149, played in r7
// under a virtual X display and driven by xdotool, for the end-to-end runs
// that walk through the game: the main menu, "Single player", the scenario's
// introduction answered, a path set and walked, the end of the turn (the
// computer plays and hands the turn back), the game saved and loaded from
// the console, the program
// ended and its replay played back by r7_headless. Each stage waits for its
// picture, its command in the replay file or its file, never for a fixed
// time alone, and holds the display against a stored picture within a
// tolerance. A test derives its fixture from CAdventureStages and calls the
// stages in order, each under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include "game/tests/r7_stage_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace NR7Adventure
{
using namespace NR7Process;

// The class ids of the commands the session must have recorded.
inline constexpr uint32_t SET_WALK_PATH = 0x2014E4C0;
inline constexpr uint32_t START_MOVE_HERO = 0x2014E4C2;
inline constexpr uint32_t END_OF_TURN = 0x751294C0;

// Points on the display (window screen 20 of the demo data for the menu,
// window screen 4 for the adventure map).
inline constexpr int MENU_X = 220;
inline constexpr int SINGLE_Y = 262;
inline constexpr int INTRO_OK_X = 511;
inline constexpr int INTRO_OK_Y = 463;
inline constexpr int PATH_X = 575;
inline constexpr int PATH_Y = 150;
inline constexpr int END_OF_TURN_X = 962;
inline constexpr int END_OF_TURN_Y = 594;

// The parts of the display each stage compares: what stands still there
// (the menu's backdrop orbits, the map's birds fly; those are left out or
// covered by the tolerance).
inline constexpr SRect SINGLE_BUTTON = {80, 240, 360, 284};
inline constexpr SRect INTRODUCTION_BOX = {290, 262, 736, 508};
// The left of the map view: the town, the hero, the mine north of them; the
// river to the right is animated.
inline constexpr SRect MAP_VIEW = {100, 0, 560, 720};
// The path's markers: the target's flag and the steps along the road east of the town.
inline constexpr SRect PATH_MARKERS = {605, 265, 662, 348};
inline constexpr SRect RESOURCE_BAR = {0, 728, 784, 768};
inline constexpr SRect CALENDAR = {900, 642, 1000, 742};

class CAdventureStages : public virtual CR7StageTest
{
protected:
	explicit CAdventureStages(const char *pattern) { NameRun(pattern, "adventure_run_", "R7_ADVENTURE_RUN_WRITE"); }
	// A run that goes on from these stages keeps its pictures under its own names.
	CAdventureStages(const char *pattern, const char *prefix, const char *writeVariable)
	{
		NameRun(pattern, prefix, writeVariable);
	}

	// Clicks at the point until the replay holds one more command of the class.
	void ClickUntilRecorded(int x, int y, uint32_t classId, const char *what)
	{
		const int before = Count(classId);
		ASSERT_TRUE(WaitUntil([&] {
			Click(x, y);
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
			return Count(classId) > before;
		})) << what << "\n"
			<< Console();
	}

	static int RunTool(const std::vector<std::string> &args) { return WaitForExit(Spawn(args, {})); }
	static void Key(const char *key) { RunTool({"xdotool", "key", "--clearmodifiers", key}); }

	// ---- The stages ----------------------------------------------------------------------

	// r7 started on the main menu (its window drawn), its "Single player" button shown.
	void StartOnMenu()
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
		setenv("LP_NUM_THREADS", "2", 1);
		game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
		// The window may show black before the menu is drawn.
		ASSERT_TRUE(WaitUntil([&] {
			window = FindGameWindow();
			if (window.empty())
				return false;
			const std::string colours = RunForOutput("import -window root -format %k info: 2>/dev/null");
			return std::atoi(colours.c_str()) > 100;
		})) << Console() << ReadFile(bin / "stderr.txt");
		EXPECT_TRUE(WaitForStage("menu", SINGLE_BUTTON, 100, std::chrono::seconds(5)));
	}

	// "Single player", clicked until the game has started (its replay
	// exists); the scenario's introduction over the map, then answered.
	void StartSinglePlayer()
	{
		ASSERT_TRUE(WaitUntil([&] {
			Click(MENU_X, SINGLE_Y);
			return fs::exists(Replay());
		})) << Console();
		EXPECT_TRUE(WaitForStage("introduction", INTRODUCTION_BOX, 50, std::chrono::seconds(20)));
		ASSERT_TRUE(WaitUntil([&] {
			Click(INTRO_OK_X, INTRO_OK_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			return !Shows("introduction", INTRODUCTION_BOX, 50);
		}));
	}

	// A click on the map sets the hero's path (a world command the replay
	// records; the computer's heroes record theirs too, so counts are
	// compared), its markers shown; a second click on the same place sends
	// him, and the camera follows him there.
	void SetPathAndWalk()
	{
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(PATH_X, PATH_Y, SET_WALK_PATH, "the path was set"));
		EXPECT_TRUE(WaitForStage("path_markers", PATH_MARKERS, 20, std::chrono::seconds(3)));
		EXPECT_TRUE(WaitForStage("path", MAP_VIEW, 12, std::chrono::seconds(1)));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(PATH_X, PATH_Y, START_MOVE_HERO, "the hero was sent"));
		EXPECT_TRUE(WaitForStage("walked", MAP_VIEW, 12, std::chrono::seconds(25)));
	}

	// The end of the turn: the computer plays its turn (it ends it with a
	// command of its own) and hands the turn back; the next day's income
	// shows on the resource bar and the calendar.
	void EndTurn(const std::string &day)
	{
		const int ends = Count(END_OF_TURN);
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(END_OF_TURN_X, END_OF_TURN_Y, END_OF_TURN, "the turn was ended"));
		const auto turnLimit = std::chrono::steady_clock::now() + STAGE_TIMEOUT;
		while (Count(END_OF_TURN) < ends + 2 && std::chrono::steady_clock::now() < turnLimit)
			std::this_thread::sleep_for(std::chrono::seconds(1));
		ASSERT_GE(Count(END_OF_TURN), ends + 2) << "the computer ended its turn";
		EXPECT_TRUE(WaitForStage("resources_" + day, RESOURCE_BAR, 200, std::chrono::seconds(10)));
		EXPECT_TRUE(WaitForStage("calendar_" + day, CALENDAR, 100, std::chrono::seconds(2)));
	}

	// The program ended by the system's request, with 0.
	void EndProgram()
	{
		kill(game, SIGTERM);
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
	}

	// The session played back without the program: every segment, no divergence.
	void PlayBackReplay()
	{
		// The game's segment records, without the empty record that ends the file.
		const std::vector<std::string> records = ReplayRecords(Replay());
		const size_t segments =
			std::count_if(records.begin() + 2, records.end(), [](const std::string &record) { return !record.empty(); });
		const std::string output = RunForOutput("cd '" + bin.string() + "' && '" + R7_HEADLESS_PATH + "' --data '" +
			DEMO_DATA + "' replay ../Profiles/current.replay 2>&1");
		// The playback counts the segment that finds the end of the file too.
		EXPECT_NE(output.find("segments " + std::to_string(segments + 1) + " "), std::string::npos)
			<< segments << " recorded: " << output;
		EXPECT_NE(output.find(" divergent 0 "), std::string::npos) << output;
	}

};
} // namespace NR7Adventure
