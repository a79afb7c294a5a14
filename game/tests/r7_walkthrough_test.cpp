// The demo game walked through from end to end in r7 under a virtual X
// display, driven by xdotool, as a new player would: the main menu, "Single
// player", the scenario's introduction answered; the hero's town entered
// from the panel's list, the keep built in the town hall and the hall read
// again, creatures hired in the fort and handed to the hero; out of the
// town the hero walks a path and the turn ends; on the second day he walks
// to the treasure chest and takes its gold, then onto the band of monsters
// beside it, and the battle on the arena is won by auto combat; back on the
// map the spell book is read, "Next hero" taken, the game is saved
// and loaded from the console (the loaded game records what the saved one
// did), the program quit from the console, and the session's replay played
// back by r7_headless without a divergence. The stages are those of the
// adventure, town and battle runs (r7_adventure_stages.h,
// r7_town_stages.h, r7_battle_stages.h) and a few of its own on one
// fixture, their pictures stored under "walkthrough_" (written anew while
// R7_WALKTHROUGH_WRITE is 1). Skips without Xvfb and xdotool.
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

// The gold's amount at the resource bar's right end: a price paid changes a
// few digits, too few pixels for the whole bar's tolerance.
constexpr SRect GOLD_AMOUNT = {720, 728, 784, 768};

// The fort's second reserve slot and the visiting hero's fifth place.
constexpr int RESERVE_2_X = 166;
constexpr int VISITING_5_X = 536;
// On the second day, the band that stands beside the chest: its minimap
// cell (8, 21), and the band on the map once the minimap has brought it
// into view.
constexpr int MINIMAP_CHEST_BAND_X = 872, MINIMAP_CHEST_BAND_Y = 80;
constexpr int CHEST_BAND_X = 546, CHEST_BAND_Y = 305;
// The hero back on the map beside the beaten band's place.
constexpr SRect AFTER_BATTLE = {300, 150, 700, 560};

