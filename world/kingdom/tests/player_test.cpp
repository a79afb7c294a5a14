// The player: resources and income, heroes and the hero pool, towns and the
// open town, visited sets, explored maps, the marks its changes leave, and a
// game of two heroes built from the demo records saved and loaded through
// the chunked saver with equal checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/data_stream.h"
#include "fileio/record_source.h"
#include "fileio/structure_saver.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/player.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/rules/hero_rules.h"

using namespace NHeroTest;

// The stand-ins are saved with the game in the round-trip test.
REGISTER_CLASS(0x7E57C001, NHeroTest::CTestWorld)
REGISTER_CLASS(0x7E57C002, NHeroTest::CTestFloor)
REGISTER_CLASS(0x7E57C003, NHeroTest::CTestTerrain)
REGISTER_CLASS(0x7E57C004, NHeroTest::CTestMapObject)
REGISTER_CLASS(0x7E57C005, NHeroTest::CTestMapHero)
REGISTER_CLASS(0x7E57C006, NHeroTest::CTestTown)
REGISTER_CLASS(0x7E57C007, NHeroTest::CTestOpenTown)

namespace
{
// Fixture for the player tests. Each test gets a fresh game with one human and one computer
// player, so no marks, incomes or pool contents carry over from one test to the next.
class PlayerTest : public CRecordsTest
{
protected:
	SGame game;

	// The concrete player behind the interface pointer; the tests use it for the change checks and
	// for calls such as LeaveTown and ExitTown.
	CPlayer *Human() const { return game.Human(); }
	// Makes a hero already in the player's list. It has no creatures and brings 250 gold of
	// income, numbers the tests below build on.
	CObj<CHero> Hero(IPlayer *player) { return CreateHeroForPlayer(player, game.tracker, HeroInfo()); }
	// Counts the revealed cells of the whole map, so a test can check a disc's exact size and
	// notice stray cells that single-cell checks would miss.
	int CountExplored(const CRMBoolArray2D *map) const
	{
		int count = 0;
		for (int y = 0; y < map->GetHeight(); ++y)
			for (int x = 0; x < map->GetWidth(); ++x)
				count += map->IsExplored(x, y) ? 1 : 0;
		return count;
	}
};
} // namespace

TEST_F(PlayerTest, CreatedPlayersJoinTheWorld)
{
	ASSERT_EQ(game.world->players.size(), 2u);
	EXPECT_EQ(game.world->players[0], game.human.GetPtr());
	EXPECT_EQ(game.human->GetID(), 1);
	EXPECT_EQ(game.computer->GetID(), 2);
	EXPECT_TRUE(game.human->IsHuman());
	EXPECT_FALSE(game.computer->IsHuman());
	EXPECT_EQ(game.computer->GetKind(), PLAYER_COMPUTER);
	EXPECT_TRUE(game.human->GetFlag());
	// Both the player and its test share one tracker; commits, rollbacks and checksums below all
	// go through it.
	EXPECT_EQ(game.human->GetVersionTracker(), game.tracker.GetPtr());
	EXPECT_NE(Human()->GetObjectID(), 0);
	EXPECT_TRUE(game.human->GetResources().IsZero());
	EXPECT_TRUE(game.human->GetIncome().IsZero());
	EXPECT_EQ(game.human->GetLastPooledHero(), nullptr);
	// Explored maps do not exist until InitExploredMaps builds them, so asking earlier gives null
	// rather than an empty map.
	EXPECT_EQ(game.human->GetExploredMap(0), nullptr);
}

TEST_F(PlayerTest, SettersMarkOnlyRealChanges)
{
	const SResources stock(10, 10, 5, 5, 5, 5, 20000);
	game.human->SetResources(stock);
	EXPECT_TRUE(game.IsChanged(Human()));
	EXPECT_EQ(game.human->GetResources(), stock);
	// The commit clears the changed mark. Without it the mark left by the first SetResources would
	// hide whether the repeated calls below set one themselves.
	game.tracker->CommitVersion();
	game.human->SetResources(stock);
	// Each call from here to SetTown asks for the state the player already has: flag set, income
	// zero, no such town, no weekly visits, no open town. None may mark the player, since a mark
	// means a new snapshot.
	game.human->SetFlag(true);
	game.human->SetIncome(SResources());
	game.human->RemoveTown(nullptr);
	game.human->ClearWeeklyVisits();
	game.human->SetTown(nullptr);
	EXPECT_FALSE(game.IsChanged(Human()));
	game.human->SetVisited(7);
	EXPECT_TRUE(game.IsChanged(Human()));
	game.tracker->CommitVersion();
	// A visit already in the set is a duplicate and leaves no mark, unlike the first one above.
	game.human->SetVisited(7);
	EXPECT_FALSE(game.IsChanged(Human()));
}

