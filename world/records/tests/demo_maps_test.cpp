// The demo data's maps, mounted as the game mounts its data folder: map 46
// (the skirmish map) and map 149 (the single game's map) with every object,
// type, group and view record they name in the database, objects that keep
// to the map and to each other's cells, and what the world builds heroes and
// random objects from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/db_record_test_helpers.h"

LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NDb;
using NDbTest::Record;

class DemoMapsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		ASSERT_NE(FindRecordSlot(SAdvMapDesc::typeID, 46), nullptr) << "demo.gdb was not loaded";
		PostLoadAll();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		ClearCache();
	}
};

bool IsLoaded(const CResource *record)
{
	if (record == nullptr)
		return false;
	const SRecordSlot *slot = FindRecordSlot(record->GetTypeID(), record->GetRecordNumber());
	return slot != nullptr && slot->bLoaded && slot->pRecord.GetPtr() == record;
}

using TCell = std::pair<int, int>;

// The cells an object takes (footprint) or is visited on (active); every
// object of the demo maps faces the same way, so the offsets are not turned.
void AddCells(const SAdvMapObjectBase *placed, const nstl::vector<CVec2> &offsets, std::set<TCell> *cells)
{
	for (const CVec2 &offset : offsets)
		cells->insert({static_cast<int>(placed->position.x + offset.x), static_cast<int>(placed->position.y + offset.y)});
}

// Checks one map and answers its placed records.
std::vector<const SAdvMapObjectBase *> CheckMap(int32_t number)
{
	const SAdvMapDesc *desc = Record<SAdvMapDesc>(number);
	EXPECT_TRUE(IsLoaded(desc));
	if (desc == nullptr)
		return {};
	EXPECT_EQ(desc->sizeX, 32);
	EXPECT_EQ(desc->sizeY, 32);
	EXPECT_EQ(desc->GetFloorCount(), 1);
	EXPECT_TRUE(IsLoaded(desc->ambientLight));
	EXPECT_TRUE(IsLoaded(desc->wind));
	EXPECT_TRUE(IsLoaded(desc->birds) && IsLoaded(desc->birds->model) && IsLoaded(desc->birds->animSet));
	EXPECT_GT(desc->GetBirdCount(), 0);
	EXPECT_TRUE(IsLoaded(desc->firstText) && !desc->firstText->wszText.empty());
	EXPECT_TRUE(IsLoaded(desc->secondText));
	for (const CRecordRef<SAdvMapWeather> &weather : desc->weather)
		EXPECT_TRUE(IsLoaded(weather) && IsLoaded(weather->effect));
	for (const SAdvMapTownEntry &entry : desc->townEntries)
		EXPECT_TRUE(IsLoaded(entry.town));
	if (desc->randomCycles == 0)
	{
		EXPECT_GE(desc->cycles.size(), 3u);
		for (const SAdvMapCycle &cycle : desc->cycles)
			EXPECT_TRUE(cycle.position >= 0 && cycle.position <= 79) << cycle.position;
	}

	std::vector<const SAdvMapObjectBase *> objects;
	std::map<TCell, std::string> taken;
	for (const CRecordRef<SAdvMapObjectBase> &ref : desc->objects)
	{
		const SAdvMapObjectBase *placed = ref.GetPtr();
		EXPECT_TRUE(IsLoaded(placed));
		if (placed == nullptr)
			continue;
		const std::string name = std::to_string(placed->GetRecordNumber());
		SCOPED_TRACE(name);
		objects.push_back(placed);
		const SAdvMapObjectBaseShared *shared = placed->GetSharedRecord();
		EXPECT_TRUE(IsLoaded(shared));
		if (shared == nullptr)
			continue;
		EXPECT_GE(shared->texts.size(), 2u);
		if (shared->texts.size() >= 2)
		{
			EXPECT_TRUE(IsLoaded(shared->texts[0]) && IsLoaded(shared->texts[1]));
		}
		EXPECT_EQ(placed->floor, 0);
		EXPECT_EQ(placed->direction, 0.0f);
		// Every cell inside the map's border, and no cell taken twice: a hero
		// may stand on the entrance of a town, nothing else shares a cell.
		std::set<TCell> cells;
		AddCells(placed, shared->footprintCells, &cells);
		AddCells(placed, shared->activeCells, &cells);
		const bool hero = dynamic_cast<const SAdvMapHero *>(placed) != nullptr;
		for (const TCell &cell : cells)
		{
			EXPECT_TRUE(cell.first >= 1 && cell.first <= desc->sizeX - 2 && cell.second >= 1 && cell.second <= desc->sizeY - 2)
				<< cell.first << "," << cell.second;
			auto it = taken.find(cell);
			if (it != taken.end() && !(hero && it->second == "town entrance"))
				ADD_FAILURE() << "cell " << cell.first << "," << cell.second << " taken twice, first by " << it->second;
			taken[cell] = name;
		}
		if (dynamic_cast<const SAdvMapTown *>(placed) != nullptr)
		{
			std::set<TCell> entrance;
			AddCells(placed, nstl::vector<CVec2>(1, shared->activeCells[0]), &entrance);
			taken[*entrance.begin()] = "town entrance";
		}
	}
	return objects;
}

