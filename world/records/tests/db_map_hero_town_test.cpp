// Map records of heroes and towns: chunk numbers against entries written by
// hand (inside list elements too), the ascending order Serialize writes, lists
// of files without element counts, and both kinds compiled from a record
// source, read back and dumped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/chunk_order_recorder.h"
#include "world/records/tests/db_record_test_helpers.h"

// Checks heroes, towns and the hero type from three sides: reading images assembled by hand, the
// chunk ids that Serialize emits, and a round trip through text. Placed records point to a type
// record, which they return through GetSharedRecord, and both sorts keep their inherited fields in
// a nested chunk 1 with numbering of its own. The tests share one record cache, so what is loaded
// first, and whether PostLoadAll has run, decides if a reference gives a loaded record, a stub or
// null.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace NDbMapHeroTownTest
{
namespace
{
using namespace NDb;
using namespace NDbTest;

// Empties the shared cache around a test, because the tests load different contents under the same
// class and number, for example hero 1.
class DbMapHeroTownTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

TEST_F(DbMapHeroTownTest, HeroChunks)
{
	LoadImage(EntryImage(SAdvMapHero::typeID, 3, [](IBinSaver &s) {
		// Chunk 1 holds the inherited part. Its numbers are separate from the outer ones: 7 is the
		// position in here, but the reference to the hero type outside, and 8 is likewise used at
		// both levels.
		s.StartChunk(1, 1);
		float position[3] = {10, 9, 0};
		s.DataChunk(7, position, 12, 1);
		Int(s, 8, 0);
		s.FinishChunk();
		Int(s, 6, 2);
		Ref(s, 7, SAdvMapHeroShared::typeID, 4);
		Int(s, 8, 77);
		// Elements are numbered from 1, so the first stack has 10 of creature 1 and the second has
		// 20 of creature 2. The count is chunk 1 and the creature chunk 2.
		List(s, 9, 2, [](IBinSaver &e, int i) {
			Int(e, 1, 10 * i);
			Ref(e, 2, SCreature::typeID, i);
		});
		Ref(s, 10, SText::typeID, 5);
		Byte(s, 11, 1);
		Byte(s, 12, 0);
		Byte(s, 13, 1);
		Byte(s, 14, 1);
	}));
	const SAdvMapHero *hero = Record<SAdvMapHero>(3);
	ASSERT_NE(hero, nullptr);
	EXPECT_EQ(hero->position, CVec3(10, 9, 0));
	EXPECT_EQ(hero->owner, 2);
	EXPECT_EQ(hero->shared.GetPtr(), Record<SAdvMapHeroShared>(4));
	// The accessor must return the same object as the typed field, since callers may hold the hero
	// only as a placed object.
	EXPECT_EQ(hero->GetSharedRecord(), Record<SAdvMapHeroShared>(4));
	EXPECT_EQ(hero->parameter, 77);
	ASSERT_EQ(hero->army.size(), 2u);
	EXPECT_EQ(hero->army[0].creature.GetPtr(), Record<SCreature>(1));
	EXPECT_EQ(hero->army[0].count, 10);
	EXPECT_EQ(hero->army[1].creature.GetPtr(), Record<SCreature>(2));
	EXPECT_EQ(hero->army[1].count, 20);
	EXPECT_EQ(hero->name.GetPtr(), Record<SText>(5));
	EXPECT_EQ(hero->firstWarMachine, 1);  // chunk 13
	EXPECT_EQ(hero->secondWarMachine, 1); // chunk 11
	EXPECT_EQ(hero->thirdWarMachine, 0);  // chunk 12
	EXPECT_EQ(hero->inTavern, 1);         // chunk 14
}

TEST_F(DbMapHeroTownTest, HeroWithoutArmyChunkHasNoArmy)
{
	// Puts a stub with two stacks in the cache first. Loading an entry without chunk 9 must leave
	// the army empty, not keep the earlier elements.
	Record<SAdvMapHero>(1)->army.resize(2);
	LoadImage(EntryImage(SAdvMapHero::typeID, 1, [](IBinSaver &s) { Int(s, 6, 1); }));
	EXPECT_TRUE(Record<SAdvMapHero>(1)->army.empty());
	EXPECT_EQ(Record<SAdvMapHero>(1)->name.GetPtr(), nullptr);
}

// The four attributes are not stored in field order: 12 is offence, 8 defence, 11 spell power and
// 13 knowledge. Their values 11, 22, 33 and 44 follow the field order, so two swapped chunk
// numbers show up at once.
TEST_F(DbMapHeroTownTest, HeroTypeChunks)
{
	LoadImage(EntryImage(SAdvMapHeroShared::typeID, 2, [](IBinSaver &s) {
		// The inherited texts are chunk 10 inside chunk 1, while chunk 10 outside is the first
		// text. Confusing the levels would change either the list or the single reference.
		s.StartChunk(1, 1);
		RefList(s, 10, SText::typeID, {40, 41});
		s.FinishChunk();
		Int(s, 2, 3);
		Int(s, 6, 2);
		Int(s, 8, 22);
		Int(s, 9, 4);
		Ref(s, 10, SText::typeID, 31);
		Int(s, 11, 33);
		Int(s, 12, 11);
		Int(s, 13, 44);
		Ref(s, 14, SText::typeID, 32);
		// A single skill pair sits directly in its chunk, with no element count. The pairs of
		// chunk 19 have the same inner layout, level in 1 and skill in 2, but are wrapped as list
		// elements.
		s.StartChunk(15, 1);
		Int(s, 1, 2);
		Ref(s, 2, SSkill::typeID, 5);
		s.FinishChunk();
		RefList(s, 16, SSkill::typeID, {1, 2});
		RefList(s, 17, SSkill::typeID, {3});
		List(s, 19, 2, [](IBinSaver &e, int i) {
			Int(e, 1, i);
			Ref(e, 2, SSkill::typeID, 40 + i);
		});
	}));
	const SAdvMapHeroShared *type = Record<SAdvMapHeroShared>(2);
	ASSERT_NE(type, nullptr);
	ASSERT_EQ(type->texts.size(), 2u);
	EXPECT_EQ(type->heroClass, 3);
	EXPECT_EQ(type->speciality, 2);
	EXPECT_EQ(type->level, 4);
	EXPECT_EQ(type->offence, 11);
	EXPECT_EQ(type->defence, 22);
	EXPECT_EQ(type->spellPower, 33);
	EXPECT_EQ(type->knowledge, 44);
	EXPECT_EQ(type->firstText.GetPtr(), Record<SText>(31));
	EXPECT_EQ(type->secondText.GetPtr(), Record<SText>(32));
	EXPECT_EQ(type->firstSkill.skill.GetPtr(), Record<SSkill>(5));
	EXPECT_EQ(type->firstSkill.level, 2);
	ASSERT_EQ(type->skills.size(), 2u);
	// Element 2 was written with level 2 and skill 40 + 2 = 42.
	EXPECT_EQ(type->skills[1].skill.GetPtr(), Record<SSkill>(42));
	EXPECT_EQ(type->skills[1].level, 2);
	ASSERT_EQ(type->firstSkillList.size(), 2u);
	EXPECT_EQ(type->firstSkillList[1].GetPtr(), Record<SSkill>(2));
	ASSERT_EQ(type->secondSkillList.size(), 1u);
	EXPECT_EQ(type->secondSkillList[0].GetPtr(), Record<SSkill>(3));
}

// Files of format version 1 store no element counts: the elements are counted.
TEST_F(DbMapHeroTownTest, HeroTypeSkillListsOfFormatVersionOneAreCountedByTheirChunks)
{
	nstl::vector<uint8_t> image = EntryImage(SAdvMapHeroShared::typeID, 1, [](IBinSaver &s) {
		// The final false leaves out the count chunk, so the reader has to find the length, 3 here
		// and 1 below, from the element chunks.
		RefList(s, 16, SSkill::typeID, {1, 2, 3}, false);
		RefList(s, 17, SSkill::typeID, {4}, false);
	});
	ASSERT_EQ(image[0], 4); // the version chunk: id 4, length 4, the version
	// Byte 0 is the id and byte 1 the length, so byte 2 is the first byte of the version. The
	// check above guards this patch: with another layout it would overwrite something else. It
	// must be done before loading, as the version decides how the lists are read.
	image[2] = 1;
	LoadImage(image);
	const SAdvMapHeroShared *type = Record<SAdvMapHeroShared>(1);
	ASSERT_EQ(type->firstSkillList.size(), 3u);
	EXPECT_EQ(type->firstSkillList[2].GetPtr(), Record<SSkill>(3));
	ASSERT_EQ(type->secondSkillList.size(), 1u);
	EXPECT_EQ(type->secondSkillList[0].GetPtr(), Record<SSkill>(4));
}

// Owner, type, marker offset and specialization are chunks 5 to 8, and the buildings are chunk 9.
// The inherited chunk 1 is left out, which a reader has to accept.
TEST_F(DbMapHeroTownTest, TownChunks)
{
	LoadImage(EntryImage(SAdvMapTown::typeID, 7, [](IBinSaver &s) {
		Int(s, 5, 1);
		Ref(s, 6, SAdvMapTownShared::typeID, 1);
		// Two floats as one raw block of 8 bytes.
		float offset[2] = {0, -3.5f};
		s.DataChunk(7, offset, 8, 1);
		Ref(s, 8, STownSpecialization::typeID, 2);
		// The maximum level is stored before the initial level. For the second building this gives
		// kind 6 + 2 = 8, maximum 3 and initial 2, so reading the levels the other way round
		// fails.
		List(s, 9, 2, [](IBinSaver &e, int i) {
			Int(e, 1, 6 + i); // kind
			Int(e, 2, 3);     // maximum level
			Int(e, 3, i);     // initial level
		});
	}));
	const SAdvMapTown *town = Record<SAdvMapTown>(7);
	ASSERT_NE(town, nullptr);
	EXPECT_EQ(town->owner, 1);
	EXPECT_EQ(town->GetSharedRecord(), Record<SAdvMapTownShared>(1));
	EXPECT_EQ(town->markerOffset, CVec2(0, -3.5f));
	EXPECT_EQ(town->specialization.GetPtr(), Record<STownSpecialization>(2));
	ASSERT_EQ(town->buildings.size(), 2u);
	EXPECT_EQ(town->buildings[1].kind, 8);
	EXPECT_EQ(town->buildings[1].initialLevel, 2);
	EXPECT_EQ(town->buildings[1].maxLevel, 3);
}

// Compares two levels: the record's own chunks and those inside its inherited part. The hero and
// the town share one inherited order, and the two type records share another, so a change to a
// common base shows up in two cases.
TEST_F(DbMapHeroTownTest, SerializeWritesChunksInAscendingOrder)
{
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
		// Ids found directly inside the first chunk 1 that is opened at the outermost level.
		std::vector<int> base;
	} cases[] = {
		{SAdvMapHero::typeID, {1, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {6, 7, 8}},
		{SAdvMapHeroShared::typeID, {1, 2, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}, {1, 2, 3, 4, 9, 10, 11, 12, 13}},
		{SAdvMapTown::typeID, {1, 5, 6, 7, 8, 9}, {6, 7, 8}},
		{SAdvMapTownShared::typeID, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 9, 10, 11, 12, 13}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.classId));
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_TRUE(record);
		// Needs to be new for each case, because the recorder notes just the first chunk 1 it
		// meets as the base part and keeps appending to its lists.
		CChunkOrderRecorder order;
		record->Serialize(order);
		EXPECT_EQ(order.top, c.order);
		EXPECT_EQ(order.base, c.base);
	}

	// Inside the list elements and the first skill.
	CChunkOrderRecorder stack, pair, building;
	// Chunks inside list elements never reach the recorder's two lists, so these structures are
	// written on their own, each to a separate recorder.
	SHeroArmyStack().Serialize(stack);
	SHeroSkillPair().Serialize(pair);
	STownBuildingEntry().Serialize(building);
	EXPECT_EQ(stack.top, (std::vector<int>{1, 2}));
	EXPECT_EQ(pair.top, (std::vector<int>{1, 2}));
	EXPECT_EQ(building.top, (std::vector<int>{1, 2, 3}));
}

