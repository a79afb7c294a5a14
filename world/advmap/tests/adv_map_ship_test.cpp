// The ship: boarding by the hero's arrival, sailing with the hero, landing
// and the release without an owner, the owner of a ship placed on the map,
// the drawing of a hero aboard, the ship built at a shipyard by the
// build-ship command with its refusals, and the saved state of a hero aboard.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/advmap/adv_map_shipyard.h"
#include "world/advmap/hero_map_commands.h"
#include "world/game/tests/adv_map_hero_test_world.h"
#include "world/state/world_cmd.h"
#include "world/view/tests/render_test_support.h"

namespace
{
using namespace NHeroMapTest;

// Record number under which SetUp registers the ship type's model. The drawing test asks for the
// same number again and compares pointers, so both places have to use this constant.
constexpr int32_t SHIP_MODEL = 77;
// SHORE and SHIP_CELL are neighbours along x, so one step takes a hero aboard. SHIP_CELL is also
// where the shipyards of this file launch: they stand at (14, 3) with the offset (4, 0), and 14 +
// 4 = 18.
const TCell SHORE(17, 3);
const TCell SHIP_CELL(18, 3);

class AdvMapShipTest : public CHeroMapTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first, since the lines below work on the records and world settings
		// it prepares.
		CHeroMapTest::SetUp();
		// The type gets a model of its own so that a drawn ship can be told from a drawn hero by
		// the model pointer.
		ShipType()->model = NHeroTest::MakeRecord<NDb::SModel>(SHIP_MODEL);
		UseDefaultArrival();
	}
};

// A hero of the human player on the shore next to an empty ship.
struct SHarbour : SHeroWorld
{
	// Member order matters: the hero and the ship are created in the initialisers, after the
	// SHeroWorld base has built the world and its players.
	CAdvMapHero *hero = AddHero(human, SHORE);
	CAdvMapShip *ship = AddShip(SHIP_CELL);

	// Puts the hero aboard by an ordinary walk onto the ship's cell, not by setting the link
	// directly. Arrival leaves him with 0 movement points, so a test that sails on has to grant
	// new points first.
	void Board()
	{
		Walk(hero, Path({SHORE, SHIP_CELL}));
		WalkUntilStopped(hero);
	}
};

