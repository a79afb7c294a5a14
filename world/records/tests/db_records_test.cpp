// The game-data records: each record's chunk numbers against database entries
// written by hand, the order in which Serialize writes them, every record kind
// compiled from a record source, read back and dumped, and the look-ups and
// defaults the records promise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/db_record_test_helpers.h"

// Checks the game-data records at three levels: stored chunks, record source text and the
// functions that read the finished records. Most chunk tests pass a writer to EntryImage, load the
// image into the record cache and compare the fields found through Record. CChunkOrder stands in
// for a saver to capture what Serialize writes without making a file. The cache is shared by all
// steps: until PostLoadAll is called an unknown record number yields a stub, afterwards null, and
// ClearCache returns to the first state. Several tests depend on which side of that call they
// stand.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace NDbRecordsTest
{
namespace
{
using namespace NDb;
using namespace NDbTest;

// Every test begins and ends with an empty cache, because loaded records, stubs and the effect of
// PostLoadAll would otherwise carry over into the next one.
class DbRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// ---- Chunk numbers -------------------------------------------------------------

TEST_F(DbRecordsTest, CreatureChunks)
{
	// The fields are written in the order Serialize uses for a creature, which starts with chunk
	// 10 and is not ascending. The ids therefore say nothing about the position of a field.
	LoadImage(EntryImage(SCreature::typeID, 5, [](IBinSaver &s) {
		Int(s, 10, 6);
		Int(s, 4, 3);
		Int(s, 5, 12);
		Int(s, 9, 2);
		Int(s, 1, 4);
		Int(s, 6, 10);
		Int(s, 2, 5);
		Int(s, 7, 8);
		Text(s, 3, "Reed Archer");
		Int(s, 15, 9);
		Byte(s, 11, 1);
		Ref(s, 13, SCharacter::typeID, 40);
		Int(s, 14, 9);
		s.StartChunk(20, 1);
		// Each member chunk holds 100 plus its own id, so a value names the chunk it came from.
		// The SResources constructor takes wood, ore, mercury, crystal, sulfur, gems and gold,
		// which turns chunks 10, 12, 14, 11, 8, 13 and 9 into the sequence expected below.
		for (uint8_t member = 8; member <= 14; ++member)
			Int(s, member, 100 + member);
		s.FinishChunk();
		Int(s, 21, 2);
		Ref(s, 22, STexture::typeID, 41);
		// The flag is a full byte and not a yes or no value, so 7 must come back unchanged.
		Byte(s, 23, 7);
		Int(s, 24, 3);
	}));
	const SCreature *c = Record<SCreature>(5);
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->attack, 6);
	EXPECT_EQ(c->defence, 3);
	EXPECT_EQ(c->shots, 12);
	EXPECT_EQ(c->minDamage, 2);
	EXPECT_EQ(c->maxDamage, 4);
	EXPECT_EQ(c->health, 10);
	EXPECT_EQ(c->speed, 5);
	EXPECT_EQ(c->spellPoints, 8);
	EXPECT_EQ(c->name, "Reed Archer");
	EXPECT_EQ(c->initiative, 9);
	EXPECT_EQ(c->flying, 1);
	EXPECT_EQ(c->character.GetPtr(), Record<SCharacter>(40));
	EXPECT_EQ(c->weeklyGrowth, 9);
	// 8 Sulfur, 9 Gold, 10 Wood, 11 Crystal, 12 Ore, 13 Gems, 14 Mercury.
	EXPECT_EQ(c->cost, NWorld::SResources(110, 112, 114, 111, 108, 113, 109));
	EXPECT_EQ(c->size, 2);
	EXPECT_TRUE(c->IsLarge());
	EXPECT_EQ(c->icon.GetPtr(), Record<STexture>(41));
	EXPECT_EQ(c->flag, 7);
	EXPECT_EQ(c->nativeTerrain, 3);
}

TEST_F(DbRecordsTest, CreatureWithoutSizeChunkStaysOneCellWhileOtherNumbersReadZero)
{
	// The record is filled before loading to show that the entry is read into the object already
	// in the cache. Attack drops from 9 to 0 because its chunk is absent, and the same pointer
	// sees the new speed. Size is the exception: without a chunk it stays 1, so a creature never
	// ends up covering no cells through a short entry.
	CObj<SCreature> filled = Record<SCreature>(3);
	filled->attack = 9;
	LoadImage(EntryImage(SCreature::typeID, 3, [](IBinSaver &s) { Int(s, 2, 4); }));
	EXPECT_EQ(filled->size, 1);
	EXPECT_FALSE(filled->IsLarge());
	EXPECT_EQ(filled->attack, 0);
	EXPECT_EQ(filled->speed, 4);
}

TEST_F(DbRecordsTest, SpellChunksAndAccessors)
{
	// The number 13 is part of the test, as IsId13 and GetSpecialValue depend on the record
	// number. The three text references point to different records, so mixing up chunks 12, 13 and
	// 14 would show.
	LoadImage(EntryImage(SSpell::typeID, 13, [](IBinSaver &s) {
		Ref(s, 13, SText::typeID, 1);
		Ref(s, 14, SText::typeID, 2);
		Ref(s, 12, SText::typeID, 3);
		Ref(s, 4, STexture::typeID, 4);
		Int(s, 1, 3);
		Int(s, 3, 4);
		Byte(s, 6, 1);
		Byte(s, 5, 1);
		Byte(s, 7, 0);
		Int(s, 8, 12);
		Int(s, 9, 9);
		Ref(s, 11, SEffect::typeID, 5);
		Ref(s, 15, SSound::typeID, 6);
	}));
	const SSpell *spell = Record<SSpell>(13);
	ASSERT_NE(spell, nullptr);
	EXPECT_EQ(spell->name.GetPtr(), Record<SText>(1));
	EXPECT_EQ(spell->textB.GetPtr(), Record<SText>(2));
	EXPECT_EQ(spell->textA.GetPtr(), Record<SText>(3));
	EXPECT_EQ(spell->icon.GetPtr(), Record<STexture>(4));
	EXPECT_EQ(spell->level, 3);
	EXPECT_EQ(spell->school, 4);
	EXPECT_EQ(spell->needsTarget, 1);
	EXPECT_EQ(spell->onAllies, 1);
	EXPECT_EQ(spell->notInCombat, 0);
	EXPECT_EQ(spell->cost, 12);
	EXPECT_EQ(spell->costWithSkill, 9);
	EXPECT_EQ(spell->effect.GetPtr(), Record<SEffect>(5));
	EXPECT_EQ(spell->sound.GetPtr(), Record<SSound>(6));

	EXPECT_TRUE(spell->IsTargetKind4());
	EXPECT_FALSE(spell->IsNotTargetKind4());
	EXPECT_TRUE(spell->IsId13());
	EXPECT_FALSE(spell->IsId17());
	EXPECT_EQ(spell->GetByte41(), 1);
	EXPECT_EQ(spell->GetByte42(), 0);
	// Record 13 gives 100 and record 17 gives 0. Number 17 has no entry, so its answers come from
	// a stub and cannot rest on loaded fields.
	EXPECT_EQ(spell->GetSpecialValue(), 100);
	EXPECT_EQ(Record<SSpell>(17)->GetSpecialValue(), 0);
	EXPECT_TRUE(Record<SSpell>(17)->IsId17());
}

TEST_F(DbRecordsTest, SkillChunks)
{
	// The lists have different lengths, three icons and names but two descriptions, so a swap of
	// chunks 1 and 2 is caught by size as well as by content.
	LoadImage(EntryImage(SSkill::typeID, 35, [](IBinSaver &s) {
		RefList(s, 7, STexture::typeID, {71, 72, 73});
		RefList(s, 2, SText::typeID, {21, 22, 23});
		RefList(s, 1, SText::typeID, {11, 12});
		Byte(s, 4, 0);
		Byte(s, 5, 1);
		Int(s, 10, -4);
		RefList(s, 11, SSkill::typeID, {27, 36});
	}));
	const SSkill *skill = Record<SSkill>(35);
	ASSERT_NE(skill, nullptr);
	ASSERT_EQ(skill->levelIcons.size(), 3u);
	EXPECT_EQ(skill->levelIcons[2].GetPtr(), Record<STexture>(73));
	ASSERT_EQ(skill->levelNames.size(), 3u);
	EXPECT_EQ(skill->levelNames[0].GetPtr(), Record<SText>(21));
	ASSERT_EQ(skill->levelDescriptions.size(), 2u);
	EXPECT_EQ(skill->levelDescriptions[1].GetPtr(), Record<SText>(12));
	EXPECT_EQ(skill->borrowsLevelA, 0);
	EXPECT_EQ(skill->borrowsLevelB, 1);
	// One of the two borrow flags is enough here to make the skill dependent: A is 0 and B is 1.
	EXPECT_TRUE(skill->IsDependent());
	EXPECT_EQ(skill->value, -4);
	ASSERT_EQ(skill->relatedSkills.size(), 2u);
	// Of the two related skills 27 and 36, the first one supplies the level.
	EXPECT_EQ(skill->GetLevelSource(), Record<SSkill>(27));
}

TEST_F(DbRecordsTest, ArtifactAndRPGStatsChunks)
{
	// The class, value and kind numbers all differ, so a mix-up among chunks 3, 4 and 5 cannot
	// pass.
	LoadImage(EntryImage(SArtifact::typeID, 9, [](IBinSaver &s) {
		Text(s, 1, "Amber Sigil");
		Ref(s, 2, SModel::typeID, 900);
		Int(s, 3, 2);
		Int(s, 4, 77);
		Int(s, 5, 23);
	}));
	const SArtifact *artifact = Record<SArtifact>(9);
	ASSERT_NE(artifact, nullptr);
	EXPECT_EQ(artifact->label, "Amber Sigil");
	EXPECT_EQ(artifact->model.GetPtr(), Record<SModel>(900));
	EXPECT_EQ(artifact->artifactClass, 2);
	EXPECT_EQ(artifact->value, 77);
	EXPECT_EQ(artifact->kind, 23);

	LoadImage(EntryImage(SRPGStats::typeID, 1, [](IBinSaver &s) {
		// Chunk n holds 10 times n, so the expected 30 for heroInitiative means chunk 3. This
		// matters because Serialize writes chunk 3 first, and the ids cannot be read off the order
		// of writing.
		for (uint8_t chunk = 1; chunk <= 6; ++chunk)
			Int(s, chunk, 10 * chunk);
	}));
	const SRPGStats *stats = Record<SRPGStats>(1);
	ASSERT_NE(stats, nullptr);
	EXPECT_EQ(stats->turnBasedFast, 10);
	EXPECT_EQ(stats->turnBasedSlow, 20);
	EXPECT_EQ(stats->heroInitiative, 30);
	EXPECT_EQ(stats->referenceInitiative, 40);
	EXPECT_EQ(stats->realTimeFast, 50);
	EXPECT_EQ(stats->realTimeSlow, 60);
}

TEST_F(DbRecordsTest, TownRecordChunks)
{
	// The description is chunk 3 and the number chunk 2, although the number is written last.
	LoadImage(EntryImage(STownSpecialization::typeID, 2, [](IBinSaver &s) {
		Ref(s, 1, SText::typeID, 5);
		Ref(s, 3, SText::typeID, 6);
		Int(s, 2, 3);
	}));
	const STownSpecialization *specialization = Record<STownSpecialization>(2);
	EXPECT_EQ(specialization->name.GetPtr(), Record<SText>(5));
	EXPECT_EQ(specialization->description.GetPtr(), Record<SText>(6));
	EXPECT_EQ(specialization->value, 3);

	LoadImage(EntryImage(STownBuildingSharedStats::typeID, 12, [](IBinSaver &s) {
		Ref(s, 1, SText::typeID, 7);
		Int(s, 2, 1);
		Int(s, 3, 2);
		// The cost is a nested chunk with one member chunk per resource. Only gold (9) and ore
		// (12) are stored, and the five others must read 0.
		s.StartChunk(6, 1);
		Int(s, 9, 2500);
		Int(s, 12, 5);
		s.FinishChunk();
		Text(s, 4, "fort");
		// The required buildings are records of the same class as the one being read. Neither 11
		// nor 3 has an entry, so each reference makes a stub that the check below finds again.
		RefList(s, 5, STownBuildingSharedStats::typeID, {11, 3});
	}));
	const STownBuildingSharedStats *fort = Record<STownBuildingSharedStats>(12);
	EXPECT_EQ(fort->name.GetPtr(), Record<SText>(7));
	EXPECT_EQ(fort->kind, 1);
	EXPECT_EQ(fort->level, 2);
	EXPECT_EQ(fort->cost, NWorld::SResources(0, 5, 0, 0, 0, 0, 2500));
	EXPECT_EQ(fort->key, "fort");
	ASSERT_EQ(fort->requiredBuildings.size(), 2u);
	EXPECT_EQ(fort->requiredBuildings[1].GetPtr(), Record<STownBuildingSharedStats>(3));
}

// The common part of every shared map-object record, in chunk 1.
void WriteCommonPart(IBinSaver &s)
{
	// The outer chunk 1 is the common part and the inner chunk 1 its active cells, so the same id
	// has two meanings at two depths. Own fields of the concrete kind must be written after the
	// last FinishChunk.
	s.StartChunk(1, 1);
	s.StartChunk(1, 1); // active cells: count, then 8 bytes per cell
	Int(s, 1, 1);
	float active[2] = {0.5f, -1.0f};
	s.DataChunk(2, active, 8, 1);
	s.FinishChunk();
	s.StartChunk(2, 1); // footprint cells
	// Cell lists keep their count in chunk 1 and all cells as one raw block in chunk 2. Two cells
	// of two floats make 16 bytes. The structured lists elsewhere do the opposite, with the count
	// in 2 and the elements in 1.
	Int(s, 1, 2);
	float footprint[4] = {0, 0, 1, 0};
	s.DataChunk(2, footprint, 16, 1);
	s.FinishChunk();
	Ref(s, 3, SModel::typeID, 31);
	Ref(s, 4, SAnimSet::typeID, 32);
	Ref(s, 9, SEffect::typeID, 33);
	RefList(s, 10, SText::typeID, {34, 35});
	// An empty cell list is a count of 0 with no data chunk after it.
	s.StartChunk(11, 1); // render cells, none
	Int(s, 1, 0);
	s.FinishChunk();
	Byte(s, 12, 1);
	Ref(s, 13, SSound::typeID, 36);
	s.FinishChunk();
}

// Takes the base class so that every shared kind can use it. The ASSERT macros leave only this
// function, which must return void for them, and the calling test carries on after a failure here.
void ExpectCommonPart(const SAdvMapObjectBaseShared *shared)
{
	ASSERT_NE(shared, nullptr);
	ASSERT_EQ(shared->activeCells.size(), 1u);
	EXPECT_EQ(shared->activeCells[0], CVec2(0.5f, -1.0f));
	ASSERT_EQ(shared->footprintCells.size(), 2u);
	EXPECT_EQ(shared->footprintCells[1], CVec2(1, 0));
	EXPECT_TRUE(shared->renderCells.empty());
	EXPECT_EQ(shared->model.GetPtr(), Record<SModel>(31));
	EXPECT_EQ(shared->animSet.GetPtr(), Record<SAnimSet>(32));
	EXPECT_EQ(shared->effect.GetPtr(), Record<SEffect>(33));
	ASSERT_EQ(shared->texts.size(), 2u);
	EXPECT_EQ(shared->texts[1].GetPtr(), Record<SText>(35));
	EXPECT_EQ(shared->renderFlag, 1);
	EXPECT_EQ(shared->sound.GetPtr(), Record<SSound>(36));
}

TEST_F(DbRecordsTest, MapSharedChunks)
{
	LoadImage(EntryImage(SAdvMapTreasureShared::typeID, 1, [](IBinSaver &s) {
		WriteCommonPart(s);
		// Chunk 2 here is the treasure's type, outside the common part, where chunk 2 meant the
		// footprint. The limits differ, 500 and 1500, so reading them from each other's chunk
		// would fail.
		Int(s, 2, 9);
		Int(s, 6, 500);
		Int(s, 5, 1500);
	}));
	const SAdvMapTreasureShared *treasure = Record<SAdvMapTreasureShared>(1);
	ExpectCommonPart(treasure);
	EXPECT_EQ(treasure->type, 9);
	EXPECT_EQ(treasure->minimum, 500); // chunk 6
	EXPECT_EQ(treasure->maximum, 1500); // chunk 5

	// The town's own chunks 2 to 6 follow the common part. The arena and the exterior use ids 3
	// and 4, which inside chunk 1 belong to the model and the animation set.
	LoadImage(EntryImage(SAdvMapTownShared::typeID, 2, [](IBinSaver &s) {
		WriteCommonPart(s);
		Ref(s, 3, SArenaDesc::typeID, 2);
		Ref(s, 4, SAdvMapTownExterior::typeID, 3);
		Int(s, 2, 1);
		Ref(s, 5, SAdvMapTownCombat::typeID, 4);
		RefList(s, 6, STownBuildingSharedStats::typeID, {10, 11});
	}));
	const SAdvMapTownShared *town = Record<SAdvMapTownShared>(2);
	ExpectCommonPart(town);
	EXPECT_EQ(town->arena.GetPtr(), Record<SArenaDesc>(2));
	EXPECT_EQ(town->exterior.GetPtr(), Record<SAdvMapTownExterior>(3));
	EXPECT_EQ(town->noKind2Bonus, 1);
	EXPECT_EQ(town->combat.GetPtr(), Record<SAdvMapTownCombat>(4));
	ASSERT_EQ(town->buildings.size(), 2u);
	EXPECT_EQ(town->buildings[0].GetPtr(), Record<STownBuildingSharedStats>(10));

	LoadImage(EntryImage(SAdvMapDwellingShared::typeID, 3, [](IBinSaver &s) {
		WriteCommonPart(s);
		Int(s, 3, 66);
		// Guards are written out chunk by chunk: the count in chunk 2, then one chunk 1 per
		// element, holding the creature in chunk 2 and the number in chunk 3.
		s.StartChunk(8, 1);
		Int(s, 2, 1);
		s.StartChunk(1, 1);
		Ref(s, 2, SCreature::typeID, 7);
		Int(s, 3, 20);
		s.FinishChunk();
		s.FinishChunk();
		s.StartChunk(9, 1);
		Int(s, 2, 2);
		// The first offer leaves out its number chunk, so its count must read 0 while the second
		// reads 4. The second argument of StartChunk is the element's index, counted from 1.
		s.StartChunk(1, 1);
		Ref(s, 2, SCreature::typeID, 7);
		s.FinishChunk();
		s.StartChunk(1, 2);
		Ref(s, 2, SCreature::typeID, 8);
		Int(s, 3, 4);
		s.FinishChunk();
		s.FinishChunk();
	}));
	const SAdvMapDwellingShared *dwelling = Record<SAdvMapDwellingShared>(3);
	ExpectCommonPart(dwelling);
	EXPECT_EQ(dwelling->kind, 66);
	ASSERT_EQ(dwelling->guards.size(), 1u);
	EXPECT_EQ(dwelling->guards[0].creature.GetPtr(), Record<SCreature>(7));
	EXPECT_EQ(dwelling->guards[0].count, 20);
	ASSERT_EQ(dwelling->creatures.size(), 2u);
	EXPECT_EQ(dwelling->creatures[0].count, 0); // the creature's own growth
	EXPECT_EQ(dwelling->creatures[1].creature.GetPtr(), Record<SCreature>(8));
	EXPECT_EQ(dwelling->creatures[1].count, 4);
}

// The records whose own part is one or two numbers or a reference.
TEST_F(DbRecordsTest, SmallMapSharedChunks)
{
	// Monsters are handled apart from the table below because they have a reference besides their
	// number.
	LoadImage(EntryImage(SAdvMapMonsterShared::typeID, 1, [](IBinSaver &s) {
		WriteCommonPart(s);
		Int(s, 2, 15);
		Ref(s, 3, SCreature::typeID, 12);
	}));
	ExpectCommonPart(Record<SAdvMapMonsterShared>(1));
	EXPECT_EQ(Record<SAdvMapMonsterShared>(1)->kind, 15);
	EXPECT_EQ(Record<SAdvMapMonsterShared>(1)->creature.GetPtr(), Record<SCreature>(12));

	// Each row names one chunk and a function that reads the matching field through the concrete
	// type. The tent has two rows, one for each of its parameters, and each row loads a record of
	// its own.
	const struct
	{
		uint32_t classId;
		uint8_t chunk;
		std::function<int32_t(int32_t)> read; // of the record with that number
	} cases[] = {
		{SAdvMapBuildingShared::typeID, 2, [](int32_t n) { return Record<SAdvMapBuildingShared>(n)->kind; }},
		{SAdvMapMineShared::typeID, 2, [](int32_t n) { return Record<SAdvMapMineShared>(n)->kind; }},
		{SAdvMapGarrisonShared::typeID, 3, [](int32_t n) { return Record<SAdvMapGarrisonShared>(n)->parameter; }},
		{SAdvMapShrineShared::typeID, 3, [](int32_t n) { return Record<SAdvMapShrineShared>(n)->level; }},
		{SAdvMapTentShared::typeID, 4, [](int32_t n) { return Record<SAdvMapTentShared>(n)->firstParameter; }},
		{SAdvMapTentShared::typeID, 6, [](int32_t n) { return Record<SAdvMapTentShared>(n)->secondParameter; }},
	};
	int32_t number = 10;
	for (const auto &c : cases)
	{
		SCOPED_TRACE(number);
		// Record 10 stores 1010, record 11 stores 1011 and so on, so a value read from another
		// row's record cannot pass. The common part is left out, since only the kind's own chunk
		// is checked.
		LoadImage(EntryImage(c.classId, number, [&](IBinSaver &s) { Int(s, c.chunk, 1000 + number); }));
		EXPECT_EQ(c.read(number), 1000 + number);
		++number;
	}

	// For these kinds nothing but the common part is written. The type is known only by its id
	// here, which is why the object is checked through the base class.
	const uint32_t plainClasses[] = {SAdvMapEffectShared::typeID, SAdvMapAbanMineShared::typeID, SAdvMapPrisonShared::typeID,
		SAdvMapSeerHutShared::typeID, SAdvMapShipyardShared::typeID, SAdvMapSignShared::typeID, SAdvMapStaticShared::typeID};
	for (uint32_t classId : plainClasses)
	{
		LoadImage(EntryImage(classId, 1, WriteCommonPart));
		ExpectCommonPart(dynamic_cast<SAdvMapObjectBaseShared *>(GetRecordObject(classId, 1)));
	}

	// The town's exterior and combat records have no common part: their chunk 1 is itself a list
	// of references.
	LoadImage(EntryImage(SAdvMapTownExterior::typeID, 1, [](IBinSaver &s) { RefList(s, 1, SModel::typeID, {5, 6}); }));
	ASSERT_EQ(Record<SAdvMapTownExterior>(1)->models.size(), 2u);
	EXPECT_EQ(Record<SAdvMapTownExterior>(1)->models[1].GetPtr(), Record<SModel>(6));
	LoadImage(EntryImage(SAdvMapTownCombat::typeID, 1, [](IBinSaver &s) { RefList(s, 1, SArenaBuilding::typeID, {8}); }));
	ASSERT_EQ(Record<SAdvMapTownCombat>(1)->buildings.size(), 1u);
	EXPECT_EQ(Record<SAdvMapTownCombat>(1)->buildings[0].GetPtr(), Record<SArenaBuilding>(8));
}

// ---- The order in which Serialize writes ---------------------------------------

// Notes the chunk ids a Serialize writes at its own level and one level down.
class CChunkOrder : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CChunkOrder);