// The tile of the entrance of a town: its tile and the first active offset.
TCell EntranceOf(const SAdvMapTown *town)
{
	const CVec2 offset = town->shared->activeCells[0];
	return {static_cast<int>(town->position.x + offset.x), static_cast<int>(town->position.y + offset.y)};
}

TCell TileOf(const SAdvMapObjectBase *placed) { return {static_cast<int>(placed->position.x), static_cast<int>(placed->position.y)}; }

TEST_F(DemoMapsTest, SkirmishMapHoldsEveryKindOfObjectTheWorldBuildsAndLeavesTheSetUpHeroesRoom)
{
	const std::vector<const SAdvMapObjectBase *> objects = CheckMap(46);
	std::set<uint32_t> kinds;
	for (const SAdvMapObjectBase *placed : objects)
	{
		kinds.insert(placed->GetTypeID());
		// The game's set-up puts its own heroes on these tiles.
		for (const TCell &tile : {TCell{2, 5}, TCell{5, 5}, TCell{10, 9}, TCell{8, 5}})
			EXPECT_NE(TileOf(placed), tile) << placed->GetRecordNumber();
	}
	const uint32_t built[] = {SAdvMapStatic::typeID, SAdvMapTreasure::typeID, SAdvMapArtifact::typeID, SAdvMapMine::typeID,
		SAdvMapAbanMine::typeID, SAdvMapMonster::typeID, SAdvMapHero::typeID, SAdvMapTown::typeID, SAdvMapBuilding::typeID,
		SAdvMapShipyard::typeID, SAdvMapSign::typeID, SAdvMapGarrison::typeID, SAdvMapPrison::typeID, SAdvMapShrine::typeID,
		SAdvMapSeerHut::typeID, SAdvMapTent::typeID, SAdvMapDwelling::typeID};
	for (uint32_t kind : built)
		EXPECT_EQ(kinds.count(kind), 1u) << std::hex << kind;
}

// Each player owns a town with a hero of its own on its entrance, and on the
// single game's map more heroes, since there all heroes come from the map.
TEST_F(DemoMapsTest, BothPlayersHaveTownsWithHeroesAtTheirEntrances)
{
	for (int32_t map : {46, 149})
	{
		SCOPED_TRACE(map);
		const std::vector<const SAdvMapObjectBase *> objects = CheckMap(map);
		std::map<int32_t, int> heroes;
		std::map<int32_t, int> seated;
		for (const SAdvMapObjectBase *placed : objects)
		{
			if (const SAdvMapHero *hero = dynamic_cast<const SAdvMapHero *>(placed))
				++heroes[hero->owner];
		}
		for (const SAdvMapObjectBase *placed : objects)
		{
			const SAdvMapTown *town = dynamic_cast<const SAdvMapTown *>(placed);
			if (town == nullptr || town->owner == 0)
				continue;
			for (const SAdvMapObjectBase *other : objects)
			{
				const SAdvMapHero *hero = dynamic_cast<const SAdvMapHero *>(other);
				if (hero != nullptr && hero->owner == town->owner && TileOf(hero) == EntranceOf(town))
					++seated[town->owner];
			}
		}
		// The game's set-up adds heroes to every map but the single game's.
		const int least = map == 149 ? 2 : 1;
		EXPECT_EQ(heroes.size(), 2u);
		EXPECT_GE(heroes[1], least);
		EXPECT_GE(heroes[2], least);
		EXPECT_EQ(seated[1], 1);
		EXPECT_EQ(seated[2], 1);
	}
}

