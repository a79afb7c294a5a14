// The walk-path markers: which points carry which model with which heading,
// from where the hero stands and how far it reaches this turn.
#include <gtest/gtest.h>

#include "screens/cursor/path_display.h"
#include "screens/cursor/tests/recording_map_view.h"

namespace
{
using NCursorTest::CRecordingMapView;
using NUI::SPathMarkerModels;
using NWorld::TCell;

// A hero whose answers are plain fields set by the tests. It implements both interfaces because
// the markers depend on the hero's path and reach as well as on where it stands.
class CWalkingHero : public NWorld::IAdvMapHero, public NWorld::IAdvMapObject
{
	OBJECT_NOCOPY_METHODS(CWalkingHero);

public:
	NWorld::CHero *GetHero() override { return nullptr; }
	NWorld::IPlayer *GetPlayer() override { return nullptr; }
	bool IsMoving() override { return bMoving; }
	const NWorld::TCellPath &GetWalkPath() override { return path; }
	// The count is set by hand and not worked out from the path, so a test can pair any path with
	// any reach.
	int GetReachableCount() override { return nReachable; }
	CVec3 GetPosition() override { return position; }
	int GetFloor() override { return 0; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return cells; }
	const nstl::vector<CVec2> &GetActiveCells() override { return cells; }

	NWorld::TCellPath path;
	int nReachable = 0;
	bool bMoving = false;
	CVec3 position;
	nstl::vector<CVec2> cells;
};

class PathDisplayTest : public ::testing::Test
{
protected:
	void SetUp() override { hero = new CWalkingHero(); }
	void Walk(std::initializer_list<TCell> cells, int reachable)
	{
		hero->path.clear();
		for (const TCell &c : cells)
			hero->path.push_back(c);
		hero->nReachable = reachable;
	}
	// A hero standing at the centre of a tile.
	void StandAt(int x, int y) { hero->position = CVec3((x + 0.5f) * 2, (y + 0.5f) * 2, 0); }

