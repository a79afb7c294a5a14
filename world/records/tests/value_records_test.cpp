// The value records of stacks, war machines and heroes: defaults, copies
// that take their own references, the saved layout checked chunk by chunk,
// save and load round trips, and the count of artifacts by kind.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/db_record_test_helpers.h"
#include "world/records/value_records.h"

// Fills the value records with references to cached game-data records, then checks their reference
// counts, their saved bytes and what loading gives back. Save and Load wrap a record as chunk 1 of
// a memory stream; the layout tests open the same stream with a reading saver and step through its
// chunks by hand. In those tests each StartChunk that is followed by further reads outside it
// needs its FinishChunk first, since chunk numbers are relative to the chunk that is open. The
// cache is shared by the tests and emptied around each one, because references are resolved
// through it on load. The last part counts artifacts with a small test class.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NWorld;
using NDbTest::Record;

class ValueRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { NDb::ClearCache(); }
	void TearDown() override { NDb::ClearCache(); }
};

// A saved file holding the record as chunk 1.
template <class T> CMemoryStream Save(T &record)
{
	CMemoryStream stream;
	{
		// The inner block destroys the saver before the stream is rewound and returned.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &record);
	}
	stream.Seek(0);
	return stream;
}

template <class T> T Load(CMemoryStream &stream)
{
	// Rewinding first lets one stream be loaded repeatedly, even as two different record types.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	T record;
	saver.Add(1, &record);
	return record;
}

// Reads four raw bytes from a chunk of the currently open parent, so the caller must have opened
// that parent with StartChunk.
int32_t ReadInt(IBinSaver &saver, uint8_t id)
{
	int32_t value = 0;
	saver.DataChunk(id, &value, 4, 1);
	return value;
}

// A filled hero record; every reference names a record of the cache.
SHeroInfo FilledHero()
{
	SHeroInfo hero;
	hero.nOffence = 1;
	hero.nDefence = 2;
	hero.nSpellPower = 3;
	hero.nKnowledge = 4;
	hero.nLuck = -2;
	hero.nMorale = 5;
	hero.nExperience = 4600;
	hero.nLevel = 5;
	hero.wszName = u"Ysolde of the Fens";
	hero.nNativeTerrain = 9;
	hero.nClass = 3;
	hero.nSpeciality = 8;
	hero.skills.push_back({Record<NDb::SSkill>(41), 2});
	// A skill entry without a record but with a level, to exercise the saved form of an empty
	// reference.
	hero.skills.push_back({nullptr, 1});
	hero.nSpellBookTab = 2;
	// Only the last page start is set, so a list cut short or shifted shows up. nPrice is not set
	// here and keeps its default of 2500.
	hero.pageStarts[6] = 12;
	hero.spells.push_back(Record<NDb::SSpell>(5));
	hero.spells.push_back(Record<NDb::SSpell>(9));
	hero.pFirstCharacter = Record<NDb::SCharacter>(26);
	hero.pSecondCharacter = Record<NDb::SCharacter>(27);
	hero.pFirstPortrait = Record<NDb::STexture>(1248);
	hero.pSecondPortrait = Record<NDb::STexture>(1251);
	return hero;
}

TEST_F(ValueRecordsTest, Defaults)
{
	const SHeroInfo hero;
	EXPECT_EQ(hero.nLevel, 1);
	EXPECT_EQ(hero.nClass, 1);
	EXPECT_EQ(hero.nPrice, 2500);
	EXPECT_TRUE(hero.wszName.empty());
	EXPECT_EQ(hero.nOffence + hero.nDefence + hero.nSpellPower + hero.nKnowledge + hero.nExperience, 0);
	EXPECT_EQ(hero.pageStarts, nstl::vector<int32_t>(7, 0));
	EXPECT_TRUE(hero.skills.empty() && hero.spells.empty());
	EXPECT_EQ(hero.pFirstCharacter.GetPtr(), nullptr);
	EXPECT_EQ(hero.pSecondPortrait.GetPtr(), nullptr);

	const SCreatureInfo stack;
	EXPECT_EQ(stack.nCount, 0);
	EXPECT_EQ(stack.nSpellBookTab, 0);
	EXPECT_EQ(stack.pageStarts, nstl::vector<int32_t>(7, 0));
	EXPECT_TRUE(stack.spells.empty());
	EXPECT_EQ(stack.pCreature.GetPtr(), nullptr);
	EXPECT_EQ(stack.nLuck + stack.nMorale, 0);

	const SWarMachineInfo machine;
	EXPECT_EQ(machine.pCreature.GetPtr(), nullptr);
	EXPECT_EQ(machine.nKind, 3);
	EXPECT_TRUE(machine.spells.empty());
}