TEST_F(DemoMapsTest, PlacedRecordsNameWhatTheWorldBuildsThemFrom)
{
	for (int32_t map : {46, 149})
	{
		for (const SAdvMapObjectBase *placed : CheckMap(map))
		{
			SCOPED_TRACE(placed->GetRecordNumber());
			if (const SAdvMapHero *hero = dynamic_cast<const SAdvMapHero *>(placed))
			{
				EXPECT_TRUE(IsLoaded(hero->name) && !hero->name->wszText.empty());
				EXPECT_GE(hero->shared->level, 1);
				EXPECT_TRUE(IsLoaded(hero->shared->firstSkill.skill));
				EXPECT_GT(hero->shared->firstSkill.level, 0);
				for (const SHeroSkillPair &pair : hero->shared->skills)
					EXPECT_TRUE(IsLoaded(pair.skill) && pair.level > 0);
				for (const SHeroArmyStack &stack : hero->army)
					EXPECT_TRUE(IsLoaded(stack.creature) && stack.count > 0);
				EXPECT_LE(hero->army.size(), 7u);
			}
			else if (const SAdvMapTown *town = dynamic_cast<const SAdvMapTown *>(placed))
			{
				EXPECT_TRUE(IsLoaded(town->specialization));
				EXPECT_FALSE(town->buildings.empty());
				for (const STownBuildingEntry &entry : town->buildings)
					EXPECT_LE(entry.initialLevel, entry.maxLevel);
			}
			else if (const SAdvMapMonster *monster = dynamic_cast<const SAdvMapMonster *>(placed))
			{
				EXPECT_TRUE(IsLoaded(monster->shared->creature));
				EXPECT_TRUE(monster->countGiven == 0 || monster->count > 0);
				const int32_t group = GetRandomMonsterGroup(monster->shared->kind);
				if (group != 0)
				{
					EXPECT_TRUE(IsLoaded(Record<SAdvMapSharedGroup>(group)));
				}
			}
			else if (const SAdvMapArtifact *artifact = dynamic_cast<const SAdvMapArtifact *>(placed))
			{
				EXPECT_TRUE(IsLoaded(artifact->shared->artifact));
				EXPECT_TRUE(artifact->shared->artifactClass >= 0 && artifact->shared->artifactClass <= ARTIFACT_CLASS_FIXED);
			}
			else if (const SAdvMapShrine *shrine = dynamic_cast<const SAdvMapShrine *>(placed))
			{
				EXPECT_TRUE(IsLoaded(shrine->spell));
			}
			else if (const SAdvMapSign *sign = dynamic_cast<const SAdvMapSign *>(placed))
			{
				EXPECT_TRUE(IsLoaded(sign->message));
			}
			else if (const SAdvMapMine *mine = dynamic_cast<const SAdvMapMine *>(placed))
			{
				EXPECT_TRUE(mine->shared->kind >= 1 && mine->shared->kind <= 7);
			}
		}
	}
}