TEST_F(PlayerTest, VisitedSetsAndTheWeeklyClear)
{
	// Lasting and weekly visits are separate sets: 4 is known only to the weekly one, and the
	// weekly clear must leave 3 in the lasting one.
	game.human->SetVisited(3);
	game.human->SetVisitedThisWeek(4);
	game.human->SetVisitedThisWeek(5);
	EXPECT_TRUE(game.human->IsVisited(3));
	EXPECT_FALSE(game.human->IsVisited(4));
	EXPECT_TRUE(game.human->IsVisitedThisWeek(4));
	game.human->ClearWeeklyVisits();
	EXPECT_FALSE(game.human->IsVisitedThisWeek(4));
	EXPECT_FALSE(game.human->IsVisitedThisWeek(5));
	EXPECT_TRUE(game.human->IsVisited(3));
}

TEST_F(PlayerTest, HeroesBringTheirIncomeAndTakeItAlongWhenRemoved)
{
	CObj<CHero> first = Hero(game.human);
	CObj<CHero> second = Hero(game.human);
	EXPECT_EQ(game.human->GetIncome().nGold, 500);
	// The income follows the artifact at once: two heroes at 250 make 500, and kind 27 adds 1000,
	// giving 1500.
	second->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(27)), -1);
	EXPECT_EQ(game.human->GetIncome().nGold, 1500);
	// The hero takes away its own 250 and the artifact's 1000, so 1500 falls to 250. A removal
	// that forgot the artifact would leave 1250.
	game.human->RemoveHero(second);
	EXPECT_EQ(game.human->GetIncome().nGold, 250);
	ASSERT_EQ(game.human->GetHeroes().size(), 1u);
	EXPECT_EQ(game.human->GetHeroes()[0], first.GetPtr());
	game.human->RemoveHero(second); // not one of the heroes any more
	EXPECT_EQ(game.human->GetIncome().nGold, 250);
	game.human->RemoveHero(first);
	EXPECT_TRUE(game.human->GetIncome().IsZero());
}

TEST_F(PlayerTest, RemovedHeroesLeaveTheirTowns)
{
	CObj<CTestTown> towns[3] = {new CTestTown(game.tracker), new CTestTown(game.tracker), new CTestTown(game.tracker)};
	for (const CObj<CTestTown> &town : towns)
		game.human->AddTown(town);
	game.human->RemoveTown(towns[1]);
	// The second removal finds nothing and must not take out a neighbour; the remaining towns keep
	// their order, 0 then 2.
	game.human->RemoveTown(towns[1]);
	ASSERT_EQ(game.human->GetTowns().size(), 2u);
	EXPECT_EQ(game.human->GetTowns()[0], towns[0].GetPtr());
	EXPECT_EQ(game.human->GetTowns()[1], towns[2].GetPtr());

	CObj<CHero> hero = Hero(game.human);
	CObj<CHero> other = Hero(game.human);
	// A town has two hero places, picked by the flag. The same hero is put in both to show that
	// removal searches both, while the other hero in the third town must stay.
	towns[0]->SetHero(hero, true);
	towns[0]->SetHero(hero, false);
	towns[2]->SetHero(other, false);
	game.human->RemoveHero(hero);
	EXPECT_EQ(towns[0]->GetHero(true), nullptr);
	EXPECT_EQ(towns[0]->GetHero(false), nullptr);
	EXPECT_EQ(towns[2]->GetHero(false), other.GetPtr());
	// A hero that is no longer the player's still leaves the town places.
	towns[2]->SetHero(hero, true);
	// The hero left the player's list above, so clearing the town places must not depend on
	// finding it there.
	game.human->RemoveHero(hero);
	EXPECT_EQ(towns[2]->GetHero(true), nullptr);
}