TEST_F(DbMapHeroTownTest, ReferencesOfAnotherClassReadAsNull)
{
	// The wrong-class targets are loaded first, so a null reference to them is caused by the class
	// check and not by absence.
	LoadImage(EntryImage(SAdvMapTownShared::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SAdvMapHeroShared::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SSkill::typeID, 3, [](IBinSaver &) {}));
	// From here on a reference to a record without an entry reads as null, which creature 4 relies
	// on. Before this call it could have become a stub.
	PostLoadAll();
	LoadImage(EntryImage(SAdvMapHero::typeID, 1, [](IBinSaver &s) {
		Ref(s, 7, SAdvMapTownShared::typeID, 1); // a town type is no hero type
		List(s, 9, 2, [](IBinSaver &e, int i) {
			Int(e, 1, 5);
			if (i == 1)
				Ref(e, 2, SSkill::typeID, 3); // a record of another class
			else
				Ref(e, 2, SCreature::typeID, 4); // no such record
		});
	}));
	const SAdvMapHero *hero = Record<SAdvMapHero>(1);
	EXPECT_EQ(hero->GetSharedRecord(), nullptr);
	// A stack whose creature cannot be resolved stays in the army and keeps its count, here 5.
	// Code that uses a stack must therefore test the creature pointer even when the count is not
	// zero.
	ASSERT_EQ(hero->army.size(), 2u);
	EXPECT_EQ(hero->army[0].creature.GetPtr(), nullptr);
	EXPECT_EQ(hero->army[1].creature.GetPtr(), nullptr);
	EXPECT_EQ(hero->army[1].count, 5);

	// The same check the other way round: a hero type is not accepted as a town type, although
	// both are type records of map objects.
	LoadImage(EntryImage(SAdvMapTown::typeID, 1, [](IBinSaver &s) { Ref(s, 6, SAdvMapHeroShared::typeID, 1); }));
	EXPECT_EQ(Record<SAdvMapTown>(1)->GetSharedRecord(), nullptr);
}

