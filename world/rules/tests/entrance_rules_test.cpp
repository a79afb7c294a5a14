// Entrances of towns and shipyards on the shore, and the resource tags that
// show gains and losses over a map object.
#include <gtest/gtest.h>

#include <cmath>

#include "world/game/tests/world_test_game.h"
#include "world/kingdom/message.h"
#include "world/kingdom/resource_tags.h"
#include "world/rules/entrance_rules.h"

namespace
{
using namespace NWorldTest;

class EntranceTest : public CWorldRecordsTest
{
};

// A 16 x 16 floor: open water over the corners with y <= 4 (cells y <= 3),
// a shore row of cells at y = 4, the ground below.
struct SShoreWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;

	SShoreWorld()
	{
		world = CreateWorld(tracker, 0, 0);
		NVisit::STerrainInfo terrain;
		terrain.SetDefault(16, 16);
		for (int32_t y = 0; y <= 4; ++y)
			for (int32_t x = 0; x <= 16; ++x)
				terrain.levels[y][x] = 0;
		world->AddFloor(terrain);
	}
};

TEST_F(EntranceTest, TheTablesHoldTheirEntriesInOrder)
{
	EXPECT_EQ(TOWN_ENTRANCE_COUNT, 44);
	EXPECT_EQ(SHIPYARD_ENTRANCE_COUNT, 26);
	const SEntranceStep &firstTown = TOWN_ENTRANCES[0];
	EXPECT_EQ(firstTown.fOutsideY, -6.0f);
	EXPECT_EQ(firstTown.fInsideY, -5.0f);
	const SEntranceStep &lastShipyard = SHIPYARD_ENTRANCES[SHIPYARD_ENTRANCE_COUNT - 1];
	EXPECT_EQ(lastShipyard.fOutsideX, 2.0f);
	EXPECT_EQ(lastShipyard.fOutsideY, 3.0f);
	// Every inside cell neighbours its outside cell.
	for (const SEntranceStep &step : TOWN_ENTRANCES)
		EXPECT_LE(std::abs(step.fOutsideX - step.fInsideX) + std::abs(step.fOutsideY - step.fInsideY), 1.0f);
	for (const SEntranceStep &step : SHIPYARD_ENTRANCES)
		EXPECT_LE(std::abs(step.fOutsideX - step.fInsideX) + std::abs(step.fOutsideY - step.fInsideY), 1.0f);
}

TEST_F(EntranceTest, AStepGoesFromOpenWaterOntoLand)
{
	SShoreWorld game;
	const NVisit::STerrainInfo &terrain = *TerrainOf(game.world, 0);
	EXPECT_TRUE(CanStep(terrain, 5, 3, 5, 4));       // water to the shore row
	EXPECT_TRUE(CanStep(terrain, 5.9f, 3.9f, 5, 4)); // coordinates truncated toward zero
	EXPECT_FALSE(CanStep(terrain, 5, 2, 5, 3));      // water to water
	EXPECT_FALSE(CanStep(terrain, 5, 4, 5, 5));      // land to land
	EXPECT_FALSE(CanStep(terrain, 5, 3, 5, 6));      // onto the ground beyond the slope: a cliff step
	EXPECT_FALSE(CanStep(terrain, 1e20f, 3, 5, 4));
	EXPECT_FALSE(CanStepOnFloor(nullptr, 5, 3, 5, 4));
	EXPECT_TRUE(CanStepOnFloor(game.world->GetFloor(0), 5, 3, 5, 4));
}

