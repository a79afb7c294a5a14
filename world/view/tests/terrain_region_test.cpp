// The terrain's regions: a floor cut into blocks of 8 x 8 cells, the height
// mesh each gives the AI map, the terrain patch it gives the render world,
// and the marking of only the regions a change touches.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/game/adv_map_floor.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"
#include "world/view/terrain.h"
#include "world/view/tests/view_recorders.h"
#include "world/world_registrations.h"

// Checks how a terrain's region grid is derived from the floor size, how it is marked after edits,
// and how it survives restoring and saving. The fixture gives each test its own tracker and world;
// tests add a floor, edit or mark its terrain, then compare the marked or drawn regions, as sets
// of coordinates, with an expected block. Commits separate the steps, because a mark counts as a
// change only until the next one. Two tests also visit regions with recording visitors, to see
// what leaves the terrain.
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;
using TRegionSet = std::set<std::pair<int32_t, int32_t>>;

class TerrainRegionTest : public ::testing::Test
{
protected:
	// Members are initialised in declaration order, so the tracker must stay above the world that
	// is created from it.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 1, 0);

	// Every call adds one more floor to the same world, so the newest has the highest index. The
	// result is null if the floor's terrain is not a CTerrain.
	CTerrain *AddFloor(int32_t columns, int32_t rows)
	{
		NVisit::STerrainInfo info;
		info.SetDefault(columns, rows);
		IAdvMapFloor *floor = world->AddFloor(info);
		return dynamic_cast<CTerrain *>(floor->GetTerrain());
	}
	// The regions the tracker has marked changed since the last commit.
	TRegionSet ChangedRegions(CTerrain *terrain)
	{
		// Coordinates are collected instead of pointers, so a result can be compared with Block()
		// even after a rebuild has replaced the region objects.
		TRegionSet changed;
		for (int32_t row = 0; row < terrain->GetRegionRows(); ++row)
			for (int32_t column = 0; column < terrain->GetRegionColumns(); ++column)
				if (tracker->IsChanged(terrain->GetRegion(column, row)->GetObjectID()))
					changed.insert({column, row});
		return changed;
	}
};

// Both ends are inclusive: Block(2, 2, 3, 3) holds four regions and Block(0, 0, 4, 4) holds 25.
TRegionSet Block(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
	TRegionSet regions;
	for (int32_t row = firstRow; row <= lastRow; ++row)
		for (int32_t column = firstColumn; column <= lastColumn; ++column)
			regions.insert({column, row});
	return regions;
}

TEST_F(TerrainRegionTest, AFloorIsCutIntoWholeRegionsOfEightByEightCells)
{
	struct SCase
	{
		int32_t columns, rows, regionColumns, regionRows;
	};
	// 20 x 20 cells: the last 4 cells of each side belong to no region.
	const SCase cases[] = {{20, 20, 2, 2}, {16, 8, 2, 1}, {7, 30, 0, 0}, {256, 256, 32, 32}, {0, 0, 0, 0}};
	// A side shorter than one region empties the grid in both directions: 7 x 30 cells gives 0 x
	// 0, although 30 rows alone would fill three regions.
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.columns << " x " << test.rows);
		CTerrain *terrain = AddFloor(test.columns, test.rows);
		ASSERT_NE(terrain, nullptr);
		EXPECT_EQ(terrain->GetRegionColumns(), test.regionColumns);
		EXPECT_EQ(terrain->GetRegionRows(), test.regionRows);
		for (int32_t row = 0; row < test.regionRows; ++row)
			for (int32_t column = 0; column < test.regionColumns; ++column)
			{
				CTerrainRegion *region = terrain->GetRegion(column, row);
				ASSERT_NE(region, nullptr);
				EXPECT_EQ(region->GetX(), column);
				EXPECT_EQ(region->GetY(), row);
				EXPECT_EQ(region->GetInfo(), terrain->GetInfoNode());
				// The floor just added is the last one, since floors from earlier cases stay in
				// the world.
				EXPECT_EQ(region->GetSyncSrc(), world->GetFloor(world->GetFloors().size() - 1)->GetSyncSource());
			}
		// One past the last column must give null, not a neighbour from the next row. For an empty
		// grid this asks for region (0, 0).
		EXPECT_EQ(terrain->GetRegion(test.regionColumns, 0), nullptr);
	}
}

