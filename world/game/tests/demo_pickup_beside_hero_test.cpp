// The single-player map of the demo data: an artifact lying on a cell beside
// the demo hero, who stands at his town's gate. The path the adventure screen
// asks for (the hero's cell, then the artifact's) and the walk commands it
// posts end in the hero taking the artifact without leaving his cell, the
// step onto it paid, the map artifact gone; after a visit to the town too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "world/advmap/adv_map_commands.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/movement_rules.h"
#include "world/advmap/town_view_commands.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"

namespace
{
using namespace NWorld;
using namespace NDemoWorldTest;

constexpr int32_t SINGLE_PLAYER_MAP = 149;
// The demo hero of player 1 and the town whose gate he stands at.
constexpr int32_t DEMO_HERO = 14903;
constexpr int32_t DEMO_TOWN = 14901;
// The artifact the map places beside him.
constexpr int32_t MAP_ARTIFACT = 78001;
// A map artifact type of a fixed artifact.
constexpr int32_t ARTIFACT_TYPE = 8;
constexpr uint32_t SEGMENT = 200;

class DemoPickupBesideHeroTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!MountDemoDatabase(SINGLE_PLAYER_MAP))
			GTEST_SKIP() << "the demo database is not built";
		tracker = CreateVersionTracker();
		world = CreateWorld(tracker, 3, 0);
		IPlayer *human = CreatePlayer(world, 1, PLAYER_HUMAN);
		IPlayer *computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		PopulateWorldFromMap(world, SINGLE_PLAYER_MAP, false);
		human->InitExploredMaps(world);
		computer->InitExploredMaps(world);
		tracker->CommitVersion();
		hero = Find<CAdvMapHero>(DEMO_HERO);
		town = Find<CAdvMapObjectBase>(DEMO_TOWN);
	}
	void TearDown() override
	{
		world = nullptr;
		tracker = nullptr;
		UnmountDemoDatabase();
	}
	template <class T> T *Find(int32_t placedRecord)
	{
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (T *found = dynamic_cast<T *>(object.GetPtr()); found != nullptr && found->GetRecordNumber() == placedRecord)
				return found;
		return nullptr;
	}
	// The map's own artifact off the map, a new one on the cell.
	CAdvMapArtifact *PlaceArtifact(const TCell &cell)
	{
		if (CAdvMapArtifact *placed = Find<CAdvMapArtifact>(MAP_ARTIFACT))
			world->GetFloor(0)->RemoveObject(placed);
		SMapPlacement placement;
		placement.vPosition = TileToWorld(float(cell.x), float(cell.y), Terrain());
		placement.nFloor = 0;
		const CObj<CAdvMapArtifact> artifact =
			new CAdvMapArtifact(world, nullptr, NDb::Get<NDb::SAdvMapArtifactShared>(ARTIFACT_TYPE), placement);
		world->GetFloor(0)->AddObject(artifact);
		tracker->CommitVersion();
		return artifact;
	}
	const NVisit::STerrainInfo *Terrain() { return world->GetFloor(0)->GetTerrain()->GetTerrainInfo(); }
	bool Execute(CWorldCmd *command) { return ExecuteCommand(tracker, command); }
	// The world clock in segments until the hero stands (at most 20 s).
	void RunUntilStopped()
	{
		for (int i = 0; i < 100 && hero->IsMoving(); ++i)
			Execute(new CSetWorldTime(world, world->GetWorldTime() + SEGMENT));
	}
	bool IsOnMap(CObjectBase *object)
	{
		for (const CObj<CObjectBase> &placed : world->GetFloor(0)->GetObjects())
			if (placed.GetPtr() == object && IsValidObject(object))
				return true;
		return false;
	}
	// The adventure screen's two clicks on the artifact: the path to it, then the start.
	void ClickTwiceOn(CAdvMapArtifact *artifact, const TCell &cell, TCellPath *path)
	{
		FindHeroPath(path, world, hero->GetTile(), cell, 0, artifact, hero, false);
		ASSERT_TRUE(Execute(new CSetWalkPathCmd(world, hero, *path)));
		ASSERT_TRUE(Execute(new CStartMoveHeroCmd(world, hero)));
	}

	// The two clicks on the artifact beside the hero at the gate: he turns,
	// pays the step onto its cell and carries it without leaving his own.
	void ExpectTakenFromTheGate(CAdvMapArtifact *artifact, const TCell &cell)
	{
		const TCell gate = hero->GetTile();
		CHero *carrier = hero->GetHero();
		const int32_t points = carrier->GetMovementPoints();
		ASSERT_GT(points, 0);
		const size_t carried = carrier->GetUnequipped().size();
		const CObj<CArtifact> item = artifact->GetArtifact();
		ASSERT_TRUE(IsValid(item));

		TCellPath path;
		ClickTwiceOn(artifact, cell, &path);
		ASSERT_EQ(path.size(), 2u);
		EXPECT_EQ(path[0], gate);
		EXPECT_EQ(path[1], cell);
		EXPECT_TRUE(hero->EndsWithAction());
		EXPECT_TRUE(hero->IsMoving());
		RunUntilStopped();

		EXPECT_FALSE(hero->IsMoving());
		EXPECT_EQ(hero->GetTile(), gate);
		ASSERT_EQ(carrier->GetUnequipped().size(), carried + 1);
		EXPECT_EQ(carrier->GetUnequipped().back().GetPtr(), item.GetPtr());
		EXPECT_FALSE(IsOnMap(artifact));
		EXPECT_EQ(points - carrier->GetMovementPoints(), GetStepCost(carrier, world, Terrain(), gate, cell));
		EXPECT_TRUE(hero->GetWalkPath().empty());
	}

	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CAdvMapHero *hero = nullptr;
	CAdvMapObjectBase *town = nullptr;
};