TEST_F(EntranceTest, TownsAndShipyardsFindTheirEntranceByItsOffset)
{
	SShoreWorld game;
	CWorld *world = game.world;
	// A town at (8, 10): its entrance (0, -6) leads from (8, 4)... on land; a
	// town at (8, 9): from (8, 3) on water onto the shore (8, 4).
	CTestTown *inland = Place(world, 0, new CTestTown(world, TCell(8, 10), 0, nullptr, u"Inland"));
	CTestTown *harbour = Place(world, 0, new CTestTown(world, TCell(8, 9), 0, nullptr, u"Harbour"));
	TCell entrance(-1, -1);
	EXPECT_FALSE(GetEntranceCell(world, inland, 0, -6, &entrance));
	EXPECT_TRUE(GetEntranceCell(world, harbour, 0, -6, &entrance));
	EXPECT_EQ(entrance, TCell(8, 3));
	EXPECT_FALSE(GetEntranceCell(world, harbour, 0, -5)); // no entrance has that outside offset
	EXPECT_TRUE(GetEntranceCell(world, harbour, 2, -6));
	// A shipyard at (5, 7) with the entrance (0, -4): from (5, 3) onto (5, 4).
	CTestShipyard *shipyard = Place(world, 0, new CTestShipyard(world, TCell(5, 7), 0));
	EXPECT_TRUE(GetEntranceCell(world, shipyard, 0, -4, &entrance));
	EXPECT_EQ(entrance, TCell(5, 3));
	EXPECT_FALSE(GetEntranceCell(world, shipyard, 0, -6));
	// Other objects have no entrance; neither has a destroyed town.
	CTestMine *mine = Place(world, 0, new CTestMine(world, TCell(5, 8), 0, nullptr, SResources()));
	EXPECT_FALSE(GetEntranceCell(world, mine, 0, -4));
	CPtr<CTestTown> gone;
	{
		const CObj<CTestTown> owner = new CTestTown(world, TCell(8, 9), 0, nullptr, u"Gone");
		gone = owner.GetPtr();
	}
	EXPECT_FALSE(GetEntranceCell(world, gone, 0, -6));
}

TEST_F(EntranceTest, ResourceTagsShowEachChangeInItsColourWithItsIcon)
{
	SGame game;
	CWorldLogList *log = game.world->GetWorldLog();
	const size_t before = log->GetEntries().size();
	AddResourceTags(game.humanHero, game.world, SResources(0, 0, 0, 0, 0, 0, -500));
	ASSERT_EQ(log->GetEntries().size(), before + 1);
	const CMessage *loss = dynamic_cast<const CMessage *>(log->GetEntries().back().GetPtr());
	ASSERT_NE(loss, nullptr);
	EXPECT_EQ(loss->GetText(), nstl::wstring(u"<color=FFff3c00>-500"));
	ASSERT_NE(loss->GetIcon(), nullptr);
	EXPECT_EQ(loss->GetIcon()->GetRecordNumber(), 1240);
	EXPECT_EQ(loss->GetFlag(), 1);
	EXPECT_EQ(loss->GetPlayer(), game.human.GetPtr());

	// Two gains, in the resource order; nothing for a computer player's object.
	AddResourceTags(game.mine, game.world, SResources(5, 0, 0, 0, 0, 0, 100));
	ASSERT_EQ(log->GetEntries().size(), before + 3);
	auto it = log->GetEntries().end();
	--it;
	const CMessage *gold = dynamic_cast<const CMessage *>(it->GetPtr());
	--it;
	const CMessage *wood = dynamic_cast<const CMessage *>(it->GetPtr());
	ASSERT_NE(wood, nullptr);
	ASSERT_NE(gold, nullptr);
	EXPECT_EQ(wood->GetText(), nstl::wstring(u"<color=FF09bf40>+5"));
	EXPECT_EQ(gold->GetText(), nstl::wstring(u"<color=FF09bf40>+100"));
	AddResourceTags(game.computerHero, game.world, SResources(1, 1, 1, 1, 1, 1, 1));
	EXPECT_EQ(log->GetEntries().size(), before + 3);
	AddResourceTags(game.humanHero, game.world, SResources());
	EXPECT_EQ(log->GetEntries().size(), before + 3);
}
} // namespace