TEST_F(PlayerTest, ThePoolKeepsDismissedHeroesForHire)
{
	CObj<CHero> hero = Hero(game.human);
	CObj<CHero> veteran = Hero(game.human);
	// Slot 6 gets a creature that is not part of the starting army, so the checks below can tell a
	// replaced army from one merely topped up.
	veteran->SetCreature(6, CreateCreature(game.tracker, 13, 4));
	// Pooling also takes a hero off the player's list and its income with it; both heroes pooled
	// leaves no heroes and zero income.
	game.human->PoolHero(hero);
	game.human->PoolHeroWithStartingArmy(veteran);
	EXPECT_TRUE(game.human->GetHeroes().empty());
	EXPECT_TRUE(game.human->GetIncome().IsZero());
	EXPECT_EQ(game.human->GetLastPooledHero(), veteran.GetPtr());
	EXPECT_EQ(veteran->GetStack(6), nullptr);
	EXPECT_EQ(veteran->GetStack(0)->GetCreatureID(), 2);

	// Taking the last pooled hero uncovers the one pooled before it, and the hero's 250 gold comes
	// back with it.
	game.human->TakePooledHero(veteran);
	EXPECT_EQ(game.human->GetLastPooledHero(), hero.GetPtr());
	ASSERT_EQ(game.human->GetHeroes().size(), 1u);
	EXPECT_EQ(game.human->GetIncome().nGold, 250);
	game.human->TakePooledHero(hero);
	EXPECT_EQ(game.human->GetLastPooledHero(), nullptr);
	// With an empty pool the hero is only added.
	CObj<CHero> stranger = Hero(game.computer);
	game.human->TakePooledHero(stranger);
	EXPECT_EQ(game.human->GetHeroes().size(), 3u);
}

TEST_F(PlayerTest, LeavingAndClosingTheOpenTown)
{
	CObj<CTestTown> mapTown = new CTestTown(game.tracker);
	CObj<CHero> hero = Hero(game.human);
	mapTown->SetHero(hero, false);
	mapTown->SetHero(hero, true);
	game.human->SetTown(new CTestOpenTown(game.tracker, mapTown));
	ASSERT_NE(game.human->GetTown(), nullptr);
	// LeaveTown closes the town and clears the hero from the false place only; the same hero in
	// the true place stays.
	Human()->LeaveTown();
	EXPECT_EQ(game.human->GetTown(), nullptr);
	EXPECT_EQ(mapTown->GetHero(false), nullptr);
	EXPECT_EQ(mapTown->GetHero(true), hero.GetPtr());
	Human()->LeaveTown(); // nothing open: nothing happens

	mapTown->SetHero(hero, false);
	game.human->SetTown(new CTestOpenTown(game.tracker, mapTown));
	// ExitTown closes the town too, but leaves the hero in the false place. That is the difference
	// between the two calls.
	Human()->ExitTown();
	EXPECT_EQ(game.human->GetTown(), nullptr);
	EXPECT_EQ(mapTown->GetHero(false), hero.GetPtr());
}