TEST_F(DemoPickupBesideHeroTest, TheMapsArtifactBesideTheGateIsTakenFromThere)
{
	ASSERT_NE(hero, nullptr);
	CAdvMapArtifact *artifact = Find<CAdvMapArtifact>(MAP_ARTIFACT);
	ASSERT_NE(artifact, nullptr);
	const TCell cell = artifact->GetTile();
	EXPECT_EQ(hero->GetTile(), TCell(5, 5));
	EXPECT_EQ(std::max(std::abs(cell.x - 5), std::abs(cell.y - 5)), 1);
	// Nothing but the artifact is on its cell.
	EXPECT_EQ(FindObjectAtCell(cell, world->GetFloor(0), hero), static_cast<IAdvMapObject *>(artifact));
	ExpectTakenFromTheGate(artifact, cell);
}

struct SPickupCase
{
	TCell cell;
	uint32_t startTime;
	bool afterTownVisit;
};

class DemoPickupCells : public DemoPickupBesideHeroTest, public ::testing::WithParamInterface<SPickupCase>
{
};

TEST_P(DemoPickupCells, TheHeroTakesTheArtifactBesideHimWithoutLeavingHisCell)
{
	const SPickupCase &c = GetParam();
	ASSERT_NE(hero, nullptr);
	ASSERT_NE(town, nullptr);
	const TCell gate = hero->GetTile();
	ASSERT_EQ(gate, TCell(5, 5));
	if (c.startTime != 0)
	{
		ASSERT_TRUE(Execute(new CSetWorldTime(world, c.startTime)));
	}
	if (c.afterTownVisit)
	{
		auto *mapTown = dynamic_cast<IAdvMapTown *>(town);
		// As the panel's town list enters it: the hero already stands in its visiting place.
		ASSERT_TRUE(Execute(new CEnterTownCmd(world, nullptr, mapTown, hero->GetPlayer())));
		ASSERT_TRUE(Execute(new CExitTown(hero->GetPlayer())));
	}
	ExpectTakenFromTheGate(PlaceArtifact(c.cell), c.cell);
}

std::string CaseName(const ::testing::TestParamInfo<SPickupCase> &info)
{
	const SPickupCase &c = info.param;
	return "Cell" + std::to_string(c.cell.x) + "_" + std::to_string(c.cell.y) + "At" + std::to_string(c.startTime) +
		(c.afterTownVisit ? "AfterTheTown" : "");
}

// Every free cell beside the gate (the town covers the row above it), at the
// game's first clock time and later, and after the hero has been in the town.
INSTANTIATE_TEST_SUITE_P(Cells, DemoPickupCells,
	::testing::Values(SPickupCase{TCell(4, 4), 0, false}, SPickupCase{TCell(5, 4), 0, false},
		SPickupCase{TCell(6, 4), 0, false}, SPickupCase{TCell(4, 5), 0, false}, SPickupCase{TCell(6, 5), 0, false},
		SPickupCase{TCell(6, 4), 4000, false}, SPickupCase{TCell(6, 4), 4000, true},
		SPickupCase{TCell(4, 5), 4000, true}),
	CaseName);
} // namespace