TEST_F(AdvMapShipTest, TheHeroBoardsSailsAndLandsLeavingTheShipWithoutOwner)
{
	SHarbour game;
	EXPECT_TRUE(game.ship->IsEnabled());
	EXPECT_EQ(game.ship->GetOwner(), nullptr);
	EXPECT_EQ(game.world->FindShipAt(SHIP_CELL, 0), static_cast<IAdvMapShip *>(game.ship));
	// The path is only set here, not walked, to check that a ship on the last cell makes the path
	// end with an action. Board then starts the walk with the same path.
	game.hero->SetWalkPath(Path({SHORE, SHIP_CELL}));
	EXPECT_TRUE(game.hero->EndsWithAction());
	game.Board();

	// Aboard: on the ship's cell and facing, at sea without points, the ship taken and hidden.
	EXPECT_TRUE(game.hero->HasShip());
	EXPECT_EQ(game.hero->GetShip(), game.ship);
	// The link is held on both sides, the hero knowing his ship and the ship its hero, so both
	// directions are checked.
	EXPECT_EQ(game.ship->GetHero(), static_cast<IAdvMapHero *>(game.hero));
	EXPECT_EQ(game.ship->GetOwner(), game.human.GetPtr());
	EXPECT_FALSE(game.ship->IsEnabled());
	EXPECT_EQ(game.hero->GetTile(), SHIP_CELL);
	EXPECT_EQ(game.hero->GetDirection(), game.ship->GetDirection());
	// Boarding costs all the remaining points, whatever the step itself cost.
	EXPECT_EQ(game.hero->GetHero()->GetMovementPoints(), 0);
	EXPECT_EQ(game.hero->GetHero()->GetMovementMode(), CHero::MODE_SEA);
	EXPECT_TRUE(game.hero->GetWalkPath().empty());
	// The boarded ship must not be removed as a visited object, because the landing below frees it
	// for use again.
	EXPECT_FALSE(game.ship->IsRemovedAfterVisit());

	// Sailing carries the ship; the shore ends the path with an action.
	game.hero->GetHero()->SetMovementPoints(1000);
	// The first three cells are water and (20, 6) is land. The hero should therefore end on (20,
	// 6) and the ship on (20, 5), the last water cell of the path.
	const TCellPath voyage = Path({SHIP_CELL, TCell(19, 4), TCell(20, 5), TCell(20, 6)});
	game.hero->SetWalkPath(voyage);
	EXPECT_TRUE(game.hero->EndsWithAction());
	game.hero->StartMove(game.world->GetWorldTime());
	// The limit of 100 turns a hero who never stops into a failed check instead of an endless
	// loop.
	for (int i = 0; i < 100 && game.hero->IsMoving(); ++i)
	{
		game.Advance();
		// Ship and hero share cell and facing only while he is aboard. After the landing step they
		// stand on different cells, so the comparison has to stop there.
		if (game.hero->HasShip())
		{
			EXPECT_EQ(game.ship->GetTile(), game.hero->GetTile());
			EXPECT_EQ(game.ship->GetDirection(), game.hero->GetDirection());
		}
	}
	// Landed: the ship stays at the shore, free and without an owner.
	EXPECT_FALSE(game.hero->HasShip());
	EXPECT_EQ(game.hero->GetTile(), TCell(20, 6));
	// Landing uses up the points just as boarding does: 1000 were granted for three steps and none
	// are left.
	EXPECT_EQ(game.hero->GetHero()->GetMovementPoints(), 0);
	EXPECT_EQ(game.hero->GetHero()->GetMovementMode(), CHero::MODE_LAND);
	EXPECT_EQ(game.ship->GetTile(), TCell(20, 5));
	EXPECT_EQ(game.ship->GetHero(), nullptr);
	EXPECT_EQ(game.ship->GetOwner(), nullptr);
	EXPECT_TRUE(game.ship->IsEnabled());
	// The world finds the ship at its new cell, so the lookup follows the voyage and does not stay
	// at SHIP_CELL.
	EXPECT_EQ(game.world->FindShipAt(TCell(20, 5), 0), static_cast<IAdvMapShip *>(game.ship));
}

// The path ends on the cell of a second ship, which would mean boarding for a hero on foot. A hero
// who already has a ship keeps it, and the other one stays empty and enabled.
TEST_F(AdvMapShipTest, AHeroAboardIgnoresAnotherEmptyShip)
{
	SHarbour game;
	game.Board();
	CAdvMapShip *other = game.AddShip(TCell(20, 3));
	// Boarding left 0 points, so without this the hero could not sail towards the second ship.
	game.hero->GetHero()->SetMovementPoints(1000);
	game.Walk(game.hero, Path({SHIP_CELL, TCell(19, 3), TCell(20, 3)}));
	game.WalkUntilStopped(game.hero);
	EXPECT_EQ(game.hero->GetShip(), game.ship);
	EXPECT_EQ(other->GetHero(), nullptr);
	EXPECT_TRUE(other->IsEnabled());
}

TEST_F(AdvMapShipTest, AShipFromTheMapTakesItsOwnerFromItsRecord)
{
	SHeroWorld game;
	NDb::SAdvMapBuilding *record = NHeroTest::MakeRecord<NDb::SAdvMapBuilding>(12);
	record->shared = ShipType();
	// The building's parameter selects the owner by player number: 2 gives the computer player,
	// while the human is player 1 in this world.
	record->parameter = 2;
	SMapPlacement placement;
	placement.vPosition = game.Centre(SHIP_CELL);
	// The factory returns a base object, and the CObj holds it while the test works with the raw
	// pointer cast from it. No separate call adds the ship to the world, yet FindShipAt finds it
	// below, so creation does that too.
	const CObj<CObjectBase> placed = CreateAdvMapShip(game.world, record, record->shared, placement);
	CAdvMapShip *ship = dynamic_cast<CAdvMapShip *>(placed.GetPtr());
	ASSERT_NE(ship, nullptr);
	EXPECT_EQ(ship->GetOwner(), game.computer.GetPtr());
	EXPECT_EQ(ship->GetRecordClassId(), NDb::SAdvMapBuilding::typeID);
	EXPECT_EQ(ship->GetRecordNumber(), 12);
	EXPECT_EQ(game.world->FindShipAt(SHIP_CELL, 0), static_cast<IAdvMapShip *>(ship));
	// A ship built at a shipyard has neither record nor owner.
	CAdvMapShip *built = game.AddShip(TCell(20, 3));
	EXPECT_EQ(built->GetOwner(), nullptr);
	EXPECT_EQ(built->GetRecordClassId(), 0u);
	EXPECT_EQ(built->GetRecordNumber(), 0);
	// Only building records make ships.
	EXPECT_EQ(CreateAdvMapShip(game.world, NHeroTest::MakeRecord<NDb::SAdvMapHero>(3), nullptr, placement), nullptr);
}