TEST_F(PlayerTest, RevealingDiscsOfCells)
{
	game.human->InitExploredMaps(game.world);
	const CRMBoolArray2D *map = game.human->GetExploredMap(0);
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map->GetWidth(), 32);
	EXPECT_EQ(map->GetHeight(), 32);
	EXPECT_EQ(CountExplored(map), 0);
	EXPECT_EQ(game.human->GetExploredMap(1), nullptr); // the world has one floor

	game.human->RevealArea(0, 10, 10, 0, true);
	EXPECT_EQ(CountExplored(map), 1);
	EXPECT_TRUE(map->IsExplored(10, 10));
	// The last argument false hides the cells again, so the next count starts from an empty map.
	game.human->RevealArea(0, 10, 10, 0, false);
	game.human->RevealArea(0, 16, 16, 5, true);
	// A cell belongs to the disc when dx*dx + dy*dy <= r*r. For radius 5, (21, 16) gives 25 and
	// (20, 19) gives 16 + 9 = 25, both inside; (20, 20) gives 32, outside. In all 81 cells pass.
	EXPECT_EQ(CountExplored(map), 81);
	EXPECT_TRUE(map->IsExplored(21, 16));
	EXPECT_TRUE(map->IsExplored(20, 19));
	EXPECT_FALSE(map->IsExplored(20, 20));
	// Cells outside the map are skipped: a quarter of the disc around the corner.
	game.human->RevealArea(0, 16, 16, 5, false);
	game.human->RevealArea(0, 0, 0, 2, true);
	// Around the corner only dx and dy of zero or more remain: three cells in row 0, two in row 1
	// and one in row 2, 6 together.
	EXPECT_EQ(CountExplored(map), 6);

	// Revealing what is explored already changes nothing.
	const int32_t changes = map->GetChangeCount();
	game.tracker->CommitVersion();
	game.human->RevealArea(0, 0, 0, 1, true);
	// Floors 1 and -1 have no map; such calls are ignored and leave no mark.
	game.human->RevealArea(1, 0, 0, 3, true);
	game.human->RevealArea(-1, 0, 0, 3, true);
	EXPECT_FALSE(game.IsChanged(Human()));
	EXPECT_FALSE(game.IsChanged(map));
	EXPECT_EQ(map->GetChangeCount(), changes);
	game.human->RevealArea(0, 0, 0, 3, true);
	EXPECT_TRUE(game.IsChanged(Human()));
	EXPECT_TRUE(game.IsChanged(map));
	// The change count rises by one for each cell that really flips. The radius 3 quarter has 4 +
	// 3 + 3 + 1 = 11 cells, 6 were explored already, so 5 are new.
	EXPECT_EQ(map->GetChangeCount(), changes + 5);
}

TEST_F(PlayerTest, ExploredMapsStartAroundTheOwnObjectsAndHeroes)
{
	CTestFloor *second = game.world->AddFloor(16, 8);
	// An owned object at cell (20, 20) covering (21, 20) and (18, 20), and an object of the other player.
	CObj<CTestMapObject> mine = new CTestMapObject(game.tracker, CVec3(41, 41, 0), 0, game.human);
	mine->footprint.push_back(CVec2(1, 0));
	// Offsets are in cells, and fractions fall to the lower cell: 20 - 1.5 = 18.5 is column 18,
	// and 20.25 stays in row 20.
	mine->active.push_back(CVec2(-1.5f, 0.25f));
	game.world->floors[0]->objects.push_back(mine.GetPtr());
	CObj<CTestMapObject> theirs = new CTestMapObject(game.tracker, CVec3(11, 41, 0), 0, game.computer);
	game.world->floors[0]->objects.push_back(theirs.GetPtr());
	CObj<CHero> scout = Hero(game.human);
	game.world->PlaceHero(scout, 3, 3, 1);
	CObj<CHero> rival = Hero(game.computer);
	game.world->PlaceHero(rival, 12, 4, 1);

	game.human->InitExploredMaps(game.world);
	// Held by reference, because the maps are built again below: the old map must stay alive for
	// the comparison with its replacement.
	const CObj<CRMBoolArray2D> ground = game.human->GetExploredMap(0);
	const CObj<CRMBoolArray2D> upper = game.human->GetExploredMap(1);
	ASSERT_NE(ground, nullptr);
	ASSERT_NE(upper, nullptr);
	EXPECT_EQ(second->pTerrain->nWidth, upper->GetWidth());
	EXPECT_EQ(upper->GetHeight(), 8);
	// Discs of radius 2 (13 cells) around (21, 20), (20, 20) and (18, 20).
	EXPECT_TRUE(ground->IsExplored(23, 20));
	EXPECT_TRUE(ground->IsExplored(16, 20));
	EXPECT_FALSE(ground->IsExplored(15, 20));
	EXPECT_FALSE(ground->IsExplored(24, 20));
	// Cell (5, 20) lies under the other player's object, and (12, 4) on the upper floor under the
	// rival hero; neither may reveal anything for this player.
	EXPECT_FALSE(ground->IsExplored(5, 20));
	// The three discs overlap, so 39 cells shrink to 26: 8 in row 20, 6 in each row beside it and
	// 3 in each row two away.
	EXPECT_EQ(CountExplored(ground), 26);
	// The hero's disc of radius 5 on the upper floor, cut by the map's edges.
	EXPECT_TRUE(upper->IsExplored(8, 3));
	EXPECT_TRUE(upper->IsExplored(3, 0));
	EXPECT_FALSE(upper->IsExplored(12, 4));
	// The hero at (3, 3) sees rows 0 to 7: 9 cells in its own row, 8 in each of the six rows
	// within three of it and 7 in row 7, so 9 + 48 + 7 = 64.
	EXPECT_EQ(CountExplored(upper), 64);

	// Built again: the maps are replaced, not added to.
	game.human->InitExploredMaps(game.world);
	EXPECT_NE(game.human->GetExploredMap(0), ground);
	EXPECT_EQ(CountExplored(game.human->GetExploredMap(0)), CountExplored(ground));
}

