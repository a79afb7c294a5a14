// The demo data's record database, mounted as the game mounts its data
// folder: it holds the game-data records the rules name by number, and every
// reference in it leads to a record that the database really holds.
#include <gtest/gtest.h>

#include <set>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/db_record_test_helpers.h"

// Each test starts from an empty cache, mounts the data folder of the build tree and then reads
// the loaded records through that cache. Two kinds of lookup share it: IsLoaded and Record ask for
// one class and number, while AllOf and CreateIterator walk the records of a whole class. Presence
// is asserted first in many places, because the field checks after it follow the pointer. SetUp
// must have mounted the data and run PostLoadAll before any of these lookups, and TearDown drops
// both storage and cache again.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace NDemoRecordsTest
{
namespace
{
using namespace NDb;
using NDbTest::Record;

class DemoRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Records left by an earlier test would otherwise satisfy the checks without coming from
		// the mounted folder.
		ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		// A failed assertion here ends SetUp before PostLoadAll, and the test body is skipped;
		// TearDown still runs.
		ASSERT_NE(FindRecordSlot(SRPGStats::typeID, 1), nullptr) << "demo.gdb was not loaded";
		PostLoadAll();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		ClearCache();
	}
};

// A slot alone proves nothing, since a mere reference can create one. The record counts as present
// only when the slot exists, is marked loaded and holds an object.
bool IsLoaded(uint32_t classId, int32_t number)
{
	const SRecordSlot *slot = FindRecordSlot(classId, number);
	return slot != nullptr && slot->bLoaded && slot->pRecord;
}

// The records of one class, in the cache's order.
template <class T> std::vector<T *> AllOf()
{
	// The list holds raw pointers that keep no reference of their own, so use it only while the
	// cache still holds the records. An entry that is null or of another type fails the
	// dynamic_cast and is left out.
	std::vector<T *> records;
	CObj<IDBIterator> it = CreateIterator(T::typeID);
	for (; !it->IsEnd(); it->Next())
		if (T *record = dynamic_cast<T *>(it->Get()))
			records.push_back(record);
	return records;
}

TEST_F(DemoRecordsTest, HoldsTheCreaturesTheRulesName)
{
	// The seven dwelling levels (basic and upgraded creature), the creatures
	// of the creature weeks among them, and the four war machines.
	for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 29, 30, 31, 32})
	{
		SCOPED_TRACE(id);
		// Asserted, not expected, because the lines below dereference the record.
		ASSERT_TRUE(IsLoaded(SCreature::typeID, id));
		const SCreature *creature = Record<SCreature>(id);
		EXPECT_FALSE(creature->name.empty());
		EXPECT_GT(creature->health, 0);
		EXPECT_TRUE(creature->size == 1 || creature->size == 2);
		EXPECT_LE(creature->minDamage, creature->maxDamage);
		// Numbers 29 to 32 are the war machines, which need no weekly growth, speed or price here.
		if (id <= 14)
		{
			EXPECT_GT(creature->weeklyGrowth, 0);
			EXPECT_GT(creature->speed, 0);
			EXPECT_GT(creature->cost.nGold, 0);
		}
	}
	EXPECT_GT(Record<SCreature>(5)->shots, 0); // the shooter of town towers
	EXPECT_GT(Record<SCreature>(29)->shots, 0);
}

TEST_F(DemoRecordsTest, HoldsRPGStatsRecordOne)
{
	const SRPGStats *stats = NWorld::GetRPGStats();
	ASSERT_NE(stats, nullptr);
	EXPECT_GT(stats->heroInitiative, 0);
	// The comparison is strict, so equal fast and slow values fail too.
	EXPECT_LT(stats->turnBasedFast, stats->turnBasedSlow);
	EXPECT_LT(stats->realTimeFast, stats->realTimeSlow);
	EXPECT_GT(NWorld::RPGStatsCurveScaled(true), 0.0f);
	EXPECT_GT(NWorld::RPGStatsCurveScaled(false), 0.0f);
}

TEST_F(DemoRecordsTest, HoldsTheSpellsOfTheFourSchoolsAndTheAbilities)
{
	std::set<int32_t> schools;
	for (int32_t id = 1; id <= 28; ++id)
	{
		SCOPED_TRACE(id);
		ASSERT_TRUE(IsLoaded(SSpell::typeID, id));
		const SSpell *spell = Record<SSpell>(id);
		ASSERT_NE(spell->name.GetPtr(), nullptr);
		EXPECT_FALSE(spell->name->wszText.empty());
		// Compares two truth values, so it binds both ways: spell 11 must not be in the ability
		// school and spell 12 must be.
		EXPECT_EQ(spell->school == SSpell::ABILITY_SCHOOL, id >= 12);
		schools.insert(spell->school);
	}
	// Equality demands that each of the five values occurs at least once and that no sixth one
	// does.
	EXPECT_EQ(schools, (std::set<int32_t>{0, 1, 2, 3, 4}));
	// The levels the shrines teach from.
	for (int32_t id : {5, 7, 8, 9})
		EXPECT_EQ(Record<SSpell>(id)->level, 1) << id;
	for (int32_t id : {4, 10})
		EXPECT_EQ(Record<SSpell>(id)->level, 2) << id;
	EXPECT_EQ(Record<SSpell>(11)->level, 3);
}

