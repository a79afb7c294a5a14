// A battle of two heroes on demo map 149 run end to end in r7 under a
// virtual X display, driven by xdotool: the main menu, "Single player", the
// first day ended untouched (the computer's hero walks up to a few tiles
// east of the player's second hero), on the second day "Next
// hero" takes the second hero, who walks east until the computer's hero is
// in sight and then into him; the arena opens with its ground and grid
// under both armies and both heroes, the options name the grid shown, the
// player's hero defends, his stack shows its reach and moves; the replay
// the session recorded plays back in r7_headless without a divergence. The
// computer's attacks are decided without an arena, so the player attacks,
// and the game is deterministic: the same clicks meet the same hero at the
// same place. Pictures under "hero_battle_run_" (written anew while
// R7_HERO_BATTLE_WRITE is 1). Skips without Xvfb and xdotool.
#include "game/tests/r7_battle_stages.h"

#include <string>

namespace
{
using namespace NR7Process;
using NR7Battle::MOVE_ATTACK;

const char FOLDER_PATTERN[] = "/tmp/r7_hero_battle_run_XXXXXX";

// The combat commands of the arena's first moments.
constexpr uint32_t DEFEND = 0x7512CD00;

// On the second day, the camera on the second hero after "Next hero": a
// tile four east of him, where the computer's hero comes into sight; from
// there the computer's hero, north-east of him.
constexpr int NEXT_HERO_X = 846, NEXT_HERO_Y = 522;
constexpr int EAST_X = 740, EAST_Y = 330;
constexpr int ENEMY_HERO_X = 577, ENEMY_HERO_Y = 225;
// The arena: "Defend", "Options", the options' "Back to the battle", a free
// cell within the stack's reach, and a point over the arena's edge where
// the pointer rests for the pictures.
constexpr int DEFEND_X = 430, OPTIONS_X = 862;
constexpr int BACK_TO_BATTLE_X = 512, BACK_TO_BATTLE_Y = 454;
constexpr int FREE_CELL_X = 400, FREE_CELL_Y = 520;
constexpr int REST_X = 1000, REST_Y = 600;

// The map's view left of the panel, short of the tooltip "Next hero" may
// show at its edge.
constexpr SRect MAP_LEFT_OF_TOOLTIP = {0, 0, 760, 720};
// The map around the second hero and the computer's hero once he stopped
// short of him (the clouds' light and the river west of them left out), the
// options' box over the arena.
constexpr SRect AROUND_HEROES = {430, 150, 700, 420};
constexpr SRect OPTIONS_BOX = {362, 274, 662, 494};

class R7HeroBattleRun : public NR7Battle::CBattleStages
{
protected:
	R7HeroBattleRun() : CBattleStages(FOLDER_PATTERN) { NameRun(FOLDER_PATTERN, "hero_battle_run_", "R7_HERO_BATTLE_WRITE"); }

	// "Next hero" takes the second hero: the camera follows him to his place
	// north-east of the town. The press waits until the camera has stopped
	// after the turn's change, and is repeated only long after: a second
	// press takes the first hero again.
	void TakeTheSecondHero()
	{
		ASSERT_TRUE(WaitUntilStill(MAP_LEFT_OF_TOOLTIP, 30)) << "the camera stopped on the second day\n" << Progress();
		if (Writing())
			Click(NEXT_HERO_X, NEXT_HERO_Y);
		else
			ActUntil([&] { Click(NEXT_HERO_X, NEXT_HERO_Y); }, [&] { return Shows("second_hero", MAP_LEFT_OF_TOOLTIP, 12); },
				std::chrono::seconds(8));
		EXPECT_TRUE(WaitForStage("second_hero", MAP_LEFT_OF_TOOLTIP, 12, std::chrono::seconds(5)));
	}

