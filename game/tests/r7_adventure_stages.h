// The stages of a session on the adventure map of map 149, played in r7
// under a virtual X display and driven by xdotool, for the end-to-end runs
// that walk through the game: the main menu, "Single player", the scenario's
// introduction answered, a path set and walked, the end of the turn (the
// computer plays and hands the turn back), on the second day the hero
// walked to the treasure chest beyond what the player has explored and its
// box answered, the game saved and loaded from the console, the program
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
#include <utility>
#include <vector>

namespace NR7Adventure
{
using namespace NR7Process;

// The class ids of the commands the session must have recorded.
inline constexpr uint32_t END_OF_TURN = 0x751294C0;
inline constexpr uint32_t TAKE_CHEST = 0x2D12DC80;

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
// On the second day, the camera on the hero north of his town: a tile on
// the road north of him, explored, a few steps short of the chest; from
// there, the chest just north of him.
inline constexpr int TOWARD_CHEST_X = 512;
inline constexpr int TOWARD_CHEST_Y = 200;
inline constexpr int CHEST_X = 512;
inline constexpr int CHEST_Y = 232;
// The chest box (window record 68, 420 x 300, centred): its gold picture and OK.
inline constexpr int CHEST_GOLD_X = 302 + 110 + 32;
inline constexpr int CHEST_GOLD_Y = 234 + 140 + 32;
inline constexpr int CHEST_OK_X = 302 + 162 + 48;
inline constexpr int CHEST_OK_Y = 234 + 256 + 14;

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
// The road the hero walked, below him once the camera has followed him:
// where two of the steps' markers stood (the river east of it is animated;
// the town's roof below it is left out, for the camera settles a few
// pixels apart from run to run).
inline constexpr SRect WALKED_ROAD = {492, 415, 542, 480};
// The hero in front of the chest (the clouds' light and the river east of
// them left out), and the chest box with its frame. The picture at the
// chest is held tightly: it is what tells that the hero stands there, and a
// click while he walks would stop him.
inline constexpr SRect AT_CHEST = {440, 200, 545, 360};
// Where the chest stood north of the hero.
inline constexpr SRect CHEST_PLACE = {490, 210, 535, 258};
inline constexpr SRect CHEST_BOX = {278, 210, 748, 558};
// The gold of the resource bar.
inline constexpr SRect GOLD = {680, 728, 784, 768};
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

	// Clicks at the point until the replay holds one more command of the
	// class. A loaded machine records a click's command late: the click is
	// repeated only once the game went on without it (a second click on a
	// path sends the hero, a third stops him).
	void ClickUntilRecorded(int x, int y, uint32_t classId, const char *what)
	{
		const int before = Count(classId);
		ASSERT_TRUE(ActUntil([&] { Click(x, y); }, [&] { return Count(classId) > before; }, std::chrono::seconds(3)))
			<< what << "\n" << Progress() << "\n" << Console();
	}

	static int RunTool(const std::vector<std::string> &args) { return WaitForExit(Spawn(args, {})); }
	static void Key(const char *key) { RunTool({"xdotool", "key", "--clearmodifiers", key}); }

	// ---- The stages ----------------------------------------------------------------------

