// A battle on demo map 149 run end to end in r7 under a virtual X display,
// driven by xdotool (the stages are in r7_battle_stages.h): the main menu,
// "Single player", the demo hero sent onto a band of monsters, the arena,
// the pointer moved onto a cell without a click (the arena marks it), the
// band's information window with its model while the right button is held
// over it, a stack moved, the band attacked, a spell cast from the hero's
// book, auto combat to the victory, the end dialog's awards and the way back
// to the map without the band; the replay the session recorded plays back in
// r7_headless without a divergence. Skips without Xvfb and xdotool.
#include "game/tests/r7_battle_stages.h"

using namespace NR7Battle;

namespace
{
class R7BattleRun : public CBattleStages
{
protected:
	R7BattleRun() : CBattleStages("/tmp/r7_battle_run_XXXXXX") {}
};

TEST_F(R7BattleRun, MoveAttackCastWinAndBackToTheMapThenTheReplayPlaysBack)
{
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	ASSERT_NO_FATAL_FAILURE(WalkOntoTheBand());
	ASSERT_NO_FATAL_FAILURE(HoverOverAFreeCell());
	ASSERT_NO_FATAL_FAILURE(HoldTheRightButtonOverTheBand());
	ASSERT_NO_FATAL_FAILURE(MoveAStack());
	ASSERT_NO_FATAL_FAILURE(AttackTheBand());
	ASSERT_NO_FATAL_FAILURE(CastASpellFromTheBook());
	ASSERT_NO_FATAL_FAILURE(WinByAutoCombat());
	ASSERT_NO_FATAL_FAILURE(BackToTheMap());
	BandHasLeftTheMap();
	ASSERT_NO_FATAL_FAILURE(EndProgram());
	PlayBackReplay();
}
} // namespace
