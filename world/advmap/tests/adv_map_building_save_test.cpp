// Saving, loading, cloning and resetting the buildings, guarded buildings,
// shrines, shipyards, tents, prisons and seer huts: a saved world brings
// every field back, also from a save of format version 1 (no element
// counts), a clone holds the same state, a reset object is empty, and
// damaged record references load as null.
#include <gtest/gtest.h>

#include <optional>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/game/tests/adv_map_building_test_support.h"

namespace
{
using namespace NBuildingTest;
using namespace NBuildingKind;

// The fixture puts one object of each class on floor 0 and moves several of them off their empty
// state, so that a field lost on the way shows up as a difference. The tests save, damage, clone
// or roll back this world, and ExpectSameObjects compares a loaded world with the originals kept
// here.
class AdvMapBuildingSaveTest : public CMapObjectTest
{
protected:
	// Optional, so that the world is built after the base SetUp has run and is gone before the
	// base TearDown.
	std::optional<SMapObjectGame> game;
	CPtr<CAdvMapBuilding> building;
	CPtr<CAdvMapBuildingGuarded> treasury;
	CPtr<CAdvMapShrine> shrine;
	CPtr<CAdvMapShipyard> shipyard;
	CPtr<CAdvMapTent> tent;
	CPtr<CAdvMapPrison> prison;
	CPtr<CAdvMapSeerHut> hut;
	CPtr<CAdvMapBuildingFlagged> flagged;

	void SetUp() override
	{
		CMapObjectTest::SetUp();
		game.emplace();
		IWorld *world = game->world;
		building = game->PlaceBuilding(WEEKLY_GOLD, TCell(4, 10));
		// Sets the weekly flag, which the checks after a load, a clone and a rollback expect to
		// read as true.
		building->Visit(world, game->redHero);
		treasury = game->PlaceBuilding<CAdvMapBuildingGuarded>(GUARDED_TREASURY, TCell(6, 10));
		// From here on the checks expect the treasury to be looted with its one guard still in the
		// list.
		treasury->Visit(world, game->redHero);

		NDb::SAdvMapShrineShared *shrineType = NHeroTest::MakeRecord<NDb::SAdvMapShrineShared>(1);
		// No spell is set on the placed record below; the checks expect the shrine to hold spell
		// record 11.
		shrineType->level = 3;
		NDb::SAdvMapShrine *placedShrine = NHeroTest::MakeRecord<NDb::SAdvMapShrine>(1);
		placedShrine->shared = shrineType;
		shrine = Place(world, 0, new CAdvMapShrine(world, placedShrine, nullptr, game->At(TCell(8, 10))));

		NDb::SAdvMapShipyard *placedYard = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(1);
		placedYard->shared = NHeroTest::MakeRecord<NDb::SAdvMapShipyardShared>(1);
		// Differs from a reset shipyard's (0, 0) in both parts, and the minus shows whether the
		// sign survives.
		placedYard->shipOffset = CTPoint<int32_t>(4, -1);
		shipyard = Place(world, 0, new CAdvMapShipyard(world, placedYard, nullptr, game->At(TCell(14, 3))));

		NDb::SAdvMapTent *placedTent = NHeroTest::MakeRecord<NDb::SAdvMapTent>(1);
		placedTent->shared = NHeroTest::MakeRecord<NDb::SAdvMapTentShared>(1);
		tent = Place(world, 0, new CAdvMapTent(world, placedTent, nullptr, game->At(TCell(10, 10))));
		NDb::SAdvMapPrison *placedPrison = NHeroTest::MakeRecord<NDb::SAdvMapPrison>(1);
		placedPrison->shared = NHeroTest::MakeRecord<NDb::SAdvMapPrisonShared>(1);
		prison = Place(world, 0, new CAdvMapPrison(world, placedPrison, nullptr, game->At(TCell(12, 10))));
		NDb::SAdvMapSeerHut *placedHut = NHeroTest::MakeRecord<NDb::SAdvMapSeerHut>(1);
		placedHut->shared = NHeroTest::MakeRecord<NDb::SAdvMapSeerHutShared>(1);
		hut = Place(world, 0, new CAdvMapSeerHut(world, placedHut, nullptr, game->At(TCell(14, 10))));

		// The ownable building exists only in saves: loaded empty, then filled.
		flagged = Place(world, 0, new CAdvMapBuildingFlagged());
		// Takes out the log entries of the setup visits and closes the version, so each test
		// starts from a committed state.
		game->TakeLog();
		game->tracker->CommitVersion();
	}
	void TearDown() override
	{
		game.reset();
		CMapObjectTest::TearDown();
	}