public:
	// Ids of the chunks opened or written at depth 0, in the order of the calls.
	std::vector<int> top;
	std::vector<int> nested; // inside the first chunk 1
	int depth = 0;
	// True while the chunk 1 opened at depth 0 is still open, so children of other top-level
	// chunks stay out of nested.
	bool inBase = false;

	// The id is noted before the depth grows, so a chunk counts at the level of its parent. For a
	// treasure, the outer chunk 1 goes to top, the active cells' chunk 1 goes to nested, and the
	// count inside that lies at depth 2 and is dropped.
	bool StartChunk(uint8_t id, int) override
	{
		Note(id);
		inBase = inBase || (depth == 0 && id == 1);
		++depth;
		return true;
	}
	// Back at depth 0 the common part is over, and chunks that follow are noted in top again. The
	// calls must be balanced, or later ids would be filed at the wrong level.
	void FinishChunk() override
	{
		if (--depth == 0)
			inBase = false;
	}
	int CountChunks(uint8_t) override { return 0; }
	void DataChunk(uint8_t id, void *, int, int) override { Note(id); }
	void WString(nstl::wstring &) override {}
	void String(nstl::string &) override {}
	void StoreObject(CObjectBase *) override {}
	CObjectBase *LoadObject() override { return nullptr; }
	// False puts Serialize on its writing side, so the data pointers are only handed over and
	// nothing is stored into the record. The reading functions of this class just give empty
	// answers.
	bool IsReading() const override { return false; }
	int GetVersion() const override { return 4; }