TEST_F(TerrainRegionTest, ARegionGivesTheAIMapAHeightMeshOfEightyOnePointsAndOneHundredTwentyEightTriangles)
{
	CTerrain *terrain = AddFloor(20, 20);
	NVisit::STerrainInfo &info = terrain->GetInfoNode()->GetMutableValue();
	// The bounds are inclusive because heights belong to corners, and 20 cells have 21 corners per
	// side. The factor 100 makes each height name its corner: 1109 is x 9, y 11.
	for (int32_t y = 0; y <= 20; ++y)
		for (int32_t x = 0; x <= 20; ++x)
			info.heights[y][x] = float(x) + 100.0f * float(y);
	// Open water in the cell (10, 11): its corners are all at level 0.
	info.levels[11][10] = info.levels[11][11] = info.levels[12][10] = info.levels[12][11] = 0;

	NViewTest::CRecordingAIVisitor ai;
	terrain->GetRegion(1, 1)->Visit(&ai);
	ASSERT_EQ(ai.hulls.size(), 1u);
	const NViewTest::SHull &hull = ai.hulls[0];
	ASSERT_TRUE(IsValid(hull.mesh));
	EXPECT_EQ(hull.owner, nullptr);
	EXPECT_EQ(hull.kind, 0);
	EXPECT_EQ(hull.mask, -1);
	// The placement is the identity because the mesh points are already in world coordinates.
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_EQ(hull.placement.m[i][j], i == j ? 1.0f : 0.0f);

	nstl::vector<CVec3> points;
	nstl::vector<SMeshTriangle> triangles;
	terrain->GetRegion(1, 1)->BuildHeightMesh(&points, &triangles);
	// Points run row by row, nine to a row, so the corner at column c, row r has index 9 * r + c.
	// Each of the 64 cells gives two triangles.
	ASSERT_EQ(points.size(), 81u);
	ASSERT_EQ(triangles.size(), 128u);
	// Corner (8 + c, 8 + r) of the block at 2 world units per cell.
	EXPECT_EQ(points[0], CVec3(16, 16, 808));
	// Corner (9, 8): x is 9 * 2 = 18, y is 8 * 2 = 16, and the height is 9 + 100 * 8 = 809.
	EXPECT_EQ(points[1], CVec3(18, 16, 809));
	EXPECT_EQ(points[9], CVec3(16, 18, 908));
	EXPECT_EQ(points[80], CVec3(32, 32, 1616));
	// Row 3, column 2: the corner of the water cell.
	EXPECT_EQ(points[29], CVec3(20, 22, 1.5f));
	// The neighbour (9, 11) keeps its own height, 9 + 1100, while the water corner beside it gets
	// 1.5 instead of 1110.
	EXPECT_EQ(points[28], CVec3(18, 22, 1109));
	EXPECT_EQ(triangles[0], (SMeshTriangle{0, 1, 9}));
	EXPECT_EQ(triangles[1], (SMeshTriangle{10, 9, 1}));
	// The last cell starts at point 9 * 7 + 7 = 70, so its corners are 70, 71, 79 and 80.
	EXPECT_EQ(triangles[126], (SMeshTriangle{70, 71, 79}));
	EXPECT_EQ(triangles[127], (SMeshTriangle{80, 79, 71}));
	for (const SMeshTriangle &triangle : triangles)
		EXPECT_TRUE(triangle.a < 81 && triangle.b < 81 && triangle.c < 81);
	// The hull's mesh is the flat-shaded copy: the same corners in the same
	// winding, each face with its own normal.
	const nstl::vector<CVec3> &flat = hull.mesh->GetPoints();
	const nstl::vector<SMeshTriangle> &faces = hull.mesh->GetTriangles();
	ASSERT_EQ(faces.size(), triangles.size());
	// Corners are compared by position through each face's indices, because the flat-shaded copy
	// may number its points differently.
	for (size_t i = 0; i < faces.size(); ++i)
	{
		EXPECT_EQ(flat[faces[i].a], points[triangles[i].a]) << i;
		EXPECT_EQ(flat[faces[i].b], points[triangles[i].b]) << i;
		EXPECT_EQ(flat[faces[i].c], points[triangles[i].c]) << i;
	}
}

