// The fog-of-war display: the corner mask of an explored map, and the
// cross-fade of every change over one second.
#include <gtest/gtest.h>

#include "screens/cursor/fog_display.h"
#include "screens/cursor/tests/recording_map_view.h"
#include "world/state/version_tracker.h"

namespace
{
using NCursorTest::CRecordingMapView;

TEST(FogMask, TheMaskHasAPowerOfTwoPlusOneCornersEachWay)
{
	struct SCase
	{
		int w, h, maskW, maskH;
	};
	// Each side is rounded up to a power of two, then one is added because corners outnumber tiles
	// by one: 10 gives 16 + 1 = 17, 16 stays 16 and gives 17, 17 gives 32 + 1 = 33. The sides are
	// rounded separately, so 1 x 3 gives 2 x 5.
	const SCase cases[] = {{10, 10, 17, 17}, {16, 16, 17, 17}, {17, 17, 33, 33}, {1, 3, 2, 5}};
	for (const SCase &c : cases)
	{
		CArray2D<bool> unexplored(c.w, c.h);
		unexplored.FillEvery(false);
		const CArray2D<uint8_t> mask = NUI::MakeFogMask(unexplored);
		EXPECT_EQ(mask.GetSizeX(), c.maskW) << c.w;
		EXPECT_EQ(mask.GetSizeY(), c.maskH) << c.h;
	}
}

TEST(FogMask, ALoneExploredTileMakesItsFourCornersBorders)
{
	CArray2D<bool> explored(10, 10);
	explored.FillEvery(false);
	explored.Get(5, 5) = true;
	const CArray2D<uint8_t> mask = NUI::MakeFogMask(explored);
	for (int j = 0; j < mask.GetSizeY(); ++j)
		for (int i = 0; i < mask.GetSizeX(); ++i)
		{
			// Tile (5, 5) touches corners 5 and 6 on each axis. Those corners have both explored
			// and unexplored tiles around them and get 128; a corner with no explored tile stays
			// 0.
			const bool corner = (i == 5 || i == 6) && (j == 5 || j == 6);
			EXPECT_EQ(mask.Get(i, j), corner ? 128 : 0) << i << ", " << j;
		}
}

TEST(FogMask, InnerCornersOfAnExploredBlockAreClearAndTheEdgesStayZero)
{
	CArray2D<bool> explored(4, 4);
	explored.FillEvery(true);
	const CArray2D<uint8_t> mask = NUI::MakeFogMask(explored);
	// All four tiles around this corner are explored, which gives the full 255.
	EXPECT_EQ(mask.Get(1, 1), 255);
	EXPECT_EQ(mask.Get(3, 3), 255);
	// Corners 0 and 4 lie on the rim of the 4 x 4 map and stay 0 although every tile is explored.
	EXPECT_EQ(mask.Get(0, 2), 0);
	EXPECT_EQ(mask.Get(4, 2), 0);
}

class FogDisplayTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		tracker = NWorld::CreateVersionTracker();
		CArray2D<bool> cells(10, 10);
		cells.FillEvery(false);
		explored = new CRMBoolArray2D(tracker, cells);
		// The floor and map are set by hand, so the tests can call Update with a null player for
		// floor 0.
		display.nFloor = 0;
		display.pExploredMap = explored.GetPtr();
	}
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<CRMBoolArray2D> explored;
	NUI::SFogDisplay display;
	CRecordingMapView view;
};

TEST_F(FogDisplayTest, AChangeFadesInOverOneSecond)
{
	// The first Update hands over a mask and starts a fade although no cell has changed yet.
	display.Update(nullptr, 0, &view, 10000);
	ASSERT_EQ(view.masks.size(), 1u);
	EXPECT_EQ(view.values[0], 0.5f);
	EXPECT_TRUE(display.bFading);
	explored->SetCell(3, 3, true);
	view.blends.clear();
	// The changed cell brings a second mask, and its fade counts from this time, 20000.
	display.Update(nullptr, 0, &view, 20000);
	ASSERT_EQ(view.masks.size(), 2u);
	EXPECT_EQ(view.masks[1].Get(3, 3), 128);
	struct SStep
	{
		uint32_t at;
		float blend;
		bool fading;
	};
	// The blend is the elapsed time over 1000: 500 / 1000 = 0.5 at 20500. At 21000 it reaches 1
	// but the fade still counts as running; it ends at the first update past the full second, with
	// the blend held at 1.
	const SStep steps[] = {{20500, 0.5f, true}, {21000, 1, true}, {21001, 1, false}};
	for (const SStep &s : steps)
	{
		view.blends.clear();
		display.Update(nullptr, 0, &view, s.at);
		ASSERT_EQ(view.blends.size(), 1u) << s.at;
		EXPECT_FLOAT_EQ(view.blends[0], s.blend) << s.at;
		EXPECT_EQ(display.bFading, s.fading) << s.at;
	}
	// The fade over, nothing changes and nothing more is handed over.
	view.blends.clear();
	display.Update(nullptr, 0, &view, 23000);
	EXPECT_TRUE(view.blends.empty());
	EXPECT_EQ(view.masks.size(), 2u);
}

TEST_F(FogDisplayTest, SwitchingTheFogOffAndOnShowsTheMaskAtOnce)
{
	explored->SetCell(5, 5, true);
	display.SetFogOff(true, &view);
	ASSERT_EQ(view.masks.size(), 1u);
	// This mask is not built from the 10 x 10 map, whose mask would be 17 wide. It is a small one
	// with a clear middle.
	EXPECT_EQ(view.masks[0].GetSizeX(), 5);
	EXPECT_EQ(view.masks[0].Get(2, 2), 255);
	EXPECT_EQ(view.values[0], 1);
	// While off, changes build no mask.
	display.Update(nullptr, 0, &view, 100);
	EXPECT_EQ(view.masks.size(), 1u);
	view.blends.clear();
	display.SetFogOff(false, &view);
	ASSERT_EQ(view.masks.size(), 2u);
	// Switching back on builds the mask from the map again, so corner (5, 5) of the lone explored
	// tile is a border. The blend is 1 at once, with no fade.
	EXPECT_EQ(view.masks[1].Get(5, 5), 128);
	EXPECT_EQ(view.blends.back(), 1);
}

TEST_F(FogDisplayTest, ALoadedDisplayBuildsItsMaskAgain)
{
	display.Update(nullptr, 0, &view, 100);
	// The map is the same as at the first Update, so only this flag can bring the second mask.
	display.bForceRefresh = true; // as loading leaves it
	display.Update(nullptr, 0, &view, 200);
	EXPECT_EQ(view.masks.size(), 2u);
}
} // namespace
