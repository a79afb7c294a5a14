// A visit to the demo hero's town run end to end in r7 under a virtual X
// display, driven by xdotool (the stages are in r7_town_stages.h); the replay
// the session recorded plays back in r7_headless without a divergence.
// Skips without Xvfb and xdotool.
#include "game/tests/r7_town_stages.h"

using namespace NR7Town;

namespace
{
class R7TownRun : public CTownStages
{
protected:
	R7TownRun() : CTownStages("/tmp/r7_town_run_XXXXXX") {}
};

TEST_F(R7TownRun, HallFortTavernGuildHeroScreenAndSpellBookThenTheReplayPlaysBack)
{
	ASSERT_TRUE(StartOnMainMenu()) << Console() << ReadFile(bin / "stderr.txt");
	StartSingleGame();
	EnterTown("town");
	BuildKeepInTownHall();
	HireInFortAndMoveToHero();
	VisitMageGuild();
	LeaveTown();
	MergeStacksInHeroScreen();
	SplitStackInHeroScreen();
	PageThroughSpellBook();
	// Out of the book and the hero screen onto the map.
	EXPECT_TRUE(ActUntilShown("map_after_town", NPart::TOWN_PANEL, 50, std::chrono::seconds(5), [&] {
		Click(NPoint::BOOK_RIBBON_X, NPoint::BOOK_RIBBON_Y);
		std::this_thread::sleep_for(std::chrono::seconds(2));
		Click(NPoint::HERO_BACK_X, NPoint::HERO_BACK_Y);
	}));
	// The artifact beside the gate taken, then put on in the hero screen.
	PickUpArtifactBesideHero();
	WearArtifactInHeroScreen();
	EnterTown("town_again");
	HireHeroInTavern();
	EndAndPlayBack();
}
} // namespace