	// The hero walks four tiles east (a path set, then the hero sent); the
	// computer's hero stands in sight there. A click on him sets the way
	// into him (the sword's path), a second sends the hero and the arena
	// opens: the ground and the grid under both armies and both heroes.
	void WalkIntoTheEnemyHero()
	{
		namespace NPart = NR7Battle::NPart;
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(EAST_X, EAST_Y, SET_WALK_PATH, "the path east was set"));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(EAST_X, EAST_Y, START_MOVE_HERO, "the hero was sent east"));
		ASSERT_TRUE(WaitUntilStill(AROUND_HEROES, 30)) << "the hero stopped in sight of the enemy\n" << Progress();
		EXPECT_TRUE(WaitForStage("enemy_in_sight", AROUND_HEROES, 12, std::chrono::seconds(1)));
		ASSERT_NO_FATAL_FAILURE(ClickUntilRecorded(ENEMY_HERO_X, ENEMY_HERO_Y, SET_WALK_PATH, "the path to the enemy was set"));
		EXPECT_TRUE(WaitForStage("path_to_enemy", AROUND_HEROES, 12, std::chrono::seconds(3)));
		ASSERT_NO_FATAL_FAILURE(
			ClickUntilRecorded(ENEMY_HERO_X, ENEMY_HERO_Y, START_MOVE_HERO, "the hero was sent into the enemy"));
		Hover(REST_X, REST_Y);
		EXPECT_TRUE(WaitForStage("arena", NPart::ARENA, 12, std::chrono::seconds(30)));
		EXPECT_TRUE(WaitForStage("arena_time_bar", NPart::TIME_BAR, 12, std::chrono::seconds(1)));
	}

	// "Options" over the arena name the grid shown; "Back to the battle"
	// closes them without a change (no grid command).
	void ReadTheOptions()
	{
		using NR7Battle::NPoint::BUTTONS_Y;
		EXPECT_TRUE(ActUntilShown("options", OPTIONS_BOX, 50, std::chrono::seconds(4), [&] { Click(OPTIONS_X, BUTTONS_Y); }));
		EXPECT_TRUE(ActUntil([&] { Click(BACK_TO_BATTLE_X, BACK_TO_BATTLE_Y); },
			[&] { return !Shows("options", OPTIONS_BOX, 50); }, std::chrono::milliseconds(2500)));
		Hover(REST_X, REST_Y);
	}

	// The player's hero is ready first and defends; his stack is ready then,
	// the cells it reaches marked, and it moves to a free one.
	void DefendThenMoveTheStack()
	{
		namespace NPart = NR7Battle::NPart;
		using NR7Battle::NPoint::BUTTONS_Y;
		ASSERT_TRUE(ActUntilRecorded(DEFEND, [&] { Click(DEFEND_X, BUTTONS_Y); })) << Console();
		Hover(REST_X, REST_Y);
		EXPECT_TRUE(WaitForStage("stack_ready", NPart::ARENA, 12, std::chrono::seconds(6)));
		ASSERT_TRUE(ActUntilRecorded(MOVE_ATTACK, [&] { Click(FREE_CELL_X, FREE_CELL_Y); })) << Console();
		Hover(REST_X, REST_Y);
		EXPECT_TRUE(WaitForStage("moved", NPart::ARENA, 12, std::chrono::seconds(10)));
	}
};

TEST_F(R7HeroBattleRun, SecondHeroWalksIntoTheEnemyHeroAndTheArenaShowsItsGroundAndGrid)
{
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	ASSERT_NO_FATAL_FAILURE(EndTurn("day_2"));
	ASSERT_NO_FATAL_FAILURE(TakeTheSecondHero());
	ASSERT_NO_FATAL_FAILURE(WalkIntoTheEnemyHero());
	ASSERT_NO_FATAL_FAILURE(ReadTheOptions());
	ASSERT_NO_FATAL_FAILURE(DefendThenMoveTheStack());
	ASSERT_NO_FATAL_FAILURE(EndProgram());
	PlayBackReplay();
}
} // namespace