TEST_F(ValueRecordsTest, CopiesTakeTheirOwnPlainReferences)
{
	NDb::SCreature *archer = Record<NDb::SCreature>(5);
	NDb::SCreature *boar = Record<NDb::SCreature>(7);
	NDb::SSpell *spell = Record<NDb::SSpell>(14);
	// Counts are compared with this starting value, because the cache may hold references of its
	// own.
	const int32_t archerRefs = archer->GetPlainCount();
	const int32_t spellRefs = spell->GetPlainCount();
	{
		SCreatureInfo stack;
		stack.pCreature = archer;
		stack.spells.push_back(spell);
		{
			SCreatureInfo copy = stack;
			EXPECT_EQ(copy, stack);
			// One reference belongs to the original and one to the copy.
			EXPECT_EQ(archer->GetPlainCount(), archerRefs + 2);
			EXPECT_EQ(spell->GetPlainCount(), spellRefs + 2);
			copy.pCreature = boar; // the old reference is released
			EXPECT_EQ(archer->GetPlainCount(), archerRefs + 1);
			EXPECT_NE(copy, stack);
		}
		// Destroying the copy released the references in its spell list too, leaving only the
		// original's.
		EXPECT_EQ(spell->GetPlainCount(), spellRefs + 1);
		SCreatureInfo assigned;
		assigned = stack;
		EXPECT_EQ(archer->GetPlainCount(), archerRefs + 2);
	}
	EXPECT_EQ(archer->GetPlainCount(), archerRefs);
	EXPECT_EQ(spell->GetPlainCount(), spellRefs);

	const SHeroInfo hero = FilledHero();
	NDb::STexture *portrait = Record<NDb::STexture>(1248);
	// Taken while the filled hero already holds the portrait, so the copy below adds exactly one.
	const int32_t portraitRefs = portrait->GetPlainCount();
	{
		const SHeroInfo copy = hero;
		EXPECT_EQ(copy, hero);
		EXPECT_EQ(portrait->GetPlainCount(), portraitRefs + 1);
	}
	EXPECT_EQ(portrait->GetPlainCount(), portraitRefs);
}

TEST_F(ValueRecordsTest, RecordsSurviveSaveAndLoad)
{
	SHeroInfo hero = FilledHero();
	CMemoryStream heroFile = Save(hero);
	// The defaulted comparison covers every member, so a member that Serialize skipped would come
	// back as its default and differ wherever the filled value is not the default.
	EXPECT_EQ(Load<SHeroInfo>(heroFile), hero);

	SHeroInfo plain;
	CMemoryStream plainFile = Save(plain);
	// A default record covers the empty lists, the empty name and the null references.
	EXPECT_EQ(Load<SHeroInfo>(plainFile), plain);

	SCreatureInfo stack;
	stack.nCount = 25;
	stack.nSpellBookTab = 1;
	stack.pageStarts[0] = 3;
	stack.spells.push_back(Record<NDb::SSpell>(9));
	stack.spells.push_back(Record<NDb::SSpell>(4));
	stack.pCreature = Record<NDb::SCreature>(11);
	stack.nLuck = -1;
	stack.nMorale = 3;
	CMemoryStream stackFile = Save(stack);
	EXPECT_EQ(Load<SCreatureInfo>(stackFile), stack);

	SWarMachineInfo machine;
	machine.pCreature = Record<NDb::SCreature>(31);
	machine.nKind = 2;
	machine.spells.push_back(Record<NDb::SSpell>(23));
	CMemoryStream machineFile = Save(machine);
	EXPECT_EQ(Load<SWarMachineInfo>(machineFile), machine);
}

