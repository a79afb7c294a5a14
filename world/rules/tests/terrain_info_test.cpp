// The terrain information of a floor: the type, road and steepness queries,
// the order of its layers, its file (written, read back, read in the older
// format, missing or damaged) and the names of the floors' terrain files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "platform/debug_output.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/rules/terrain_info.h"

namespace
{
using NHeroTest::MakeRecord;
using namespace NVisit;

NDb::SAdvMapTile *Tile(int32_t number, int32_t type, int32_t order)
{
	NDb::SAdvMapTile *tile = MakeRecord<NDb::SAdvMapTile>(number);
	tile->terrainType = type;
	tile->layerOrder = order;
	return tile;
}

class TerrainInfoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		folder = std::filesystem::temp_directory_path() /
			("terrain_info_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		// The storage mounts a folder with at least one file that is not empty.
		std::FILE *marker = std::fopen((folder / "marker.txt").c_str(), "wb");
		std::fputs("data", marker);
		std::fclose(marker);
		Remount();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		std::filesystem::remove_all(folder);
		NDb::ClearCache();
	}
	void Remount() { ASSERT_TRUE(NDataStorage::Mount(folder.string().c_str())); }
	std::vector<uint8_t> ReadFile(const char *name)
	{
		std::vector<uint8_t> bytes;
		CObj<IDataStream> file = NFile::OpenRead(name, 1);
		if (!IsValid(file))
			return bytes;
		bytes.resize(size_t(file->GetSize()));
		file->Seek(0, SEEK_FROM_START);
		file->Read(bytes.data(), int(bytes.size()));
		return bytes;
	}
	void WriteFile(const char *name, const std::vector<uint8_t> &bytes)
	{
		CObj<IDataStream> file = NFile::OpenWrite(name, 1);
		ASSERT_TRUE(IsValid(file));
		file->Write(bytes.data(), int(bytes.size()));
		file->Flush();
	}
	std::filesystem::path folder;
};

// Grass everywhere, a road (type 8) over (1, 1) and (2, 1).
STerrainInfo MakeInfo()
{
	STerrainInfo info;
	info.SetDefault(4, 3);
	NDb::SAdvMapTile *grass = Tile(10, 0, 1);
	NDb::SAdvMapTile *road = Tile(18, 8, 5);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 4; ++x)
			info.FindOrAddLayer(grass)->mask[y][x] = 1;
	info.FindOrAddLayer(road)->mask[1][1] = 1;
	info.FindOrAddLayer(road)->mask[1][2] = 1;
	info.levels[0][0] = 3;
	info.heights[2][4] = 7.5f;
	return info;
}

TEST_F(TerrainInfoTest, QueriesAnswerTheFirstCoveringLayerOfTheirKind)
{
	STerrainInfo empty;
	empty.SetDefault(4, 3);
	EXPECT_EQ(GetTerrainTypeAt(empty, 1, 1), TERRAIN_TYPE_NONE);
	EXPECT_EQ(GetRoadTypeAt(empty, 1, 1), TERRAIN_TYPE_NONE);
	const STerrainInfo info = MakeInfo();
	ASSERT_EQ(info.layers.size(), 2u);
	EXPECT_EQ(GetTerrainTypeAt(info, 1, 1), 0);
	EXPECT_EQ(GetRoadTypeAt(info, 1, 1), 8);
	EXPECT_EQ(GetTopLayerTypeAt(info, 1, 1), 0); // grass comes first in the list
	EXPECT_EQ(GetRoadTypeAt(info, 0, 1), TERRAIN_TYPE_NONE);
	EXPECT_EQ(GetTerrainTypeAt(info, 4, 1), TERRAIN_TYPE_NONE);
	EXPECT_EQ(GetTerrainTypeAt(info, -1, 0), TERRAIN_TYPE_NONE);
	EXPECT_EQ(GetRoadTypeAt(info, 1, 3), TERRAIN_TYPE_NONE);
}

TEST_F(TerrainInfoTest, FlatCellsAndGentleRampsAreNotSteep)
{
	struct SCase
	{
		uint8_t a, b, c, d; // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
		bool steep;
	};
	const SCase cases[] = {
		{16, 16, 16, 16, false}, {16, 16, 31, 31, false}, {16, 31, 16, 31, false}, {16, 16, 32, 32, true},
		{16, 32, 16, 16, true},  {16, 32, 32, 16, true},  {0, 0, 0, 0, false},
	};
	for (const SCase &test : cases)
	{
		STerrainInfo info;
		info.SetDefault(3, 3);
		info.levels[1][1] = test.a;
		info.levels[1][2] = test.b;
		info.levels[2][1] = test.c;
		info.levels[2][2] = test.d;
		EXPECT_EQ(IsCellSteep(info, 1, 1), test.steep) << int(test.a) << " " << int(test.b) << " " << int(test.c) << " " << int(test.d);
	}
	// Coordinates are clamped into the grid: (9, 9) reads the last cell.
	STerrainInfo info;
	info.SetDefault(3, 3);
	info.levels[3][3] = 40;
	EXPECT_TRUE(IsCellSteep(info, 9, 9));
	EXPECT_FALSE(IsCellSteep(STerrainInfo(), 0, 0));
}

