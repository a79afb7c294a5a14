#pragma once
// Shared by the tests of wandering monsters and dwellings: a one-floor world
// of the world tests' terrain with two human players (so that their dialog
// entries stay in the world log), the records of a few creatures, monster
// and dwelling types, a hero on the map, a town that records the growth
// moved into it, and a save round trip through the structure saver.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/advmap/adv_map_dwelling.h"
#include "world/advmap/adv_map_monster.h"
#include "world/advmap/dialog_entries.h"
#include "world/game/tests/world_test_game.h"
#include "world/records/db_map_desc.h"

namespace NMonTest
{
using namespace NWorld;
using NHeroTest::MakeRecord;
using NHeroTest::MakeText;

// Creatures: 2 grows 6 a week and has a character with a model and an
// animation set; 5 grows 3, 7 grows 4 (its character has a model only).
constexpr int32_t PEASANT = 2;
constexpr int32_t ARCHER = 5;
constexpr int32_t FOOTMAN = 7;
constexpr int32_t PEASANT_MODEL = 41;
constexpr int32_t PEASANT_ANIMS = 42;
constexpr int32_t FOOTMAN_MODEL = 71;
// Monster types: 2 the peasants (no model, no animations), 5 the archers
// (a model of its own); group 19 lists 2, then 5.
constexpr int32_t PEASANT_MONSTER = 2;
constexpr int32_t ARCHER_MONSTER = 5;
constexpr int32_t ARCHER_MONSTER_MODEL = 50;
// Dwelling types: 1 one peasant offer (weekly count 0) guarded by 20
// peasants; 2 three offers (peasants 4, archers 0, creature 99 without a
// record in a database made without it) and one guard pair; 3 one offer and three guard pairs; 66 a kind
// that cannot hire.
constexpr int32_t PEASANT_DWELLING = 1;
constexpr int32_t THREE_OFFER_DWELLING = 2;
constexpr int32_t THREE_GUARD_DWELLING = 3;
constexpr int32_t NO_HIRE_DWELLING = 4;
constexpr int32_t MISSING_CREATURE = 99;
// No record of this creature ever exists.
constexpr int32_t UNKNOWN_CREATURE = 98;

// Texts 0 to 5 of a type as 100 x type + index, reading "t<index>".
inline void AddTexts(NDb::SAdvMapObjectBaseShared *shared, int32_t base)
{
	static const char16_t *const TEXTS[] = {u"t0", u"t1", u"t2", u"t3", u"t4", u"t5"};
	shared->texts.clear();
	for (int i = 0; i < 6; ++i)
		shared->texts.push_back(MakeText(base + i, TEXTS[i]));
}

inline NDb::SDwellingOffer Pair(int32_t creature, int32_t count)
{
	NDb::SDwellingOffer pair;
	pair.creature = MakeRecord<NDb::SCreature>(creature);
	pair.count = count;
	return pair;
}

inline NDb::SAdvMapDwellingShared *MakeDwellingType(int32_t number, int32_t kind, std::initializer_list<NDb::SDwellingOffer> creatures,
	std::initializer_list<NDb::SDwellingOffer> guards)
{
	NDb::SAdvMapDwellingShared *shared = MakeRecord<NDb::SAdvMapDwellingShared>(number);
	shared->kind = kind;
	shared->creatures.clear();
	shared->guards.clear();
	for (const NDb::SDwellingOffer &pair : creatures)
		shared->creatures.push_back(pair);
	for (const NDb::SDwellingOffer &pair : guards)
		shared->guards.push_back(pair);
	AddTexts(shared, 1000 + 100 * number);
	return shared;
}

// withMissingCreature false leaves out creature 99 and the type's pair of it,
// as a database that lost the record.
inline void InstallMonRecords(bool withMissingCreature = true)
{
	NWorldTest::InstallWorldRecords();
	NDb::SCharacter *peasantLook = MakeRecord<NDb::SCharacter>(40);
	peasantLook->model = MakeRecord<NDb::SModel>(PEASANT_MODEL);
	peasantLook->animSet = MakeRecord<NDb::SAnimSet>(PEASANT_ANIMS);
	NDb::SCharacter *footmanLook = MakeRecord<NDb::SCharacter>(70);
	footmanLook->model = MakeRecord<NDb::SModel>(FOOTMAN_MODEL);

	NDb::SCreature *peasant = MakeRecord<NDb::SCreature>(PEASANT);
	peasant->weeklyGrowth = 6;
	peasant->name = "Peasant";
	peasant->character = peasantLook;
	MakeRecord<NDb::SCreature>(ARCHER)->weeklyGrowth = 3;
	NDb::SCreature *footman = MakeRecord<NDb::SCreature>(FOOTMAN);
	footman->weeklyGrowth = 4;
	footman->character = footmanLook;

	NDb::SAdvMapMonsterShared *peasants = MakeRecord<NDb::SAdvMapMonsterShared>(PEASANT_MONSTER);
	peasants->creature = peasant;
	AddTexts(peasants, 200);
	NDb::SAdvMapMonsterShared *archers = MakeRecord<NDb::SAdvMapMonsterShared>(ARCHER_MONSTER);
	archers->creature = MakeRecord<NDb::SCreature>(ARCHER);
	archers->model = MakeRecord<NDb::SModel>(ARCHER_MONSTER_MODEL);
	AddTexts(archers, 500);
	NDb::SAdvMapSharedGroup *group = MakeRecord<NDb::SAdvMapSharedGroup>(CAdvMapMonster::SPAWN_GROUP_RECORD);
	group->members.clear();
	group->members.push_back(peasants);
	group->members.push_back(archers);

	MakeDwellingType(PEASANT_DWELLING, 1, {Pair(PEASANT, 0)}, {Pair(PEASANT, 20)});
	if (withMissingCreature)
		MakeDwellingType(THREE_OFFER_DWELLING, 2, {Pair(PEASANT, 4), Pair(ARCHER, 0), Pair(MISSING_CREATURE, 0)}, {Pair(ARCHER, 10)});
	else
		MakeDwellingType(THREE_OFFER_DWELLING, 2, {Pair(PEASANT, 4), Pair(ARCHER, 0)}, {Pair(ARCHER, 10)});
	MakeDwellingType(THREE_GUARD_DWELLING, 3, {Pair(FOOTMAN, 2)}, {Pair(FOOTMAN, 5), Pair(PEASANT, 6), Pair(ARCHER, 7)});
	MakeDwellingType(NO_HIRE_DWELLING, 66, {Pair(PEASANT, 1)}, {});
	NDb::PostLoadAll();
}

// A map town that keeps the extra growth given to each first creature.
class CGrowthTown : public CRMBase, public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CGrowthTown);

