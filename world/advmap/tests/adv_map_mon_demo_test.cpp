// Wandering monsters and dwellings of demo map 46 built by their classes:
// the bands and offers of the map's records (random monsters included), a
// week of the running world, and the world saved and loaded with the same
// checksum for every band and dwelling.
#include <gtest/gtest.h>

#include "misc/class_registry.h"
#include "world/advmap/adv_map_dwelling.h"
#include "world/advmap/adv_map_monster.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/world_registrations.h"


namespace
{
using namespace NWorld;
using namespace NDemoWorldTest;

// Checks the bands and dwellings that a demo game places against the data records. The fixture
// installs the two creators before a test body constructs its SDemoGame, and each test then finds
// its objects in that game by record number. The expected counts are literals where the outcome is
// fixed and come from GrowthOf where the creature's growth decides them. Two of the tests first
// end turns until day 7, so that the weekly update has run.
class AdvMapMonDemoTest : public CDemoMapTest
{
protected:
	void SetUp() override
	{
		CDemoMapTest::SetUp();
		// A skip asked for by the base only returns from the base's SetUp, so this one has to stop
		// by itself.
		if (IsSkipped())
			return;
		InstallCreator(NMapObjectClass::MONSTER, &CreateAdvMapMonster);
		InstallCreator(NMapObjectClass::DWELLING, &CreateAdvMapDwelling);
	}
};

// A missing record gives -1, so an expectation built on it, such as 2 * -1 = -2, cannot match a
// real band by accident.
int32_t GrowthOf(int32_t creature)
{
	const NDb::SCreature *record = NDb::Get<NDb::SCreature>(creature);
	return record != nullptr ? record->weeklyGrowth : -1;
}

CCreature *Band(CAdvMapMonster *monster) { return monster->GetGuards().empty() ? nullptr : monster->GetGuards()[0].GetPtr(); }

TEST_F(AdvMapMonDemoTest, BandsAndDwellingsOfMapFortySixFollowTheirRecords)
{
	SDemoGame game;
	struct SBand
	{
		int32_t record, creature, count, strength, disposition;
	};
	// 4633 is a random monster of level 1: the group gives the peasants' type.
	const SBand bands[] = {
		{4630, 2, 12, 1, 2},
		{4631, 5, 2 * GrowthOf(5), 1, 2},
		{4632, 12, 2, 3, 1},
		{4633, 2, 2 * GrowthOf(2), 1, 2},
	};
	for (const SBand &b : bands)
	{
		CAdvMapMonster *monster = game.Find<CAdvMapMonster>(b.record);
		ASSERT_NE(monster, nullptr) << b.record;
		ASSERT_NE(Band(monster), nullptr) << b.record;
		EXPECT_EQ(Band(monster)->GetCreatureID(), b.creature) << b.record;
		EXPECT_EQ(Band(monster)->GetCount(), b.count) << b.record;
		EXPECT_EQ(monster->GetStrengthClass(), b.strength) << b.record;
		EXPECT_EQ(monster->GetDisposition(), b.disposition) << b.record;
	}

	CAdvMapDwelling *free = game.Find<CAdvMapDwelling>(4616);
	ASSERT_NE(free, nullptr);
	EXPECT_EQ(free->GetOwner(), nullptr);
	ASSERT_EQ(free->GetOffers().size(), 1u);
	// One element of value 2, not two elements: the count comes first in this constructor.
	EXPECT_EQ(free->GetOffers()[0].creatures, nstl::vector<int32_t>(1, 2));
	EXPECT_EQ(free->GetOffers()[0].available, 0);
	ASSERT_EQ(free->GetGuards().size(), 1u);
	EXPECT_EQ(free->GetGuards()[0]->GetCount(), 20);

	CAdvMapDwelling *owned = game.Find<CAdvMapDwelling>(4617);
	ASSERT_NE(owned, nullptr);
	EXPECT_EQ(owned->GetOwner(), game.world->GetPlayer(2));
}

TEST_F(AdvMapMonDemoTest, AWeekGrowsTheBandsAndRefillsTheDwellings)
{
	SDemoGame game;
	while (game.world->GetDay() < 7)
		game.world->EndTurn();
	int32_t count = 12;
	int32_t carry = 0;
	// One growth step from 12 with no carry takes 1200 hundredths to 1320, so 13 and a carry of
	// 20. The band is expected to have grown exactly once by day 7.
	GrowMonsterBand(&count, &carry);
	EXPECT_EQ(Band(game.Find<CAdvMapMonster>(4630))->GetCount(), count);
	EXPECT_EQ(Band(game.Find<CAdvMapMonster>(4632))->GetCount(), 2); // may not grow
	CAdvMapDwelling *free = game.Find<CAdvMapDwelling>(4616);
	EXPECT_EQ(free->GetOffers()[0].available, GrowthOf(2));
	EXPECT_EQ(free->GetGuards().size(), 1u);
}

TEST_F(AdvMapMonDemoTest, TheWorldLoadsWithTheSameChecksumForEveryBandAndDwelling)
{
	SDemoGame game;
	while (game.world->GetDay() < 7)
		game.world->EndTurn();
	game.tracker->CommitVersion();
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	NWorldTest::LoadWorld(NWorldTest::SaveWorld(&game.tracker, &game.world), &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	// Both trackers are committed before their checksums are read, so the two lists describe
	// finished versions.
	CommitEveryObject(tracker);
	nstl::vector<int32_t> loaded;
	nstl::vector<int32_t> saved;
	tracker->GetObjectCRCs(&loaded);
	game.tracker->GetObjectCRCs(&saved);
	ASSERT_EQ(loaded.size(), saved.size());
	int objects = 0;
	for (size_t id = 1; id < loaded.size(); ++id)
	{
		CRMBase *object = tracker->GetObject(int32_t(id));
		// A null object fails both casts and is passed over.
		if (dynamic_cast<CAdvMapMonster *>(object) != nullptr || dynamic_cast<CAdvMapDwelling *>(object) != nullptr)
		{
			++objects;
			EXPECT_EQ(loaded[id], saved[id]) << "object " << id;
		}
	}
	EXPECT_GE(objects, 8); // five bands and three dwellings, and any spawned
}
} // namespace
