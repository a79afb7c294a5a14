// A session on the adventure map run end to end in r7 under a virtual X
// display, driven by xdotool: the main menu, "Single player", the scenario's
// introduction answered, a path set on the map (its markers shown) and
// walked (the camera following the hero, no marker left behind), the end of
// the turn (the computer plays and hands the turn back with the second day's
// income), on the second day a treasure chest beyond the explored land
// visited (its box opened and the gold taken, the resource bar showing it),
// the game saved and loaded from the console with the same world, then the
// program ended; at each stage the display is held
// against a stored picture within a tolerance, and the replay the session recorded plays back in r7_headless without a
// divergence. Skips without Xvfb and xdotool.
#include "game/tests/r7_adventure_stages.h"

using namespace NR7Adventure;

namespace
{
class R7AdventureRun : public CAdventureStages
{
protected:
	R7AdventureRun() : CAdventureStages("/tmp/r7_adventure_run_XXXXXX") {}
};

TEST_F(R7AdventureRun, MenuMapPathEndOfTurnChestSaveLoadAndTheReplayPlaysBack)
{
	ASSERT_NO_FATAL_FAILURE(StartOnMenu());
	ASSERT_NO_FATAL_FAILURE(StartSinglePlayer());
	ASSERT_NO_FATAL_FAILURE(SetPathAndWalk());
	ASSERT_NO_FATAL_FAILURE(EndTurn("day_2"));
	ASSERT_NO_FATAL_FAILURE(VisitChest());
	ASSERT_NO_FATAL_FAILURE(SaveAndLoad("adventure"));
	ASSERT_NO_FATAL_FAILURE(EndProgram());
	PlayBackReplay();
}
} // namespace
