// The stages of a visit to the demo hero's town in r7 under a virtual X
// display, driven by xdotool: the hero walks into his town from the map, the
// town hall builds, the fort hires and hands the hired to the hero, the
// tavern hires a hero, the mage guild shows its spells, the hero screen
// rearranges the army (stacks merged, a stack split with Shift held), the
// spell book pages through its tabs, the hero takes the artifact beside his
// town's gate and the hero screen puts it on from the backpack. Each stage
// clicks until the world command it must cause is in the session's replay
// (or until the screen it opens shows), then holds a part of the display
// against a stored picture within a tolerance. A whole-game run derives its
// fixture from this one and calls the stages it needs.
#pragma once

#include "game/tests/r7_stage_pictures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NR7Town
{
using namespace NR7Process;

// The class ids of the world commands the stages cause.
inline constexpr uint32_t UPGRADE_TOWN_BUILDING = 0x21126480;
inline constexpr uint32_t HIRE_CREATURES = 0x2D13CB80;
inline constexpr uint32_t SWAP_CREATURES = 0x1616D5C0;
inline constexpr uint32_t JOIN_CREATURES = 0x1616EB40;
inline constexpr uint32_t HIRE_HERO = 0x2D139380;
inline constexpr uint32_t EXIT_TOWN = 0x2012DC40;
inline constexpr uint32_t SET_HERO_CREATURES = 0x2D139B00;
inline constexpr uint32_t SWAP_ARTIFACTS = 0x2D13D4C0;
inline constexpr uint32_t SPLIT_CREATURES = 0x1616EB41;

inline constexpr uint32_t ENTER_TOWN = 0x2111B340;
inline constexpr uint32_t SET_TOWN_HERO = 0x2D14C380;

// Points on the display (1024 x 768, the virtual screen one to one).
namespace NPoint
{
// The main menu's "Single player" and the scenario's introduction.
inline constexpr int MENU_X = 220, SINGLE_Y = 262;
inline constexpr int INTRO_OK_X = 511, INTRO_OK_Y = 463;
// The adventure panel: the town list's first entry and the "Hero" button.
inline constexpr int TOWN_LIST_X = 960, TOWN_LIST_Y = 287;
inline constexpr int HERO_BUTTON_X = 962, HERO_BUTTON_Y = 558;
// The town screen's panel (window screen 6).
inline constexpr int VISITING_HERO_X = 848, VISITING_HERO_Y = 70;
inline constexpr int HALL_X = 962, HALL_Y = 486;
inline constexpr int FORT_X = 846, FORT_Y = 526;
inline constexpr int TAVERN_X = 846, TAVERN_Y = 566;
inline constexpr int GUILD_X = 846, GUILD_Y = 606;
inline constexpr int LEAVE_X = 962, LEAVE_Y = 606;
// The town hall's entry of the fort's next level ("Keep": the second of
// the first row) and the building information window's "Buy".
inline constexpr int KEEP_ENTRY_X = 315, KEEP_ENTRY_Y = 80;
inline constexpr int BUY_X = 426, BUY_Y = 500;
// The fort (window screen 14): the first reserve slot, the hiring
// question's "OK", the garrison's first slot, the visiting row's fourth
// and "Leave".
inline constexpr int RESERVE_1_X = 72, RESERVE_1_Y = 64;
inline constexpr int HIRE_OK_X = 453, HIRE_OK_Y = 466;
inline constexpr int GARRISON_1_X = 232, GARRISON_1_Y = 672;
inline constexpr int VISITING_4_X = 460, VISITING_4_Y = 592;
inline constexpr int FORT_LEAVE_X = 924, FORT_LEAVE_Y = 688;
// The mage guild's "OK".
inline constexpr int GUILD_OK_X = 512, GUILD_OK_Y = 732;
// The hero screen: the army's first and fourth stacks, "Spell book", "Back".
inline constexpr int STACK_1_X = 75, STACK_4_X = 285, STACK_Y = 595;
inline constexpr int SPELL_BOOK_X = 800, SPELL_BOOK_Y = 620;
inline constexpr int HERO_BACK_X = 800, HERO_BACK_Y = 680;
// The artifact beside the hero at his town's gate, on the map after the town.
inline constexpr int ARTIFACT_X = 583, ARTIFACT_Y = 453;
// The hero screen's backpack, its first entry, and the slot of the main hand.
inline constexpr int BACKPACK_1_X = 75, BACKPACK_1_Y = 690;
inline constexpr int PRIMARY_SLOT_X = 110, PRIMARY_SLOT_Y = 310;
// A point over the hero screen's backdrop, away from every window.
inline constexpr int AWAY_X = 700, AWAY_Y = 500;
// The spell book's third tab (the first school's).
inline constexpr int SCHOOL_TAB_X = 797, SCHOOL_TAB_Y = 300;
// The book's ribbon, which closes it.
inline constexpr int BOOK_RIBBON_X = 512, BOOK_RIBBON_Y = 600;
} // namespace NPoint

// The parts of the display the stages compare.
namespace NPart
{
inline constexpr SRect WHOLE = {0, 0, WIDTH, HEIGHT};
// The town's scene beside the panel, with the resource bar under it.
inline constexpr SRect TOWN_VIEW = {0, 0, 784, HEIGHT};
inline constexpr SRect TOWN_PANEL = {784, 0, WIDTH, HEIGHT};
inline constexpr SRect BUILDING_INFO = {302, 234, 722, 534};
inline constexpr SRect HIRE_QUESTION = {358, 256, 666, 512};
inline constexpr SRect FORT_ARMIES = {24, 544, 1000, 768};
// The map around the cell beside the hero at his town's gate, and the same
// place once the camera has followed him through the pick-up (he is in the
// middle of the view then).
inline constexpr SRect BESIDE_GATE = {480, 330, 680, 500};
inline constexpr SRect AT_GATE_FOLLOWED = {440, 260, 660, 460};
// Where the hero screen shows an artifact's model: on the backpack's first
// place and on the slot of the main hand (a model lies 30 units below the
// middle of its window).
inline constexpr SRect BACKPACK_PLACE = {60, 700, 130, 745};
inline constexpr SRect PRIMARY_SLOT = {75, 315, 145, 360};
} // namespace NPart

// The fixture: r7 started on the main menu with its own game folder; the
// stages below, each callable on its own once the screen it starts from is up.
class CTownStages : public virtual CR7StageTest
{
protected:
	explicit CTownStages(const char *pattern) { NameRun(pattern, "town_run_", "R7_TOWN_RUN_WRITE"); }

	void DoubleClick(int x, int y)
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
			" click --repeat 2 --delay 120 1 2>/dev/null");
	}

	// Clicks (the action) until the replay holds one more command of the
	// class than before; a click is repeated only once the game went on
	// without answering it (AwaitAnswer).
	template <class TAction> bool ActUntilRecorded(uint32_t classId, TAction action, int pauseMs = 1500)
	{
		const int before = Count(classId);
		return ActUntil(action, [&] { return Count(classId) > before; }, std::chrono::milliseconds(pauseMs));
	}

	// Starts r7 on the main menu; true once the window shows a picture.
	bool StartOnMainMenu()
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
		setenv("LP_NUM_THREADS", "2", 1);
		game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
		return WaitForDrawnWindow();
	}

	// Ends r7 and plays the session's replay back in r7_headless: every
	// segment, no divergence of the checksums.
	void EndAndPlayBack()
	{
		kill(game, SIGTERM);
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
		const std::vector<std::string> records = ReplayRecords(Replay());
		size_t segments = 0;
		for (size_t i = 2; i < records.size(); ++i)
			segments += records[i].empty() ? 0 : 1;
		const std::string output = RunForOutput("cd '" + bin.string() + "' && '" + R7_HEADLESS_PATH + "' --data '" +
			DEMO_DATA + "' replay ../Profiles/current.replay 2>&1");
		// The playback counts the segment that finds the end of the file too.
		EXPECT_NE(output.find("segments " + std::to_string(segments + 1) + " "), std::string::npos)
			<< segments << " recorded: " << output;
		EXPECT_NE(output.find(" divergent 0 "), std::string::npos) << output;
	}

		// Clicks until the stage's picture shows (while writing references: once,
	// then waits `settle`).
	template <class TAction>
	::testing::AssertionResult ActUntilShown(const std::string &stage, const SRect &rect, uint32_t shareDivisor,
		std::chrono::seconds settle, TAction action)
	{
		if (Writing())
		{
			// No picture to wait for yet: clicked until the part changes much.
			const std::vector<uint32_t> before = Grab(rect);
			WaitUntil([&] {
				action();
				std::this_thread::sleep_for(std::chrono::milliseconds(2500));
				const std::vector<uint32_t> now = Grab(rect);
				return !now.empty() &&
					uint32_t(NGfxTest::CountDiffering(now, before, 40)) > uint32_t(rect.Width() * rect.Height() / 10);
			});
			return WaitForStage(stage, rect, shareDivisor, settle);
		}
		ActUntil(action, [&] { return Shows(stage, rect, shareDivisor); }, std::chrono::milliseconds(2500));
		return WaitForStage(stage, rect, shareDivisor, settle);
	}

	// The main menu's "Single player" until the game has begun (its replay
	// exists), then the scenario's introduction answered.
	void StartSingleGame()
	{
		using namespace NPoint;
		EXPECT_TRUE(WaitUntil([&] {
			Click(MENU_X, SINGLE_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1000));
			return fs::exists(Replay());
		})) << Console();
		const SRect box = {290, 262, 736, 508};
		EXPECT_TRUE(WaitForStage("introduction", box, 50, std::chrono::seconds(20)));
		EXPECT_TRUE(WaitUntil([&] {
			Click(INTRO_OK_X, INTRO_OK_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			return !Shows("introduction", box, 50);
		}));
	}

	// The hero at his town's gate enters it: a double click on the panel's
	// town list; the town screen shows his town.
	void EnterTown(const std::string &stage)
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilRecorded(ENTER_TOWN, [&] { DoubleClick(TOWN_LIST_X, TOWN_LIST_Y); }, 4000));
		EXPECT_TRUE(WaitForStage(stage, NPart::TOWN_VIEW, 20, std::chrono::seconds(15)));
	}

	// The town hall: its list of buildings, the keep's information window,
	// its purchase (a build command); back in the town the keep stands and
	// its price is gone from the resource bar.
	void BuildKeepInTownHall()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("hall", NPart::WHOLE, 100, std::chrono::seconds(8), [&] { Click(HALL_X, HALL_Y); }));
		EXPECT_TRUE(ActUntilShown("building_info", NPart::BUILDING_INFO, 100, std::chrono::seconds(5),
			[&] { Click(KEEP_ENTRY_X, KEEP_ENTRY_Y); }));
		EXPECT_TRUE(ActUntilRecorded(UPGRADE_TOWN_BUILDING, [&] { Click(BUY_X, BUY_Y); }, 3000));
		EXPECT_TRUE(WaitForStage("keep_built", NPart::TOWN_VIEW, 20, std::chrono::seconds(15)));
	}

	// The fort: every creature of the first reserve hired into the garrison
	// (a hire command), then the garrison's new stack moved to the visiting
	// hero's fourth place (a swap command).
	void HireInFortAndMoveToHero()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("fort", NPart::WHOLE, 50, std::chrono::seconds(10), [&] { Click(FORT_X, FORT_Y); }));
		EXPECT_TRUE(ActUntilShown("hire_question", NPart::HIRE_QUESTION, 100, std::chrono::seconds(5),
			[&] { Click(RESERVE_1_X, RESERVE_1_Y); }));
		EXPECT_TRUE(ActUntilRecorded(HIRE_CREATURES, [&] { Click(HIRE_OK_X, HIRE_OK_Y); }, 3000));
		EXPECT_TRUE(WaitForStage("hired_into_garrison", NPart::FORT_ARMIES, 100, std::chrono::seconds(5)));
		EXPECT_TRUE(ActUntilRecorded(SWAP_CREATURES, [&] {
			Click(GARRISON_1_X, GARRISON_1_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			Click(VISITING_4_X, VISITING_4_Y);
		}, 4000));
		EXPECT_TRUE(WaitForStage("moved_to_hero", NPart::FORT_ARMIES, 100, std::chrono::seconds(5)));
		EXPECT_TRUE(ActUntilShown("town_after_fort", NPart::TOWN_PANEL, 50, std::chrono::seconds(8),
			[&] { Click(FORT_LEAVE_X, FORT_LEAVE_Y); }));
	}

	// The mage guild shows the spells of its level, then closes.
	void VisitMageGuild()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("mage_guild", NPart::WHOLE, 100, std::chrono::seconds(8), [&] { Click(GUILD_X, GUILD_Y); }));
		EXPECT_TRUE(ActUntilShown("town_after_guild", NPart::TOWN_PANEL, 50, std::chrono::seconds(8),
			[&] { Click(GUILD_OK_X, GUILD_OK_Y); }));
	}

	// The visiting hero moves to the garrison (two town-hero commands), so
	// the tavern's hero can visit: the tavern hires him (a hire command).
	void HireHeroInTavern()
	{
		using namespace NPoint;
		const int before = Count(SET_TOWN_HERO);
		EXPECT_TRUE(WaitUntil([&] {
			Click(VISITING_HERO_X, VISITING_HERO_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(3000));
			return Count(SET_TOWN_HERO) >= before + 2;
		}));
		EXPECT_TRUE(ActUntilRecorded(HIRE_HERO, [&] { Click(TAVERN_X, TAVERN_Y); }, 3000));
		EXPECT_TRUE(WaitForStage("hero_hired", NPart::TOWN_PANEL, 50, std::chrono::seconds(8)));
	}

	// Out of the town (an exit command) onto the map again.
	void LeaveTown()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilRecorded(EXIT_TOWN, [&] { Click(LEAVE_X, LEAVE_Y); }, 3000));
		EXPECT_TRUE(WaitForStage("map_after_town", NPart::TOWN_PANEL, 50, std::chrono::seconds(10)));
	}

	// The hero screen of the selected hero: the stack the fort gave him
	// joins the stack of the same creature (the army sent as a command).
	void MergeStacksInHeroScreen()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("hero_screen", NPart::WHOLE, 20, std::chrono::seconds(10),
			[&] { Click(HERO_BUTTON_X, HERO_BUTTON_Y); }));
		const int sets = Count(SET_HERO_CREATURES) + Count(JOIN_CREATURES);
		EXPECT_TRUE(WaitUntil([&] {
			Click(STACK_4_X, STACK_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			Click(STACK_1_X, STACK_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(3000));
			return Count(SET_HERO_CREATURES) + Count(JOIN_CREATURES) > sets;
		}));
		EXPECT_TRUE(WaitForStage("stacks_merged", NPart::WHOLE, 20, std::chrono::seconds(5)));
	}

	// A click with Shift held, for xdotool's own modifier.
	void ShiftClick(int x, int y)
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
			" keydown shift click 1 keyup shift 2>/dev/null");
	}

	// With the first stack selected, a click with Shift held on the empty
	// fourth place leaves half of it there (a split command).
	void SplitStackInHeroScreen()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilRecorded(SPLIT_CREATURES, [&] {
			Click(STACK_1_X, STACK_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			ShiftClick(STACK_4_X, STACK_Y);
		}, 3000));
		EXPECT_TRUE(WaitForStage("stack_split", NPart::WHOLE, 20, std::chrono::seconds(5)));
	}

	// The artifact on the cell beside the hero at the gate: a click sets the
	// path to it, a second one sends him; he takes it without a step.
	void PickUpArtifactBesideHero()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilRecorded(SET_WALK_PATH, [&] { Click(ARTIFACT_X, ARTIFACT_Y); }, 2000));
		EXPECT_TRUE(WaitForStage("path_to_artifact", NPart::BESIDE_GATE, 20, std::chrono::seconds(3)));
		EXPECT_TRUE(ActUntilRecorded(START_MOVE_HERO, [&] { Click(ARTIFACT_X, ARTIFACT_Y); }, 2000));
		EXPECT_TRUE(WaitForStage("artifact_taken", NPart::AT_GATE_FOLLOWED, 20, std::chrono::seconds(8)));
	}

	// The hero screen again: the artifact taken is in the backpack; picked up
	// there and put on the slot of its kind (an artifact command), it is worn
	// and the backpack is empty. The models are small: a tight picture of the
	// backpack's first place and of the slot holds each.
	void WearArtifactInHeroScreen()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("hero_screen_backpack", NPart::WHOLE, 20, std::chrono::seconds(10),
			[&] { Click(HERO_BUTTON_X, HERO_BUTTON_Y); }));
		EXPECT_TRUE(WaitForStage("backpack_place", NPart::BACKPACK_PLACE, 50, std::chrono::seconds(1)));
		EXPECT_TRUE(ActUntilRecorded(SWAP_ARTIFACTS, [&] {
			Click(BACKPACK_1_X, BACKPACK_1_Y);
			std::this_thread::sleep_for(std::chrono::milliseconds(1500));
			Click(PRIMARY_SLOT_X, PRIMARY_SLOT_Y);
		}, 4000));
		// The cursor off the slot: a click on the backdrop, which holds no window.
		Click(AWAY_X, AWAY_Y);
		EXPECT_TRUE(WaitForStage("artifact_worn", NPart::WHOLE, 20, std::chrono::seconds(5)));
		EXPECT_TRUE(WaitForStage("primary_slot_worn", NPart::PRIMARY_SLOT, 50, std::chrono::seconds(1)));
		EXPECT_TRUE(WaitForStage("backpack_place_empty", NPart::BACKPACK_PLACE, 50, std::chrono::seconds(1)));
		EXPECT_TRUE(ActUntilShown("map_after_town", NPart::TOWN_PANEL, 50, std::chrono::seconds(5),
			[&] { Click(HERO_BACK_X, HERO_BACK_Y); }));
	}

	// The spell book over the hero screen, then turned to the first school's tab.
	void PageThroughSpellBook()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("spell_book", NPart::WHOLE, 20, std::chrono::seconds(10),
			[&] { Click(SPELL_BOOK_X, SPELL_BOOK_Y); }));
		EXPECT_TRUE(ActUntilShown("spell_book_school", NPart::WHOLE, 20, std::chrono::seconds(8),
			[&] { Click(SCHOOL_TAB_X, SCHOOL_TAB_Y); }));
	}

};
} // namespace NR7Town
