// The demo maps' terrain files as the data build makes them: found under
// either spelling of the name, every layer's tile record resolved from the
// compiled database, and patches built over them.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "terrain/terrain_tracker.h"
#include "terrain/tests/terrain_test_support.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

TEST(DemoTerrain, TheDemoMapsHaveTerrainsOfTheirOwnTiles)
{
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	for (const char *name : {"TerrainInfo/46", "terraininfo\\149"})
	{
		SCOPED_TRACE(name);
		NVisit::STerrainInfo info;
		ASSERT_TRUE(info.Load(name, 1, 1));
		EXPECT_EQ(info.nColumns, 32);
		EXPECT_EQ(info.nRows, 32);
		ASSERT_EQ(info.layers.size(), 5u);
		// The road is the first class in the file; the ground kinds follow in their order.
		EXPECT_EQ(info.layers[0].GetType(), 6);
		int32_t lastOrder = 0;
		for (size_t i = 1; i < info.layers.size(); ++i)
		{
			EXPECT_EQ(NVisit::GetTerrainLayerClass(info.layers[i].GetType()), 0);
			EXPECT_GT(info.layers[i].pTile->layerOrder, lastOrder);
			lastOrder = info.layers[i].pTile->layerOrder;
		}
		bool water = false;
		for (int y = 0; y <= 32; ++y)
			for (int x = 0; x <= 32; ++x)
				water = water || info.levels[y][x] < 16;
		EXPECT_TRUE(water);

		NTerrainTest::CCountingMaker maker;
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(info), &maker);
		for (int row = 0; row < 4; ++row)
			for (int column = 0; column < 4; ++column)
				tracker->MarkPatchDirty(column, row);
		EXPECT_EQ(tracker->Update(), 16);
		size_t triangles = 0;
		for (const NTerrainTest::CCountingMaker::SMade &made : maker.made)
		{
			EXPECT_TRUE(made.material->HasMaterial());
			triangles += made.geometry->GetValue()->triangles.size();
		}
		// Every plain tile is drawn by at least its topmost ground layer.
		EXPECT_GT(triangles, 32u * 32 * 4 / 2);
	}
	NDataStorage::Shutdown();
}
