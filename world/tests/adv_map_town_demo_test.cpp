// Towns of demo map 46 built by the town class: the buildings and offers of
// the map's records, a week of growth in the running world, and the whole
// world saved and loaded with the same checksum.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/adv_map_town.h"
#include "world/map_object_creators.h"
#include "world/player.h"
#include "world/version_tracker.h"
#include "world/world.h"
#include "world/world_population.h"
#include "world/world_registrations.h"
#include "world/world_rules.h"

LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;

class AdvMapTownDemoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::GetRecordObject(NDb::SAdvMapDesc::typeID, 46) == nullptr)
			GTEST_SKIP() << "the demo database is not built";
		NDb::PostLoadAll();
		// The creator set here outlasts the test, so the one it replaces is kept for TearDown to
		// put back.
		previous = SetMapObjectCreator(NMapObjectClass::TOWN, &CreateAdvMapTown);
		// GTEST_SKIP leaves SetUp before this line, yet TearDown still runs; the flag keeps it
		// from restoring a creator that was not replaced.
		installed = true;
	}
	void TearDown() override
	{
		if (installed)
			SetMapObjectCreator(NMapObjectClass::TOWN, previous);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

private:
	TMapObjectCreator previous = nullptr;
	bool installed = false;
};

struct SGame
{
	// Members are initialised in the order they are declared, so the tracker must stand before the
	// world that is created with it.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world = CreateWorld(tracker, 3, 0);

	SGame()
	{
		CreatePlayer(world, 1, PLAYER_HUMAN);
		CreatePlayer(world, 2, PLAYER_COMPUTER);
		PopulateWorldFromMap(world, 46, false);
	}
	// Searches floor 0 for a town with that record number. Without a match the answer is null, so
	// the tests assert on it before using the town.
	CAdvMapTown *TownOf(int32_t placedRecord)
	{
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (CAdvMapTown *town = dynamic_cast<CAdvMapTown *>(object.GetPtr()); town != nullptr && town->GetRecordNumber() == placedRecord)
				return town;
		return nullptr;
	}
};

// Answers -1 when the town has no entry for the key, which keeps a missing building apart from one
// listed at level 0, as "wallow" is expected to be.
int32_t Level(CAdvMapTown *town, const char *key)
{
	const auto found = town->GetBuildings().find(nstl::string(key));
	return found == town->GetBuildings().end() ? -1 : found->second.nLevel;
}

int32_t GrowthOf(int32_t creature)
{
	const NDb::SCreature *record = GetCreatureRecord(creature);
	return record != nullptr ? record->weeklyGrowth : -1;
}

TEST_F(AdvMapTownDemoTest, TownsOfMapFortySixFollowTheirRecords)
{
	SGame game;
	CAdvMapTown *own = game.TownOf(4601);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own->GetOwner(), game.world->GetPlayer(1));
	EXPECT_EQ(Level(own, "town_hall"), 1);
	EXPECT_EQ(Level(own, "fort"), 1);
	EXPECT_EQ(Level(own, "sawmill"), 1);
	EXPECT_EQ(Level(own, "thornfield"), 1);
	EXPECT_EQ(Level(own, "reedbank"), 1);
	EXPECT_EQ(Level(own, "wallow"), 0);
	// A built dwelling starts with exactly one week's growth of its creature on offer.
	EXPECT_EQ(own->GetOffers()[0].available, GrowthOf(2));
	EXPECT_EQ(own->GetOffers()[1].available, GrowthOf(5));
	SResources production;
	own->GetProduction(&production);
	EXPECT_EQ(production, SResources(0, 0, 0, 0, 0, 0, 500));

	CAdvMapTown *free = game.TownOf(4603);
	ASSERT_NE(free, nullptr);
	EXPECT_EQ(free->GetOwner(), nullptr);
	EXPECT_EQ(Level(free, "fort"), 2);
	EXPECT_EQ(free->GetOffers()[0].creatures, nstl::vector<int32_t>({2, 4}));
	// An assertion rather than an expectation, because the next lines read through this slot.
	ASSERT_TRUE(IsValid(free->GetGarrison()[0]));
	EXPECT_EQ(free->GetGarrison()[0]->GetCreatureID(), 5);
	EXPECT_EQ(free->GetGarrison()[0]->GetCount(), 2 * GrowthOf(5));
}

TEST_F(AdvMapTownDemoTest, AWeekOfTheWorldGrowsTheOffers)
{
	SGame game;
	CAdvMapTown *own = game.TownOf(4601);
	ASSERT_NE(own, nullptr);
	// A copy, not a reference: the turns below change the town's offers, and the starting counts
	// are needed afterwards.
	const nstl::vector<SRecruitOffer> before = own->GetOffers();
	nstl::vector<SRecruitOffer> growth;
	own->GetWeeklyGrowth(&growth);
	while (game.world->GetDay() < 7)
		game.world->EndTurn();
	const int32_t week = game.world->GetWeekKind();
	for (size_t i = 0; i < 2; ++i)
	{
		const int32_t first = before[i].creatures[0];
		// The old stock is multiplied first and the growth added after. With 10 on offer and a
		// growth of 10, the creature of the week gives 2 * 10 + 10 = 30, week kind 2 gives 40 and
		// other weeks give 20.
		const int32_t factor = GetWeekCreature(week) == first ? 2 : (week == 2 ? 3 : 1);
		EXPECT_EQ(own->GetOffers()[i].available, factor * before[i].available + growth[i].available) << i << " week " << week;
	}
}

TEST_F(AdvMapTownDemoTest, TheWorldWithItsTownsLoadsWithTheSameChecksum)
{
	SGame game;
	game.world->EndTurn();
	CMemoryStream stream;
	{
		// The inner block releases the saver before the stream is rewound for reading.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game.tracker);
		saver->AddObj(2, &game.world);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
	}
	ASSERT_TRUE(IsValid(world));
	// Ids start at 1 and some may have no object. Marking the loaded objects changed makes the
	// commit take new snapshots, whose checksums are then compared.
	for (int32_t id = 1; id < tracker->GetNextObjectID(); ++id)
		if (CRMBase *object = tracker->GetObject(id))
			object->MarkChanged();
	tracker->CommitVersion();
	// Every town snapshots to the checksum it was saved with.
	nstl::vector<int32_t> loaded;
	nstl::vector<int32_t> saved;
	tracker->GetObjectCRCs(&loaded);
	game.tracker->GetObjectCRCs(&saved);
	// Both lists are indexed by object id, so equal sizes also keep saved[id] in range below.
	ASSERT_EQ(loaded.size(), saved.size());
	int towns = 0;
	for (size_t id = 1; id < loaded.size(); ++id)
		if (dynamic_cast<CAdvMapTown *>(tracker->GetObject(int32_t(id))) != nullptr)
		{
			++towns;
			EXPECT_EQ(loaded[id], saved[id]) << "town object " << id;
		}
	// Without this count the loop would pass even if no town had been loaded.
	EXPECT_EQ(towns, 3);
}
} // namespace