	// r7 started on the main menu (its window drawn), its "Single player" button shown.
	void StartOnMenu()
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
		// The demo's key bindings: the console opens on its key.
		fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "data/profiles/default/input.cfg", profiles / "default" / "input.cfg");
		// Two drawing threads unless the caller chose (one starves the frames most).
		setenv("LP_NUM_THREADS", "2", 0);
		game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
		ASSERT_TRUE(WaitForDrawnWindow()) << Console() << ReadFile(bin / "stderr.txt");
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
		// The markers of the walked steps are gone with the path.
		EXPECT_TRUE(WaitForStage("walked_road", WALKED_ROAD, 12, std::chrono::seconds(2)));
	}

	// The end of the turn: the computer plays its turn (it ends it with a
	// command of its own) and hands the turn back; the next day's income
	// shows on the resource bar and the calendar.
	void EndTurn(const std::string &day)
	{
		const int ends = Count(END_OF_TURN);
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(END_OF_TURN_X, END_OF_TURN_Y, END_OF_TURN, "the turn was ended"));
		// The computer's heroes walk in game time, which a starved machine
		// runs at a fraction of the clock's pace: the turn is waited for while
		// the game's replay grows.
		WaitWhileGoing([&] { return Count(END_OF_TURN) >= ends + 2; }, [&] { return Records(); });
		ASSERT_GE(Count(END_OF_TURN), ends + 2) << "the computer ended its turn\n" << Progress() << "\n" << Console();
		EXPECT_TRUE(WaitForStage("resources_" + day, RESOURCE_BAR, 200, std::chrono::seconds(10)));
		EXPECT_TRUE(WaitForStage("calendar_" + day, CALENDAR, 100, std::chrono::seconds(2)));
	}

	// Whether the part of the display stops changing (few of its pixels
	// differ between grabs a second of game time apart) while the game
	// goes on: the camera that followed a walk settles a few pixels apart
	// from run to run, so a walk's end is told by stillness, not by a stored
	// picture. The grabs are taken a number of segments apart, not a number
	// of seconds: a starved machine draws a frame in more than a second,
	// and two grabs of one frame would call a walking hero still (a click
	// then stops him short of where the next click expects him).
	bool WaitUntilStill(const SRect &rect, uint32_t shareDivisor)
	{
		constexpr size_t SECOND_OF_SEGMENTS = 5;
		const auto afterASecond = [&] {
			const size_t from = Records();
			return WaitWhileGoing([&] { return Records() >= from + SECOND_OF_SEGMENTS; }, [&] { return Records(); });
		};
		if (!afterASecond())
			return false;
		std::vector<uint32_t> last = Grab(rect);
		const auto deadline = std::chrono::steady_clock::now() + PATIENCE_LIMIT;
		while (std::chrono::steady_clock::now() < deadline)
		{
			if (!afterASecond())
				return false;
			std::vector<uint32_t> frame = Grab(rect);
			if (!frame.empty() && frame.size() == last.size() &&
				uint32_t(NGfxTest::CountDiffering(frame, last, 40)) <= uint32_t(frame.size()) / shareDivisor)
				return true;
			last = std::move(frame);
		}
		return false;
	}

	// The chest lies in cells the player has not explored, where a human's
	// paths do not go: the hero walks north first, which explores it; then
	// a click on the chest sets the way to it and a second sends him. At the
	// chest its box opens (gold or experience); the gold picked and
	// confirmed, the box closes with the world command that takes the
	// chest, and the resource bar shows the gold.
	void VisitChest()
	{
		ASSERT_NO_FATAL_FAILURE(
			ClickUntilRecorded(TOWARD_CHEST_X, TOWARD_CHEST_Y, SET_WALK_PATH, "the path toward the chest was set"));
		ASSERT_NO_FATAL_FAILURE(
			ClickUntilRecorded(TOWARD_CHEST_X, TOWARD_CHEST_Y, START_MOVE_HERO, "the hero was sent toward the chest"));
		ASSERT_TRUE(WaitUntilStill(AT_CHEST, 30)) << "the hero stopped near the chest\n" << Progress();
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(CHEST_X, CHEST_Y, SET_WALK_PATH, "the path to the chest was set"));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(CHEST_X, CHEST_Y, START_MOVE_HERO, "the hero was sent to the chest"));
		EXPECT_TRUE(WaitForStage("chest_box", CHEST_BOX, 50, std::chrono::seconds(15)));
		ASSERT_EQ(Count(TAKE_CHEST), 0);
		Click(CHEST_GOLD_X, CHEST_GOLD_Y);
		EXPECT_TRUE(WaitForStage("chest_gold_chosen", CHEST_BOX, 50, std::chrono::seconds(3)));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(CHEST_OK_X, CHEST_OK_Y, TAKE_CHEST, "the chest was taken"));
		EXPECT_TRUE(WaitForStage("gold_chest_taken", GOLD, 50, std::chrono::seconds(5)));
		EXPECT_TRUE(WaitForStage("chest_taken", CHEST_PLACE, 10, std::chrono::seconds(2)));
	}

	// The console opened on its key and a line typed into it.
	void TypeConsoleLine(const std::string &line)
	{
		RunTool({"xdotool", "type", "--delay", "40", line});
		Key("Return");
	}
	size_t ConsoleCount(const std::string &text) const
	{
		const std::string console = Console();
		size_t count = 0;
		for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
			++count;
		return count;
	}
	// "help" answered shows the console took the line.
	void OpenConsole()
	{
		RunTool({"xdotool", "windowfocus", "--sync", window});
		const size_t answers = ConsoleCount("Total:");
		ASSERT_TRUE(WaitUntil([&] {
			Key("grave");
			std::this_thread::sleep_for(std::chrono::milliseconds(700));
			Key("BackSpace");
			TypeConsoleLine("help");
			for (int poll = 0; poll < 30; ++poll)
			{
				if (ConsoleCount("Total:") > answers)
					return true;
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
			}
			return false;
		})) << Console();
	}
	void CloseConsole()
	{
		Key("grave");
		std::this_thread::sleep_for(std::chrono::milliseconds(700));
	}

	// "save NAME" and "load NAME" typed into the console: the save file is
	// written; the game that goes on after the save and the game loaded
	// from it record the same segments, world checksums included, for as
	// long as both ran (no command is given meanwhile).
	void SaveAndLoad(const std::string &name)
	{
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		const fs::path save = profiles / "default" / "Saves" / (name + ".sav");
		TypeConsoleLine("save " + name);
		ASSERT_TRUE(WaitUntil([&] { return fs::exists(save) && fs::file_size(save) > 1000; })) << Console();
		const size_t saved = ReplayRecords(Replay()).size();
		// The saved game goes on for a few seconds of game time.
		constexpr size_t GO_ON = 40;
		// A loaded machine runs the game slowly: it is waited for while its replay grows.
		const auto records = [&] { return ReplayRecords(Replay()).size(); };
		ASSERT_TRUE(WaitWhileGoing([&] { return records() > saved + GO_ON; }, records)) << "the game goes on after the save";
		const std::vector<std::string> before = ReplayRecords(Replay());
		const size_t lines = ConsoleCount("load " + name);
		TypeConsoleLine("load " + name);
		ASSERT_TRUE(WaitUntil([&] { return ConsoleCount("load " + name) > lines; })) << Console();
		// The load starts the replay again where the save was made.
		ASSERT_TRUE(WaitUntil([&] { return ReplayRecords(Replay()).size() < before.size() - GO_ON / 2; }))
			<< "the replay was rewound to the save";
		ASSERT_TRUE(WaitWhileGoing([&] { return records() >= before.size(); }, records)) << "the loaded game goes on";
		const std::vector<std::string> after = ReplayRecords(Replay());
		for (size_t i = 0; i < before.size(); ++i)
			ASSERT_EQ(before[i], after[i]) << "record " << i + 1 << " of " << before.size() << " (saved at " << saved << ")";
		CloseConsole();
		for (const char *error : {"damaged", "Can't", "refused"})
			EXPECT_EQ(std::string::npos, Console().find(error)) << Console();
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