// The saved form read back chunk by chunk with the saver's own operations.
TEST_F(ValueRecordsTest, HeroLayout)
{
	SHeroInfo hero = FilledHero();
	CMemoryStream file = Save(hero);
	CStructureSaver saver(&file, SAVER_READ, TExternalObjects());
	// Opens the record itself, which Save wrote as chunk 1; the numbers read below are chunks
	// inside it.
	ASSERT_TRUE(saver.StartChunk(1, 1));
	// Ordered by chunk, with chunk 2 at index 0: chunk 6 is the luck of -2, and chunk 10 at index
	// 8 is the price.
	const int32_t numbers[] = {1, 2, 3, 4, -2, 5, 4600, 5, 2500};
	for (uint8_t chunk = 2; chunk <= 10; ++chunk)
		EXPECT_EQ(ReadInt(saver, chunk), numbers[chunk - 2]) << int(chunk);
	nstl::wstring name;
	ASSERT_TRUE(saver.StartChunk(11, 1));
	saver.WString(name);
	saver.FinishChunk();
	EXPECT_EQ(name, nstl::wstring(u"Ysolde of the Fens"));
	EXPECT_EQ(ReadInt(saver, 12), 9);
	EXPECT_EQ(ReadInt(saver, 13), 3);
	EXPECT_EQ(ReadInt(saver, 14), 8);

	// Skills: count, then each pair with the reference in chunk 2 and the level in chunk 3.
	ASSERT_TRUE(saver.StartChunk(15, 1));
	EXPECT_EQ(ReadInt(saver, 2), 2);
	// Each row is class id, record number and level. The entry without a skill is saved as 0 and 0
	// but keeps its level of 1.
	const int32_t expected[2][3] = {{int32_t(NDb::SSkill::typeID), 41, 2}, {0, 0, 1}};
	for (int i = 0; i < 2; ++i)
	{
		// List elements all use chunk id 1 and are told apart by an index that starts at 1, hence
		// i + 1.
		ASSERT_TRUE(saver.StartChunk(1, i + 1));
		// The reference is a chunk of its own, with the class id in its chunk 1 and the record
		// number in its chunk 2.
		ASSERT_TRUE(saver.StartChunk(2, 1));
		EXPECT_EQ(ReadInt(saver, 1), expected[i][0]);
		EXPECT_EQ(ReadInt(saver, 2), expected[i][1]);
		saver.FinishChunk();
		EXPECT_EQ(ReadInt(saver, 3), expected[i][2]);
		saver.FinishChunk();
	}
	saver.FinishChunk();

	EXPECT_EQ(ReadInt(saver, 16), 2);
	ASSERT_TRUE(saver.StartChunk(17, 1));
	// A list of plain integers is laid out differently from a list of records: chunk 1 holds the
	// count and chunk 2 all the values as one block, here 7 * 4 = 28 bytes.
	EXPECT_EQ(ReadInt(saver, 1), 7);
	int32_t pages[7] = {};
	saver.DataChunk(2, pages, sizeof(pages), 1);
	EXPECT_EQ(pages[6], 12);
	saver.FinishChunk();

	// The spell list sits inside chunk 2 of chunk 18.
	ASSERT_TRUE(saver.StartChunk(18, 1));
	ASSERT_TRUE(saver.StartChunk(2, 1));
	EXPECT_EQ(ReadInt(saver, 2), 2);
	// Index 2 picks the second spell directly, without reading the first. The three FinishChunk
	// calls then close the element, the list and chunk 18.
	ASSERT_TRUE(saver.StartChunk(1, 2));
	EXPECT_EQ(uint32_t(ReadInt(saver, 1)), NDb::SSpell::typeID);
	EXPECT_EQ(ReadInt(saver, 2), 9);
	saver.FinishChunk();
	saver.FinishChunk();
	saver.FinishChunk();

	const struct
	{
		uint8_t chunk;
		uint32_t classId;
		int32_t number;
	} references[] = {
		{19, NDb::SCharacter::typeID, 26},
		{20, NDb::SCharacter::typeID, 27},
		{21, NDb::STexture::typeID, 1248},
		{22, NDb::STexture::typeID, 1251},
	};
	for (const auto &r : references)
	{
		ASSERT_TRUE(saver.StartChunk(r.chunk, 1)) << int(r.chunk);
		EXPECT_EQ(uint32_t(ReadInt(saver, 1)), r.classId);
		EXPECT_EQ(ReadInt(saver, 2), r.number);
		saver.FinishChunk();
	}
	// Closes the record chunk opened at the start of the test.
	saver.FinishChunk();
}

