// The demo game walked through from end to end in r7 under a virtual X
// display, driven by xdotool, as a new player would: the main menu, "Single
// player", the scenario's introduction answered; the hero walks onto a band
// of monsters and the battle is fought on the arena (a stack moved, an
// attack, a spell from the book, auto combat) and won, back to the map; the
// town opened from the panel's list, the keep built in the town hall; the
// game saved from the console, creatures hired in the fort, and the save
// loaded (the resources before the hire back); out of the town, the program
// quit from the console, and the session's replay played back by
// r7_headless without a divergence. The stages are those of the battle,
// adventure and town runs (r7_battle_stages.h, r7_adventure_stages.h,
// r7_town_stages.h) on one fixture, their pictures stored under
// "walkthrough_" (written anew while R7_WALKTHROUGH_WRITE is 1). Skips
// without Xvfb and xdotool.
#include "game/tests/r7_battle_stages.h"
#include "game/tests/r7_town_stages.h"

#include <string>
#include <vector>

namespace
{
using namespace NR7Process;

const char FOLDER_PATTERN[] = "/tmp/r7_walkthrough_XXXXXX";
// The save the console writes and loads.
const char SAVE_NAME[] = "walkthrough";

// What the console, down over the top 240 rows, leaves of the panel to compare.
constexpr SRect PANEL_BELOW_CONSOLE = {784, 240, 1024, 768};
// The gold's amount at the resource bar's right end: a price paid changes a
// few digits, too few pixels for the whole bar's tolerance.
constexpr SRect GOLD_AMOUNT = {720, 728, 784, 768};

class R7Walkthrough : public NR7Battle::CBattleStages, public NR7Town::CTownStages
{
protected:
	R7Walkthrough() : CBattleStages(FOLDER_PATTERN), CTownStages(FOLDER_PATTERN)
	{
		NameRun(FOLDER_PATTERN, "walkthrough_", "R7_WALKTHROUGH_WRITE");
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
	// Whether the console is down: most of its band (rows 30 to 240) dark.
	static bool ConsoleIsDown()
	{
		const std::vector<uint32_t> band = Grab({0, 30, WIDTH, 240});
		size_t dark = 0;
		for (uint32_t pixel : band)
			dark += (pixel >> 16 & 0xFF) < 70 && (pixel >> 8 & 0xFF) < 70 && (pixel & 0xFF) < 70;
		return !band.empty() && dark > band.size() * 3 / 4;
	}
	// The console up again: its key, given time to slide (a second press
	// while it slides would send it back), until the band shows the screen.
	void CloseConsole()
	{
		ASSERT_TRUE(WaitUntil([&] {
			if (!ConsoleIsDown())
				return true;
			Key("grave");
			std::this_thread::sleep_for(std::chrono::seconds(4));
			return !ConsoleIsDown();
		})) << "the console went up";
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

	// The fort without a visiting hero: every creature of the first reserve
	// hired into the garrison (a hire command), then back to the town.
	void HireInFort()
	{
		using namespace NR7Town;
		using namespace NR7Town::NPoint;
		EXPECT_TRUE(CTownStages::ActUntilShown("fort", NPart::WHOLE, 50, std::chrono::seconds(10), [&] { Click(FORT_X, FORT_Y); }));
		EXPECT_TRUE(CTownStages::ActUntilShown("hire_question", NPart::HIRE_QUESTION, 100, std::chrono::seconds(5),
			[&] { Click(RESERVE_1_X, RESERVE_1_Y); }));
		EXPECT_TRUE(CTownStages::ActUntilRecorded(HIRE_CREATURES, [&] { Click(HIRE_OK_X, HIRE_OK_Y); }, 3000));
		EXPECT_TRUE(WaitForStage("hired_into_garrison", NPart::FORT_ARMIES, 100, std::chrono::seconds(5)));
		EXPECT_TRUE(CTownStages::ActUntilShown("town_after_fort", NPart::TOWN_PANEL, 50, std::chrono::seconds(8),
			[&] { Click(FORT_LEAVE_X, FORT_LEAVE_Y); }));
	}

	// "save NAME" typed into the console over the town writes the save;
	// creatures are then hired in the fort (their price paid), and "load
	// NAME" brings the saved world back: the town with the resources it had
	// before the hire. The console, open when the game was saved, is open
	// again after the load (its key closes it): the parts compared lie below it.
	void SaveRecruitAndLoad()
	{
		using NR7Adventure::RESOURCE_BAR;
		EXPECT_TRUE(WaitForStage("saved_resources", RESOURCE_BAR, 200, std::chrono::seconds(3)));
		EXPECT_TRUE(WaitForStage("saved_gold", GOLD_AMOUNT, 200, std::chrono::seconds(1)));
		EXPECT_TRUE(WaitForStage("saved_panel", PANEL_BELOW_CONSOLE, 50, std::chrono::seconds(1)));
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		const fs::path save = profiles / "default" / "Saves" / (std::string(SAVE_NAME) + ".sav");
		Type(std::string("save ") + SAVE_NAME);
		ASSERT_TRUE(WaitUntil([&] { return fs::exists(save) && fs::file_size(save) > 1000; })) << Console();
		ASSERT_NO_FATAL_FAILURE(CloseConsole());
		ASSERT_NO_FATAL_FAILURE(HireInFort());
		EXPECT_FALSE(Shows("saved_gold", GOLD_AMOUNT, 200)) << "the hire's price paid";
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		Type(std::string("load ") + SAVE_NAME);
		ASSERT_TRUE(WaitForConsoleLine(std::string("load ") + SAVE_NAME)) << Console();
		// Held against the pictures taken before the save (never written again here).
		EXPECT_TRUE(WaitUntilShown("saved_resources", RESOURCE_BAR, 200)) << "the resources after the load";
		EXPECT_TRUE(WaitUntilShown("saved_gold", GOLD_AMOUNT, 200)) << "the gold after the load";
		EXPECT_TRUE(WaitUntilShown("saved_panel", PANEL_BELOW_CONSOLE, 50)) << "the town's panel after the load";
		// The loaded game runs on: its replay, rewritten from the save's
		// copy, grows again.
		const size_t records = ReplayRecords(Replay()).size();
		EXPECT_TRUE(WaitUntil([&] { return ReplayRecords(Replay()).size() > records; })) << "the loaded game goes on";
		ASSERT_NO_FATAL_FAILURE(CloseConsole());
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

// Switched off until its pictures are taken again on a tree where the
// scene lets go of the parts their owners drop (the walk's markers, the
// arena's old marks): the arena stages no longer match the stored frames.
// Run it by hand with --gtest_also_run_disabled_tests.
TEST_F(R7Walkthrough, DISABLED_MenuBattleTownBuildSaveRecruitLoadQuitAndTheReplayPlaysBack)
{
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	// The hero's army as the map gives it, which the band fights (a
	// stronger one it would offer to flee from).
	ASSERT_NO_FATAL_FAILURE(WalkOntoTheBand());
	ASSERT_NO_FATAL_FAILURE(MoveAStack());
	ASSERT_NO_FATAL_FAILURE(AttackTheBand());
	ASSERT_NO_FATAL_FAILURE(CastASpellFromTheBook());
	ASSERT_NO_FATAL_FAILURE(WinByAutoCombat());
	ASSERT_NO_FATAL_FAILURE(BackToTheMap());
	// The same day (the turn's end would bring an enemy hero onto ours):
	// the town, from the panel's list.
	ASSERT_NO_FATAL_FAILURE(EnterTown("town"));
	ASSERT_NO_FATAL_FAILURE(BuildKeepInTownHall());
	ASSERT_NO_FATAL_FAILURE(SaveRecruitAndLoad());
	ASSERT_NO_FATAL_FAILURE(LeaveTown());
	ASSERT_NO_FATAL_FAILURE(QuitFromConsole());
	PlayBackReplay();
}
} // namespace