TEST_F(DemoRecordsTest, SkillsFormBaseSkillsWithSubSkillsAndFeats)
{
	const int32_t baseSkills[] = {1, 5, 15, 22, 27, 41};
	const int32_t feats[] = {53, 54, 55, 56, 57, 58};
	// The skills the hero rules test by number.
	for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 25, 30, 35, 37, 41, 42, 43, 45, 50, 51, 52, 53, 55})
		EXPECT_TRUE(IsLoaded(SSkill::typeID, id)) << id;
	for (int32_t base : baseSkills)
	{
		SCOPED_TRACE(base);
		const SSkill *skill = NDb::Get<NDb::SSkill>(base);
		ASSERT_NE(skill, nullptr);
		EXPECT_FALSE(skill->IsDependent());
		EXPECT_FALSE(skill->relatedSkills.empty());
		for (int32_t level = 1; level <= 3; ++level)
			EXPECT_NE(NWorld::GetSkillName(skill, level), nstl::wstring(NWorld::MISSING_SKILL_NAME));
		for (const CRecordRef<SSkill> &sub : skill->relatedSkills)
		{
			ASSERT_NE(sub.GetPtr(), nullptr);
			EXPECT_TRUE(sub->IsDependent());
			// The link must run both ways: the base skill lists the sub-skill, and the sub-skill
			// names that same record as its level source.
			EXPECT_EQ(sub->GetLevelSource(), skill);
		}
	}
	for (int32_t feat : feats)
	{
		const SSkill *skill = NDb::Get<NDb::SSkill>(feat);
		ASSERT_NE(skill, nullptr) << feat;
		EXPECT_TRUE(skill->IsDependent());
		ASSERT_NE(skill->GetLevelSource(), nullptr);
		// One step from a feat must reach a base skill; a feat hanging from another dependent
		// skill fails.
		EXPECT_FALSE(skill->GetLevelSource()->IsDependent());
		// Feats are looked up at level 0, unlike the base skills with their levels 1 to 3.
		EXPECT_NE(NWorld::GetSkillName(skill, 0), nstl::wstring(NWorld::MISSING_SKILL_NAME));
	}
}

TEST_F(DemoRecordsTest, ArtifactsOfEveryClassHaveModels)
{
	std::set<int32_t> classes;
	std::set<int32_t> kinds;
	for (const SArtifact *artifact : AllOf<SArtifact>())
	{
		EXPECT_FALSE(artifact->label.empty());
		// Only artifacts with a model add their class, so a class whose artifacts all lack one is
		// missing from the set below. Kinds are collected from every artifact, with or without a
		// model.
		if (artifact->model)
			classes.insert(artifact->artifactClass);
		kinds.insert(artifact->kind);
	}
	EXPECT_EQ(classes, (std::set<int32_t>{0, 1, 2}));
	for (int32_t kind : {6, 12, 23, 27, 28})
		EXPECT_EQ(kinds.count(kind), 1u) << kind;
}

TEST_F(DemoRecordsTest, TownRecordsAndMapObjectTypes)
{
	ASSERT_NE(Record<STownSpecialization>(1), nullptr);
	const SAdvMapTownShared *town = Record<SAdvMapTownShared>(1);
	ASSERT_NE(town, nullptr);
	ASSERT_FALSE(town->buildings.empty());
	bool hasTownHall = false;
	for (const CRecordRef<STownBuildingSharedStats> &building : town->buildings)
	{
		ASSERT_NE(building.GetPtr(), nullptr);
		// One single building has to match key, level and kind together; matches spread over
		// several buildings do not count.
		hasTownHall = hasTownHall || (building->key == "town_hall" && building->level == 1 && building->kind == 0);
		for (const CRecordRef<STownBuildingSharedStats> &required : building->requiredBuildings)
			EXPECT_NE(required.GetPtr(), nullptr);
	}
	EXPECT_TRUE(hasTownHall);
	// Record number and kind must agree: mine record 3 has kind 3, and so on from 1 to 7.
	for (int32_t kind = 1; kind <= 7; ++kind)
		EXPECT_EQ(Record<SAdvMapMineShared>(kind)->kind, kind);
	const SAdvMapDwellingShared *dwelling = Record<SAdvMapDwellingShared>(1);
	ASSERT_NE(dwelling, nullptr);
	ASSERT_FALSE(dwelling->creatures.empty());
	// Compares addresses, so the dwelling must lead to the very object the cache holds as creature
	// 2.
	EXPECT_EQ(dwelling->creatures[0].creature.GetPtr(), Record<SCreature>(2));
	ASSERT_EQ(dwelling->texts.size(), 2u);
	EXPECT_NE(dwelling->texts[0].GetPtr(), nullptr);
}

// A reference to a record no file holds would leave an unloaded stub in the
// cache; the demo database has none.
TEST_F(DemoRecordsTest, EveryReferencedRecordIsInTheDatabase)
{
	int records = 0;
	const uint32_t classes[] = {SText::typeID, SCreature::typeID, SSpell::typeID, SSkill::typeID, SArtifact::typeID,
		SRPGStats::typeID, STownSpecialization::typeID, STownBuildingSharedStats::typeID, SModel::typeID,
		SAdvMapMineShared::typeID, SAdvMapTreasureShared::typeID, SAdvMapTownShared::typeID, SAdvMapDwellingShared::typeID};
	for (uint32_t classId : classes)
	{
		CObj<IDBIterator> it = CreateIterator(classId);
		for (; !it->IsEnd(); it->Next())
		{
			const CResource *record = it->Get();
			ASSERT_NE(record, nullptr);
			// std::hex stays set on the stream, hence the std::dec before the record number is
			// printed.
			EXPECT_TRUE(IsLoaded(classId, record->GetRecordNumber())) << std::hex << classId << std::dec << ":" << record->GetRecordNumber();
			++records;
		}
	}
	// Without a lower bound the loops above would also pass on an empty cache, where they check
	// nothing.
	EXPECT_GT(records, 300);
}
} // namespace
} // namespace NDemoRecordsTest
