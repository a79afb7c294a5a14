// The open town: the scene of its type, its building models following the
// levels built, its heroes, and the enter-town command that creates it for a
// human player (and not for a computer one), rolled back and saved with the world.
#include <gtest/gtest.h>

#include <string>

#include "world/advmap/enter_town_cmd.h"
#include "world/game/tests/town_test_support.h"
#include "world/game/tests/world_test_game.h"
#include "world/kingdom/town.h"
#include "world/state/world_cmd.h"

namespace
{
using namespace NWorld;
using namespace NWorldTest;
using namespace NTownTest;

class TownTest : public CWorldRecordsTest
{
protected:
	void SetUp() override
	{
		CWorldRecordsTest::SetUp();
		scenery = new CSceneryFixture;
		game = new SGame;
		town = Place(game->world, 0, new CTownStandIn(game->world, TCell(12, 14), game->human, TOWN_TYPE));
		game->human->AddTown(town);
		town->SetLevel("town_hall", 2);
		town->SetLevel("fort", 2);
		town->SetLevel("mage_guild", 0);
		town->SetLevel("tavern", 5);
		town->SetLevel("marketplace", 1);
		game->tracker->CommitVersion();
	}
	void TearDown() override
	{
		town = nullptr;
		delete game;
		delete scenery;
		CWorldRecordsTest::TearDown();
	}

	CRMVersionTracker *Tracker() const { return game->tracker; }
	bool IsChanged(CRMBase *object) const { return Tracker()->IsChanged(object->GetObjectID()); }
	bool Enter(IAdvMapHero *hero, IAdvMapTown *target, IPlayer *player)
	{
		return ExecuteCommand(Tracker(), new CEnterTownCmd(game->world, hero, target, player));
	}
	CTown *OpenTown(IPlayer *player) const { return dynamic_cast<CTown *>(player->GetTown()); }
	CArenaTownModObject *Model(CTown *view, const char *name) const
	{
		return view->GetArenaObjectSet()->FindModObject(name);
	}