// The models and owner ids of the meshes a render visit draws.
std::vector<std::pair<NDb::SModel *, int32_t>> DrawnMeshes(NVisit::IVisObj *object)
{
	NRenderTest::CRecordingRenderVisitor visitor;
	object->Visit(static_cast<NVisit::IRenderVisitor *>(&visitor));
	std::vector<std::pair<NDb::SModel *, int32_t>> meshes;
	for (const NRenderTest::SRenderCall &call : visitor.calls)
	{
		// A recorded call can carry an animated mesh, a static mesh or a terrain object. The casts
		// give null for a command of another type, so each form is read from its own place.
		if (auto *animated = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(call.command.GetPtr()))
			meshes.emplace_back(animated->GetModel(), animated->GetOwnerId());
		if (auto *fixed = dynamic_cast<NVisit::CRenderCmdMeshStatic *>(call.command.GetPtr()))
			meshes.emplace_back(fixed->GetModel(), fixed->GetOwnerId());
		// A terrain object has its model in the call itself, and the second value of the pair is
		// then the geometry selector.
		if (call.kind == NRenderTest::SRenderCall::TERRAIN_OBJECT)
			meshes.emplace_back(call.model, call.geometrySelector);
	}
	return meshes;
}

TEST_F(AdvMapShipTest, AHeroAboardIsDrawnAsItsShipWithItsPlayersId)
{
	SHarbour game;
	NDb::SModel *shipModel = NHeroTest::MakeRecord<NDb::SModel>(SHIP_MODEL);
	// On foot, none of the hero's meshes may use the ship's model. This makes the check after
	// boarding show a real change.
	for (const auto &mesh : DrawnMeshes(game.hero))
		EXPECT_NE(mesh.first, shipModel);
	game.Board();
	const auto meshes = DrawnMeshes(game.hero);
	// Without this the loop below would pass on an empty list and prove nothing.
	ASSERT_FALSE(meshes.empty());
	for (const auto &mesh : meshes)
	{
		EXPECT_EQ(mesh.first, shipModel);
		// 1 is the human player's number, so the ship is drawn with the id of the hero's player.
		EXPECT_EQ(mesh.second, 1);
	}
	// The ship itself draws nothing while it carries the hero.
	EXPECT_TRUE(DrawnMeshes(game.ship).empty());
}

// Saves of the current format and of format version 1 (no element counts).
class ShipSaveTest : public AdvMapShipTest, public ::testing::WithParamInterface<uint8_t>
{
};

