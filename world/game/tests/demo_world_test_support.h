#pragma once
// The demo database mounted as the game mounts its data folder, map 46 of it
// populated for two players, and the objects of a loaded game snapshotted
// again (NWorldTest::SaveWorld and LoadWorld save and load the game).
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "fileio/data_storage.h"
#include "world/advmap/map_object_creators.h"
#include "world/game/tests/world_test_game.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/records/db_map_desc.h"
#include "world/state/rm_base.h"
#include "world/state/version_tracker.h"

namespace NDemoWorldTest
{
// False (nothing to test) where the demo database was not built or lacks the map.
inline bool MountDemoDatabase(int32_t map)
{
	NDb::ClearCache();
	if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::GetRecordObject(NDb::SAdvMapDesc::typeID, map) == nullptr)
		return false;
	NDb::PostLoadAll();
	return true;
}

inline void UnmountDemoDatabase()
{
	NDataStorage::Shutdown();
	NDb::ClearCache();
}

constexpr int32_t DEMO_MAP = 46;

// Map 46 of the demo database for every test (skipped where it was not built),
// with the map-object constructors a test installs put back afterwards.
class CDemoMapTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!MountDemoDatabase(DEMO_MAP))
			GTEST_SKIP() << "the demo database is not built";
	}
	void TearDown() override
	{
		for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
			NWorld::SetMapObjectCreator(it->first, it->second);
		replaced.clear();
		UnmountDemoDatabase();
	}
	void InstallCreator(uint32_t objectClassId, NWorld::TMapObjectCreator creator)
	{
		replaced.emplace_back(objectClassId, NWorld::SetMapObjectCreator(objectClassId, creator));
	}

private:
	std::vector<std::pair<uint32_t, NWorld::TMapObjectCreator>> replaced;
};

// Map 46 populated for a human player 1 and a computer player 2.
struct SDemoGame
{
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);

	SDemoGame()
	{
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, DEMO_MAP, false);
	}
	// The object of the class built from the placed record (null: none).
	template <class T> T *Find(int32_t placedRecord)
	{
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (T *found = dynamic_cast<T *>(object.GetPtr()); found != nullptr && found->GetRecordNumber() == placedRecord)
				return found;
		return nullptr;
	}
};

// A loaded tracker snapshots every object again, so that each checksum can be
// compared with the saved game's.
inline void CommitEveryObject(NWorld::CRMVersionTracker *tracker)
{
	for (int32_t id = 1; id < tracker->GetNextObjectID(); ++id)
		if (NWorld::CRMBase *object = tracker->GetObject(id))
			object->MarkChanged();
	tracker->CommitVersion();
}
} // namespace NDemoWorldTest