	CSceneryFixture *scenery = nullptr;
	SGame *game = nullptr;
	CPtr<CTownStandIn> town;
};

TEST_F(TownTest, TheTownShowsTheSceneOfItsTypeWithItsBuildingsRaised)
{
	CObj<CTown> view = new CTown(Tracker(), town);
	Tracker()->CommitVersion();
	EXPECT_EQ(Tracker()->GetObject(view->GetObjectID()), static_cast<CRMBase *>(view.GetPtr()));
	EXPECT_EQ(view->GetAdvMapTown(), static_cast<IAdvMapTown *>(town.GetPtr()));
	ASSERT_NE(view->GetArenaDesc(), nullptr);
	EXPECT_EQ(view->GetArenaDesc()->GetRecordNumber(), TOWN_TYPE);
	EXPECT_TRUE(view->GetArenaObjectSet()->AreLightsEnabled());

	struct SCase
	{
		const char *building;
		int32_t expectedState;
	};
	const SCase cases[] = {
		{"town_hall", 2},  // built to 2, shown at 1 by the scenery: raised
		{"fort", 3},       // built to 2, shown at 3: never lowered
		{"mage_guild", 0}, // not built
		{"tavern", 1},     // built to 5, looks only up to 1: its last look
	};
	for (const SCase &c : cases)
		EXPECT_EQ(StateOf(view, c.building), c.expectedState) << c.building;
	// The marketplace has no model; nothing else turned up.
	EXPECT_EQ(view->FindModObject("marketplace"), nullptr);

	// A town whose type has no scenery opens without a scene.
	CPtr<CTownStandIn> bare = Place(game->world, 0, new CTownStandIn(game->world, TCell(4, 4), game->human, 99));
	bare->SetLevel("town_hall", 1);
	CObj<CTown> bareView = new CTown(Tracker(), bare);
	EXPECT_EQ(bareView->GetObjectSet(), nullptr);
	bareView->SyncBuildings();
	EXPECT_EQ(bareView->GetAdvMapTown(), static_cast<IAdvMapTown *>(bare.GetPtr()));
}

TEST_F(TownTest, UpgradesRaiseTheirModelsFromTheSceneTime)
{
	CObj<CTown> view = new CTown(Tracker(), town);
	ITown *open = view;
	struct SStep
	{
		const char *building;
		int32_t level;
		int32_t sceneTime;
		int32_t expectedState;
		int32_t expectedChangeTime;
		bool changes;
	};
	const SStep steps[] = {
		{"mage_guild", 1, 1500, 1, 1500, true}, // built
		{"mage_guild", 2, 2100, 2, 2100, true}, // upgraded
		{"mage_guild", 4, 2600, 2, 2100, false}, // beyond its looks: stays at its last
		{"fort", 1, 3000, 3, 0, false},          // a lower level never lowers the look
		{"town_hall", 3, 3500, 3, 3500, true},
	};
	for (const SStep &step : steps)
	{
		SCOPED_TRACE(step.building + std::to_string(step.level));
		view->SetTime(step.sceneTime);
		town->SetLevel(step.building, step.level);
		Tracker()->CommitVersion();
		open->SyncBuildings();
		CArenaTownModObject *model = Model(view, step.building);
		EXPECT_EQ(model->GetState(), step.expectedState);
		EXPECT_EQ(model->GetChangeTime(), step.expectedChangeTime);
		EXPECT_EQ(IsChanged(model), step.changes);
		EXPECT_EQ(IsChanged(view->GetArenaObjectSet()), step.changes);
	}
	// The other models stayed where they were.
	EXPECT_EQ(StateOf(view, "tavern"), 1);
	EXPECT_EQ(Model(view, "tavern")->GetChangeTime(), 0);
}

TEST_F(TownTest, TheHeroesSeatedInTheTownAreItsHeroes)
{
	CObj<CTown> view = new CTown(Tracker(), town);
	ITown *open = view;
	EXPECT_EQ(open->GetHero(true), nullptr);
	EXPECT_EQ(open->GetHero(false), nullptr);
	CHero *garrison = game->humanHero->GetHero();
	CHero *visiting = game->computerHero->GetHero();
	town->SetHero(garrison, true);
	town->SetHero(visiting, false);
	EXPECT_EQ(open->GetHero(true), garrison);
	EXPECT_EQ(open->GetHero(false), visiting);
	town->SetHero(nullptr, true);
	EXPECT_EQ(open->GetHero(true), nullptr);
	CObj<CTown> empty = new CTown(Tracker(), nullptr);
	EXPECT_EQ(empty->GetHero(false), nullptr);
}

TEST_F(TownTest, AHumanHeroEntersAndTheTownOpens)
{
	CHero *hero = game->humanHero->GetHero();
	ASSERT_TRUE(Enter(game->humanHero, town, nullptr));
	EXPECT_EQ(town->nVisits, 1);
	EXPECT_EQ(town->GetHero(false), hero);
	// Held, so that the town opened next cannot take its place in memory.
	CPtr<CTown> open = OpenTown(game->human);
	ASSERT_NE(open, nullptr);
	EXPECT_EQ(open->GetAdvMapTown(), static_cast<IAdvMapTown *>(town.GetPtr()));
	EXPECT_EQ(open->GetVersionTracker(), Tracker());
	EXPECT_EQ(open->GetHero(false), hero);
	EXPECT_EQ(open->GetArenaDesc()->GetRecordNumber(), TOWN_TYPE);
	EXPECT_EQ(StateOf(open, "town_hall"), 2);

	// The place is taken now: a second hero is turned away and nothing changes.
	game->Segment();
	const int32_t crc = Tracker()->GetCRC();
	EXPECT_FALSE(Enter(game->computerHero, town, nullptr));
	EXPECT_EQ(town->GetHero(false), hero);
	EXPECT_EQ(town->nVisits, 1);
	EXPECT_EQ(Tracker()->GetCRC(), crc);

	// The player opens the town again from the town list, without a hero.
	ASSERT_TRUE(Enter(nullptr, town, game->human));
	EXPECT_NE(OpenTown(game->human), open.GetPtr());
	EXPECT_EQ(town->nVisits, 1);
}

TEST_F(TownTest, AComputerPlayerEntersWithoutATownView)
{
	CHero *hero = game->computerHero->GetHero();
	ASSERT_TRUE(Enter(game->computerHero, town, nullptr));
	EXPECT_EQ(town->GetHero(false), hero);
	EXPECT_EQ(town->nVisits, 1);
	EXPECT_EQ(game->computer->GetTown(), nullptr);
	EXPECT_EQ(game->human->GetTown(), nullptr);
	ASSERT_TRUE(Enter(nullptr, town, game->computer));
	EXPECT_EQ(game->computer->GetTown(), nullptr);
}

TEST_F(TownTest, EnteringIsRefusedWithoutTownOrPlayer)
{
	const int32_t crc = Tracker()->GetCRC();
	EXPECT_FALSE(Enter(game->humanHero, nullptr, game->human));
	EXPECT_FALSE(Enter(nullptr, town, nullptr));
	CObj<CEnterTownCmd> withoutWorld = new CEnterTownCmd(nullptr, game->humanHero, town, nullptr);
	EXPECT_FALSE(withoutWorld->Execute());
	EXPECT_EQ(Tracker()->GetCRC(), crc);
	EXPECT_EQ(town->nVisits, 0);
	EXPECT_EQ(game->human->GetTown(), nullptr);
}

TEST_F(TownTest, ATrialEntryLeavesTheChecksumUnchanged)
{
	game->Segment();
	const int32_t crc = Tracker()->GetCRC();
	const int32_t nextId = Tracker()->GetNextObjectID();
	CObj<CEnterTownCmd> trial = new CEnterTownCmd(game->world, game->humanHero, town, nullptr);
	EXPECT_TRUE(TryExecuteCommand(Tracker(), trial));
	EXPECT_EQ(Tracker()->GetCRC(), crc);
	EXPECT_EQ(Tracker()->GetNextObjectID(), nextId);
	EXPECT_EQ(game->human->GetTown(), nullptr);
	EXPECT_EQ(town->GetHero(false), nullptr);
	EXPECT_EQ(town->nVisits, 0);

	// The same command still runs for real afterwards.
	EXPECT_TRUE(ExecuteCommand(Tracker(), trial));
	EXPECT_NE(OpenTown(game->human), nullptr);
}

TEST_F(TownTest, TheOpenTownIsSavedWithTheWorld)
{
	ASSERT_TRUE(Enter(game->humanHero, town, nullptr));
	CTown *open = OpenTown(game->human);
	open->SetTime(4000);
	town->SetLevel("mage_guild", 1);
	open->SyncBuildings();
	game->Segment();
	const int32_t crc = Tracker()->GetCRC();

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	LoadWorld(SaveWorld(&game->tracker, &game->world), &loadedTracker, &loadedWorld);
	ASSERT_TRUE(IsValid(loadedWorld));
	EXPECT_EQ(loadedTracker->GetCRC(), crc);
	EXPECT_EQ(ResnapshotCRC(loadedTracker), crc);

	CTown *loaded = OpenTown(loadedWorld->GetPlayer(1));
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetObjectID(), open->GetObjectID());
	EXPECT_EQ(loaded->GetVersionTracker(), loadedTracker.GetPtr());
	CTownStandIn *loadedTown = dynamic_cast<CTownStandIn *>(loaded->GetAdvMapTown());
	ASSERT_NE(loadedTown, nullptr);
	EXPECT_EQ(loadedTown->GetObjectID(), town->GetObjectID());
	EXPECT_EQ(loaded->GetHero(false)->GetObjectID(), game->humanHero->GetHero()->GetObjectID());
	EXPECT_EQ(loaded->GetArenaDesc()->GetRecordNumber(), TOWN_TYPE);
	EXPECT_EQ(loaded->GetTime(), 4000);
	for (const char *building : {"town_hall", "fort", "mage_guild", "tavern"})
		EXPECT_EQ(StateOf(loaded, building), StateOf(open, building)) << building;
	EXPECT_EQ(Model(loaded, "mage_guild")->GetChangeTime(), 4000);

	// Both go on alike: the next upgrade raises the same model on each.
	for (CTownStandIn *each : {town.GetPtr(), loadedTown})
		each->SetLevel("mage_guild", 2);
	open->SyncBuildings();
	loaded->SyncBuildings();
	game->tracker->CommitVersion();
	loadedTracker->CommitVersion();
	EXPECT_EQ(StateOf(loaded, "mage_guild"), 2);
	EXPECT_EQ(loadedTracker->GetCRC(), game->tracker->GetCRC());
}
} // namespace
