#pragma once
// Shared by the tests of the battle start, the end of a battle and the
// hero's arrival: the world tests' terrain in a real world with two human
// players (their dialog entries stay in the log) and a computer player,
// heroes on the map as CAdvMapHero objects with armies of test creatures,
// the creature, skill and arena records the battles read, and the battle a
// player holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/advmap/adv_map_dwelling.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/combat/combat.h"
#include "world/combat/tests/combat_test_support.h"
#include "world/game/tests/world_test_game.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_arena.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"
#include "world/rules/cell_geometry.h"

namespace NBattleTest
{
using namespace NWorld;
using NHeroTest::MakeRecord;

// Creatures: health 10 x id, cost 100 x id gold; LARGE is of size 2.
constexpr int32_t FOOTMAN = 2;
constexpr int32_t ARCHER = 5;
constexpr int32_t LARGE = 9;
constexpr int32_t REINFORCEMENT = 3;
constexpr int32_t BALLISTA = 29;
// The monster type (a band of footmen) and the dwelling type (guarded by six archers).
constexpr int32_t FOOTMAN_BAND = 2;
constexpr int32_t ARCHER_DWELLING = 1;
// A 4 x 4 block of terrain type 3 from this cell; the lake of the world
// tests' terrain holds empty cells.
constexpr int32_t MARSH_TILE = 503;
inline const TCell MARSH(0, 14);
inline const TCell LAKE(20, 2);
// Skills the battles read.
constexpr int32_t DIPLOMACY = 16;
constexpr int32_t REINFORCEMENTS = 58;

inline void InstallBattleRecords()
{
	NWorldTest::InstallWorldRecords();
	for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 29, 30})
	{
		NDb::SCreature *creature = MakeRecord<NDb::SCreature>(id);
		creature->health = 10 * id;
		creature->cost = SResources(0, 0, 0, 0, 0, 0, 100 * id);
		creature->minDamage = 1;
		creature->maxDamage = 2;
		creature->speed = 4;
		creature->initiative = 10;
		creature->size = id == LARGE || id == BALLISTA ? 2 : 1;
	}
	NDb::SAdvMapMonsterShared *band = MakeRecord<NDb::SAdvMapMonsterShared>(FOOTMAN_BAND);
	band->creature = MakeRecord<NDb::SCreature>(FOOTMAN);
	NDb::SAdvMapDwellingShared *dwelling = MakeRecord<NDb::SAdvMapDwellingShared>(ARCHER_DWELLING);
	dwelling->kind = 1;
	dwelling->creatures.clear();
	dwelling->guards.clear();
	NDb::SDwellingOffer offer;
	offer.creature = MakeRecord<NDb::SCreature>(FOOTMAN);
	dwelling->creatures.push_back(offer);
	offer.creature = MakeRecord<NDb::SCreature>(ARCHER);
	offer.count = 6;
	dwelling->guards.push_back(offer);
	NHeroTest::MakeSkill(DIPLOMACY, nullptr);
	NHeroTest::MakeSkill(REINFORCEMENTS, nullptr);
	for (int32_t arena : {KIND1_SCENERY, SMALL_SCENERY, LARGE_SCENERY, SIEGE_SCENERY})
		MakeRecord<NDb::SArenaDesc>(arena);
	NCombatTest::SetUpBarRecord();
	NDb::PostLoadAll();
}

class CBattleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		InstallBattleRecords();
	}
	void TearDown() override { NDb::ClearCache(); }
};