TEST_P(ShipSaveTest, AWorldSavedWithAHeroAboardLoadsAboard)
{
	SHarbour game;
	game.Board();
	std::vector<uint8_t> bytes = SaveWorld(&game.tracker, &game.world);
	// The version chunk comes first: id 4, length 4, then the version.
	ASSERT_EQ(bytes[0], 4);
	// This byte holds the version number, 4 for a fresh save. Checking it first makes sure that
	// the next line patches the version and not some other data.
	ASSERT_EQ(bytes[2], 4);
	// With the parameter 4 the bytes stay as they were saved; with 1 the same content is read as
	// format version 1.
	bytes[2] = GetParam();
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	LoadWorld(bytes, &loadedTracker, &loadedWorld);
	ASSERT_TRUE(IsValid(loadedWorld));
	// The sizes are asserted, not just expected, because element 0 of both lists is used right
	// after.
	ASSERT_EQ(loadedWorld->GetHeroesOnMap().size(), 1u);
	ASSERT_EQ(loadedWorld->GetShips().size(), 1u);
	CAdvMapHero *hero = dynamic_cast<CAdvMapHero *>(loadedWorld->GetHeroesOnMap()[0].GetPtr());
	CAdvMapShip *ship = dynamic_cast<CAdvMapShip *>(loadedWorld->GetShips()[0].GetPtr());
	ASSERT_NE(hero, nullptr);
	ASSERT_NE(ship, nullptr);
	EXPECT_EQ(hero->GetShip(), ship);
	EXPECT_EQ(ship->GetHero(), static_cast<IAdvMapHero *>(hero));
	// The owner is compared with the loaded world's own player. Comparing with game.human would
	// fail, since loading creates new objects.
	EXPECT_EQ(ship->GetOwner(), loadedWorld->GetPlayer(1));
	EXPECT_FALSE(ship->IsEnabled());
	// Loaded and original land alike.
	for (CAdvMapHero *walker : {game.hero, hero})
	{
		walker->GetHero()->SetMovementPoints(1000);
		walker->SetWalkPath(Path({SHIP_CELL, TCell(19, 4), TCell(20, 5), TCell(20, 6)}));
		// Each hero starts at the time of his own world, as the two worlds keep separate clocks.
		walker->StartMove(walker->GetWorld()->GetWorldTime());
		// The time is moved on directly because the loaded world has no SHeroWorld around it to
		// advance it. Both worlds get the same steps of SEGMENT, which keeps their states
		// comparable.
		for (int i = 0; i < 100 && walker->IsMoving(); ++i)
			dynamic_cast<CWorld *>(walker->GetWorld())->SetWorldTime(walker->GetWorld()->GetWorldTime() + SEGMENT);
	}
	// Both trackers commit the landing before their checksums are read, so that the same stage is
	// compared.
	game.tracker->CommitVersion();
	loadedTracker->CommitVersion();
	EXPECT_EQ(hero->GetTile(), TCell(20, 6));
	EXPECT_EQ(game.hero->GetTile(), TCell(20, 6));
	EXPECT_EQ(ship->GetOwner(), nullptr);
	EXPECT_EQ(ship->GetTile(), TCell(20, 5));
	// The checksums are compared only for a save read in its own version. For version 1 the
	// positions and the owner are the check.
	if (GetParam() == 4)
	{
		EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
	}
}

INSTANTIATE_TEST_SUITE_P(FormatVersions, ShipSaveTest, ::testing::Values(uint8_t(4), uint8_t(1)));

// The world and a command written together, as a replay keeps them.
template <class TCmd>
void SaveAndLoadWithCommand(SHeroWorld *game, CObj<TCmd> *command, CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world,
	CObj<TCmd> *loaded)
{
	CMemoryStream stream;
	{
		// The inner block releases the saver before the stream is rewound and read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game->tracker);
		saver->AddObj(2, &game->world);
		// The command goes through the same saver as the world. Its references therefore lead to
		// the loaded world's objects after loading, not to copies of their own.
		saver->AddObj(3, command);
	}
	stream.Seek(0);
	CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
	// The ids 1 to 3 match those used for writing: tracker, world, command.
	loader->AddObj(1, tracker);
	loader->AddObj(2, world);
	loader->AddObj(3, loaded);
}