std::string Join(std::initializer_list<const char *> lines)
{
	// Every line gets its own newline, so the result ends with one as well.
	std::string text;
	for (const char *line : lines)
		text += std::string(line) + "\n";
	return text;
}

// Includes an empty stack, with no creature and count 0, and empty references and lists, because
// these must survive the round trip too. Town type 1 is named but has no entry. The direction is
// written with enough digits to match one exact float, which the equality check on it needs.
const std::string HERO_AND_TOWN = Join({
	"<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
	"<Base>",
	"\t<SText ID=\"1\"><Text>Edda Lanternhand</Text></SText>",
	"\t<SCreature ID=\"2\"><Name>Thornling</Name><Health>3</Health></SCreature>",
	"\t<SSkill ID=\"5\" />",
	"\t<SSkill ID=\"6\" />",
	"\t<SAdvMapHeroShared ID=\"1\">",
	"\t\t<Common><Model /><AnimSet /><FootprintCells /><ActiveCells><Cell>0 0</Cell></ActiveCells><Effect /><Texts><Text>SText:1</Text></Texts>",
	"\t\t\t<RenderCells /><RenderFlag>0</RenderFlag><Sound /></Common>",
	"\t\t<FirstText>SText:1</FirstText><SecondText /><Class>2</Class><Speciality>1</Speciality><Level>3</Level>",
	"\t\t<Offence>2</Offence><Defence>1</Defence><SpellPower>0</SpellPower><Knowledge>4</Knowledge>",
	"\t\t<FirstSkill><Skill>SSkill:5</Skill><Level>2</Level></FirstSkill>",
	"\t\t<Skills><Pair><Skill>SSkill:6</Skill><Level>1</Level></Pair></Skills>",
	"\t\t<FirstSkillList><Item>SSkill:5</Item><Item>SSkill:6</Item></FirstSkillList><SecondSkillList />",
	"\t</SAdvMapHeroShared>",
	"\t<SAdvMapHero ID=\"4\">",
	"\t\t<Placement><Position>6 7 0</Position><Direction>0</Direction><Floor>0</Floor></Placement>",
	"\t\t<Name>SText:1</Name><Shared>SAdvMapHeroShared:1</Shared><Owner>1</Owner><Parameter>9</Parameter>",
	"\t\t<Army><Stack><Creature>SCreature:2</Creature><Count>14</Count></Stack><Stack><Creature /><Count>0</Count></Stack></Army>",
	"\t\t<FirstWarMachine>true</FirstWarMachine><SecondWarMachine>false</SecondWarMachine><ThirdWarMachine>true</ThirdWarMachine>",
	"\t\t<InTavern>true</InTavern>",
	"\t</SAdvMapHero>",
	"\t<SAdvMapTown ID=\"5\">",
	"\t\t<Placement><Position>6 8 0</Position><Direction>3.14159274</Direction><Floor>0</Floor></Placement>",
	"\t\t<Shared>SAdvMapTownShared:1</Shared><Owner>2</Owner><MarkerOffset>1 -2</MarkerOffset><Specialization />",
	"\t\t<Buildings><Building><Kind>0</Kind><InitialLevel>2</InitialLevel><MaxLevel>3</MaxLevel></Building></Buildings>",
	"\t</SAdvMapTown>",
	"</Base>",
});