// The groups random objects are drawn from, and the records the world gives
// every hero it builds from a map record.
TEST_F(DemoMapsTest, RandomGroupsAndHeroRecordsAreInTheDatabase)
{
	const SAdvMapSharedGroup *treasures = Record<SAdvMapSharedGroup>(RANDOM_TREASURE_GROUP);
	ASSERT_TRUE(IsLoaded(treasures));
	ASSERT_FALSE(treasures->members.empty());
	for (const CRecordRef<SAdvMapObjectBaseShared> &member : treasures->members)
	{
		const SAdvMapTreasureShared *treasure = dynamic_cast<const SAdvMapTreasureShared *>(member.GetPtr());
		ASSERT_TRUE(IsLoaded(treasure));
		EXPECT_NE(treasure->type, RANDOM_TREASURE_KIND);
		EXPECT_LE(treasure->minimum, treasure->maximum);
	}
	for (int32_t kind = 14; kind <= 21; ++kind)
	{
		SCOPED_TRACE(kind);
		const SAdvMapSharedGroup *group = Record<SAdvMapSharedGroup>(GetRandomMonsterGroup(kind));
		ASSERT_TRUE(IsLoaded(group));
		ASSERT_FALSE(group->members.empty());
		for (const CRecordRef<SAdvMapObjectBaseShared> &member : group->members)
		{
			const SAdvMapMonsterShared *monster = dynamic_cast<const SAdvMapMonsterShared *>(member.GetPtr());
			ASSERT_TRUE(IsLoaded(monster));
			EXPECT_EQ(GetRandomMonsterGroup(monster->kind), 0);
			EXPECT_TRUE(IsLoaded(monster->creature));
		}
	}
	// Every artifact with a model has a type that places it unchanged, so a
	// random artifact finds the type to show it with.
	CObj<IDBIterator> it = CreateIterator(SArtifact::typeID);
	for (; !it->IsEnd(); it->Next())
	{
		const SArtifact *artifact = dynamic_cast<const SArtifact *>(it->Get());
		if (artifact == nullptr || !artifact->model)
			continue;
		bool found = false;
		CObj<IDBIterator> types = CreateIterator(SAdvMapArtifactShared::typeID);
		for (; !types->IsEnd() && !found; types->Next())
		{
			const SAdvMapArtifactShared *type = dynamic_cast<const SAdvMapArtifactShared *>(types->Get());
			found = type != nullptr && type->artifactClass == ARTIFACT_CLASS_FIXED && type->artifact.GetPtr() == artifact;
		}
		EXPECT_TRUE(found) << artifact->label.c_str();
	}
	for (int32_t character : {26, 27})
		EXPECT_TRUE(IsLoaded(Record<SCharacter>(character))) << character;
	for (int32_t texture = 1248; texture <= 1253; ++texture)
		EXPECT_TRUE(IsLoaded(Record<STexture>(texture))) << texture;
}

// A reference to a record no file holds would leave an unloaded stub in the
// cache; the map records' classes have none.
TEST_F(DemoMapsTest, EveryMapRecordIsInTheDatabase)
{
	const uint32_t classes[] = {SAdvMapDesc::typeID, SAdvMapWeather::typeID, SAdvMapBirds::typeID, SAdvMapSharedGroup::typeID,
		SAdvMapHero::typeID, SAdvMapHeroShared::typeID, SAdvMapTown::typeID, SAdvMapTownShared::typeID, SAdvMapArtifact::typeID,
		SAdvMapArtifactShared::typeID, SAdvMapEffect::typeID, SAdvMapAbanMine::typeID, SAdvMapPrison::typeID, SAdvMapSeerHut::typeID,
		SAdvMapStatic::typeID, SAdvMapTent::typeID, SAdvMapTreasure::typeID, SAdvMapDwelling::typeID, SAdvMapGarrison::typeID,
		SAdvMapMine::typeID, SAdvMapBuilding::typeID, SAdvMapMonster::typeID, SAdvMapShipyard::typeID, SAdvMapShrine::typeID,
		SAdvMapSign::typeID, SAdvMapMonsterShared::typeID, SAdvMapTreasureShared::typeID, SAdvMapStaticShared::typeID,
		SText::typeID, SSkill::typeID, SCreature::typeID, SSpell::typeID, SArtifact::typeID, SModel::typeID, SAnimSet::typeID,
		SEffect::typeID, SAmbientLight::typeID, SWind::typeID, SCharacter::typeID, STexture::typeID, STownSpecialization::typeID};
	int records = 0;
	for (uint32_t classId : classes)
	{
		CObj<IDBIterator> it = CreateIterator(classId);
		for (; !it->IsEnd(); it->Next())
		{
			const CResource *record = it->Get();
			ASSERT_NE(record, nullptr);
			EXPECT_TRUE(IsLoaded(record)) << std::hex << classId << std::dec << ":" << record->GetRecordNumber();
			++records;
		}
	}
	EXPECT_GT(records, 500);
}
} // namespace
