#pragma once
// A small game for the tests of the world, its clock and the movement rules:
// the hero tests' records, terrain kinds, and one 24 x 20 floor with grass, a
// road along row 10, a lake in the top right corner and a cliff, two players
// (1 human, 2 computer) with a hero each, a mine and a town of player 1, a
// dwelling of player 2 and a wandering monster.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/game/tests/world_test_objects.h"
#include "world/game/world.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/player.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/kingdom/world_log.h"
#include "world/rules/terrain_info.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace NWorldTest
{
constexpr int32_t GRASS_TILE = 500;
constexpr int32_t ROAD_TILE = 508;
constexpr int32_t ROAD_TILE_6 = 506;
constexpr int32_t ROAD_TILE_7 = 507;
constexpr int32_t SPELL_COST = 10;

inline NDb::SAdvMapTile *MakeTile(int32_t number, int32_t type, int32_t order)
{
	NDb::SAdvMapTile *tile = NHeroTest::MakeRecord<NDb::SAdvMapTile>(number);
	tile->terrainType = type;
	tile->layerOrder = order;
	return tile;
}

// The hero tests' records, terrain kinds and the adventure spells.
inline void InstallWorldRecords()
{
	NHeroTest::InstallTestRecords();
	MakeTile(GRASS_TILE, 0, 1);
	MakeTile(ROAD_TILE_6, 6, 10);
	MakeTile(ROAD_TILE_7, 7, 11);
	MakeTile(ROAD_TILE, 8, 12);
	for (int32_t icon = 1239; icon <= 1247; ++icon)
		NHeroTest::MakeRecord<NDb::STexture>(icon);
	for (int32_t id : {2, 30, 32})
	{
		NDb::SSpell *spell = NHeroTest::MakeRecord<NDb::SSpell>(id);
		spell->level = 1;
		spell->school = 0;
		spell->cost = SPELL_COST;
		spell->costWithSkill = SPELL_COST / 2;
	}
	NDb::PostLoadAll();
}

class CWorldRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		InstallWorldRecords();
		previousSpawner = SetMonsterSpawner(&SpawnTestMonster);
	}
	void TearDown() override
	{
		SetMonsterSpawner(previousSpawner);
		NDb::ClearCache();
	}

private:
	TMonsterSpawner previousSpawner = nullptr;
};

// Covers the cell with the layer of the tile.
inline void Cover(NVisit::STerrainInfo *info, int32_t tile, int32_t x, int32_t y)
{
	NVisit::STerrainLayer *layer = info->FindOrAddLayer(NHeroTest::MakeRecord<NDb::SAdvMapTile>(tile));
	layer->mask[y][x] = 1;
}

// Sets the four corner levels of a cell.
inline void SetCellLevels(NVisit::STerrainInfo *info, int32_t x, int32_t y, uint8_t level)
{
	info->levels[y][x] = info->levels[y][x + 1] = info->levels[y + 1][x] = info->levels[y + 1][x + 1] = level;
}

// Grass everywhere, a road along row 10 (x 2 to 20), a lake over the cells
// x 18..23, y 0..5, and a cliff over the corners x 11..12, y 13..19.
inline NVisit::STerrainInfo MakeTestTerrain()
{
	NVisit::STerrainInfo info;
	info.SetDefault(24, 20);
	for (int32_t y = 0; y < 20; ++y)
		for (int32_t x = 0; x < 24; ++x)
			Cover(&info, GRASS_TILE, x, y);
	for (int32_t x = 2; x <= 20; ++x)
		Cover(&info, ROAD_TILE, x, 10);
	for (int32_t y = 0; y <= 5; ++y)
		for (int32_t x = 18; x <= 23; ++x)
			SetCellLevels(&info, x, y, 0);
	for (int32_t y = 13; y <= 20; ++y)
		for (int32_t x = 11; x <= 12; ++x)
			info.levels[y][x] = 48;
	return info;
}

// Writes the tracker and the world (or another object a saved game keeps
// beside the tracker) as a saved game does.
template <class T> std::vector<uint8_t> SaveWorld(CObj<CRMVersionTracker> *tracker, CObj<T> *world)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, world);
	}
	const char *data = stream.GetBuffer();
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