TEST_F(TerrainRegionTest, AChangeMarksOnlyTheRegionsWithinThreeCellsBeforeAndTenAfterIt)
{
	CTerrain *terrain = AddFloor(40, 40);
	ASSERT_EQ(terrain->GetRegionColumns(), 5);
	struct SCase
	{
		int32_t x0, y0, x1, y1;
		TRegionSet expected;
	};
	// The range is widened, divided by 8 and clipped to the grid. For 11 to 12 it becomes 8 to 22,
	// so columns 1 to 2; for 20 it becomes 17 to 30, so 2 to 3. A range that ends before the grid
	// marks nothing.
	const SCase cases[] = {
		{0, 0, 0, 0, Block(0, 0, 1, 1)},
		{20, 20, 20, 20, Block(2, 2, 3, 3)},
		{39, 0, 39, 0, Block(4, 0, 4, 1)},
		{11, 5, 12, 5, Block(1, 0, 2, 1)},
		{-50, -50, -40, -40, {}},
		{0, 0, 39, 39, Block(0, 0, 4, 4)},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.x0 << "," << test.y0 << " - " << test.x1 << "," << test.y1);
		// Committing drops the marks of the previous case, which would otherwise add to this one.
		tracker->CommitVersion();
		terrain->MarkRegionsChanged(test.x0, test.y0, test.x1, test.y1);
		EXPECT_EQ(ChangedRegions(terrain), test.expected);
		// The terrain itself keeps its regions.
		EXPECT_FALSE(tracker->IsChanged(terrain->GetObjectID()));
	}
}

TEST_F(TerrainRegionTest, ASizeChangeBetweenTwoMarksTurnsAPartialMarkIntoAMarkOfEveryRegion)
{
	CTerrain *terrain = AddFloor(20, 20);
	tracker->CommitVersion();
	// A CPtr does not keep the region valid, so it can show below that the rebuild dropped the old
	// object.
	const CPtr<CTerrainRegion> old = terrain->GetRegion(0, 0);
	terrain->GetInfoNode()->GetMutableValue().SetDefault(40, 40);
	// With an unchanged size this mark would reach only Block(0, 0, 1, 1). Here the grid grows
	// from 2 x 2 to 5 x 5, and every new region has to count as changed.
	terrain->MarkRegionsChanged(0, 0, 0, 0);
	ASSERT_EQ(terrain->GetRegionColumns(), 5);
	ASSERT_EQ(terrain->GetRegionRows(), 5);
	EXPECT_EQ(ChangedRegions(terrain), Block(0, 0, 4, 4));
	// Unlike a plain mark, a rebuild replaces the terrain's own list of regions, so the terrain is
	// changed too.
	EXPECT_TRUE(tracker->IsChanged(terrain->GetObjectID()));
	EXPECT_FALSE(IsValid(old));
}

