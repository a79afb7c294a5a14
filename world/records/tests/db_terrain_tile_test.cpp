// The terrain tile record: its chunks as a database file lays them out, a
// reference to another class read as null, and its source compiled, read
// back and dumped to the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "misc/class_registry.h"
#include "world/records/db_map_tile.h"
#include "world/records/db_records.h"
#include "world/records/db_terrain_tile.h"
#include "world/records/tests/db_record_test_helpers.h"

LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NDb;
using namespace NDbTest;

// Records live in a cache shared by the whole process, so it is emptied on both sides of each test
// to keep one test's records out of the next.
class DbTerrainTileTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

TEST_F(DbTerrainTileTest, ChunksHoldTexturesAndValuesInTheirOrder)
{
	LoadImage(EntryImage(STexture::typeID, 11, [](IBinSaver &) {}));
	LoadImage(EntryImage(STexture::typeID, 12, [](IBinSaver &) {}));
	// Record 13 exists, so the null expected in texture3 comes from its class and not from a
	// missing record.
	LoadImage(EntryImage(SAdvMapTile::typeID, 13, [](IBinSaver &) {}));
	PostLoadAll();
	LoadImage(EntryImage(STerrainTile::typeID, 5, [](IBinSaver &s) {
		Ref(s, 1, STexture::typeID, 12);
		Ref(s, 2, SAdvMapTile::typeID, 13); // not a texture: null
		Int(s, 3, 7);
		Ref(s, 4, STexture::typeID, 11);
		Int(s, 5, -1);
		Int(s, 6, 300);
	}));
	const STerrainTile *tile = Get<STerrainTile>(5);
	ASSERT_NE(tile, nullptr);
	// Chunk numbers do not follow the field names: chunk 4 fills texture1, chunks 1 and 2 fill
	// texture2 and texture3, and 3, 5 and 6 fill the values. Distinct ids 11 and 12 make a swap
	// show.
	EXPECT_EQ(tile->texture1.GetPtr(), Get<STexture>(11));
	EXPECT_EQ(tile->texture2.GetPtr(), Get<STexture>(12));
	EXPECT_EQ(tile->texture3.GetPtr(), nullptr);
	EXPECT_EQ(tile->value1, 7u);
	// The -1 written as a signed int reads back as the unsigned value with all bits set.
	EXPECT_EQ(tile->value2, 0xFFFFFFFFu);
	EXPECT_EQ(tile->value3, 300u);
}

TEST_F(DbTerrainTileTest, SourceCompilesReadsBackAndDumpsToTheSameBytes)
{
	// Texture2 and Value2 are left out on purpose and must read back as null and 0; 0x10 checks
	// that hexadecimal is accepted, giving 16.
	const std::string source = "<Base>\n"
							   "<STexture ID=\"21\"><FileName>Textures/Ground/grass.dds</FileName></STexture>\n"
							   "<STerrainTile ID=\"3\"><Texture1>STexture:21</Texture1><Texture3>STexture:21</Texture3>"
							   "<Value1>4</Value1><Value3>0x10</Value3></STerrainTile>\n"
							   "</Base>\n";
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(source, &image, &errors)) << errors;
	// With the cache emptied, the lookups below can only be met by the compiled image.
	ClearCache();
	LoadImage(image);
	PostLoadAll();
	const STerrainTile *tile = Get<STerrainTile>(3);
	ASSERT_NE(tile, nullptr);
	EXPECT_EQ(tile->texture1.GetPtr(), Get<STexture>(21));
	EXPECT_EQ(tile->texture2.GetPtr(), nullptr);
	EXPECT_EQ(tile->texture3.GetPtr(), Get<STexture>(21));
	EXPECT_EQ(tile->value1, 4u);
	EXPECT_EQ(tile->value2, 0u);
	EXPECT_EQ(tile->value3, 16u);

	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	// Images are compared rather than texts, so the dump may spell a value differently from the
	// source.
	EXPECT_TRUE(again == image) << dumped;
}
} // namespace