public:
	// (first creature, extra growth) in order of first use.
	nstl::vector<CTPoint<int32_t>> growth;

	CGrowthTown() = default;
	explicit CGrowthTown(CRMVersionTracker *tracker) : CRMBase(tracker) {}

	void SetHero(CHero *, bool) override {}
	CHero *GetHero(bool) override { return nullptr; }
	void AddExtraGrowth(const SRecruitOffer &entry, int32_t count) override
	{
		MarkChanged();
		for (CTPoint<int32_t> &level : growth)
			if (level.x == entry.GetFirstCreature())
			{
				level.y += count;
				return;
			}
		growth.push_back(CTPoint<int32_t>(entry.GetFirstCreature(), count));
	}
	int32_t GrowthOf(int32_t creature) const
	{
		for (const CTPoint<int32_t> &level : growth)
			if (level.x == creature)
				return level.y;
		return 0;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &growth);
		return 0;
	}
};

class CMonTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		InstallMonRecords();
	}
	void TearDown() override { NDb::ClearCache(); }
};

// A world with one floor and two human players, 1 with a hero on the map.
struct SMonGame
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> first;
	CPtr<IPlayer> second;
	CObj<NHeroTest::CTestMapHero> hero;
	CObj<NHeroTest::CTestMapHero> secondHero;

	SMonGame()
	{
		world = CreateWorld(tracker, 3, 0);
		world->AddFloor(NWorldTest::MakeTestTerrain());
		first = CreatePlayer(world, 1, PLAYER_HUMAN);
		second = CreatePlayer(world, 2, PLAYER_HUMAN);
		hero = new NHeroTest::CTestMapHero(tracker, MakeHero(first), CVec3(7, 7, 0), 0);
		secondHero = new NHeroTest::CTestMapHero(tracker, MakeHero(second), CVec3(9, 7, 0), 0);
		tracker->CommitVersion();
	}
	CHero *MakeHero(IPlayer *player) { return CreateHeroForPlayer(player, tracker, NHeroTest::HeroInfo(1, 2)); }
	SMapPlacement At(int32_t x, int32_t y) const
	{
		SMapPlacement placement;
		placement.vPosition = NWorldTest::CellCentre(world, 0, TCell(x, y));
		return placement;
	}
	NDb::SAdvMapMonster *MonsterRecord(int32_t number, int32_t type)
	{
		NDb::SAdvMapMonster *record = MakeRecord<NDb::SAdvMapMonster>(number);
		record->shared = MakeRecord<NDb::SAdvMapMonsterShared>(type);
		return record;
	}
	// A monster of the type placed on the floor.
	CAdvMapMonster *PlaceMonster(NDb::SAdvMapMonster *record)
	{
		CAdvMapMonster *monster = new CAdvMapMonster(world, record, record->GetSharedRecord(), At(5, 5));
		world->GetFloor(0)->AddObject(monster);
		return monster;
	}
	// A dwelling of the type owned by the player number (0 nobody), on the floor.
	CAdvMapDwelling *PlaceDwelling(int32_t type, int32_t owner)
	{
		NDb::SAdvMapDwelling *record = MakeRecord<NDb::SAdvMapDwelling>(3000 + type * 10 + owner);
		record->shared = MakeRecord<NDb::SAdvMapDwellingShared>(type);
		record->owner = owner;
		CAdvMapDwelling *dwelling = dynamic_cast<CAdvMapDwelling *>(CreateAdvMapDwelling(world, record, nullptr, At(12, 4)));
		world->GetFloor(0)->AddObject(dwelling);
		return dwelling;
	}
	CGrowthTown *AddTown(IPlayer *player)
	{
		CGrowthTown *town = new CGrowthTown(tracker);
		player->AddTown(town);
		return town;
	}
	CObjectBase *LastLogEntry() const
	{
		const auto &entries = world->GetWorldLog()->GetEntries();
		return entries.empty() ? nullptr : entries.back().GetPtr();
	}
	size_t LogSize() const { return world->GetWorldLog()->GetEntries().size(); }
};

// The tracker, the world and the object written as a saved game writes them
// (the world is the root that owns everything on the map), with the format
// version byte set to the version.
inline std::vector<uint8_t> SaveObject(SMonGame *game, CObj<CObjectBase> *object, int version = 4)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game->tracker);
		saver->AddObj(2, &game->world);
		saver->AddObj(3, object);
	}
	const char *data = stream.GetBuffer();
	std::vector<uint8_t> bytes(data, data + stream.GetSize());
	// The version chunk comes first: id 4, length 4, the version (little-endian).
	EXPECT_EQ(bytes.at(0), 4);
	bytes.at(2) = uint8_t(version);
	return bytes;
}

// What a load gives back; the world keeps the loaded map alive.
template <class T> struct SLoaded
{
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<T> object;
};

template <class T> SLoaded<T> LoadObject(const std::vector<uint8_t> &bytes)
{
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	SLoaded<T> loaded;
	CObj<CObjectBase> object;
	saver->AddObj(1, &loaded.tracker);
	saver->AddObj(2, &loaded.world);
	saver->AddObj(3, &object);
	loaded.object = dynamic_cast<T *>(object.GetPtr());
	return loaded;
}
} // namespace NMonTest