// Names in the text do not follow chunk order, so the checks after loading show that each named
// field reached the right member, and the second compile shows that dumping loses nothing.
TEST_F(DbMapHeroTownTest, HeroAndTownCompileFromTheirSourceReadBackAndDumpToTheSameRecords)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(HERO_AND_TOWN, &image, &errors)) << errors;
	// Removes what compiling may have left, so that the following lookups are answered from the
	// image.
	ClearCache();
	LoadImage(image);
	// Runs after the whole image is loaded. References to records without an entry were read
	// before it and remain stubs.
	PostLoadAll();

	const SAdvMapHeroShared *type = Record<SAdvMapHeroShared>(1);
	ASSERT_NE(type, nullptr);
	EXPECT_EQ(type->heroClass, 2);
	EXPECT_EQ(type->level, 3);
	EXPECT_EQ(type->knowledge, 4);
	EXPECT_EQ(type->firstSkill.skill.GetPtr(), Record<SSkill>(5));
	EXPECT_EQ(type->firstSkill.level, 2);
	ASSERT_EQ(type->skills.size(), 1u);
	EXPECT_EQ(type->skills[0].skill.GetPtr(), Record<SSkill>(6));
	EXPECT_EQ(type->firstSkillList.size(), 2u);
	EXPECT_TRUE(type->secondSkillList.empty());

	const SAdvMapHero *hero = Record<SAdvMapHero>(4);
	ASSERT_NE(hero, nullptr);
	EXPECT_EQ(hero->position, CVec3(6, 7, 0));
	// The text record holds a UTF-16 string, hence the u prefix, while the creature's name below
	// is compared with a narrow one.
	EXPECT_EQ(hero->name->wszText, nstl::wstring(u"Edda Lanternhand"));
	// Pointer equality: the hero refers to the very object that was looked up above, not to an
	// equal copy.
	EXPECT_EQ(hero->GetSharedRecord(), type);
	EXPECT_EQ(hero->owner, 1);
	EXPECT_EQ(hero->parameter, 9);
	ASSERT_EQ(hero->army.size(), 2u);
	EXPECT_EQ(hero->army[0].creature->name, "Thornling");
	EXPECT_EQ(hero->army[0].count, 14);
	// The stack with the empty creature is kept as a second element with a null pointer.
	EXPECT_EQ(hero->army[1].creature.GetPtr(), nullptr);
	EXPECT_EQ(hero->firstWarMachine, 1);
	EXPECT_EQ(hero->secondWarMachine, 0);
	EXPECT_EQ(hero->thirdWarMachine, 1);
	EXPECT_EQ(hero->inTavern, 1);

	const SAdvMapTown *town = Record<SAdvMapTown>(5);
	ASSERT_NE(town, nullptr);
	EXPECT_EQ(town->direction, 3.14159274f);
	EXPECT_NE(town->GetSharedRecord(), nullptr); // a stub: no entry in the source
	EXPECT_EQ(town->owner, 2);
	EXPECT_EQ(town->markerOffset, CVec2(1, -2));
	EXPECT_EQ(town->specialization.GetPtr(), nullptr);
	ASSERT_EQ(town->buildings.size(), 1u);
	EXPECT_EQ(town->buildings[0].initialLevel, 2);
	EXPECT_EQ(town->buildings[0].maxLevel, 3);

	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	// Both compiles begin with an empty cache, so the images can differ only if the dumped text
	// says something else than the source.
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	// A byte-for-byte comparison, which also covers values not asserted above, such as the offence
	// and the building's kind.
	EXPECT_TRUE(again == image) << dumped;
}
} // namespace
} // namespace NDbMapHeroTownTest