private:
	// Anything deeper than one level, or one level down outside the common part, is left out on
	// purpose. The members of a creature's cost, for example, do not appear in either list.
	void Note(uint8_t id)
	{
		if (depth == 0)
			top.push_back(id);
		else if (depth == 1 && inBase)
			nested.push_back(id);
	}
};

TEST_F(DbRecordsTest, SerializeWritesChunksInDeclarationOrder)
{
	// The ids are often not ascending: town building stats write 6 before 4, and a spell begins
	// with 13. Since the order decides the bytes of a stored image, moving a line in a Serialize
	// changes the files even if reading still works.
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
	} cases[] = {
		{SCreature::typeID, {10, 4, 5, 9, 1, 6, 2, 7, 3, 15, 11, 13, 14, 20, 21, 22, 23, 24}},
		{SSpell::typeID, {13, 14, 12, 4, 1, 3, 6, 5, 7, 8, 9, 11, 15}},
		{SSkill::typeID, {7, 2, 1, 4, 5, 10, 11}},
		{SArtifact::typeID, {1, 2, 3, 4, 5}},
		{SRPGStats::typeID, {3, 1, 2, 4, 5, 6}},
		{STownSpecialization::typeID, {1, 3, 2}},
		{STownBuildingSharedStats::typeID, {1, 2, 3, 6, 4, 5}},
		{SAdvMapBuildingShared::typeID, {1, 2}},
		{SAdvMapMineShared::typeID, {1, 2}},
		{SAdvMapMonsterShared::typeID, {1, 2, 3}},
		{SAdvMapGarrisonShared::typeID, {1, 3}},
		{SAdvMapShrineShared::typeID, {1, 3}},
		{SAdvMapTentShared::typeID, {1, 4, 6}},
		{SAdvMapTownShared::typeID, {1, 2, 3, 4, 5, 6}},
		{SAdvMapTreasureShared::typeID, {1, 2, 5, 6}},
		{SAdvMapDwellingShared::typeID, {1, 3, 8, 9}},
		{SAdvMapStaticShared::typeID, {1}},
		{SAdvMapTownExterior::typeID, {1}},
		{SAdvMapTownCombat::typeID, {1}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.classId);
		// A fresh object from the class registry has default values and empty lists. All listed
		// chunks must appear all the same, so nothing may be skipped for being empty.
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_TRUE(record);
		CChunkOrder order;
		record->Serialize(order);
		EXPECT_EQ(order.top, c.order);
		// Only shared map-object records have the nine-part common chunk. For the others nested is
		// not checked, although the town exterior, for one, also uses chunk 1.
		if (dynamic_cast<SAdvMapObjectBaseShared *>(record.GetPtr()) != nullptr)
		{
			EXPECT_EQ(order.nested, (std::vector<int>{1, 2, 3, 4, 9, 10, 11, 12, 13}));
		}
	}
}

