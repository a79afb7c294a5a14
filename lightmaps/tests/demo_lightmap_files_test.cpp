// The lightmap files the data build baked (tools/lmbake) for the arena of
// the demo battles: the stamp names the arena, and its default file and the
// files of every other look of its changeable objects are in the built data
// folder and load as checked lightmap files. Skips where the data build had
// no OpenGL context and so baked nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "lightmaps/lightmap_files.h"

using namespace NGScene;

TEST(DemoLightmapFiles, TheArenaOfTheDemoBattlesHasItsFilesInTheData)
{
	std::ifstream stamp(ENGINE_BINARY_DIR "/demo_lightmaps.stamp");
	ASSERT_TRUE(stamp) << "the demo lightmaps were not built";
	std::string word;
	int arena = 0;
	stamp >> word;
	if (word == "no")
		GTEST_SKIP() << "the data build baked no lightmaps (no OpenGL context)";
	ASSERT_EQ(word, "arena");
	stamp >> arena;
	ASSERT_GT(arena, 0);
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
	// The default state, then the grid's two other looks (shown, shown in bold).
	nstl::string lookName;
	ASSERT_TRUE(MakeLightmapStateFileName(arena, "grid", 1, 0, &lookName));
	nstl::string boldName;
	ASSERT_TRUE(MakeLightmapStateFileName(arena, "grid", 2, 0, &boldName));
	for (const nstl::string &name : {MakeLightmapFileName(arena), lookName, boldName})
	{
		SCOPED_TRACE(name.c_str());
		CObj<CLightmapsHolder> holder = LoadLightmapsFile(name);
		ASSERT_TRUE(holder);
		EXPECT_TRUE(CheckLightmapsHolder(*holder).empty());
		::testing::Test::RecordProperty(std::string(name.c_str()), std::to_string(holder->images.size()) + " atlases, " +
			std::to_string(holder->map.size()) + " parts");
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
}
