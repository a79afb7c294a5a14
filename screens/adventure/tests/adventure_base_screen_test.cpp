// The adventure base screen over the world of demo map 149: one camera view
// for a map without a second floor, birds by the map's size and density
// (a 64 x 64 map at density 3 gets 12), the weather effects, a map that
// starts underground, and the ambience clock that starts at 10000 and
// restarts its step after loading.
#include "screens/adventure/tests/adventure_test_game.h"

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/adventure/adventure_base_screen.h"
#include "world/game/world_population.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NAdvTest;

// A map record of its own (number 149000 + size) with the demo map's
// scenery and the given size and bird density.
NDb::SAdvMapDesc *MakeMap(const NDb::SAdvMapDesc *demo, int32_t size, int32_t density)
{
	NDb::SAdvMapDesc *map = NDb::GetOrCreate<NDb::SAdvMapDesc>(149000 + size * 10 + density);
	map->sizeX = size;
	map->sizeY = size;
	map->birds = demo->birds;
	map->birdsDensity = density;
	map->weather = demo->weather;
	map->wind = demo->wind;
	map->ambientLight = demo->ambientLight;
	return map;
}

class AdventureBaseScreenTest : public CAdventureGameTest
{
};

TEST_F(AdventureBaseScreenTest, BirdsFollowTheMapsSizeAndDensity)
{
	const NDb::SAdvMapDesc *demo = game.setup.pMap;
	ASSERT_NE(demo->birds.GetPtr(), nullptr);
	struct SCase
	{
		int32_t size, density, birds;
	};
	const SCase cases[] = {{64, 3, 12}, {32, 10, 10}, {64, 0, 0}, {10, 9, 0}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.size << " x " << test.size << " at " << test.density);
		CObj<NUI::CAdventureBaseScreen> screen = new NUI::CAdventureBaseScreen(MakeMap(demo, test.size, test.density));
		ASSERT_TRUE(screen->InitScreen(NUI::CAdventureScreen::SCREEN_RECORD, World()));
		EXPECT_EQ(screen->GetCameraViewCount(), 1) << "a map without a second floor has one view";
		EXPECT_EQ(screen->GetCurrentCameraView(), 0);
		EXPECT_EQ(screen->GetBirdCount(), test.birds);
		EXPECT_EQ(screen->GetAmbientObjectCount(), int(demo->weather.size()));
		EXPECT_EQ(screen->GetTicker().pTime->GetValue(), NUI::CAdventureBaseScreen::AMBIENCE_START_TIME);
	}
}

// A map with a second floor that starts on it shows floor 1 first; the
// weather stays above ground, so none is made, also not for floor 0.
TEST_F(AdventureBaseScreenTest, AMapStartingUndergroundShowsItFirstWithoutWeather)
{
	const NDb::SAdvMapDesc *demo = game.setup.pMap;
	ASSERT_FALSE(demo->weather.empty());
	NDb::SAdvMapDesc *map = MakeMap(demo, demo->sizeX, 0);
	map->hasSecondFloor = 1;
	map->startFloor = 1;
	NWorld::CreateFloorFromMap(map, World(), 1);
	ASSERT_TRUE(World()->IsValidFloor(1));

	CObj<NUI::CAdventureBaseScreen> screen = new NUI::CAdventureBaseScreen(map);
	ASSERT_TRUE(screen->InitScreen(NUI::CAdventureScreen::SCREEN_RECORD, World()));
	ASSERT_EQ(screen->GetCameraViewCount(), 2);
	EXPECT_EQ(screen->GetCurrentCameraView(), 1);
	EXPECT_EQ(screen->GetAmbientObjectCount(), 0);
}

TEST_F(AdventureBaseScreenTest, AfterLoadingTheClockStartsAfreshWithoutAJump)
{
	CObj<NUI::CAdventureBaseScreen> screen = new NUI::CAdventureBaseScreen(game.setup.pMap);
	ASSERT_TRUE(screen->InitScreen(NUI::CAdventureScreen::SCREEN_RECORD, World()));
	screen->GetTicker().Advance(1.0f, 5000);
	screen->GetTicker().Advance(1.0f, 5100);
	const uint32_t before = screen->GetTicker().pTime->GetValue();
	EXPECT_EQ(before, NUI::CAdventureBaseScreen::AMBIENCE_START_TIME + 100);

	CMemoryStream data;
	{
		CObj<IBinSaver> saver = NewStructureSaver(&data, SAVER_WRITE, {});
		saver->Add(1, &screen);
	}
	data.Seek(0);
	CObj<NUI::CAdventureBaseScreen> loaded;
	nstl::vector<CPtr<CObjectBase>> graph;
	{
		CObj<IBinSaver> saver = NewStructureSaver(&data, SAVER_READ, {});
		saver->Add(1, &loaded);
		if (const CStructureSaver *reader = dynamic_cast<const CStructureSaver *>(saver.GetPtr()))
			reader->GetLoadedObjects(&graph);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetMapDesc(), game.setup.pMap.GetPtr());
	EXPECT_EQ(loaded->GetBirdCount(), screen->GetBirdCount());
	EXPECT_EQ(loaded->GetTicker().pTime->GetValue(), before);
	EXPECT_EQ(loaded->GetTicker().nLastTick, 0u);
	// The first advance after loading starts from its own tick.
	loaded->GetTicker().Advance(1.0f, 900000);
	EXPECT_EQ(loaded->GetTicker().pTime->GetValue(), before);
	// The loaded world holds itself and its version tracker through counted
	// cycles without a game to own them: its contents are destroyed here.
	loaded = nullptr;
	for (const CPtr<CObjectBase> &obj : graph)
		if (IsValid(obj))
			obj->ForceDestroyContents();
}
} // namespace