TEST_F(PlayerTest, ATrialOfPlayerChangesRollsBackToTheSameChecksum)
{
	CObj<CHero> hero = Hero(game.human);
	game.human->InitExploredMaps(game.world);
	game.human->SetResources(SResources(5, 5, 5, 5, 5, 5, 5000));
	// The checksum is read after the commit, so it describes exactly the version restored later.
	const int32_t version = game.tracker->CommitVersion();
	const int32_t crc = game.tracker->GetCRC();

	game.human->RevealArea(0, 8, 8, 4, true);
	game.human->PoolHeroWithStartingArmy(hero);
	game.human->SetVisited(11);
	game.human->SetResources(SResources());
	// This replaces the map objects themselves, so the rollback has to bring back the old objects
	// and not only their cells.
	game.human->InitExploredMaps(game.world);
	game.tracker->RestoreVersion(version);

	EXPECT_EQ(game.tracker->GetCRC(), crc);
	ASSERT_EQ(game.human->GetHeroes().size(), 1u);
	EXPECT_EQ(game.human->GetHeroes()[0], hero.GetPtr());
	EXPECT_EQ(game.human->GetLastPooledHero(), nullptr);
	// The hero had no creatures before the trial; the starting army it got on pooling must be gone
	// again.
	EXPECT_EQ(hero->GetStack(0), nullptr);
	EXPECT_FALSE(game.human->IsVisited(11));
	EXPECT_EQ(game.human->GetResources().nGold, 5000);
	EXPECT_EQ(CountExplored(game.human->GetExploredMap(0)), 0);
}

namespace
{
// The demo records of creatures, spells, skills and artifacts, compiled
// from their sources as the data build does.
void LoadDemoRecords()
{
	// The sources are compiled together into one image, which is then read like a data file. The
	// ASSERT macros return only from this function, but a fatal failure during SetUp keeps the
	// test body from running.
	nstl::vector<NDb::SRecordSourceText> sources;
	for (const char *name : {"artifacts.xml", "creatures.xml", "skills.xml", "spells.xml"})
	{
		const std::string path = std::string(ENGINE_SOURCE_DIR) + "/data/records/" + name;
		std::ifstream file(path, std::ios::binary);
		ASSERT_TRUE(file.good()) << path;
		const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		NDb::SRecordSourceText source;
		source.name = name;
		source.text.assign(text.data(), text.size());
		sources.push_back(source);
	}
	nstl::vector<uint8_t> image;
	nstl::string errors;
	ASSERT_TRUE(NDb::CompileRecordSources(sources, &image, &errors)) << errors.c_str();
	CMemoryStream stream;
	stream.Write(image.data(), int(image.size()));
	// Writing left the position at the end of the stream; reading must begin at the start.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	ASSERT_TRUE(saver.StartChunk(1, 1));
	NDb::LoadRecordList(saver);
	saver.FinishChunk();
	// Runs after the whole list is loaded, once all the records are there.
	NDb::PostLoadAll();
}

SHeroInfo DemoHero(const char16_t *name, int32_t heroClass, std::initializer_list<std::pair<int32_t, int32_t>> skills)
{
	SHeroInfo info = HeroInfo(heroClass, 2);
	info.wszName = name;
	for (const auto &skill : skills)
		GiveSkill(&info, skill.first, skill.second);
	return info;
}

// Every object the tracker knows marks itself changed: the next commit
// snapshots them all again from their present state.
void MarkEverything(CRMVersionTracker *tracker)
{
	// Ids start at 1 and the next id is not yet in use. An id may have no object, hence the null
	// check.
	for (int32_t id = 1; id < tracker->GetNextObjectID(); ++id)
		if (CRMBase *object = tracker->GetObject(id))
			object->MarkChanged();
}

// Clears the record cache on both sides of a test, so demo records neither mix with those of other
// tests nor stay behind for them.
class DemoGameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		LoadDemoRecords();
	}
	void TearDown() override { NDb::ClearCache(); }
};
} // namespace