TEST_F(TerrainInfoTest, AStepIsBlockedWhereTheMeanLevelsDifferByACliffStep)
{
	STerrainInfo info;
	info.SetDefault(3, 3);
	info.levels[0][0] = info.levels[0][1] = info.levels[1][0] = info.levels[1][1] = 0;
	EXPECT_FALSE(IsStepBlocked(info, 0, 0, 1, 0)); // open water to a slope (mean 8)
	EXPECT_TRUE(IsStepBlocked(info, 0, 0, 2, 2));  // open water to the ground (mean 16)
	EXPECT_FALSE(IsStepBlocked(info, 2, 2, 1, 2));
	EXPECT_FALSE(IsStepBlocked(STerrainInfo(), 0, 0, 1, 1));
}

TEST_F(TerrainInfoTest, LayersOfEachClassAreOrderedInThePlacesTheirClassHolds)
{
	STerrainInfo info;
	info.SetDefault(2, 2);
	// Classes in the list: ground, road, ground, road, ground.
	const int32_t tiles[][3] = {{1, 0, 30}, {2, 7, 20}, {3, 2, 10}, {4, 6, 5}, {5, 1, 20}};
	for (const auto &tile : tiles)
	{
		STerrainLayer layer;
		layer.pTile = Tile(tile[0], tile[1], tile[2]);
		info.layers.push_back(layer);
	}
	STerrainLayer missing; // a tile record that no longer exists
	info.layers.insert(info.layers.begin() + 2, missing);
	info.NormaliseLayers();
	std::vector<int32_t> order;
	for (const STerrainLayer &layer : info.layers)
		order.push_back(layer.pTile->GetRecordNumber());
	EXPECT_EQ(order, (std::vector<int32_t>{3, 4, 5, 2, 1}));

	// A new tile goes before the first layer whose order is not below its own.
	STerrainLayer *added = info.FindOrAddLayer(Tile(6, 0, 15));
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(added->mask.GetSizeX(), 2);
	EXPECT_EQ(info.layers[2].pTile->GetRecordNumber(), 6);
	EXPECT_EQ(info.FindOrAddLayer(Tile(6, 0, 15)), &info.layers[2]);
	EXPECT_EQ(info.layers.size(), 6u);
}

TEST_F(TerrainInfoTest, AWrittenTerrainFileReadsBackAndHasTheChunksOfTheFormat)
{
	STerrainInfo info = MakeInfo();
	ASSERT_TRUE(NWorld::SaveTerrainInfo(&info, 46, 0));
	Remount();
	STerrainInfo loaded;
	ASSERT_TRUE(NWorld::LoadTerrainInfo(&loaded, 46, 0, 9, 9));
	EXPECT_EQ(loaded.nColumns, 4);
	EXPECT_EQ(loaded.nRows, 3);
	EXPECT_EQ(loaded.levels[0][0], 3);
	EXPECT_EQ(loaded.heights[2][4], 7.5f);
	EXPECT_EQ(loaded.decorations.GetSizeX(), 4);
	EXPECT_EQ(GetRoadTypeAt(loaded, 2, 1), 8);
	EXPECT_EQ(GetTerrainTypeAt(loaded, 3, 2), 0);

	// The chunks: 1 the value; 2 columns, 3 rows, 4 the layers (count in 2),
	// 5 heights, 7 levels, 8 ramps, 10 decorations (1 columns, 2 rows, 3 data).
	std::vector<uint8_t> bytes = ReadFile("TerrainInfo/46");
	ASSERT_FALSE(bytes.empty());
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	ASSERT_TRUE(saver->StartChunk(1, 1));
	int32_t columns = 0, rows = 0, layers = 0, levelColumns = 0;
	saver->DataChunk(2, &columns, 4, 1);
	saver->DataChunk(3, &rows, 4, 1);
	ASSERT_TRUE(saver->StartChunk(4, 1));
	saver->DataChunk(2, &layers, 4, 1);
	saver->FinishChunk();
	ASSERT_TRUE(saver->StartChunk(7, 1));
	saver->DataChunk(1, &levelColumns, 4, 1);
	saver->FinishChunk();
	for (uint8_t grid : {5, 8, 10})
	{
		EXPECT_TRUE(saver->StartChunk(grid, 1)) << int(grid);
		saver->FinishChunk();
	}
	saver->FinishChunk();
	EXPECT_EQ(columns, 4);
	EXPECT_EQ(rows, 3);
	EXPECT_EQ(layers, 2);
	EXPECT_EQ(levelColumns, 5);

	// Floor 1 has a file of its own; other floors have none.
	ASSERT_TRUE(NWorld::SaveTerrainInfo(&info, 46, 1));
	EXPECT_FALSE(ReadFile("TerrainInfo/46-1").empty());
	EXPECT_FALSE(NWorld::SaveTerrainInfo(&info, 46, 2));
	STerrainInfo none;
	EXPECT_FALSE(NWorld::LoadTerrainInfo(&none, 46, 2, 5, 6));
	EXPECT_EQ(none.nColumns, 5);
}