// ---- Record sources ------------------------------------------------------------

std::string Join(std::initializer_list<const char *> lines)
{
	std::string text;
	for (const char *line : lines)
		text += std::string(line) + "\n";
	return text;
}

// One record of every kind, with values that differ from the defaults.
const std::string ALL_KINDS = Join({
	"<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
	"<Base>",
	"\t<SText ID=\"1\"><Text>Drowned Belfry</Text></SText>",
	"\t<SText ID=\"2\"><Text>Tolls at dusk.</Text></SText>",
	"\t<STexture ID=\"3\" />",
	"\t<SModel ID=\"4\" />",
	"\t<SCharacter ID=\"5\" />",
	"\t<SCreature ID=\"7\">",
	"\t\t<Attack>6</Attack><Defence>3</Defence><Shots>12</Shots><MinDamage>2</MinDamage><MaxDamage>4</MaxDamage>",
	"\t\t<Health>10</Health><Speed>5</Speed><SpellPoints>0</SpellPoints><Name>Bell Warden</Name><Initiative>9</Initiative>",
	"\t\t<Flying>true</Flying><Character>SCharacter:5</Character><WeeklyGrowth>9</WeeklyGrowth>",
	"\t\t<Cost><Sulfur>1</Sulfur><Gold>140</Gold><Wood>2</Wood><Crystal>3</Crystal><Ore>4</Ore><Gems>5</Gems><Mercury>6</Mercury></Cost>",
	"\t\t<Size>2</Size><Icon>STexture:3</Icon><Flag>1</Flag><NativeTerrain>3</NativeTerrain>",
	"\t</SCreature>",
	"\t<SSpell ID=\"9\">",
	"\t\t<Name>SText:1</Name><TextB /><TextA>SText:2</TextA><Icon>STexture:3</Icon><Level>2</Level><School>3</School>",
	"\t\t<NeedsTarget>true</NeedsTarget><OnAllies>false</OnAllies><NotInCombat>true</NotInCombat><Cost>10</Cost>",
	"\t\t<CostWithSkill>8</CostWithSkill><Effect /><Sound />",
	"\t</SSpell>",
	"\t<SSkill ID=\"22\">",
	"\t\t<LevelIcons><Icon>STexture:3</Icon></LevelIcons>",
	"\t\t<LevelNames><Name>SText:1</Name><Name>SText:2</Name></LevelNames>",
	"\t\t<LevelDescriptions><Description>SText:2</Description></LevelDescriptions>",
	"\t\t<BorrowsLevelA>false</BorrowsLevelA><BorrowsLevelB>false</BorrowsLevelB><Value>3</Value>",
	"\t\t<RelatedSkills><Skill>SSkill:30</Skill></RelatedSkills>",
	"\t</SSkill>",
	"\t<SArtifact ID=\"4\"><Label>Tidebound Ring</Label><Model>SModel:4</Model><Class>1</Class><Value>0</Value><Kind>10</Kind></SArtifact>",
	"\t<SRPGStats ID=\"1\"><HeroInitiative>7</HeroInitiative><TurnBasedFast>2</TurnBasedFast><TurnBasedSlow>6</TurnBasedSlow>",
	"\t\t<ReferenceInitiative>6</ReferenceInitiative><RealTimeFast>1</RealTimeFast><RealTimeSlow>5</RealTimeSlow></SRPGStats>",
	"\t<STownSpecialization ID=\"1\"><Name>SText:1</Name><Description /><Value>2</Value></STownSpecialization>",
	"\t<STownBuildingSharedStats ID=\"6\"><Name>SText:1</Name><Kind>1</Kind><Level>2</Level>",
	"\t\t<Cost><Sulfur>0</Sulfur><Gold>2000</Gold><Wood>10</Wood><Crystal>0</Crystal><Ore>5</Ore><Gems>0</Gems><Mercury>0</Mercury></Cost>",
	"\t\t<Key>fort</Key><RequiredBuildings><Item>STownBuildingSharedStats:5</Item></RequiredBuildings>",
	"\t</STownBuildingSharedStats>",
	"\t<SAdvMapTreasureShared ID=\"2\">",
	"\t\t<Common><Model>SModel:4</Model><AnimSet /><FootprintCells><Cell>0 0</Cell><Cell>1 -0.5</Cell></FootprintCells>",
	"\t\t\t<ActiveCells><Cell>0.25 1e-3</Cell></ActiveCells><Effect /><Texts><Text>SText:1</Text><Text /></Texts>",
	"\t\t\t<RenderCells /><RenderFlag>1</RenderFlag><Sound /></Common>",
	"\t\t<Type>9</Type><Minimum>500</Minimum><Maximum>1500</Maximum>",
	"\t</SAdvMapTreasureShared>",
	"\t<SAdvMapDwellingShared ID=\"3\">",
	"\t\t<Common><Model /><AnimSet /><FootprintCells /><ActiveCells /><Effect /><Texts /><RenderCells /><RenderFlag>0</RenderFlag><Sound /></Common>",
	"\t\t<Kind>65</Kind>",
	"\t\t<Guards><Offer><Creature>SCreature:7</Creature><Count>20</Count></Offer></Guards>",
	"\t\t<Creatures><Offer><Creature>SCreature:7</Creature><Count>0</Count></Offer></Creatures>",
	"\t</SAdvMapDwellingShared>",
	"</Base>",
});