// Two rounds of the same idea: a command is saved with its world, loaded and executed, and the
// effect must show in the loaded world while the original stays as it was.
TEST_F(AdvMapShipTest, SavedCommandsActOnTheLoadedWorld)
{
	SHeroWorld game;
	NDb::SAdvMapShipyard *record = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(6);
	record->shared = NHeroTest::MakeRecord<NDb::SAdvMapShipyardShared>(5);
	record->shipOffset = CTPoint<int32_t>(4, 0);
	SMapPlacement placement;
	placement.vPosition = game.Centre(TCell(14, 3));
	CAdvMapShipyard *shipyard = game.Place(new CAdvMapShipyard(game.world, record, record->shared, placement));
	SResources stock;
	// Exactly the price of a ship, 1000 gold and 10 wood, so the loaded player must end with empty
	// resources.
	stock.nGold = 1000;
	stock.nWood = 10;
	game.human->SetResources(stock);
	CObj<CBuildShipCmd> build = new CBuildShipCmd(game.world, game.human, shipyard);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<CBuildShipCmd> loadedBuild;
	SaveAndLoadWithCommand(&game, &build, &tracker, &world, &loadedBuild);
	ASSERT_TRUE(IsValid(loadedBuild));
	// The loaded command runs with the loaded tracker, which belongs to the world it changes.
	EXPECT_TRUE(ExecuteCommand(tracker, loadedBuild));
	EXPECT_NE(world->FindShipAt(SHIP_CELL, 0), nullptr);
	EXPECT_EQ(world->GetPlayer(1)->GetResources(), SResources());
	EXPECT_EQ(game.world->FindShipAt(SHIP_CELL, 0), nullptr);

	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(9, 12)));
	// One step of time puts the hero under way before the save, so the cancel command has a walk
	// to stop.
	game.Advance();
	CObj<CCancelActionCmd> cancel = new CCancelActionCmd(game.world, hero);
	CObj<CCancelActionCmd> loadedCancel;
	// The second load reuses tracker and world, which from here on refer to the newly loaded state
	// with the hero in it.
	SaveAndLoadWithCommand(&game, &cancel, &tracker, &world, &loadedCancel);
	ASSERT_TRUE(IsValid(loadedCancel));
	EXPECT_TRUE(ExecuteCommand(tracker, loadedCancel));
	CAdvMapHero *loadedHero = dynamic_cast<CAdvMapHero *>(world->GetHeroesOnMap()[0].GetPtr());
	ASSERT_NE(loadedHero, nullptr);
	EXPECT_TRUE(loadedHero->IsStopRequested());
	EXPECT_FALSE(hero->IsStopRequested());
}

TEST_F(AdvMapShipTest, AClonedShipSnapshotsAsTheOriginalAndResetEmptiesIt)
{
	SHarbour game;
	game.Board();
	const CObj<CObjectBase> clone(game.ship->Clone());
	// Writes an object's state without chunks and returns the bytes. Both ships are written with
	// the same tracker, so a difference in the bytes means a difference in state.
	auto snapshot = [&](CObjectBase *object) {
		CMemoryStream stream;
		{
			const CObj<CChunklessSerializer> saver = new CChunklessSerializer(game.tracker, &stream, CHUNKLESS_WRITE);
			object->Serialize(*saver);
		}
		return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
	};
	EXPECT_EQ(snapshot(game.ship), snapshot(clone));
	CAdvMapShip *copy = dynamic_cast<CAdvMapShip *>(clone.GetPtr());
	ASSERT_NE(copy, nullptr);
	// The clone refers to the same hero and owner as the original; they are not cloned along with
	// it.
	EXPECT_EQ(copy->GetHero(), static_cast<IAdvMapHero *>(game.hero));
	EXPECT_EQ(copy->GetOwner(), game.human.GetPtr());
	// Only the copy is emptied, after which hero, owner and type must all be null.
	copy->DestroyContents();
	EXPECT_EQ(copy->GetHero(), nullptr);
	EXPECT_EQ(copy->GetOwner(), nullptr);
	EXPECT_EQ(copy->GetShared(), nullptr);
}

// ---- Ships built at a shipyard ------------------------------------------------------------

struct SBuildCase
{
	// Becomes the last part of the test's name, so it has to be unique and made of letters, digits
	// or underscores.
	const char *name;
	int32_t gold;
	int32_t wood;
	// False leaves the ship type out of the records, so there is nothing to build from.
	bool shipRecord;
	bool shipStanding;
	bool built;
};

class BuildShipTest : public AdvMapShipTest, public ::testing::WithParamInterface<SBuildCase>
{
};