struct SBattleWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> red;
	CPtr<IPlayer> blue;
	CPtr<IPlayer> computer;
	int32_t nextRecord = 700;

	SBattleWorld()
	{
		world = CreateWorld(tracker, 3, 1000);
		NVisit::STerrainInfo terrain = NWorldTest::MakeTestTerrain();
		NWorldTest::MakeTile(MARSH_TILE, 3, 5);
		NVisit::STerrainLayer *grass = terrain.FindOrAddLayer(MakeRecord<NDb::SAdvMapTile>(NWorldTest::GRASS_TILE));
		for (int32_t y = MARSH.y; y < MARSH.y + 4; ++y)
			for (int32_t x = MARSH.x; x < MARSH.x + 4; ++x)
				grass->mask[y][x] = 0;
		// Covering adds the marsh layer, which may move the grass layer.
		for (int32_t y = MARSH.y; y < MARSH.y + 4; ++y)
			for (int32_t x = MARSH.x; x < MARSH.x + 4; ++x)
				NWorldTest::Cover(&terrain, MARSH_TILE, x, y);
		world->AddFloor(terrain);
		red = CreatePlayer(world, 1, PLAYER_HUMAN);
		blue = CreatePlayer(world, 2, PLAYER_HUMAN);
		computer = CreatePlayer(world, 3, PLAYER_COMPUTER);
		for (IPlayer *player : {red.GetPtr(), blue.GetPtr(), computer.GetPtr()})
			player->InitExploredMaps(world);
		tracker->CommitVersion();
	}
	IAdvMapFloor *Floor() const { return world->GetFloor(0); }
	CVec3 Centre(const TCell &cell) const { return TileToWorldOnFloor(cell, Floor()->GetTerrain()); }
	SMapPlacement At(const TCell &cell) const
	{
		SMapPlacement placement;
		placement.vPosition = Centre(cell);
		return placement;
	}
	// A hero of the player with (creature, count) stacks in slots 0, 1, ...
	CHero *MakeHero(IPlayer *player, std::initializer_list<std::pair<int32_t, int32_t>> stacks, std::initializer_list<int32_t> skills = {},
		int32_t nativeTerrain = 0)
	{
		SHeroInfo info = NHeroTest::HeroInfo(1, 2);
		info.nNativeTerrain = nativeTerrain;
		for (int32_t skill : skills)
			NHeroTest::GiveSkill(&info, skill, 1);
		CHero *hero = CreateHeroForPlayer(player, tracker, info);
		int slot = 0;
		for (const auto &[creature, count] : stacks)
			hero->SetCreature(slot++, CreateCreature(tracker, creature, count));
		return hero;
	}
	CAdvMapHero *AddHero(CHero *hero, const TCell &cell)
	{
		const CObj<CAdvMapHero> mapHero = new CAdvMapHero(world, hero, Centre(cell), 0);
		Floor()->AddObject(mapHero);
		world->AddHero(mapHero);
		return mapHero;
	}
	// A band of count footmen; the placed record's number is free for each band.
	CAdvMapMonster *AddMonster(const TCell &cell, int32_t count, int32_t disposition, int32_t strengthClass = 1)
	{
		NDb::SAdvMapMonster *record = MakeRecord<NDb::SAdvMapMonster>(nextRecord++);
		record->shared = MakeRecord<NDb::SAdvMapMonsterShared>(FOOTMAN_BAND);
		record->countGiven = 1;
		record->count = count;
		record->disposition = disposition;
		record->strengthClass = strengthClass;
		return Place(new CAdvMapMonster(world, record, record->shared, At(cell)));
	}
	// The archers' dwelling of the player with that id (0: nobody's).
	CAdvMapDwelling *AddDwelling(const TCell &cell, int32_t owner)
	{
		NDb::SAdvMapDwelling *record = MakeRecord<NDb::SAdvMapDwelling>(nextRecord++);
		record->shared = MakeRecord<NDb::SAdvMapDwellingShared>(ARCHER_DWELLING);
		record->owner = owner;
		return Place(new CAdvMapDwelling(world, record, record->shared, At(cell)));
	}
	template <class T> T *Place(T *object)
	{
		Floor()->AddObject(object);
		return object;
	}
	// The log's entries, oldest first, taken out of the log.
	std::vector<CObj<CObjectBase>> TakeLog()
	{
		std::vector<CObj<CObjectBase>> entries;
		CWorldLogList *log = world->GetWorldLog();
		while (CObjectBase *entry = log->GetFirst())
		{
			entries.push_back(entry);
			log->RemoveFirst();
		}
		return entries;
	}
};

// A town whose walls have the given level and whose placed record lists
// battle buildings of the kinds 1 (gate), 2 (tower), 3 and 4.
class CWalledTown : public NWorldTest::CTestTown
{
	OBJECT_BASIC_METHODS(CWalledTown);

public:
	int32_t nWalls = 0;
	NDb::CRecordRef<NDb::SAdvMapTown> pRecord;

	CWalledTown() = default;
	CWalledTown(IWorld *world, const TCell &cell, IPlayer *owner, int32_t walls) : CTestTown(world, cell, 0, owner, u"Keep"), nWalls(walls)
	{
		NDb::SAdvMapTownCombat *combat = MakeRecord<NDb::SAdvMapTownCombat>(1);
		combat->buildings.clear();
		for (int32_t kind : {1, 2, 3, 4})
		{
			NDb::SArenaBuilding *building = MakeRecord<NDb::SArenaBuilding>(kind);
			building->kind = kind;
			building->cell = CVec2(12.0f, float(2 + 3 * kind));
			combat->buildings.push_back(building);
		}
		NDb::SAdvMapTownShared *shared = MakeRecord<NDb::SAdvMapTownShared>(1);
		shared->combat = combat;
		shared->arena = MakeRecord<NDb::SArenaDesc>(35);
		pRecord = MakeRecord<NDb::SAdvMapTown>(1);
		pRecord->shared = shared;
	}
	nstl::vector<CObj<CCreature>> garrison = nstl::vector<CObj<CCreature>>(7);

	int32_t GetBuildingLevel(int32_t kind) override { return kind == TOWN_WALLS_BUILDING ? nWalls : 0; }
	void SetCreature(int slot, CCreature *stack) override { garrison[slot] = stack; }
	const nstl::vector<CObj<CCreature>> &GetGarrison() override { return garrison; }
	bool IsOccupied() override { return true; }
	NDb::SAdvMapTown *GetRecord() override { return pRecord; }
};

// The battle the player holds, as the class the battle start makes.
inline CCombat *BattleOf(IPlayer *player) { return dynamic_cast<CCombat *>(player->GetCombat()); }

// The creature units of an army, in the order the start placed them.
inline std::vector<ICombatCreature *> CreaturesOf(ICombatArmy *army)
{
	std::vector<ICombatCreature *> creatures;
	nstl::vector<CPtr<ICombatBase>> units;
	army->GetUnits(&units);
	for (const CPtr<ICombatBase> &unit : units)
		if (ICombatCreature *creature = dynamic_cast<ICombatCreature *>(unit.GetPtr()))
			creatures.push_back(creature);
	return creatures;
}

inline TCombatCell CellOf(ICombatBase *unit)
{
	TCombatCell cell;
	unit->GetCell(&cell.x, &cell.y);
	return cell;
}
} // namespace NBattleTest