TEST_F(DbRecordsTest, EveryKindCompilesFromItsSourceReadsBackAndDumpsToTheSameRecords)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(ALL_KINDS, &image, &errors)) << errors;
	// Clearing here leaves the image as the only source of the values checked below.
	ClearCache();
	LoadImage(image);
	// Called after loading, so references read before it keep the stubs they made. The check of
	// skill 30 further down relies on this order.
	PostLoadAll();

	const SCreature *creature = Record<SCreature>(7);
	ASSERT_NE(creature, nullptr);
	EXPECT_EQ(creature->name, "Bell Warden");
	// The source gives sulfur 1, gold 140, wood 2, crystal 3, ore 4, gems 5 and mercury 6. Put in
	// the constructor's order of wood, ore, mercury, crystal, sulfur, gems and gold, this is 2, 4,
	// 6, 3, 1, 5, 140.
	EXPECT_EQ(creature->cost, NWorld::SResources(2, 4, 6, 3, 1, 5, 140));
	EXPECT_EQ(creature->character.GetPtr(), Record<SCharacter>(5));
	EXPECT_EQ(creature->flying, 1);
	EXPECT_EQ(creature->size, 2);

	const SSpell *spell = Record<SSpell>(9);
	ASSERT_NE(spell, nullptr);
	EXPECT_EQ(spell->name->wszText, nstl::wstring(u"Drowned Belfry"));
	// An empty element in the source stands for a null reference, not for a stub.
	EXPECT_EQ(spell->textB.GetPtr(), nullptr);
	EXPECT_EQ(spell->notInCombat, 1);
	EXPECT_EQ(spell->costWithSkill, 8);

	const SSkill *skill = Record<SSkill>(22);
	ASSERT_NE(skill, nullptr);
	EXPECT_EQ(skill->levelNames.size(), 2u);
	// The related skill has no entry: it stays the stub its reference made.
	ASSERT_EQ(skill->relatedSkills.size(), 1u);
	EXPECT_EQ(skill->relatedSkills[0]->GetRecordNumber(), 30);
	// The slot exists because something referred to it, but bLoaded remains false as no entry was
	// ever read into it.
	EXPECT_FALSE(FindRecordSlot(SSkill::typeID, 30)->bLoaded);

	EXPECT_EQ(Record<SArtifact>(4)->label, "Tidebound Ring");
	EXPECT_EQ(Record<SArtifact>(4)->model.GetPtr(), Record<SModel>(4));
	EXPECT_EQ(Record<SRPGStats>(1)->referenceInitiative, 6);
	EXPECT_EQ(Record<STownSpecialization>(1)->value, 2);
	EXPECT_EQ(Record<STownBuildingSharedStats>(6)->cost.nGold, 2000);
	EXPECT_EQ(Record<STownBuildingSharedStats>(6)->key, "fort");

	const SAdvMapTreasureShared *treasure = Record<SAdvMapTreasureShared>(2);
	ASSERT_NE(treasure, nullptr);
	ASSERT_EQ(treasure->footprintCells.size(), 2u);
	EXPECT_EQ(treasure->footprintCells[1], CVec2(1.0f, -0.5f));
	ASSERT_EQ(treasure->activeCells.size(), 1u);
	// The source writes 0.001 as 1e-3, so the number parser must accept exponents as well as signs
	// and fractions.
	EXPECT_EQ(treasure->activeCells[0], CVec2(0.25f, 0.001f));
	ASSERT_EQ(treasure->texts.size(), 2u);
	// An empty element in a list keeps its place: the list has two texts and the second is null.
	EXPECT_EQ(treasure->texts[1].GetPtr(), nullptr);
	EXPECT_EQ(treasure->minimum, 500);
	EXPECT_EQ(treasure->maximum, 1500);

	const SAdvMapDwellingShared *dwelling = Record<SAdvMapDwellingShared>(3);
	ASSERT_NE(dwelling, nullptr);
	ASSERT_EQ(dwelling->guards.size(), 1u);
	// The guard leads to the same object that the look-up of creature 7 returned, not to a copy.
	EXPECT_EQ(dwelling->guards[0].creature.GetPtr(), creature);
	EXPECT_EQ(dwelling->guards[0].count, 20);

	// Dumped and compiled again, the records come out byte for byte the same.
	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	// Without clearing, the second compile would run beside the records of the first. Comparing
	// whole images also covers the order of entries and chunks, which field checks would miss.
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	EXPECT_TRUE(again == image) << dumped;
}

