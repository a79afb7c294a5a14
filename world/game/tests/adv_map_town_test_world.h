#pragma once
// The records and the one-floor world of the town tests: a town type with a
// hall of four levels, a fort of three, a sawmill, two dwellings of level 1
// and 2, the sixth dwelling (one level late), a treasury, a harbour and a
// gatehouse; ten exterior models; creatures growing 10 + id a week and
// costing 100 x id gold; two placed towns (one of player 1, one unowned).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/advmap/adv_map_town.h"
#include "world/game/tests/world_test_game.h"
#include "world/records/db_arena.h"
#include "world/records/db_external_records.h"

namespace NTownMapTest
{
using namespace NWorld;
using NHeroTest::MakeRecord;

constexpr int32_t TOWN_TYPE = 900;
constexpr int32_t OWNED_TOWN = 901;
constexpr int32_t FREE_TOWN = 902;
constexpr int32_t ARENA = 7;
constexpr int32_t FIRST_EXTERIOR_MODEL = 3000;
constexpr int EXTERIOR_MODELS = 10;

inline int32_t Growth(int32_t creature) { return 10 + creature; }

struct SLevel
{
	int32_t id;
	const char *key;
	int32_t kind;
	int32_t level;
	int32_t gold;
	int32_t wood;
	std::vector<int32_t> required;
};

// The level records of the town type (record numbers 1 to 20).
inline const std::vector<SLevel> &Levels()
{
	static const std::vector<SLevel> levels = {
		{1, "town_hall", 0, 1, 0, 0, {}},
		{2, "town_hall", 0, 2, 2500, 0, {1}},
		{3, "town_hall", 0, 3, 5000, 0, {2}},
		{4, "town_hall", 0, 4, 10000, 0, {3}},
		{5, "fort", 1, 1, 1000, 0, {}},
		{6, "fort", 1, 2, 2000, 0, {5}},
		{7, "fort", 1, 3, 3000, 0, {6}},
		{8, "sawmill", 2, 1, 500, 0, {}},
		{9, "sawmill", 2, 2, 500, 5, {8}},
		{10, "thornfield", 7, 1, 400, 0, {}},
		{11, "thornfield", 7, 2, 800, 0, {10}},
		{12, "thornfield", 7, 3, 1500, 0, {11}},
		{13, "reedbank", 8, 1, 1000, 0, {10}},
		{14, "cinderpit", 12, 1, 100, 0, {}},
		{15, "cinderpit", 12, 2, 100, 0, {14}},
		{16, "cinderpit", 12, 3, 100, 0, {15}},
		{17, "treasury", 14, 1, 0, 0, {}},
		{18, "harbour", 6, 1, 100, 0, {}},
		{19, "gatehouse", 3, 1, 100, 0, {}},
		// A level record below level 1 names no level: it is skipped.
		{20, "broken", 5, 0, 100, 0, {}},
	};
	return levels;
}

inline void InstallTownRecords()
{
	NWorldTest::InstallWorldRecords();
	for (int32_t id = 1; id <= 14; ++id)
	{
		NDb::SCreature *creature = MakeRecord<NDb::SCreature>(id);
		creature->weeklyGrowth = Growth(id);
		creature->cost = SResources(0, 0, 0, 0, 0, 0, 100 * id);
	}
	MakeRecord<NDb::SSkill>(13);
	NDb::SAdvMapTownShared *type = MakeRecord<NDb::SAdvMapTownShared>(TOWN_TYPE);
	type->arena = MakeRecord<NDb::SArenaDesc>(ARENA);
	NDb::SAdvMapTownExterior *exterior = MakeRecord<NDb::SAdvMapTownExterior>(1);
	exterior->models.clear();
	for (int i = 0; i < EXTERIOR_MODELS; ++i)
		exterior->models.push_back(MakeRecord<NDb::SModel>(FIRST_EXTERIOR_MODEL + i));
	type->exterior = exterior;
	type->activeCells.clear();
	type->activeCells.push_back(CVec2(0, 1));
	type->footprintCells.clear();
	type->footprintCells.push_back(CVec2(0, 0));
	type->buildings.clear();
	for (const SLevel &level : Levels())
	{
		NDb::STownBuildingSharedStats *stats = MakeRecord<NDb::STownBuildingSharedStats>(level.id);
		stats->name = NHeroTest::MakeText(12000 + level.id, u"level");
		stats->key = level.key;
		stats->kind = level.kind;
		stats->level = level.level;
		stats->cost = SResources(level.wood, 0, 0, 0, 0, 0, level.gold);
		stats->requiredBuildings.clear();
		for (int32_t required : level.required)
			stats->requiredBuildings.push_back(MakeRecord<NDb::STownBuildingSharedStats>(required));
		type->buildings.push_back(stats);
	}
	NDb::STownSpecialization *specialization = MakeRecord<NDb::STownSpecialization>(1);
	specialization->value = 1;
	specialization->name = NHeroTest::MakeText(12500, u"Thriving Hamlet");

	NDb::SAdvMapTown *owned = MakeRecord<NDb::SAdvMapTown>(OWNED_TOWN);
	owned->shared = type;
	owned->owner = 1;
	owned->markerOffset = CVec2(0, -3);
	owned->specialization = specialization;
	owned->buildings.clear();
	// The fort starts at level 1; the sawmill may rise to level 1 only.
	owned->buildings.push_back({1, 1, 3});
	owned->buildings.push_back({2, 0, 1});
	NDb::SAdvMapTown *unowned = MakeRecord<NDb::SAdvMapTown>(FREE_TOWN);
	unowned->shared = type;
	unowned->owner = 0;
	NDb::PostLoadAll();
}

// A one-floor world with player 1 (human) and player 2 (computer), a hero
// of each, and the town of player 1 at cell (8, 8).
struct SWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> human;
	CPtr<IPlayer> computer;
	CPtr<NWorldTest::CTestHero> humanHero;
	CPtr<NWorldTest::CTestHero> computerHero;
	CPtr<CAdvMapTown> town;