TEST_F(ValueRecordsTest, StackAndWarMachineLayout)
{
	SCreatureInfo stack;
	stack.nCount = 25;
	stack.nSpellBookTab = 4;
	stack.spells.push_back(Record<NDb::SSpell>(16));
	stack.pCreature = Record<NDb::SCreature>(13);
	stack.nLuck = -1;
	stack.nMorale = 2;
	CMemoryStream file = Save(stack);
	{
		CStructureSaver saver(&file, SAVER_READ, TExternalObjects());
		ASSERT_TRUE(saver.StartChunk(1, 1));
		EXPECT_EQ(ReadInt(saver, 2), 25);
		EXPECT_EQ(ReadInt(saver, 3), 4);
		ASSERT_TRUE(saver.StartChunk(4, 1));
		// The page starts were never touched, yet all seven are saved.
		EXPECT_EQ(ReadInt(saver, 1), 7);
		saver.FinishChunk();
		ASSERT_TRUE(saver.StartChunk(5, 1));
		// Here the count lies directly in chunk 5; a stack's spell list has no extra level like
		// the hero's chunk 18.
		EXPECT_EQ(ReadInt(saver, 2), 1);
		ASSERT_TRUE(saver.StartChunk(1, 1));
		EXPECT_EQ(ReadInt(saver, 2), 16);
		saver.FinishChunk();
		saver.FinishChunk();
		ASSERT_TRUE(saver.StartChunk(6, 1));
		EXPECT_EQ(uint32_t(ReadInt(saver, 1)), NDb::SCreature::typeID);
		EXPECT_EQ(ReadInt(saver, 2), 13);
		saver.FinishChunk();
		EXPECT_EQ(ReadInt(saver, 7), -1);
		EXPECT_EQ(ReadInt(saver, 8), 2);
	}

	SWarMachineInfo machine;
	machine.pCreature = Record<NDb::SCreature>(29);
	machine.nKind = 0;
	CMemoryStream machineFile = Save(machine);
	CStructureSaver saver(&machineFile, SAVER_READ, TExternalObjects());
	ASSERT_TRUE(saver.StartChunk(1, 1));
	ASSERT_TRUE(saver.StartChunk(2, 1));
	EXPECT_EQ(ReadInt(saver, 2), 29);
	saver.FinishChunk();
	EXPECT_EQ(ReadInt(saver, 3), 0);
	// An empty spell list must still write its chunk.
	EXPECT_TRUE(saver.StartChunk(4, 1));
}

// Saved references are looked up again: a missing record or a zero pair
// reads as none.
TEST_F(ValueRecordsTest, SavedReferencesToMissingRecordsLoadAsNone)
{
	SCreatureInfo stack;
	stack.pCreature = Record<NDb::SCreature>(5);
	stack.spells.push_back(Record<NDb::SSpell>(7));
	SHeroInfo hero;
	hero.skills.push_back({Record<NDb::SSkill>(15), 1});
	hero.skills.push_back({nullptr, 3});
	// The files are written while the old cache is in place. They keep only class ids and record
	// numbers, so what a reference yields later depends on the cache at load time.
	CMemoryStream stackFile = Save(stack);
	CMemoryStream heroFile = Save(hero);

	// A database that holds spell 7 and skill 15 but no creature.
	NDb::ClearCache();
	// The empty writer adds no fields: the record merely has to exist under its number.
	NDbTest::LoadImage(NDbTest::EntryImage(NDb::SSpell::typeID, 7, [](IBinSaver &) {}));
	NDbTest::LoadImage(NDbTest::EntryImage(NDb::SSkill::typeID, 15, [](IBinSaver &) {}));
	NDb::PostLoadAll();

	const SCreatureInfo loadedStack = Load<SCreatureInfo>(stackFile);
	EXPECT_EQ(loadedStack.pCreature.GetPtr(), nullptr);
	ASSERT_EQ(loadedStack.spells.size(), 1u);
	// The cache was rebuilt since saving, so the address must be that of the new spell 7.
	EXPECT_EQ(loadedStack.spells[0].GetPtr(), Record<NDb::SSpell>(7));

	const SHeroInfo loadedHero = Load<SHeroInfo>(heroFile);
	ASSERT_EQ(loadedHero.skills.size(), 2u);
	EXPECT_EQ(loadedHero.skills[0].pSkill.GetPtr(), Record<NDb::SSkill>(15));
	EXPECT_EQ(loadedHero.skills[1].pSkill.GetPtr(), nullptr);
	// The entry without a skill is kept along with its level; only its reference is none.
	EXPECT_EQ(loadedHero.skills[1].nLevel, 3);

	// Once the database is complete, a record it does not hold is none as well.
	NDb::ClearCache();
	NDb::PostLoadAll();
	// The same file gave skill 15 above; with the emptied cache its reference now finds nothing.
	EXPECT_EQ(Load<SHeroInfo>(heroFile).skills[0].pSkill.GetPtr(), nullptr);
}