TEST_F(DbRecordsTest, SourcesThatBreakTheRecordsRulesAreRefused)
{
	// A cell is two floats, hence the 8 bytes in the message, and both one number and three are
	// refused. The flag is a byte, so 256 is the first value too large. Only a part of each
	// message is compared.
	const struct
	{
		const char *what;
		std::string text;
		const char *expected;
	} cases[] = {
		{"reference of another class", Join({"<Base>", "<SSpell ID=\"1\"><Name>SSkill:3</Name></SSpell>", "</Base>"}),
			"field Name cannot refer to 'SSkill:3'"},
		{"cell with one number", Join({"<Base>", "<SAdvMapStaticShared ID=\"1\"><Common>",
			"<ActiveCells><Cell>1</Cell></ActiveCells></Common></SAdvMapStaticShared>", "</Base>"}),
			"test.xml:3: bad value '1' for field Cell: expected blank-separated numbers of 8 bytes"},
		{"cell with three numbers", Join({"<Base>", "<SAdvMapStaticShared ID=\"1\"><Common>",
			"<ActiveCells><Cell>1 2 3</Cell></ActiveCells></Common></SAdvMapStaticShared>", "</Base>"}),
			"bad value '1 2 3' for field Cell"},
		{"unknown field", Join({"<Base>", "<SCreature ID=\"1\"><Wings>2</Wings></SCreature>", "</Base>"}),
			"unknown field 'Wings' in SCreature"},
		{"a byte out of range", Join({"<Base>", "<SCreature ID=\"1\"><Flag>256</Flag></SCreature>", "</Base>"}),
			"bad value '256' for field Flag"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each bad source starts with an empty cache, so the outcome of a row does not depend on
		// the rows before it.
		ClearCache();
		nstl::vector<uint8_t> image;
		std::string errors;
		EXPECT_FALSE(CompileSource(c.text, &image, &errors));
		EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
	}
}

// ---- References, copies and resets ---------------------------------------------

TEST_F(DbRecordsTest, ReferencesToMissingRecordsOrOtherClassesReadAsNull)
{
	// The two targets are loaded first and PostLoadAll then closes the set of known records. Only
	// after that does a reference to text 99 read as null; earlier it would have made a stub.
	LoadImage(EntryImage(SText::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SSkill::typeID, 2, [](IBinSaver &) {}));
	PostLoadAll();
	LoadImage(EntryImage(SSpell::typeID, 3, [](IBinSaver &s) {
		Ref(s, 13, SText::typeID, 1);   // present
		Ref(s, 14, SText::typeID, 99);  // no such record
		// Skill 2 does exist, so the null read here comes from its class and not from a missing
		// record.
		Ref(s, 12, SSkill::typeID, 2);  // a record of another class
		Ref(s, 4, STexture::typeID, 0); // null
	}));
	const SSpell *spell = Record<SSpell>(3);
	ASSERT_NE(spell, nullptr);
	EXPECT_EQ(spell->name.GetPtr(), Record<SText>(1));
	EXPECT_EQ(spell->textB.GetPtr(), nullptr);
	EXPECT_EQ(spell->textA.GetPtr(), nullptr);
	EXPECT_EQ(spell->icon.GetPtr(), nullptr);
}

TEST_F(DbRecordsTest, TownWithoutBuildingChunkHasNoneAndAForeignEntryReadsNull)
{
	// Only chunk 2 is stored, so the building list has neither a count nor elements and must come
	// out empty.
	LoadImage(EntryImage(SAdvMapTownShared::typeID, 1, [](IBinSaver &s) { Int(s, 2, 1); }));
	EXPECT_TRUE(Record<SAdvMapTownShared>(1)->buildings.empty());

	LoadImage(EntryImage(STownBuildingSharedStats::typeID, 4, [](IBinSaver &) {}));
	LoadImage(EntryImage(SAdvMapTownShared::typeID, 2, [](IBinSaver &s) {
		// The list is built by hand because RefList gives all its elements one class, and this one
		// needs two. Both elements have the number 4, so the class alone makes the second one
		// null.
		s.StartChunk(6, 1);
		Int(s, 2, 2);
		Ref(s, 1, STownBuildingSharedStats::typeID, 4, 1);
		Ref(s, 1, STownSpecialization::typeID, 4, 2);
		s.FinishChunk();
	}));
	const SAdvMapTownShared *town = Record<SAdvMapTownShared>(2);
	// The foreign element is kept as a null entry and not dropped, so code that walks the
	// buildings has to expect nulls.
	ASSERT_EQ(town->buildings.size(), 2u);
	EXPECT_EQ(town->buildings[0].GetPtr(), Record<STownBuildingSharedStats>(4));
	EXPECT_EQ(town->buildings[1].GetPtr(), nullptr);
}

// Files of format version 1 store no element counts: the elements are counted.
TEST_F(DbRecordsTest, ReferenceListsOfFormatVersionOneAreCountedByTheirChunks)
{
	// The last argument leaves out the count chunk, which gives the list the shape it has in a
	// version 1 file, while the image still carries the version the saver wrote.
	nstl::vector<uint8_t> image = EntryImage(SSkill::typeID, 5, [](IBinSaver &s) {
		RefList(s, 11, SSkill::typeID, {1, 2, 3}, false);
	});
	// The version chunk comes first: id 4, length 4, the version.
	ASSERT_EQ(image[0], 4);
	// Under the current version a list without a count is taken as empty, even though three
	// elements follow.
	LoadImage(image);
	EXPECT_TRUE(Record<SSkill>(5)->relatedSkills.empty());
	// Byte 0 is the chunk id and byte 1 its length, so byte 2 is where the version begins.
	// Changing it alone turns the same bytes into a version 1 file, and loading again refills
	// record 5 with three references.
	image[2] = 1;
	LoadImage(image);
	ASSERT_EQ(Record<SSkill>(5)->relatedSkills.size(), 3u);
	EXPECT_EQ(Record<SSkill>(5)->relatedSkills[2].GetPtr(), Record<SSkill>(3));
}

TEST_F(DbRecordsTest, CloneTakesItsOwnReferencesAndIsNoRecord)
{
	SAdvMapTreasureShared *original = Record<SAdvMapTreasureShared>(8);
	SModel *model = Record<SModel>(1);
	original->model = model;
	// A list of references is copied along with the single ones, and the clone must hold equal
	// entries in its own vector.
	original->texts.push_back(Record<SText>(2));
	original->minimum = 40;
	// Counted once the original holds the model, so the one extra reference below is the clone's.
	const int32_t plainBefore = model->GetPlainCount();
	{
		// The clone dies at the end of this block, and the check after it shows that its reference
		// to the model has been given back.
		CObj<CObjectBase> clone = original->Clone();
		const SAdvMapTreasureShared *copy = dynamic_cast<SAdvMapTreasureShared *>(clone.GetPtr());
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->GetRecordNumber(), -1);
		EXPECT_EQ(copy->GetTypeID(), SAdvMapTreasureShared::typeID);
		EXPECT_EQ(copy->model.GetPtr(), model);
		EXPECT_EQ(copy->texts, original->texts);
		EXPECT_EQ(copy->minimum, 40);
		EXPECT_EQ(model->GetPlainCount(), plainBefore + 1);
	}
	EXPECT_EQ(model->GetPlainCount(), plainBefore);
}

