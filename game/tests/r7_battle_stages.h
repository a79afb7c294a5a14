// The stages of a battle on demo map 149 played in r7 under a virtual X
// display and driven by xdotool: from the adventure map the minimap brings
// the band of boars north-east of the demo hero into view, the hero is sent
// onto it and the arena opens; the player moves a stack, attacks the band
// with another, casts a spell from the hero's book at it and hands the rest
// to auto combat; the end dialog shows the victory with its awards and its
// exit leads back to the adventure map, where the band is gone. Each stage
// clicks until its world command is in the session's replay (or its picture
// shows), then holds a part of the display against a stored picture within a
// tolerance. The menu and the scenario's introduction come from the
// adventure stages.
#pragma once

#include "game/tests/r7_adventure_stages.h"

#include <cstdint>
#include <string>

namespace NR7Battle
{
using namespace NR7Process;

// The class ids of the world commands the stages cause.
// A move, or a move that ends in a melee attack, of a stack.
inline constexpr uint32_t MOVE_ATTACK = 0x4E11EB80;
inline constexpr uint32_t CAST_COMBAT_SPELL = 0x4E125B00;
inline constexpr uint32_t CLOSE_COMBAT = 0x75134CC1;

// Points on the display (1024 x 768, the virtual screen one to one).
namespace NPoint
{
// The minimap's cell of the band (14, 11): 4 units a cell, y up, from the
// map square's corner (840, 36).
inline constexpr int MINIMAP_BAND_X = 898, MINIMAP_BAND_Y = 118;
// The band on the map once the minimap has brought it into view.
inline constexpr int BAND_X = 512, BAND_Y = 330;
// The arena (window screen 3 over arena 38's camera): a free cell in the
// middle of the field for the first ready stack (the archers), the band
// where it stands once it has answered, and the action buttons.
inline constexpr int FREE_CELL_X = 400, FREE_CELL_Y = 560;
inline constexpr int BAND_ON_ARENA_X = 575, BAND_ON_ARENA_Y = 535;
// The band where it stands as the battle starts.
inline constexpr int BAND_START_X = 745, BAND_START_Y = 290;
inline constexpr int SPELL_X = 541, AUTO_X = 758, BUTTONS_Y = 738;
// The book's first spell (the first school's first page, top left).
inline constexpr int FIRST_SPELL_X = 380, FIRST_SPELL_Y = 215;
// The end dialog's exit, "Back to the map".
inline constexpr int BACK_TO_MAP_X = 511, BACK_TO_MAP_Y = 490;
} // namespace NPoint

// The parts of the display the stages compare.
namespace NPart
{
// The map's view left of the panel, without the resource bar.
inline constexpr SRect MAP_VIEW = {0, 0, 784, 720};
inline constexpr SRect WHOLE = {0, 0, WIDTH, HEIGHT};
// The arena under the time bar, above the buttons.
inline constexpr SRect ARENA = {0, 110, WIDTH, 710};
inline constexpr SRect TIME_BAR = {0, 0, WIDTH, 110};
inline constexpr SRect BOOK = {190, 160, 870, 600};
inline constexpr SRect END_DIALOG = {282, 240, 742, 528};
// The hero back on the map and the band's place beside him. The shadows of
// the clouds have moved on by then (the battle took its time), so the part
// is held loosely.
inline constexpr SRect BESIDE_HERO = {430, 200, 660, 400};
// Where the band stood beside the hero: its figure covers more than a third.
inline constexpr SRect BAND_PLACE = {565, 240, 615, 310};
// The free cell the pointer is moved to, and the field around it.
inline constexpr SRect HOVERED_CELL = {330, 500, 470, 620};
// The enemy's creature window at the right of the arena, and its model area
// below the time bar that shows through the window.
inline constexpr SRect BAND_WINDOW = {744, 0, 1004, 326};
inline constexpr SRect MODEL_AREA = {814, 50, 934, 148};
} // namespace NPart

class CBattleStages : public NR7Adventure::CAdventureStages
{
protected:
	explicit CBattleStages(const char *pattern) : CAdventureStages(pattern, "battle_run_", "R7_BATTLE_RUN_WRITE") {}

	// Clicks (the action) until the replay holds one more command of the
	// class than before; a click is repeated only once the game went on
	// without answering it (a repeated press must not act twice).
	template <class TAction> bool ActUntilRecorded(uint32_t classId, TAction action, int pauseMs = 4000)
	{
		const int before = Count(classId);
		return ActUntil(action, [&] { return Count(classId) > before; }, std::chrono::milliseconds(pauseMs));
	}
	// Waits, without acting, until the replay holds at least this many commands of the class.
	bool WaitForCommands(uint32_t classId, int atLeast)
	{
		const auto deadline = std::chrono::steady_clock::now() + STAGE_TIMEOUT;
		while (Count(classId) < atLeast)
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
		}
		return true;
	}
	// Clicks until the stage's picture shows (while the references are
	// written anew: once, then waits `settle`).
	template <class TAction>
	::testing::AssertionResult ActUntilShown(const std::string &stage, const SRect &rect, uint32_t shareDivisor,
		std::chrono::seconds settle, TAction action)
	{
		if (!Writing())
			ActUntil(action, [&] { return Shows(stage, rect, shareDivisor); }, std::chrono::milliseconds(3000));
		else
			action();
		return WaitForStage(stage, rect, shareDivisor, settle);
	}

	// ---- The stages ----------------------------------------------------------------------