// A damaged file with another number of page starts still gives seven.
TEST_F(ValueRecordsTest, PageStartsAlwaysHoldSeven)
{
	CMemoryStream file;
	{
		CStructureSaver saver(&file, SAVER_WRITE, TExternalObjects());
		saver.StartChunk(1, 1);
		nstl::vector<int32_t> three(3, 8);
		// Chunk 4 holds the page starts of a stack and chunk 17 those of a hero, so one file
		// serves both loads. To a hero chunk 4 is nSpellPower, which is not checked here.
		saver.Add(4, &three);
		nstl::vector<int32_t> ten(10, 9);
		saver.Add(17, &ten);
		saver.FinishChunk();
	}
	const SCreatureInfo stack = Load<SCreatureInfo>(file);
	ASSERT_EQ(stack.pageStarts.size(), 7u);
	// Three values of 8 are padded to 8, 8, 8, 0, 0, 0, 0.
	EXPECT_EQ(stack.pageStarts[2], 8);
	EXPECT_EQ(stack.pageStarts[3], 0);
	const SHeroInfo hero = Load<SHeroInfo>(file);
	ASSERT_EQ(hero.pageStarts.size(), 7u);
	// Ten values are cut to the first seven, so the last index still holds a 9.
	EXPECT_EQ(hero.pageStarts[6], 9);
}

// ---- Counting artifacts ------------------------------------------------------

NDb::SArtifact *KindRecord(int32_t kind)
{
	// The number is derived from the kind, 106 for kind 6 and 123 for kind 23, so different kinds
	// never share a record. The kind is written into the cached record itself and is seen by
	// everyone who refers to it.
	NDb::SArtifact *record = Record<NDb::SArtifact>(100 + kind);
	record->kind = kind;
	return record;
}

// An artifact whose reset keeps a kind-6 record, so only the destroyed mark
// tells a destroyed one apart.
class CTestArtifact : public CObjectBase
{
	OBJECT_BASIC_METHODS(CTestArtifact);

public:
	CPtr<NDb::SArtifact> pRecord = KindRecord(6);
	const NDb::SArtifact *GetRecord() const { return pRecord.GetPtr(); }
};

TEST_F(ValueRecordsTest, CountArtifactsOfKindSkipsEmptyDestroyedAndRecordlessOnes)
{
	nstl::vector<CObj<CTestArtifact>> artifacts;
	EXPECT_EQ(CountArtifactsOfKind(artifacts, 6), 0);

	// The finished list holds, by index: 0 a plain artifact of kind 6, 1 null, 2 destroyed, 3
	// without a record, 4 of kind 23, 5 plain again. For kind 6 only 0 and 5 count.
	artifacts.push_back(new CTestArtifact);
	artifacts.push_back(nullptr);
	artifacts.push_back(new CTestArtifact);
	artifacts.back()->ForceDestroyContents();
	artifacts.push_back(new CTestArtifact);
	artifacts.back()->pRecord = nullptr;
	artifacts.push_back(new CTestArtifact);
	artifacts.back()->pRecord = KindRecord(23);
	artifacts.push_back(new CTestArtifact);
	// Makes sure the destroyed artifact still answers a record. If it did not, the null-record
	// check would skip it and the validity check would go untested.
	ASSERT_NE(artifacts[2]->GetRecord(), nullptr);

	EXPECT_EQ(CountArtifactsOfKind(artifacts, 6), 2);
	EXPECT_EQ(CountArtifactsOfKind(artifacts, 23), 1);
	EXPECT_EQ(CountArtifactsOfKind(artifacts, 7), 0);
}
} // namespace
