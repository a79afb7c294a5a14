// The demo game walked through from end to end in r7 under a virtual X
// display, driven by xdotool, as a new player would: the main menu, "Single
// player", the scenario's introduction answered, the hero walked away from
// his town and the turn ended (the computer plays and hands the second day
// back), the hero walked back into his town, the keep built in the town
// hall, creatures hired in the fort and handed to the hero, out of the town,
// the game saved from the console, changed, and loaded (the saved world
// back), the program quit from the console, and the session's replay played
// back by r7_headless without a divergence. The stages are those of the
// adventure and town runs (r7_adventure_stages.h, r7_town_stages.h) on one
// fixture, their pictures stored under "walkthrough_" (written anew while
// R7_WALKTHROUGH_WRITE is 1). Skips without Xvfb and xdotool.
#include "game/tests/r7_adventure_stages.h"
#include "game/tests/r7_town_stages.h"

#include <string>

namespace
{
using namespace NR7Process;

const char FOLDER_PATTERN[] = "/tmp/r7_walkthrough_XXXXXX";
// The save the console writes and loads.
const char SAVE_NAME[] = "walkthrough";

// The town's gate on the display once the hero stands north-east of it on
// the second day (the camera followed him there): a click there sets the
// path into the town.
constexpr int TOWN_GATE_X = 430;
constexpr int TOWN_GATE_Y = 640;
// Grass south-west of the hero at the town's gate: the path set between the
// save and the load.
constexpr int PATH_AFTER_SAVE_X = 300;
constexpr int PATH_AFTER_SAVE_Y = 520;
// What the console, down over the top 240 rows, leaves to compare: the map
// view's left part and the panel.
constexpr SRect MAP_BELOW_CONSOLE = {100, 240, 560, 720};
constexpr SRect PANEL_BELOW_CONSOLE = {784, 240, 1024, 768};

class R7Walkthrough : public NR7Adventure::CAdventureStages, public NR7Town::CTownStages
{
protected:
	R7Walkthrough() : CAdventureStages(FOLDER_PATTERN), CTownStages(FOLDER_PATTERN)
	{
		NameRun(FOLDER_PATTERN, "walkthrough_", "R7_WALKTHROUGH_WRITE");
	}

	// The demo's key bindings, as the README's run installs them: the
	// console's key among them.
	void InstallKeyBindings()
	{
		fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "data/profiles/default/input.cfg", profiles / "default" / "input.cfg");
	}

	// A line typed into the open console's input line.
	void Type(const std::string &line)
	{
		RunTool({"xdotool", "type", "--delay", "40", line});
		Key("Return");
	}

	// Whether the console's dump shows the text, polled for a while.
	bool WaitForConsoleLine(const std::string &text) const
	{
		return WaitUntil([&] { return Console().find(text) != std::string::npos; });
	}