	CObj<CWalkingHero> hero;
	NUI::SPathDisplay display;
	CRecordingMapView view;
};

TEST(PathHeading, EveryStepDirectionHasItsHeading)
{
	struct SCase
	{
		float dx, dy;
		int32_t heading;
		bool diagonal;
	};
	// Straight headings count quarter turns from +y through -x, -y and +x as 0 to 3. Diagonals
	// count the same way from (-2, 2), so a heading only has meaning together with the diagonal
	// flag. A step of no length gives heading 0, not diagonal.
	const SCase cases[] = {{0, 2, 0, false}, {-2, 0, 1, false}, {0, -2, 2, false}, {2, 0, 3, false},
		{-2, 2, 0, true}, {-2, -2, 1, true}, {2, -2, 2, true}, {2, 2, 3, true}, {0, 0, 0, false}};
	for (const SCase &c : cases)
	{
		// Neither starting value is expected for the zero step, so the call has to write both
		// outputs even then.
		int32_t heading = -1;
		bool diagonal = true;
		NUI::GetStepHeading(CVec2(c.dx, c.dy), &heading, &diagonal);
		EXPECT_EQ(heading, c.heading) << c.dx << ", " << c.dy;
		EXPECT_EQ(diagonal, c.diagonal) << c.dx << ", " << c.dy;
	}
}

TEST_F(PathDisplayTest, APathFromTheHerosTileMarksEveryLaterPoint)
{
	StandAt(2, 2);
	// The reach is 2, and a point is reachable when its index in the path is below it: (2, 3) at
	// index 1 is, (1, 3) at index 2 and the destination at index 3 are not. The hero's own tile at
	// index 0 gets no marker.
	Walk({{2, 2}, {2, 3}, {1, 3}, {0, 2}}, 2);
	EXPECT_TRUE(display.Update(hero, nullptr, &view));
	// V is the path itself: steps on (2, 3) and (1, 3), the destination (0, 2).
	ASSERT_EQ(view.markers.size(), 3u);
	EXPECT_EQ(view.markers[0].model, SPathMarkerModels::STEP_REACHABLE);
	EXPECT_EQ(view.markers[0].heading, 0);
	// Tiles are 2 units wide and markers stand at their centres: tile (2, 3) gives (2.5 * 2, 3.5 *
	// 2) = (5, 7).
	EXPECT_EQ(view.markers[0].position, CVec3(5, 7, 0));
	EXPECT_EQ(view.markers[1].model, SPathMarkerModels::STEP_UNREACHABLE);
	EXPECT_EQ(view.markers[1].heading, 1);
	EXPECT_EQ(view.markers[2].model, SPathMarkerModels::DESTINATION_UNREACHABLE);
	EXPECT_EQ(view.markers[2].position, CVec3(1, 5, 0));
	EXPECT_EQ(display.markers.size(), 3u);
}

TEST_F(PathDisplayTest, APathStartingNextToAStandingHeroBeginsAtTheHero)
{
	StandAt(5, 5);
	Walk({{4, 4}, {3, 3}}, 1);
	EXPECT_TRUE(display.Update(hero, nullptr, &view));
	// V = hero, (4, 4), (3, 3) and the limit one higher: the step on (4, 4)
	// is reached this turn, the destination is not.
	ASSERT_EQ(view.markers.size(), 2u);
	EXPECT_EQ(view.markers[0].model, SPathMarkerModels::DIAGONAL_REACHABLE);
	// The heading is taken from the hero's tile (5, 5) to (4, 4), a step of (-2, -2), which is
	// diagonal heading 1.
	EXPECT_EQ(view.markers[0].heading, 1);
	EXPECT_EQ(view.markers[1].model, SPathMarkerModels::DESTINATION_UNREACHABLE);
	// Reaching both points of the path reaches the destination too.
	hero->nReachable = 2;
	// The recording view keeps adding created markers, so its list is emptied to see just the new
	// ones.
	view.markers.clear();
	display.Update(hero, nullptr, &view);
	ASSERT_EQ(view.markers.size(), 2u);
	EXPECT_EQ(view.markers[1].model, SPathMarkerModels::DESTINATION_REACHABLE);
	hero->nReachable = 1;
	// A moving hero's path is taken as it stands.
	hero->bMoving = true;
	// Emptying the display's stored path makes it differ from the hero's, so the next Update
	// builds the markers again.
	display.path.clear();
	view.markers.clear();
	display.Update(hero, nullptr, &view);
	// No hero point is put in front now, so (4, 4) is index 0 and unmarked. Only (3, 3) is left,
	// at index 1, and the limit stays 1, so it is out of reach.
	ASSERT_EQ(view.markers.size(), 1u);
	EXPECT_EQ(view.markers[0].model, SPathMarkerModels::DESTINATION_UNREACHABLE);
}

TEST_F(PathDisplayTest, NothingReachableShowsOnlyUnreachableModels)
{
	StandAt(0, 0);
	Walk({{0, 0}, {1, 0}, {2, 0}}, 0);
	// The answer is false although two markers are made, so it does not tell whether a path is
	// shown.
	EXPECT_FALSE(display.Update(hero, nullptr, &view));
	ASSERT_EQ(view.markers.size(), 2u);
	EXPECT_EQ(view.markers[0].model, SPathMarkerModels::STEP_UNREACHABLE);
	EXPECT_EQ(view.markers[0].heading, 3);
	EXPECT_EQ(view.markers[1].model, SPathMarkerModels::DESTINATION_UNREACHABLE);
}

TEST_F(PathDisplayTest, MarkersAreMadeAgainOnlyWhenThePathOrTheCountChanges)
{
	StandAt(0, 0);
	Walk({{0, 0}, {0, 1}}, 1);
	display.Update(hero, nullptr, &view);
	// The view's list counts creations here: each rebuild of this path adds exactly one marker,
	// the destination, so the size shows how often the markers were made.
	ASSERT_EQ(view.markers.size(), 1u);
	display.Update(hero, nullptr, &view);
	EXPECT_EQ(view.markers.size(), 1u);
	// The path stays the same, so the count alone causes this rebuild.
	hero->nReachable = 2;
	display.Update(hero, nullptr, &view);
	EXPECT_EQ(view.markers.size(), 2u);
	// The path is changed in place and keeps its length, so the display has to compare the cells
	// themselves.
	hero->path[1] = TCell(1, 1);
	display.Update(hero, nullptr, &view);
	EXPECT_EQ(view.markers.size(), 3u);
	// Deselected: every marker goes.
	EXPECT_FALSE(display.Update(nullptr, nullptr, &view));
	EXPECT_TRUE(display.markers.empty());
	// No real count is -1, so this value cannot match the reach of a hero selected later.
	EXPECT_EQ(display.nReachableCount, -1);
}
} // namespace