TEST_F(DbRecordsTest, ResetRestoresTheDefaultsAndKeepsTheCounts)
{
	SCreature *creature = Record<SCreature>(4);
	creature->size = 3;
	creature->attack = 8;
	creature->icon = Record<STexture>(1);
	// The owning count belongs to those who hold the record and not to its contents, so it is
	// saved here and must be unchanged after the reset.
	const uint32_t owning = creature->GetOwningWord();
	creature->DestroyContents();
	EXPECT_EQ(creature->size, 1);
	EXPECT_EQ(creature->attack, 0);
	EXPECT_EQ(creature->icon.GetPtr(), nullptr);
	EXPECT_EQ(creature->GetOwningWord(), owning);

	// The defaults are not all zero: borrowsLevelA starts as 1 and borrowsLevelB as 0. A reset
	// that merely cleared the memory would fail here.
	SSkill *skill = Record<SSkill>(4);
	skill->borrowsLevelA = 0;
	skill->DestroyContents();
	EXPECT_EQ(skill->borrowsLevelA, 1);
	EXPECT_EQ(skill->borrowsLevelB, 0);
}

// ---- Look-ups --------------------------------------------------------------------

TEST_F(DbRecordsTest, SkillLevelLookUpsFallBackForMissingLevels)
{
	SText *first = Record<SText>(1);
	first->wszText = u"Novice Lore";
	SText *second = Record<SText>(2);
	second->wszText = u"Adept Lore";
	SSkill *skill = Record<SSkill>(22);
	skill->levelNames.push_back(first);
	skill->levelNames.push_back(second);
	skill->levelDescriptions.push_back(second);
	skill->levelIcons.push_back(Record<STexture>(50));
	// The second icon is an empty reference inside the list. Level 2 is thus a level that exists
	// but has no icon, which must fall back just like a level past the end.
	skill->levelIcons.push_back(CRecordRef<STexture>());
	// Must follow the Record calls above, which create texts 1 and 2, skill 22 and texture 50 as
	// stubs. After it the look-up of the substitute icon gives null, as does the look-up of skill
	// 23 at the end.
	PostLoadAll();
	STexture *missingIcon = Record<STexture>(NWorld::MISSING_SKILL_ICON); // not in the database: null

	// Levels count from 1, and 0 or less is treated as 1. Level 2 has a name but no description,
	// since that list holds one entry, and gives an empty string. Level 3 is past all lists and
	// gives the substitute name.
	const struct
	{
		int32_t level;
		const char16_t *name;
		const char16_t *description;
		STexture *icon;
	} cases[] = {
		{0, u"Novice Lore", u"Adept Lore", Record<STexture>(50)},
		{-3, u"Novice Lore", u"Adept Lore", Record<STexture>(50)},
		{1, u"Novice Lore", u"Adept Lore", Record<STexture>(50)},
		{2, u"Adept Lore", u"", missingIcon},
		{3, u"skill name missed", u"", missingIcon},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.level);
		EXPECT_EQ(NWorld::GetSkillName(skill, c.level), nstl::wstring(c.name));
		EXPECT_EQ(NWorld::GetSkillDescription(skill, c.level), nstl::wstring(c.description));
		EXPECT_EQ(NWorld::GetSkillIcon(skill, c.level), c.icon);
	}
	// A null skill is allowed and gives the same answers as a missing level.
	EXPECT_EQ(NWorld::GetSkillName(nullptr, 1), nstl::wstring(u"skill name missed"));
	EXPECT_EQ(NWorld::GetSkillDescription(nullptr, 1), nstl::wstring());
	EXPECT_EQ(NDb::Get<NDb::SSkill>(22), skill);
	EXPECT_EQ(NDb::Get<NDb::SSkill>(23), nullptr);
}