	explicit SWorld(int32_t paramA = 1)
	{
		world = CreateWorld(tracker, paramA, 0);
		world->AddFloor(NWorldTest::MakeTestTerrain());
		human = CreatePlayer(world, 1, PLAYER_HUMAN);
		computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		humanHero = NWorldTest::PlaceHero(world, MakeHero(human), TCell(3, 10));
		computerHero = NWorldTest::PlaceHero(world, MakeHero(computer), TCell(12, 8));
		town = MakeTown(OWNED_TOWN, TCell(8, 8));
		tracker->CommitVersion();
	}
	CHero *MakeHero(IPlayer *player)
	{
		CHero *hero = CreateHeroForPlayer(player, tracker, NHeroTest::HeroInfo(1, 2));
		hero->AddCreatures(CreateCreature(tracker, 2, 20), -1);
		return hero;
	}
	CAdvMapTown *MakeTown(int32_t record, const TCell &cell, float facing = 0)
	{
		SMapPlacement placement;
		placement.vPosition = CVec3((cell.x + 0.5f) * 2, (cell.y + 0.5f) * 2, 0);
		placement.fDirection = facing;
		NDb::SAdvMapTown *placed = MakeRecord<NDb::SAdvMapTown>(record);
		return NWorldTest::Place(world, 0, new CAdvMapTown(world, placed, nullptr, placement));
	}
	// Raises the building for free the number of times.
	void Raise(CAdvMapTown *target, const char *key, int times = 1)
	{
		for (int i = 0; i < times; ++i)
			ASSERT_TRUE(target->UpgradeBuilding(nstl::string(key), true)) << key;
	}
	int32_t Level(CAdvMapTown *target, const char *key)
	{
		const auto found = target->GetBuildings().find(nstl::string(key));
		return found == target->GetBuildings().end() ? -1 : found->second.nLevel;
	}
	void SetGold(IPlayer *player, int32_t gold)
	{
		SResources resources = player->GetResources();
		resources.nGold = gold;
		player->SetResources(resources);
	}
};

class CTownMapTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		InstallTownRecords();
		previousSpawner = SetMonsterSpawner(&NWorldTest::SpawnTestMonster);
	}
	void TearDown() override
	{
		SetMonsterSpawner(previousSpawner);
		NDb::ClearCache();
	}

private:
	TMonsterSpawner previousSpawner = nullptr;
};

// Writes the tracker, the world and an object as a saved game does; version,
// when not 4, is written into the file's version chunk (version 1 files have
// no element counts, and their elements are counted).
template <class T>
std::vector<uint8_t> SaveObject(CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world, CObj<T> *object, int32_t version = 4)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, world);
		saver->AddObj(3, object);
	}
	const char *data = stream.GetBuffer();
	std::vector<uint8_t> bytes(data, data + stream.GetSize());
	if (version != 4 && bytes.size() > 2 && bytes[0] == 4)
		bytes[2] = uint8_t(version);
	return bytes;
}

// The loaded world is held, so that it and what it owns go when the test ends.
template <class T>
void LoadObject(const std::vector<uint8_t> &bytes, CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world, CObj<T> *object)
{
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, tracker);
	saver->AddObj(2, world);
	saver->AddObj(3, object);
}
} // namespace NTownMapTest