TEST_F(TerrainInfoTest, AFileOfTheOldestFormatCountsItsLayerChunks)
{
	STerrainInfo info = MakeInfo();
	ASSERT_TRUE(info.Save("old"));
	std::vector<uint8_t> bytes = ReadFile("old");
	// The file starts with the version chunk: id 4, length 4 (stored as 8), then the version.
	ASSERT_GE(bytes.size(), 6u);
	ASSERT_EQ(bytes[0], 4);
	ASSERT_EQ(bytes[1], 8);
	bytes[2] = 1;
	WriteFile("old", bytes);
	Remount();
	STerrainInfo loaded;
	ASSERT_TRUE(loaded.Load("old", 1, 1));
	EXPECT_EQ(loaded.layers.size(), 2u);
	EXPECT_EQ(GetRoadTypeAt(loaded, 1, 1), 8);
}

TEST_F(TerrainInfoTest, AMissingFileGivesTheDefaultTerrain)
{
	STerrainInfo info;
	EXPECT_FALSE(NWorld::LoadTerrainInfo(&info, 77, 0, 6, 5));
	EXPECT_EQ(info.nColumns, 6);
	EXPECT_EQ(info.nRows, 5);
	ASSERT_EQ(info.heights.GetSizeX(), 7);
	ASSERT_EQ(info.heights.GetSizeY(), 6);
	EXPECT_EQ(info.heights[5][6], 2.0f);
	EXPECT_EQ(info.levels[0][0], 16);
	EXPECT_EQ(info.ramps[2][2], 0);
	EXPECT_EQ(info.decorations.GetSizeX(), 6);
	EXPECT_TRUE(info.IsConsistent());
}

TEST_F(TerrainInfoTest, ADamagedFileIsRefusedWithAMessage)
{
	std::vector<std::string> messages;
	NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) { messages.push_back(text); });
	// Sizes beyond a floor, and a level grid that disagrees with the sizes.
	STerrainInfo huge = MakeInfo();
	huge.nColumns = 100000;
	ASSERT_TRUE(huge.Save("huge"));
	STerrainInfo mismatched = MakeInfo();
	mismatched.levels.SetSizes(2, 2);
	ASSERT_TRUE(mismatched.Save("mismatched"));
	WriteFile("garbage", std::vector<uint8_t>(40, 0xFF));
	Remount();
	for (const char *name : {"huge", "mismatched", "garbage"})
	{
		STerrainInfo loaded;
		EXPECT_FALSE(loaded.Load(name, 3, 2)) << name;
		EXPECT_EQ(loaded.nColumns, 3) << name;
		EXPECT_TRUE(loaded.layers.empty()) << name;
		EXPECT_TRUE(loaded.IsConsistent()) << name;
	}
	NPlatform::SetDebugSink(previous);
	EXPECT_EQ(messages.size(), 3u);
}

TEST_F(TerrainInfoTest, TheNodeSavesItsValueAndClonesDeeply)
{
	CObj<CCTerrainInfo> node = new CCTerrainInfo(MakeInfo());
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &node);
	}
	stream.Seek(0);
	CObj<CCTerrainInfo> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetValue().nColumns, 4);
	EXPECT_EQ(GetRoadTypeAt(loaded->GetValue(), 2, 1), 8);
	// A clone is a deep copy.
	CObj<CObjectBase> clone = loaded->Clone();
	loaded->GetMutableValue().levels[0][0] = 9;
	EXPECT_EQ(dynamic_cast<CCTerrainInfo *>(clone.GetPtr())->GetValue().levels[0][0], 3);
}
} // namespace