TEST_F(TerrainRegionTest, TheViewsRebuildOnlyTheRegionsAChangeMarked)
{
	CTerrain *terrain = AddFloor(40, 40);
	tracker->CommitVersion();
	CWorldSyncSrc *source = world->GetFloor(0)->GetSyncSource();
	NViewTest::CFollowingView view;
	NViewTest::CRecordingRenderVisitor render;
	// The view starts at stamp 0, so its first read delivers the whole 5 x 5 grid.
	for (NVisit::IVisObj *object : view.ReadChanges(source))
		object->Visit(&render);
	ASSERT_EQ(render.patches.size(), 25u);
	TRegionSet drawn;
	for (const NViewTest::SPatch &patch : render.patches)
	{
		drawn.insert({patch.x, patch.y});
		EXPECT_EQ(patch.info, terrain->GetInfoNode());
	}
	EXPECT_EQ(drawn, Block(0, 0, 4, 4));

	terrain->MarkRegionsChanged(20, 20, 20, 20);
	tracker->CommitVersion();
	// The recorder only appends, so the first read's patches must go before the second read is
	// counted. The view keeps its stamp and reads on from there.
	render.patches.clear();
	for (NVisit::IVisObj *object : view.ReadChanges(source))
		object->Visit(&render);
	drawn.clear();
	for (const NViewTest::SPatch &patch : render.patches)
		drawn.insert({patch.x, patch.y});
	// The count is checked beside the set because a set would hide a region drawn twice.
	EXPECT_EQ(render.patches.size(), 4u);
	EXPECT_EQ(drawn, Block(2, 2, 3, 3));
}

TEST_F(TerrainRegionTest, RestoringAVersionUndoesARebuildOfTheRegions)
{
	CTerrain *terrain = AddFloor(20, 20);
	const int32_t version = tracker->CommitVersion();
	const int32_t checksum = tracker->GetCRC();
	const CPtr<CTerrainRegion> old = terrain->GetRegion(1, 1);

	terrain->GetInfoNode()->GetMutableValue().SetDefault(40, 40);
	terrain->MarkAllRegionsChanged();
	tracker->CommitVersion();
	ASSERT_EQ(terrain->GetRegionColumns(), 5);
	// Shows that the checksum notices the rebuild; without this, its match after the restore would
	// prove little.
	EXPECT_NE(tracker->GetCRC(), checksum);

	tracker->RestoreVersion(version);
	EXPECT_EQ(tracker->GetCRC(), checksum);
	EXPECT_EQ(terrain->GetRegionColumns(), 2);
	// The restore must bring back the very same region object, valid again, and not an equal copy.
	EXPECT_EQ(terrain->GetRegion(1, 1), old.GetPtr());
	EXPECT_TRUE(IsValid(old));
}

TEST_F(TerrainRegionTest, TheRegionGridIsSavedAndLoadedWithTheTerrain)
{
	AddFloor(20, 20);
	tracker->CommitVersion();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		// Reading has to use the same numbers for the same objects: 1 for the tracker, 2 for the
		// world.
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loadedTracker);
		saver->AddObj(2, &loadedWorld);
	}
	ASSERT_TRUE(IsValid(loadedWorld));
	IAdvMapFloor *floor = loadedWorld->GetFloor(0);
	ASSERT_NE(floor, nullptr);
	CTerrain *terrain = dynamic_cast<CTerrain *>(floor->GetTerrain());
	ASSERT_NE(terrain, nullptr);
	ASSERT_EQ(terrain->GetRegionColumns(), 2);
	ASSERT_EQ(terrain->GetRegionRows(), 2);
	for (int32_t row = 0; row < 2; ++row)
		for (int32_t column = 0; column < 2; ++column)
		{
			CTerrainRegion *region = terrain->GetRegion(column, row);
			ASSERT_NE(region, nullptr);
			EXPECT_EQ(region->GetX(), column);
			EXPECT_EQ(region->GetY(), row);
			// These compare pointers: a loaded region must share the info node of the loaded
			// terrain and the source of the loaded floor, not hold copies.
			EXPECT_EQ(region->GetInfo(), terrain->GetInfoNode());
			EXPECT_EQ(region->GetSyncSrc(), floor->GetSyncSource());
		}
	EXPECT_EQ(loadedTracker->GetCRC(), tracker->GetCRC());
}
} // namespace
