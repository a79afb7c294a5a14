// Runs the built terrainc: a small description becomes a terrain file that
// the terrain information reads back as described; a damaged description is
// refused with its line and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_tile.h"
#include "world/rules/terrain_info.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
const std::string TERRAINC = std::string(ENGINE_BINARY_DIR) + "/bin/terrainc";

struct SRun
{
	int status = -1;
	std::string out;
};

// Standard error is merged into the output, so error messages are looked for in out. The arguments
// reach the shell unquoted, so paths in them must not contain spaces.
SRun RunTool(const std::string &arguments)
{
	SRun run;
	FILE *pipe = popen((TERRAINC + " " + arguments + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return run;
	char buffer[256];
	// Reads to the end before pclose, so the tool cannot stall on a full pipe.
	while (fgets(buffer, sizeof(buffer), pipe))
		run.out += buffer;
	const int status = pclose(pipe);
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
}

class TerraincTest : public ::testing::Test
{
protected:
	// One folder per test: ctest runs the tests side by side.
	std::filesystem::path folder = std::filesystem::temp_directory_path() /
		(std::string("terrainc_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
	void SetUp() override
	{
		// The folder name depends only on the test's name, so an interrupted earlier run may have
		// left files here.
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder / "data" / "TerrainInfo");
	}
	void TearDown() override { std::filesystem::remove_all(folder); }
	// The stream closes at the end of the statement, so the tool started next sees the whole text.
	void Write(const std::string &name, const std::string &text) { std::ofstream(folder / name) << text; }
};

// Ground and roads have one character per tile, two rows of two. Levels, heights and ramps have
// one per tile corner, so three rows of three. A tile line ties a character to a record number,
// which the test creates below.
const char *const SMALL = R"(# two by two tiles
size 2 2
tile g 61 1
tile s 62 2
tile r 63 1
ground
gs
gg
roads
r.
..
levels
..~
...
^..
heights
009
000
100
ramps
...
r..
r..
)";
} // namespace

TEST_F(TerraincTest, ADescriptionBecomesTheTerrainItDescribes)
{
	Write("small.txt", SMALL);
	const SRun run = RunTool((folder / "small.txt").string() + " -o " + (folder / "data" / "TerrainInfo" / "7").string());
	ASSERT_EQ(run.status, 0) << run.out;

	for (int record = 61; record <= 63; ++record)
	{
		NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(record);
		// Gives g, s and r the types 0, 1 and 6, which the queries below must return. The layer
		// orders 1, 2, 1 repeat the last numbers of the tile lines.
		tile->terrainType = record == 63 ? 6 : record - 61;
		tile->layerOrder = record == 62 ? 2 : 1;
		tile->texture = NDb::GetOrCreate<NDb::STexture>(record + 100);
	}
	ASSERT_TRUE(NDataStorage::Mount((folder / "data").string().c_str()));
	NVisit::STerrainInfo info;
	ASSERT_TRUE(info.Load("terraininfo\\7", 1, 1));
	// The checks from here on use only what Load put into info.
	NDataStorage::Shutdown();
	EXPECT_EQ(info.nColumns, 2);
	EXPECT_EQ(info.nRows, 2);
	ASSERT_EQ(info.layers.size(), 3u);
	// These queries take the column first: (1, 0) is the s in the first row "gs". The arrays below
	// are indexed row first, so [0][2] is the end of the first row.
	EXPECT_EQ(NVisit::GetTerrainTypeAt(info, 1, 0), 1); // sand alone there
	EXPECT_EQ(NVisit::GetTerrainTypeAt(info, 0, 0), 0); // grass under the road
	EXPECT_EQ(NVisit::GetRoadTypeAt(info, 0, 0), 6);
	EXPECT_EQ(NVisit::GetRoadTypeAt(info, 1, 0), NVisit::TERRAIN_TYPE_NONE);
	EXPECT_EQ(info.levels[0][2], 0);
	// The '^' in the last levels row.
	EXPECT_EQ(info.levels[2][0], 32);
	// Height: the level's elevation and a quarter unit a digit.
	EXPECT_FLOAT_EQ(info.heights[0][2], 0 + 9 * 0.25f);
	// '^' stands at elevation 4 and the digit there is 1, giving 4.25. The centre below has '.' at
	// elevation 2 and digit 0, giving 2.
	EXPECT_FLOAT_EQ(info.heights[2][0], 4 + 0.25f);
	EXPECT_FLOAT_EQ(info.heights[1][1], 2);
	EXPECT_EQ(info.ramps[1][0], 1);
	EXPECT_EQ(info.ramps[1][1], 0);
}

TEST_F(TerraincTest, ADamagedDescriptionIsRefusedWithItsLineAndWritesNothing)
{
	const struct
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"size 2 2\nground\ngg\n", "line 3: the grid ends after 1 of 2 rows"},
		{"size 2 2\nground\nggg\ngg\n", "line 3: a row of 3 characters where 2 are due"},
		{"size 0 9\n", "line 1: size needs two numbers from 1 to 256"},
		{"ground\n", "the size comes before the grids"},
		{"size 1 1\nground\nx\n", "the character 'x' names no tile"},
		{"size 1 1\nlevels\n.?\n..\n", "the level character '?' is unknown"},
		{"size 1 1\nwater\n", "unknown section \"water\""},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		Write("bad.txt", c.text);
		const std::filesystem::path out = folder / "out";
		const SRun run = RunTool((folder / "bad.txt").string() + " -o " + out.string());
		EXPECT_EQ(run.status, 1);
		EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
		// All cases share this output path, so a file written by one would also fail those after
		// it.
		EXPECT_FALSE(std::filesystem::exists(out));
	}
	// No arguments is a usage error with status 2, unlike the 1 for a bad description.
	EXPECT_EQ(RunTool("").status, 2);
	EXPECT_EQ(RunTool("--help").status, 0);
}