// The town hall's grid of entries and the building information window's
// two lines of text; the window's "Cancel" and the hall's "Close".
constexpr SRect HALL_ENTRIES = {56, 46, 934, 274};
constexpr SRect BUILDING_INFO_TEXT = {302, 234, 722, 310};
constexpr int INFO_CANCEL_X = 598, INFO_CANCEL_Y = 500;
constexpr int HALL_CLOSE_X = 942, HALL_CLOSE_Y = 732;
// The adventure panel's "Spells" and "Next hero"; its minimap with the hero
// list under it.
constexpr int SPELLS_X = 962, SPELLS_Y = 486;
constexpr int NEXT_HERO_X = 846, NEXT_HERO_Y = 522;
constexpr SRect MINIMAP_AND_HEROES = {784, 0, WIDTH, 466};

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

	// The console down over the display: its key, pressed again only once
	// the game went on without the band showing it down (a second press
	// while it slides would send it back), then "help" typed until it
	// answers, typed again only when the console did not echo it.
	void OpenConsole()
	{
		RunTool({"xdotool", "windowfocus", "--sync", window});
		const size_t answers = CountInConsole("Total:");
		ASSERT_TRUE(ActUntil(
			[&] {
				if (!ConsoleIsDown())
				{
					Key("grave");
					if (!AwaitAnswer([] { return ConsoleIsDown(); }, std::chrono::milliseconds(1500)))
						return;
				}
				// The key's own character, if the line took it.
				Key("BackSpace");
				const size_t asked = CountInConsole("help");
				Type("help");
				AwaitAnswer([&] { return CountInConsole("help") > asked; }, std::chrono::seconds(3));
			},
			[&] { return CountInConsole("Total:") > answers; }, std::chrono::seconds(5)))
			<< GameState();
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
	// The console up again: its key, pressed again only once the game went
	// on with the band still showing the console down.
	void CloseConsole()
	{
		if (!ConsoleIsDown())
			return;
		ASSERT_TRUE(ActUntil([&] { Key("grave"); }, [] { return !ConsoleIsDown(); }, std::chrono::seconds(4)))
			<< "the console went up\n" << GameState();
	}
	size_t CountInConsole(const std::string &text) const
	{
		const std::string dump = Console();
		size_t count = 0;
		for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1))
			++count;
		return count;
	}

	// Whether r7 still runs, or how it ended, with its last console lines
	// and its error output: what a stage that waits for the game in vain shows.
	std::string GameState()
	{
		int status = 0;
		std::string state = "r7 runs";
		if (game > 0 && waitpid(game, &status, WNOHANG) == game)
		{
			state = WIFSIGNALED(status) ? "r7 ended by signal " + std::to_string(WTERMSIG(status))
										: "r7 ended with " + std::to_string(WEXITSTATUS(status));
			game = 0;
		}
		const std::string console = Console();
		state += ", input focus on window " + RunForOutput("xdotool getwindowfocus 2>&1") + " (the game's is " + window + ")";
		return state + "\n" + console.substr(console.size() > 2000 ? console.size() - 2000 : 0) + "\n" +
			ReadFile(bin / "stderr.txt");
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

	// The fort with the hero visiting: the creatures of the first two
	// reserves hired into the garrison (a hire command each, their price
	// paid from the gold) and each moved to the hero's army (a swap
	// command), then back to the town. The band beside the chest beats the
	// army the map gives the hero; with these it is beaten.
	void RecruitForTheHero()
	{
		using namespace NR7Town;
		using namespace NR7Town::NPoint;
		EXPECT_TRUE(WaitForStage("gold_before_hire", GOLD_AMOUNT, 200, std::chrono::seconds(1)));
		EXPECT_TRUE(CTownStages::ActUntilShown("fort", NPart::WHOLE, 50, std::chrono::seconds(10), [&] { Click(FORT_X, FORT_Y); }));
		const struct
		{
			int reserveX, visitingX;
			const char *question;
		} hires[] = {{RESERVE_1_X, VISITING_4_X, "hire_question"}, {RESERVE_2_X, VISITING_5_X, "hire_question_2"}};
		for (const auto &hire : hires)
		{
			EXPECT_TRUE(CTownStages::ActUntilShown(hire.question, NPart::HIRE_QUESTION, 100, std::chrono::seconds(5),
				[&] { Click(hire.reserveX, RESERVE_1_Y); }));
			ASSERT_TRUE(CTownStages::ActUntilRecorded(HIRE_CREATURES, [&] { Click(HIRE_OK_X, HIRE_OK_Y); }, 3000)) << Console();
			ASSERT_TRUE(CTownStages::ActUntilRecorded(SWAP_CREATURES, [&] {
				Click(GARRISON_1_X, GARRISON_1_Y);
				std::this_thread::sleep_for(std::chrono::milliseconds(1500));
				Click(hire.visitingX, VISITING_4_Y);
			}, 4000)) << Console();
		}
		EXPECT_TRUE(WaitForStage("recruited", NPart::FORT_ARMIES, 100, std::chrono::seconds(5)));
		EXPECT_TRUE(CTownStages::ActUntilShown("town_after_fort", NPart::TOWN_PANEL, 50, std::chrono::seconds(8),
			[&] { Click(FORT_LEAVE_X, FORT_LEAVE_Y); }));
		EXPECT_FALSE(Shows("gold_before_hire", GOLD_AMOUNT, 200)) << "the hire's price paid";
	}

	// The hall again once the keep stands: every name clear of its status
	// picture; the fort's window names its next level and what it needs by
	// their names, not the data's keys; "Cancel", then "Close" to the town.
	void ReadTheHall()
	{
		using namespace NR7Town::NPoint;
		EXPECT_TRUE(CTownStages::ActUntilShown("hall_names", HALL_ENTRIES, 100, std::chrono::seconds(8), [&] { Click(HALL_X, HALL_Y); }));
		EXPECT_TRUE(CTownStages::ActUntilShown("building_info_names", BUILDING_INFO_TEXT, 100, std::chrono::seconds(5),
			[&] { Click(KEEP_ENTRY_X, KEEP_ENTRY_Y); }));
		EXPECT_TRUE(ActUntil([&] { Click(INFO_CANCEL_X, INFO_CANCEL_Y); },
			[&] { return !Shows("building_info_names", BUILDING_INFO_TEXT, 100); }, std::chrono::milliseconds(2500)));
		EXPECT_TRUE(CTownStages::ActUntilShown("keep_built", NR7Town::NPart::TOWN_VIEW, 20, std::chrono::seconds(8),
			[&] { Click(HALL_CLOSE_X, HALL_CLOSE_Y); }));
	}

	// Back on the map: the hero's spell book shows the spells' names on
	// their labels, readable; the ribbon closes it. "Next hero" brings the
	// other hero to the list's front: the list slides back to its place
	// under the minimap and stays there.
	void ReadTheSpellBookAndTakeTheNextHero()
	{
		using namespace NR7Battle;
		EXPECT_TRUE(CBattleStages::ActUntilShown("adventure_spell_book", NPart::BOOK, 20, std::chrono::seconds(8),
			[&] { Click(SPELLS_X, SPELLS_Y); }));
		EXPECT_TRUE(ActUntil([&] { Click(NR7Town::NPoint::BOOK_RIBBON_X, NR7Town::NPoint::BOOK_RIBBON_Y); },
			[&] { return !Shows("adventure_spell_book", NPart::BOOK, 20); }, std::chrono::milliseconds(2500)));
		std::this_thread::sleep_for(std::chrono::seconds(2));
		Click(NEXT_HERO_X, NEXT_HERO_Y);
		EXPECT_TRUE(WaitForStage("next_hero", MINIMAP_AND_HEROES, 100, std::chrono::seconds(4)));
	}

	// The minimap brings the band beside the chest into view; a click on it
	// sets the hero's path, a second sends him, and the arena opens. Auto
	// combat plays the player's side; once neither side acts any more the
	// end dialog names the victory, and its exit leads back to the map.
	void FightTheBandBesideTheChest()
	{
		using namespace NR7Battle;
		EXPECT_TRUE(CBattleStages::ActUntilShown("band_in_view", NPart::MAP_VIEW, 12, std::chrono::seconds(6),
			[&] { Click(MINIMAP_CHEST_BAND_X, MINIMAP_CHEST_BAND_Y); }));
		ASSERT_TRUE(CBattleStages::ActUntilRecorded(SET_WALK_PATH, [&] { Click(CHEST_BAND_X, CHEST_BAND_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("path_to_band", NPart::MAP_VIEW, 12, std::chrono::seconds(3)));
		ASSERT_TRUE(CBattleStages::ActUntilRecorded(START_MOVE_HERO, [&] { Click(CHEST_BAND_X, CHEST_BAND_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("arena", NPart::ARENA, 12, std::chrono::seconds(20)));
		EXPECT_TRUE(WaitForStage("arena_time_bar", NPart::TIME_BAR, 12, std::chrono::seconds(1)));
		ASSERT_TRUE(CBattleStages::ActUntilRecorded(MOVE_ATTACK, [&] { Click(NPoint::AUTO_X, NPoint::BUTTONS_Y); }))
			<< "auto combat acts\n" << Console();
		// The battle is over when no stack has acted for a while.
		ASSERT_TRUE(WaitUntil([&] {
			const int acts = Count(MOVE_ATTACK);
			std::this_thread::sleep_for(std::chrono::seconds(20));
			return Count(MOVE_ATTACK) == acts;
		})) << "the battle ended";
		EXPECT_TRUE(WaitForStage("victory", NPart::END_DIALOG, 50, std::chrono::seconds(3)));
		// The whole arena under the box: no forecast, no hint of a choice
		// left over it, and the beaten band's figures gone.
		EXPECT_TRUE(WaitForStage("victory_arena", NPart::WHOLE, 20, std::chrono::seconds(1)));
		ASSERT_TRUE(CBattleStages::ActUntilRecorded(CLOSE_COMBAT, [&] { Click(NPoint::BACK_TO_MAP_X, NPoint::BACK_TO_MAP_Y); }))
			<< Console();
		EXPECT_TRUE(WaitForStage("map_after_battle", AFTER_BATTLE, 4, std::chrono::seconds(15)));
	}

	// "save NAME" typed into the console over the map writes the save; the
	// saved game goes on for a few seconds of game time, then "load NAME"
	// brings the saved world back: the replay starts again where the save
	// was made, the loaded game records the same segments as the saved one
	// did, world checksums included (no command is given meanwhile), and the
	// resource bar shows what it showed at the save.
	void SaveAndLoadOnTheMap()
	{
		using NR7Adventure::RESOURCE_BAR;
		EXPECT_TRUE(WaitForStage("saved_resources", RESOURCE_BAR, 200, std::chrono::seconds(3)));
		ASSERT_NO_FATAL_FAILURE(OpenConsole());
		const fs::path save = profiles / "default" / "Saves" / (std::string(SAVE_NAME) + ".sav");
		Type(std::string("save ") + SAVE_NAME);
		ASSERT_TRUE(WaitWhileWorking(game, [&] { return fs::exists(save) && fs::file_size(save) > 1000; }))
			<< GameState();
		const size_t saved = Records();
		// A loaded machine runs the game slowly: it is waited for while its replay grows.
		constexpr size_t GO_ON = 40;
		ASSERT_TRUE(WaitWhileGoing([&] { return Records() > saved + GO_ON; }, [&] { return Records(); }))
			<< "the game goes on after the save (" << Records() << " records, " << saved << " at the save)\n"
			<< GameState();
		const std::vector<std::string> before = ReplayRecords(Replay());
		const size_t lines = CountInConsole(std::string("load ") + SAVE_NAME);
		Type(std::string("load ") + SAVE_NAME);
		ASSERT_TRUE(WaitWhileWorking(game, [&] { return CountInConsole(std::string("load ") + SAVE_NAME) > lines; }))
			<< GameState();
		ASSERT_TRUE(WaitWhileWorking(game, [&] { return Records() < before.size() - GO_ON / 2; }))
			<< "the replay was rewound to the save\n" << GameState();
		ASSERT_TRUE(WaitWhileGoing([&] { return Records() >= before.size(); }, [&] { return Records(); }))
			<< "the loaded game goes on\n" << GameState();
		const std::vector<std::string> after = ReplayRecords(Replay());
		for (size_t i = 0; i < before.size(); ++i)
			ASSERT_EQ(before[i], after[i]) << "record " << i + 1 << " of " << before.size() << " (saved at " << saved << ")";
		// Held against the picture taken before the save (never written again here).
		EXPECT_TRUE(WaitUntilShown("saved_resources", RESOURCE_BAR, 200)) << "the resources after the load";
		ASSERT_NO_FATAL_FAILURE(CloseConsole());
	}

	// "exit" typed into the console ends the program with 0, no error line.
	// A line the console did not echo (its Return lost on a loaded display)
	// is typed again, the console first closed and opened again by its key;
	// one it echoed was taken, and the program is given the time it works
	// on its way out.
	void QuitFromConsole()
	{
		int status = 0;
		bool ended = false;
		bool taken = false;
		for (int attempt = 0; attempt < 3 && !taken; ++attempt)
		{
			if (attempt > 0)
			{
				ASSERT_NO_FATAL_FAILURE(CloseConsole());
			}
			ASSERT_NO_FATAL_FAILURE(OpenConsole());
			const size_t lines = CountInConsole("exit");
			Type("exit");
			taken = WaitWhileWorking(game, [&] { return CountInConsole("exit") > lines; }) || ProcessorTicks(game) < 0;
		}
		// Its end: the process gone (a zombie until it is waited for here).
		ended = WaitForEnd(game, &status);
		if (ended)
			game = 0;
		const std::string console = Console();
		EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< (!ended                ? std::string("the program still runs")
				   : WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
										 : "ended with " + std::to_string(WEXITSTATUS(status)))
			<< "\n" << console << "\n" << ReadFile(bin / "stderr.txt");
		for (const char *error : {"ERROR", "Can't", "can't", "failed", "damaged", "refused"})
			EXPECT_EQ(std::string::npos, console.find(error)) << error << "\n" << console;
		EXPECT_EQ(std::string::npos, ReadFile(bin / "stderr.txt").find("ERROR"));
		// The save held only objects the loader knows.
		EXPECT_FALSE(fs::exists(bin / "NotRegistered.txt")) << ReadFile(bin / "NotRegistered.txt");
	}
};

TEST_F(R7Walkthrough, MenuTownBuildRecruitWalkChestBattleSaveLoadQuitAndTheReplayPlaysBack)
{
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	// The hero at his town's gate: the town, the keep, the fort's creatures
	// for his army.
	ASSERT_NO_FATAL_FAILURE(EnterTown("town"));
	ASSERT_NO_FATAL_FAILURE(BuildKeepInTownHall());
	ASSERT_NO_FATAL_FAILURE(ReadTheHall());
	ASSERT_NO_FATAL_FAILURE(RecruitForTheHero());
	ASSERT_NO_FATAL_FAILURE(LeaveTown());
	// The chest lies a day's walk away: the hero walks, the turn ends, and
	// on the second day he takes the chest. (The band north-east of the
	// town is beaten by the computer's hero on its first turn.)
	ASSERT_NO_FATAL_FAILURE(SetPathAndWalk());
	ASSERT_NO_FATAL_FAILURE(EndTurn("day_2"));
	ASSERT_NO_FATAL_FAILURE(VisitChest());
	ASSERT_NO_FATAL_FAILURE(FightTheBandBesideTheChest());
	ASSERT_NO_FATAL_FAILURE(ReadTheSpellBookAndTakeTheNextHero());
	ASSERT_NO_FATAL_FAILURE(SaveAndLoadOnTheMap());
	ASSERT_NO_FATAL_FAILURE(QuitFromConsole());
	PlayBackReplay();
}
} // namespace