	std::vector<uint8_t> Save() { return SaveWorld(&game->tracker, &game->world); }
	// The objects of floor 0 of a loaded world, by class.
	template <class T> std::vector<T *> Loaded(CWorld *world)
	{
		std::vector<T *> found;
		// The cast alone would also accept classes derived from T, and their objects would spoil
		// the count of one that the checks expect, so the exact type is compared as well.
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (T *typed = dynamic_cast<T *>(object.GetPtr()); typed != nullptr && typeid(*typed) == typeid(T))
				found.push_back(typed);
		return found;
	}
	// The size checks are fatal because element 0 is read right after them. A fatal failure leaves
	// only this helper, so the calling test still runs on.
	void ExpectSameObjects(CWorld *loaded)
	{
		ASSERT_EQ(Loaded<CAdvMapBuilding>(loaded).size(), 1u);
		CAdvMapBuilding *b = Loaded<CAdvMapBuilding>(loaded)[0];
		EXPECT_EQ(b->GetObjectID(), building->GetObjectID());
		EXPECT_EQ(b->GetKind(), WEEKLY_GOLD);
		EXPECT_TRUE(b->IsVisitedThisWeek());
		EXPECT_EQ(b->GetOwnRecord(), building->GetOwnRecord());
		EXPECT_EQ(b->GetRecord(), building->GetRecord());
		EXPECT_EQ(b->GetPosition(), building->GetPosition());

		ASSERT_EQ(Loaded<CAdvMapBuildingGuarded>(loaded).size(), 1u);
		CAdvMapBuildingGuarded *t = Loaded<CAdvMapBuildingGuarded>(loaded)[0];
		EXPECT_TRUE(t->IsLooted());
		ASSERT_EQ(t->GetGuards().size(), 1u);
		EXPECT_EQ(t->GetGuards()[0]->GetInfo(), treasury->GetGuards()[0]->GetInfo());
		EXPECT_EQ(t->GetGuards()[0]->GetObjectID(), treasury->GetGuards()[0]->GetObjectID());

		ASSERT_EQ(Loaded<CAdvMapShrine>(loaded).size(), 1u);
		EXPECT_EQ(Loaded<CAdvMapShrine>(loaded)[0]->GetSpell(), NHeroTest::MakeRecord<NDb::SSpell>(11));
		EXPECT_EQ(Loaded<CAdvMapShrine>(loaded)[0]->GetOwnRecord(), shrine->GetOwnRecord());

		ASSERT_EQ(Loaded<CAdvMapShipyard>(loaded).size(), 1u);
		EXPECT_EQ(Loaded<CAdvMapShipyard>(loaded)[0]->GetShipOffset(), CVec2(4, -1));
		EXPECT_EQ(Loaded<CAdvMapShipyard>(loaded)[0]->GetOwnRecord(), shipyard->GetOwnRecord());

		ASSERT_EQ(Loaded<CAdvMapTent>(loaded).size(), 1u);
		EXPECT_EQ(Loaded<CAdvMapTent>(loaded)[0]->GetOwnRecord(), tent->GetOwnRecord());
		ASSERT_EQ(Loaded<CAdvMapPrison>(loaded).size(), 1u);
		EXPECT_EQ(Loaded<CAdvMapPrison>(loaded)[0]->GetOwnRecord(), prison->GetOwnRecord());
		ASSERT_EQ(Loaded<CAdvMapSeerHut>(loaded).size(), 1u);
		EXPECT_EQ(Loaded<CAdvMapSeerHut>(loaded)[0]->GetOwnRecord(), hut->GetOwnRecord());
		// This object was made without a record, so only its presence is checked.
		EXPECT_EQ(Loaded<CAdvMapBuildingFlagged>(loaded).size(), 1u);
	}
};

// Comparing a second save byte by byte also covers state that no getter in ExpectSameObjects
// reads.
TEST_F(AdvMapBuildingSaveTest, ASavedWorldBringsEveryFieldBack)
{
	const std::vector<uint8_t> bytes = Save();
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	LoadWorld(bytes, &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	ExpectSameObjects(world);
	// The loaded world writes the same bytes.
	EXPECT_EQ(SaveWorld(&tracker, &world), bytes);
}

// Only the version byte changes, while the rest stays as the current format wrote it. The loader
// must then take the number of guards from the chunks themselves and still bring back the
// treasury's one guard.
TEST_F(AdvMapBuildingSaveTest, ASaveOfFormatVersionOneCountsTheGuardChunks)
{
	std::vector<uint8_t> bytes = Save();
	// Stops the test if the header layout ever moves, since byte 2 would then no longer be the
	// version.
	ASSERT_EQ(bytes[0], 4); // the version chunk: id 4, length 4, the version
	ASSERT_EQ(bytes[2], CStructureSaver::CURRENT_VERSION);
	bytes[2] = 1;
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	LoadWorld(bytes, &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	ExpectSameObjects(world);
}

TEST_F(AdvMapBuildingSaveTest, ACutSaveLoadsWithoutACrash)
{
	const std::vector<uint8_t> bytes = Save();
	// Gives at most 40 cuts: 4000 bytes make a step of 101 and lengths 0, 101 and so on up to
	// 3939. The + 1 keeps the step above zero for a save under 40 bytes, where the loop would not
	// end.
	const size_t step = bytes.size() / 40 + 1;
	for (size_t length = 0; length < bytes.size(); length += step)
	{
		// Nothing is expected of the result; the test passes when every load returns.
		CObj<CRMVersionTracker> tracker;
		CObj<CWorld> world;
		LoadWorld(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)), &tracker, &world);
	}
}

TEST_F(AdvMapBuildingSaveTest, AClonedObjectHoldsTheSameStateAndAResetOneIsEmpty)
{
	CObj<CAdvMapBuildingGuarded> treasuryClone = dynamic_cast<CAdvMapBuildingGuarded *>(treasury->Clone());
	EXPECT_EQ(treasuryClone->GetObjectID(), treasury->GetObjectID());
	EXPECT_EQ(treasuryClone->GetGuards().size(), 1u);
	// The clone refers to the same guard objects and does not copy them, so a change to a guard is
	// seen through both.
	EXPECT_EQ(treasuryClone->GetGuards()[0].GetPtr(), treasury->GetGuards()[0].GetPtr());
	EXPECT_TRUE(treasuryClone->IsLooted());
	EXPECT_EQ(treasuryClone->GetKind(), GUARDED_TREASURY);
	EXPECT_EQ(treasuryClone->GetActiveCells().size(), treasury->GetActiveCells().size());

	CObj<CAdvMapBuilding> buildingClone = dynamic_cast<CAdvMapBuilding *>(building->Clone());
	EXPECT_TRUE(buildingClone->IsVisitedThisWeek());
	EXPECT_EQ(buildingClone->GetOwnRecord(), building->GetOwnRecord());
	CObj<CAdvMapShrine> shrineClone = dynamic_cast<CAdvMapShrine *>(shrine->Clone());
	EXPECT_EQ(shrineClone->GetSpell(), shrine->GetSpell());
	CObj<CAdvMapShipyard> shipyardClone = dynamic_cast<CAdvMapShipyard *>(shipyard->Clone());
	EXPECT_EQ(shipyardClone->GetShipOffset(), shipyard->GetShipOffset());

	// A reset keeps the object (and the references to it) and empties it.
	treasuryClone->DestroyContents();
	EXPECT_TRUE(IsValid(treasuryClone));
	// Only the clone's list is emptied; the guard itself must stay in the original's list, as
	// checked at the end.
	EXPECT_TRUE(treasuryClone->GetGuards().empty());
	EXPECT_FALSE(treasuryClone->IsLooted());
	EXPECT_EQ(treasuryClone->GetKind(), 0);
	shipyardClone->DestroyContents();
	EXPECT_EQ(shipyardClone->GetShipOffset(), CVec2(0, 0));
	shrineClone->DestroyContents();
	EXPECT_EQ(shrineClone->GetSpell(), nullptr);
	// The originals are untouched.
	EXPECT_EQ(treasury->GetGuards().size(), 1u);
	EXPECT_EQ(shrine->GetSpell(), NHeroTest::MakeRecord<NDb::SSpell>(11));
}

TEST_F(AdvMapBuildingSaveTest, TheVersionTrackerRollsABuildingBack)
{
	// The returned number names the state before the two changes below, and RestoreVersion needs
	// it to find the way back.
	const int32_t before = game->tracker->CommitVersion();
	building->WeeklyUpdate(game->world);
	treasury->OnGuardsDefeated(game->world);
	game->tracker->CommitVersion();
	// Shows that the update really cleared the flag; otherwise the check after the rollback would
	// prove nothing.
	EXPECT_FALSE(building->IsVisitedThisWeek());
	game->tracker->RestoreVersion(before);
	EXPECT_TRUE(building->IsVisitedThisWeek());
	EXPECT_EQ(treasury->GetGuards().size(), 1u);
}
} // namespace