TEST_P(BuildShipTest, TheCommandPaysAndLaunchesOrRefusesUnchanged)
{
	const SBuildCase &c = GetParam();
	if (!c.shipRecord)
	{
		// Clearing the cache drops what SetUp registered, including the ship type, and
		// InstallWorldRecords restores the records a world needs. Both have to happen before the
		// world is created below.
		NDb::ClearCache();
		InstallWorldRecords();
	}
	SHeroWorld game;
	NDb::SAdvMapShipyardShared *type = NHeroTest::MakeRecord<NDb::SAdvMapShipyardShared>(5);
	NDb::SAdvMapShipyard *record = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(6);
	record->shared = type;
	record->shipOffset = CTPoint<int32_t>(4, 0);
	SMapPlacement placement;
	placement.vPosition = game.Centre(TCell(14, 3));
	CAdvMapShipyard *shipyard = game.Place(new CAdvMapShipyard(game.world, record, type, placement));
	const TCell launch = shipyard->GetShipCell(game.world);
	EXPECT_EQ(launch, SHIP_CELL);
	if (c.shipStanding)
		game.AddShip(launch);
	// Counted after the optional ship was placed: in the CellTaken case it is 1, and a refusal
	// must leave it at 1.
	const size_t shipsBefore = game.world->GetShips().size();
	SResources stock;
	stock.nGold = c.gold;
	stock.nWood = c.wood;
	// Ore is no part of the price, so it must come through unchanged whether the ship is built or
	// not.
	stock.nOre = 3;
	game.human->SetResources(stock);

	const CObj<CBuildShipCmd> command = new CBuildShipCmd(game.world, game.human, shipyard);
	EXPECT_EQ(ExecuteCommand(game.tracker, command), c.built);
	if (!c.built)
	{
		EXPECT_EQ(game.human->GetResources(), stock);
		EXPECT_EQ(game.world->GetShips().size(), shipsBefore);
		return;
	}
	// What should be left is worked out from the price: 5000 gold and 30 wood become 4000 and 20,
	// with the 3 ore untouched.
	SResources rest = stock;
	rest.nGold -= 1000;
	rest.nWood -= 10;
	EXPECT_EQ(game.human->GetResources(), rest);
	CAdvMapShip *ship = dynamic_cast<CAdvMapShip *>(game.world->FindShipAt(launch, 0));
	ASSERT_NE(ship, nullptr);
	EXPECT_EQ(ship->GetOwner(), nullptr);
	EXPECT_EQ(ship->GetShared(), static_cast<NDb::SAdvMapObjectBaseShared *>(ShipType()));
	EXPECT_EQ(ship->GetShipRecord(), nullptr);
	EXPECT_TRUE(ship->IsEnabled());
	// The world's list of ships and the floor's interactive objects are looked up separately, so
	// the new ship has to be found in both.
	bool onFloor = false;
	for (const CPtr<IAdvMapObject> &object : game.Floor()->GetInteractiveObjects())
		onFloor = onFloor || object.GetPtr() == static_cast<IAdvMapObject *>(ship);
	EXPECT_TRUE(onFloor);
}

// Each refused case breaks a single condition. OneGoldShort has 999 gold but 20 wood, NoWood has 9
// wood, one below the price, and the last two can pay but lack the record or the free cell.
INSTANTIATE_TEST_SUITE_P(Cases, BuildShipTest,
	::testing::Values(SBuildCase{"Affordable", 1000, 10, true, false, true}, SBuildCase{"MoreThanEnough", 5000, 30, true, false, true},
		SBuildCase{"OneGoldShort", 999, 20, true, false, false}, SBuildCase{"NoWood", 1000, 9, true, false, false},
		SBuildCase{"NoShipRecord", 1000, 10, false, false, false}, SBuildCase{"CellTaken", 1000, 10, true, true, false}),
	[](const ::testing::TestParamInfo<SBuildCase> &info) { return std::string(info.param.name); });

TEST_F(AdvMapShipTest, BuildingAtAShipyardThatIsGoneIsRefused)
{
	SHeroWorld game;
	SResources stock;
	// More than enough for a ship, so the refusals below cannot come from the price.
	stock.nGold = 5000;
	stock.nWood = 50;
	game.human->SetResources(stock);
	// A ship stands in for an object of the wrong kind; the second command then has neither player
	// nor object. Both must be refused without a charge.
	CAdvMapShip *notAShipyard = game.AddShip(TCell(20, 3));
	const CObj<CBuildShipCmd> wrong = new CBuildShipCmd(game.world, game.human, notAShipyard);
	EXPECT_FALSE(ExecuteCommand(game.tracker, wrong));
	const CObj<CBuildShipCmd> none = new CBuildShipCmd(game.world, nullptr, nullptr);
	EXPECT_FALSE(ExecuteCommand(game.tracker, none));
	EXPECT_EQ(game.human->GetResources(), stock);
}
} // namespace