TEST_F(DbRecordsTest, SkillIconFallsBackToTextureRecord2003)
{
	// PostLoadAll is not called, so this look-up makes a stub that can serve as the substitute
	// icon. The number is written out instead of using NWorld::MISSING_SKILL_ICON, which ties the
	// test to that exact record.
	STexture *fallback = Record<STexture>(2003);
	ASSERT_NE(fallback, nullptr);
	EXPECT_EQ(NWorld::GetSkillIcon(nullptr, 1), fallback);
	EXPECT_EQ(NWorld::GetSkillIcon(Record<SSkill>(1), 1), fallback);
}

TEST_F(DbRecordsTest, RPGStatsCurveRunsFromTheSlowEndAtTwoToTheFastEndAtTen)
{
	// With an empty cache this call makes the look-up of stats record 1 give null, and both curve
	// functions then return 0.
	PostLoadAll();
	EXPECT_EQ(NWorld::RPGStatsCurve(true, 6.0f), 0.0f); // no record 1
	EXPECT_EQ(NWorld::RPGStatsCurveScaled(true), 0.0f);
	// Clearing also undoes the effect of PostLoadAll, so the next look-up of record 1 creates a
	// record that can be filled by hand.
	ClearCache();
	SRPGStats *stats = Record<SRPGStats>(1);
	stats->turnBasedFast = 2;
	stats->turnBasedSlow = 6;
	stats->referenceInitiative = 6;
	stats->realTimeFast = 1;
	stats->realTimeSlow = 5;
	// The curve is a straight line from the slow value at 2 to the fast value at 10. Initiative 6
	// in turn-based mode gives 6 + (2 - 6) * 4 / 8 = 4, and 9 in real time gives 5 + (1 - 5) * 7 /
	// 8 = 1.5. Values outside the range are held at its ends, and NaN takes the slow end.
	const struct
	{
		bool turnBased;
		float initiative;
		float seconds;
	} cases[] = {
		{true, 10.0f, 2.0f}, {true, 2.0f, 6.0f}, {true, 6.0f, 4.0f}, {true, 30.0f, 2.0f}, {true, -1.0f, 6.0f},
		{true, NAN, 6.0f}, {false, 10.0f, 1.0f}, {false, 2.0f, 5.0f}, {false, 9.0f, 1.5f},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.initiative);
		// Exact comparison is possible because these results are all exact in binary floating
		// point.
		EXPECT_EQ(NWorld::RPGStatsCurve(c.turnBased, c.initiative), c.seconds);
	}
	// The scaled form evaluates the curve at referenceInitiative, here 6, and multiplies by 1000:
	// 4 becomes 4000, and in real time 5 - 4 * 4 / 8 = 3 becomes 3000.
	EXPECT_EQ(NWorld::RPGStatsCurveScaled(true), 4000.0f);
	EXPECT_EQ(NWorld::RPGStatsCurveScaled(false), 3000.0f);
}
} // namespace
} // namespace NDbRecordsTest