template <class T> void LoadWorld(const std::vector<uint8_t> &bytes, CObj<CRMVersionTracker> *tracker, CObj<T> *world)
{
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, tracker);
	saver->AddObj(2, world);
}

// The tracker, the world and the commands written as a saved game that holds
// them is, and read back into fresh ones: answers the commands read.
inline std::vector<CObj<CWorldCmd>> SaveAndLoadCommands(CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world,
	std::vector<CObj<CWorldCmd>> *written, CObj<CRMVersionTracker> *loadedTracker, CObj<CWorld> *loadedWorld)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, tracker);
		saver->AddObj(2, world);
		for (size_t i = 0; i < written->size(); ++i)
			saver->AddObj(3, &(*written)[i], int(i + 1));
	}
	stream.Seek(0);
	std::vector<CObj<CWorldCmd>> read(written->size());
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, loadedTracker);
		loader->AddObj(2, loadedWorld);
		for (size_t i = 0; i < read.size(); ++i)
			loader->AddObj(3, &read[i], int(i + 1));
	}
	return read;
}

struct SGame
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> human;
	CPtr<IPlayer> computer;
	CPtr<CTestHero> humanHero;
	CPtr<CTestHero> computerHero;
	CPtr<CTestMine> mine;
	CPtr<CTestTown> town;
	CPtr<CTestDwelling> dwelling;
	CPtr<CTestMonster> monster;

	SGame()
	{
		world = CreateWorld(tracker, 3, 0);
		world->AddFloor(MakeTestTerrain());
		human = CreatePlayer(world, 1, PLAYER_HUMAN);
		computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		// The first creature week comes on day 7: phases (0, 2, 1).
		world->SetCycle(0, 1, 1);
		world->SetCycle(1, 13, 1);
		world->SetCycle(2, 3, 1);
		humanHero = PlaceHero(world, MakeHero(human, 1), TCell(3, 10));
		computerHero = PlaceHero(world, MakeHero(computer, 2), TCell(20, 16));
		mine = Place(world, 0, new CTestMine(world, TCell(6, 4), 0, human, SResources(0, 0, 0, 0, 0, 0, 1000)));
		town = Place(world, 0, new CTestTown(world, TCell(8, 16), 0, human, u"Brightwater"));
		human->AddTown(town);
		dwelling = Place(world, 0, new CTestDwelling(world, TCell(15, 4), 0, computer));
		monster = Place(world, 0, new CTestMonster(world, TCell(16, 12), 0, 5, 12));
		human->InitExploredMaps(world);
		human->RevealArea(0, 10, 10, 8, true);
		computer->InitExploredMaps(world);
		tracker->CommitVersion();
	}
	CPlayer *Human() const { return dynamic_cast<CPlayer *>(human.GetPtr()); }
	CHero *MakeHero(IPlayer *player, int32_t heroClass)
	{
		CHero *hero = CreateHeroForPlayer(player, tracker, NHeroTest::HeroInfo(heroClass, 2));
		hero->AddCreatures(CreateCreature(tracker, 2, 20), -1);
		hero->RecomputeMaxMovement(0);
		hero->SetMovementPoints(hero->GetMaxMovementPoints());
		return hero;
	}
	// One command segment of a transceiver: the changes committed, the history dropped.
	void Segment()
	{
		const int32_t version = tracker->CommitVersion();
		tracker->DropVersionsBefore(version);
	}
	// The world clock advanced in 200 ms segments until the hero stands still.
	void WalkUntilStopped(CTestHero *hero)
	{
		for (int i = 0; i < 200 && hero->IsMoving(); ++i)
		{
			world->SetWorldTime(world->GetWorldTime() + 200);
			Segment();
		}
	}
	void EndTurn()
	{
		world->EndTurn();
		Segment();
	}
	int CountMonsters()
	{
		int count = 0;
		for (const CPtr<IAdvMapObject> &object : world->GetFloor(0)->GetInteractiveObjects())
			if (dynamic_cast<CTestMonster *>(object.GetPtr()) != nullptr)
				++count;
		return count;
	}
};
} // namespace NWorldTest