	// The minimap brings the band into view; a click on it sets the hero's
	// path (its markers end beside the band), a second one sends him. The
	// band is stronger than the hero's army looks to it, so it fights: the
	// arena opens with both armies in their places.
	void WalkOntoTheBand()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("band_in_view", NPart::MAP_VIEW, 12, std::chrono::seconds(6),
			[&] { Click(MINIMAP_BAND_X, MINIMAP_BAND_Y); }));
		ASSERT_TRUE(ActUntilRecorded(SET_WALK_PATH, [&] { Click(BAND_X, BAND_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("path_to_band", NPart::MAP_VIEW, 12, std::chrono::seconds(3)));
		ASSERT_TRUE(ActUntilRecorded(START_MOVE_HERO, [&] { Click(BAND_X, BAND_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("arena", NPart::ARENA, 12, std::chrono::seconds(30)));
		EXPECT_TRUE(WaitForStage("arena_time_bar", NPart::TIME_BAR, 12, std::chrono::seconds(1)));
	}

	// The pointer, moved onto a free cell without a click, is followed: the
	// cursor is drawn there and the cell marked as the archers' way (the
	// field there showed neither before).
	void HoverOverAFreeCell()
	{
		using namespace NPoint;
		const std::vector<uint32_t> before = Grab(NPart::HOVERED_CELL);
		ASSERT_FALSE(before.empty());
		const uint32_t enough = uint32_t(NPart::HOVERED_CELL.Width() * NPart::HOVERED_CELL.Height() / 50);
		Hover(FREE_CELL_X, FREE_CELL_Y);
		EXPECT_TRUE(WaitUntil([&] {
			const std::vector<uint32_t> now = Grab(NPart::HOVERED_CELL);
			return !now.empty() && uint32_t(NGfxTest::CountDiffering(now, before, 40)) > enough;
		})) << "the arena shows nothing of the pointer moved onto a free cell";
		EXPECT_TRUE(WaitForStage("hover_free_cell", NPart::HOVERED_CELL, 12, std::chrono::seconds(3)));
	}

	// The right button held while the pointer moves over the band shows the
	// band's creature window at the enemy's side, the boar's model standing
	// in its model area (held tightly); let go and moved on, it closes.
	void HoldTheRightButtonOverTheBand()
	{
		using namespace NPoint;
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(BAND_START_X) + " " + std::to_string(BAND_START_Y) +
			" mousedown 3 mousemove_relative 3 0 2>/dev/null");
		EXPECT_TRUE(WaitForStage("band_window", NPart::BAND_WINDOW, 12, std::chrono::seconds(3)));
		EXPECT_TRUE(WaitForStage("band_model", NPart::MODEL_AREA, 200, std::chrono::seconds(1)));
		RunForOutput("xdotool mouseup 3 2>/dev/null");
		Hover(FREE_CELL_X, FREE_CELL_Y);
	}

	// The first ready stack (the archers) moves to a free cell; the band
	// answers with an attack on it (a command of its own).
	void MoveAStack()
	{
		using namespace NPoint;
		const int before = Count(MOVE_ATTACK);
		ASSERT_TRUE(ActUntilRecorded(MOVE_ATTACK, [&] { Click(FREE_CELL_X, FREE_CELL_Y); })) << Console();
		ASSERT_TRUE(WaitForCommands(MOVE_ATTACK, before + 2)) << "the band answered\n" << Console();
		EXPECT_TRUE(WaitForStage("moved", NPart::ARENA, 12, std::chrono::seconds(10)));
	}

	// The next ready stack (the thornlings) walks up to the band and attacks it.
	void AttackTheBand()
	{
		using namespace NPoint;
		ASSERT_TRUE(ActUntilRecorded(MOVE_ATTACK, [&] { Click(BAND_ON_ARENA_X, BAND_ON_ARENA_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("attacked", NPart::ARENA, 12, std::chrono::seconds(10)));
	}

	// The hero is ready: the spell button opens his book, the first spell is
	// chosen and cast at the band.
	void CastASpellFromTheBook()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("spell_book", NPart::BOOK, 20, std::chrono::seconds(8), [&] { Click(SPELL_X, BUTTONS_Y); }));
		Click(FIRST_SPELL_X, FIRST_SPELL_Y);
		std::this_thread::sleep_for(std::chrono::seconds(3));
		ASSERT_TRUE(ActUntilRecorded(CAST_COMBAT_SPELL, [&] { Click(BAND_ON_ARENA_X, BAND_ON_ARENA_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("cast", NPart::ARENA, 12, std::chrono::seconds(10)));
	}

	// Auto combat plays the player's side too until the band is beaten; the
	// end dialog names the victory, the hero's experience and both sides'
	// losses.
	void WinByAutoCombat()
	{
		using namespace NPoint;
		EXPECT_TRUE(ActUntilShown("victory", NPart::END_DIALOG, 50, std::chrono::seconds(60), [&] { Click(AUTO_X, BUTTONS_Y); }));
	}

	// The dialog's exit closes the battle; the adventure map shows again
	// with the hero beside the band's place, the beaten band's figure gone.
	void BackToTheMap()
	{
		using namespace NPoint;
		ASSERT_TRUE(ActUntilRecorded(CLOSE_COMBAT, [&] { Click(BACK_TO_MAP_X, BACK_TO_MAP_Y); })) << Console();
		EXPECT_TRUE(WaitForStage("map_after_battle", NPart::BESIDE_HERO, 4, std::chrono::seconds(15)));
	}

	// The band's place beside the hero, held tightly: the map's view let go
	// of the beaten band's figure (the part above is held loosely).
	void BandHasLeftTheMap() { EXPECT_TRUE(WaitForStage("band_gone", NPart::BAND_PLACE, 8, std::chrono::seconds(1))); }
};
} // namespace NR7Battle