	// The console down over the display (its key until "help" answers in it).
	void OpenConsole()
	{
		RunTool({"xdotool", "windowfocus", "--sync", window});
		const size_t answers = CountInConsole("Total:");
		ASSERT_TRUE(WaitUntil([&] {
			Key("grave");
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			Key("BackSpace");
			Type("help");
			const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
			while (std::chrono::steady_clock::now() < until)
			{
				if (CountInConsole("Total:") > answers)
					return true;
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
			}
			return false;
		})) << Console();
	}
	size_t CountInConsole(const std::string &text) const
	{
		const std::string dump = Console();
		size_t count = 0;
		for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1))
			++count;
		return count;
	}

	// Polls until the part matches the stage's stored picture.
	bool WaitUntilShown(const std::string &stage, const SRect &rect, uint32_t shareDivisor)
	{
		const auto deadline = std::chrono::steady_clock::now() + STAGE_TIMEOUT;
		while (!Shows(stage, rect, shareDivisor))
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
		}
		return true;
	}

	// ---- The walkthrough's own stages ---------------------------------------------------

	// On the second day the hero walks back to his town: a click on its gate
	// sets the path, a second sends him; he enters it and the town screen
	// shows.
	void WalkIntoTown()
	{
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(TOWN_GATE_X, TOWN_GATE_Y, NR7Adventure::SET_WALK_PATH, "the path to the town was set"));
		EXPECT_TRUE(WaitForStage("path_to_town", NR7Adventure::MAP_VIEW, 12, std::chrono::seconds(3)));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(TOWN_GATE_X, TOWN_GATE_Y, NR7Adventure::START_MOVE_HERO, "the hero was sent to the town"));
		EXPECT_TRUE(WaitForStage("town", NR7Town::NPart::TOWN_VIEW, 20, std::chrono::seconds(30)));
	}

	// "save NAME" typed into the console writes the save; the hero is then
	// given a path (a world command, its markers shown on the map), and
	// "load NAME" brings the saved world back: the map without the markers,
	// the panel and the resource bar as they were saved. The console,
	// open when the game was saved, is open again after the load: the parts
	// compared lie below it.
	void SaveChangeAndLoad()
	{
		EXPECT_TRUE(WaitForStage("saved_resources", NR7Adventure::RESOURCE_BAR, 200, std::chrono::seconds(3)));
		EXPECT_TRUE(WaitForStage("saved_panel", PANEL_BELOW_CONSOLE, 50, std::chrono::seconds(1)));
		EXPECT_TRUE(WaitForStage("saved_map", MAP_BELOW_CONSOLE, 12, std::chrono::seconds(1)));
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		const fs::path save = profiles / "default" / "Saves" / (std::string(SAVE_NAME) + ".sav");
		Type(std::string("save ") + SAVE_NAME);
		ASSERT_TRUE(WaitUntil([&] { return fs::exists(save) && fs::file_size(save) > 1000; })) << Console();
		// The console up again (its key), then the path set on the map.
		Key("grave");
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(PATH_AFTER_SAVE_X, PATH_AFTER_SAVE_Y, NR7Adventure::SET_WALK_PATH,
			"the path after the save was set"));
		EXPECT_TRUE(WaitForStage("path_after_save", MAP_BELOW_CONSOLE, 12, std::chrono::seconds(3)));
		EXPECT_FALSE(Shows("saved_map", MAP_BELOW_CONSOLE, 12)) << "the path changed the map";
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		Type(std::string("load ") + SAVE_NAME);
		ASSERT_TRUE(WaitForConsoleLine(std::string("load ") + SAVE_NAME)) << Console();
		// Held against the pictures taken before the save (never written again here).
		EXPECT_TRUE(WaitUntilShown("saved_map", MAP_BELOW_CONSOLE, 12)) << "the map after the load";
		EXPECT_TRUE(WaitUntilShown("saved_resources", NR7Adventure::RESOURCE_BAR, 200)) << "the resources after the load";
		EXPECT_TRUE(WaitUntilShown("saved_panel", PANEL_BELOW_CONSOLE, 50)) << "the panel after the load";
		// The loaded game runs on: its replay, rewritten from the save's
		// copy, grows again.
		const size_t records = ReplayRecords(Replay()).size();
		EXPECT_TRUE(WaitUntil([&] { return ReplayRecords(Replay()).size() > records; })) << "the loaded game goes on";
	}

	// "exit" typed into the console ends the program with 0, no error line.
	void QuitFromConsole()
	{
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		Type("exit");
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
		const std::string console = Console();
		for (const char *error : {"ERROR", "Can't", "can't", "failed", "damaged", "refused"})
			EXPECT_EQ(std::string::npos, console.find(error)) << error << "\n" << console;
		EXPECT_EQ(std::string::npos, ReadFile(bin / "stderr.txt").find("ERROR"));
		// The save held only objects the loader knows.
		EXPECT_FALSE(fs::exists(bin / "NotRegistered.txt")) << ReadFile(bin / "NotRegistered.txt");
	}
};

TEST_F(R7Walkthrough, MenuMapTownBuildRecruitSaveLoadQuitAndTheReplayPlaysBack)
{
	InstallKeyBindings();
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	ASSERT_NO_FATAL_FAILURE(SetPathAndWalk());
	ASSERT_NO_FATAL_FAILURE(EndTurn("day_2"));
	ASSERT_NO_FATAL_FAILURE(WalkIntoTown());
	ASSERT_NO_FATAL_FAILURE(BuildKeepInTownHall());
	ASSERT_NO_FATAL_FAILURE(HireInFortAndMoveToHero());
	ASSERT_NO_FATAL_FAILURE(LeaveTown());
	ASSERT_NO_FATAL_FAILURE(SaveChangeAndLoad());
	ASSERT_NO_FATAL_FAILURE(QuitFromConsole());
	PlayBackReplay();
}
} // namespace