TEST_F(DemoGameTest, TwoHeroesFromTheDemoRecordsSurviveSaveAndLoad)
{
	SGame game;
	game.world->AddFloor(24, 20);
	CObj<CHero> knight = CreateHeroForPlayer(game.human, game.tracker, DemoHero(u"Aldric", 1, {{1, 2}, {3, 1}, {15, 1}}));
	CObj<CHero> wizard = CreateHeroForPlayer(game.human, game.tracker, DemoHero(u"Maelis", 3, {{27, 3}, {35, 1}}));
	for (const auto &stack : {std::pair<int32_t, int32_t>{2, 30}, {5, 12}, {7, 4}})
		knight->AddCreatures(CreateCreature(game.tracker, stack.first, stack.second), -1);
	wizard->AddCreatures(CreateCreature(game.tracker, 11, 6), -1);
	knight->AddWarMachine(CreateWarMachine(game.tracker, 30, 1));
	wizard->AddWarMachine(CreateWarMachine(game.tracker, 31, 2));
	knight->EquipArtifact(new CArtifact(game.tracker, NDb::Get<NDb::SArtifact>(6)), 0);  // kind 12
	wizard->EquipArtifact(new CArtifact(game.tracker, NDb::Get<NDb::SArtifact>(12)), -1); // kind 27
	// Called after the creatures are in place, since the maximum depends on the slowest of them;
	// the check below works it out independently.
	knight->RecomputeMaxMovement(0);
	game.world->PlaceHero(knight, 4, 5, 0);
	game.world->PlaceHero(wizard, 15, 12, 1);
	// Called after both heroes are placed, because the maps start from where they stand.
	game.human->InitExploredMaps(game.world);
	game.human->SetResources(SResources(20, 20, 10, 10, 10, 10, 30000));
	game.human->SetVisited(101);
	game.human->SetVisitedThisWeek(202);
	knight->SetVisitedAt(4, 6, CHero::SVisitBonus{game.world->floors[0].GetPtr(), 1, 1});
	knight->MarkVisitedObject(303);
	wizard->AddExperience(1200, game.world); // a level-up waits in the log

	// The rules read the demo records.
	const int32_t slowest = std::min({NDb::Get<NDb::SCreature>(2)->speed, NDb::Get<NDb::SCreature>(5)->speed, NDb::Get<NDb::SCreature>(7)->speed});
	SMovementInputs inputs;
	inputs.nSlowestSpeed = slowest;
	// The level of the knight's skill 1 as given to DemoHero.
	inputs.nLandMovementLevel = 2;
	EXPECT_EQ(knight->GetMaxMovementPoints(), ComputeMaxMovement(inputs));
	EXPECT_EQ(knight->GetViewRadius(), 7);
	EXPECT_EQ(knight->GetInfo().nOffence, 3);
	for (int32_t id = 1; id <= 11; ++id)
	{
		if (NDb::Get<NDb::SSpell>(id)->school == 0)
		{
			EXPECT_EQ(wizard->GetSchoolLevel(NDb::Get<NDb::SSpell>(id)), 3) << id; // skill 35 reads skill 27
		}
	}
	// 250 for each hero and 1000 for the wizard's kind 27 artifact, which counts although it lies
	// among the unequipped ones.
	EXPECT_EQ(game.human->GetIncome().nGold, 250 + 250 + 1000);
	ASSERT_NE(game.Log()->GetFirst(), nullptr);

	game.tracker->CommitVersion();
	const int32_t crc = game.tracker->GetCRC();
	nstl::vector<int32_t> crcs;
	game.tracker->GetObjectCRCs(&crcs);

	CMemoryStream file;
	{
		// The block destroys the saver before the stream is read back. The reader must use the
		// same chunk numbers, 1 for the tracker and 2 for the world.
		CStructureSaver saver(&file, SAVER_WRITE_COMPRESSED, TExternalObjects());
		saver.Add(1, &game.tracker);
		saver.Add(2, &game.world);
	}
	CObj<CRMVersionTracker> tracker;
	CObj<CTestWorld> world;
	{
		file.Seek(0);
		CStructureSaver saver(&file, SAVER_READ, TExternalObjects());
		saver.Add(1, &tracker);
		saver.Add(2, &world);
	}
	ASSERT_TRUE(IsValid(tracker));
	ASSERT_TRUE(IsValid(world));
	ASSERT_NE(tracker.GetPtr(), game.tracker.GetPtr());
	// Checked before anything is committed again, so this tests the checksum as loaded; the second
	// round below recomputes it from the objects.
	EXPECT_EQ(tracker->GetCRC(), crc);

	// Snapshots taken again from the loaded objects give the same checksums.
	MarkEverything(tracker);
	tracker->CommitVersion();
	EXPECT_EQ(tracker->GetCRC(), crc);
	nstl::vector<int32_t> loadedCrcs;
	tracker->GetObjectCRCs(&loadedCrcs);
	// Comparing object by object catches differences that a single total could not place.
	EXPECT_TRUE(loadedCrcs == crcs);

	// And the game is all there.
	ASSERT_EQ(world->players.size(), 2u);
	IPlayer *human = world->players[0];
	EXPECT_EQ(human->GetResources().nGold, 30000);
	EXPECT_EQ(human->GetIncome().nGold, 1500);
	EXPECT_TRUE(human->IsVisited(101));
	EXPECT_TRUE(human->IsVisitedThisWeek(202));
	ASSERT_EQ(human->GetHeroes().size(), 2u);
	const CHero *loadedKnight = human->GetHeroes()[0];
	EXPECT_TRUE(loadedKnight->GetInfo() == knight->GetInfo());
	EXPECT_EQ(loadedKnight->GetPlayer(), human);
	// Creatures added with slot -1 took free slots in order, so the second stack, 12 of creature
	// 5, sits in slot 1.
	EXPECT_EQ(loadedKnight->GetStack(1)->GetCount(), 12);
	EXPECT_EQ(loadedKnight->GetStack(1)->GetCreature(), NDb::Get<NDb::SCreature>(5));
	EXPECT_EQ(loadedKnight->GetEquipped(0)->GetKind(), 12);
	EXPECT_TRUE(loadedKnight->HasVisitedAt(4, 6));
	EXPECT_TRUE(loadedKnight->HasVisitedObject(303));
	EXPECT_EQ(loadedKnight->GetMaxMovementPoints(), knight->GetMaxMovementPoints());
	const CHero *loadedWizard = human->GetHeroes()[1];
	EXPECT_EQ(loadedWizard->GetWarMachines()[0]->GetInfo().spells.size(), 1u);
	EXPECT_EQ(loadedWizard->GetUnequipped()[0]->GetKind(), 27);
	for (int floor = 0; floor < 2; ++floor)
	{
		const CRMBoolArray2D *original = game.human->GetExploredMap(floor);
		const CRMBoolArray2D *loaded = human->GetExploredMap(floor);
		ASSERT_NE(loaded, nullptr);
		ASSERT_EQ(loaded->GetWidth(), original->GetWidth());
		for (int y = 0; y < original->GetHeight(); ++y)
			for (int x = 0; x < original->GetWidth(); ++x)
				ASSERT_EQ(loaded->IsExplored(x, y), original->IsExplored(x, y)) << x << " " << y;
	}
	// The experience tag, then the level-up.
	ASSERT_EQ(world->pLog->GetEntries().size(), 2u);
	const CLevelUpDialogLogEntry *entry = dynamic_cast<CLevelUpDialogLogEntry *>(world->pLog->GetEntries().back().GetPtr());
	ASSERT_NE(entry, nullptr);
	// The entry must point to the loaded world's own wizard, not to a second copy, so shared
	// references survive the round trip.
	EXPECT_EQ(entry->GetHero(), loadedWizard);
	EXPECT_EQ(entry->GetLevel(), 2);
}
