// Map descriptions, weather, birds and shared groups: chunk numbers against
// entries written by hand, the ascending order Serialize writes, defaults that
// an entry without the chunk loses, what the view derives from a description,
// references that read as null, and every kind compiled from a record source.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/chunk_order_recorder.h"
#include "world/records/tests/db_record_test_helpers.h"

// Each loading test builds an image in memory, passes it to LoadImage and then looks records up by
// class and number with Record. The cache behind Record is shared state, so the fixture empties it
// around a test. Control of PostLoadAll matters: a reference read before that call can yield a
// default-filled stub for a record without an entry, while one read after it yields null. The
// source tests go one way further, from text to image to records, then from image to text and back
// to an image.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NDb;
using namespace NDbTest;

// Tests reuse small record numbers such as 1 and 2, so a record left in the cache by one test
// would answer a lookup in the next. Clearing before and after keeps the tests independent of
// their order.
class DbMapDescTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// The referenced records have no entries here. They are read before PostLoadAll has run, so they
// resolve to stubs, and the pointer comparisons check that the field and Record reach the same
// cached object.
TEST_F(DbMapDescTest, DescriptionChunks)
{
	LoadImage(EntryImage(SAdvMapDesc::typeID, 46, [](IBinSaver &s) {
		Int(s, 2, 64);
		Int(s, 3, 48);
		Ref(s, 4, SAmbientLight::typeID, 1);
		Byte(s, 7, 1);
		// The object list is spelled out because its members have different classes, unlike a
		// RefList. Chunk 2 gives the count, then one chunk 1 follows per element, with its 1-based
		// position as the last argument.
		s.StartChunk(8, 1);
		Int(s, 2, 3);
		Ref(s, 1, SAdvMapMine::typeID, 10, 1);
		Ref(s, 1, SAdvMapTown::typeID, 11, 2);
		Ref(s, 1, SAdvMapHero::typeID, 12, 3);
		s.FinishChunk();
		Ref(s, 10, SText::typeID, 1);
		Ref(s, 12, SText::typeID, 2);
		Byte(s, 13, 0);
		// List hands the lambda element numbers starting at 1, so the third cycle gets position 10
		// * 3 = 30 and step 3 + 3 = 6. The step comes first in the file, and unequal values expose
		// a swap.
		List(s, 14, 3, [](IBinSaver &e, int i) {
			Int(e, 1, 3 + i);   // step
			Int(e, 2, 10 * i); // position
		});
		Int(s, 15, -8);
		// An element's chunk numbers start at 6 here and run against the field names: 6 is the
		// second flag, 8 the second value, 9 the first value and 10 the first flag. The values 22
		// and 11 and the flags 1 and 0 differ so that a mix-up fails.
		List(s, 17, 1, [](IBinSaver &e, int) {
			Byte(e, 6, 1);
			Ref(e, 7, SAdvMapTown::typeID, 11);
			Int(e, 8, 22);
			Int(e, 9, 11);
			Byte(e, 10, 0);
		});
		Ref(s, 18, SAdvMapBirds::typeID, 1);
		Int(s, 20, 25);
		RefList(s, 22, SAdvMapWeather::typeID, {1, 2});
		Ref(s, 23, SWind::typeID, 1);
		Int(s, 24, 1);
	}));
	const SAdvMapDesc *desc = Record<SAdvMapDesc>(46);
	ASSERT_NE(desc, nullptr);
	EXPECT_EQ(desc->sizeX, 64);
	EXPECT_EQ(desc->sizeY, 48);
	EXPECT_EQ(desc->ambientLight.GetPtr(), Record<SAmbientLight>(1));
	EXPECT_EQ(desc->hasSecondFloor, 1);
	ASSERT_EQ(desc->objects.size(), 3u);
	EXPECT_EQ(desc->objects[0].GetPtr(), Record<SAdvMapMine>(10));
	EXPECT_EQ(desc->objects[1].GetPtr(), Record<SAdvMapTown>(11));
	EXPECT_EQ(desc->objects[2].GetPtr(), Record<SAdvMapHero>(12));
	EXPECT_EQ(desc->firstText.GetPtr(), Record<SText>(1));
	EXPECT_EQ(desc->secondText.GetPtr(), Record<SText>(2));
	// A new description has 1 here, so reading 0 proves that chunk 13 was applied.
	EXPECT_EQ(desc->randomCycles, 0);
	ASSERT_EQ(desc->cycles.size(), 3u);
	EXPECT_EQ(desc->cycles[2].position, 30);
	EXPECT_EQ(desc->cycles[2].step, 6);
	EXPECT_EQ(desc->parameter, -8);
	ASSERT_EQ(desc->townEntries.size(), 1u);
	const SAdvMapTownEntry &entry = desc->townEntries[0];
	EXPECT_EQ(entry.town.GetPtr(), Record<SAdvMapTown>(11));
	EXPECT_EQ(entry.firstFlag, 0);
	EXPECT_EQ(entry.secondFlag, 1);
	EXPECT_EQ(entry.firstValue, 11);
	EXPECT_EQ(entry.secondValue, 22);
	EXPECT_EQ(desc->birds.GetPtr(), Record<SAdvMapBirds>(1));
	EXPECT_EQ(desc->birdsDensity, 25);
	ASSERT_EQ(desc->weather.size(), 2u);
	EXPECT_EQ(desc->weather[1].GetPtr(), Record<SAdvMapWeather>(2));
	EXPECT_EQ(desc->wind.GetPtr(), Record<SWind>(1));
	EXPECT_EQ(desc->startFloor, 1);
	// Both results depend on the second-floor flag from chunk 7: it makes the count 2, which in
	// turn makes start floor 1 acceptable.
	EXPECT_EQ(desc->GetFloorCount(), 2);
	EXPECT_EQ(desc->GetViewStartFloor(), 1);
}

TEST_F(DbMapDescTest, WeatherBirdsAndGroupChunks)
{
	LoadImage(EntryImage(SAdvMapWeather::typeID, 1, [](IBinSaver &s) {
		// DataChunk takes a non-const pointer even when writing, so the float needs a local
		// variable. The size 4 is the float's raw byte length.
		float value = 2.5f;
		s.DataChunk(1, &value, 4, 1);
		Ref(s, 2, SEffect::typeID, 3);
	}));
	EXPECT_EQ(Record<SAdvMapWeather>(1)->value, 2.5f);
	EXPECT_EQ(Record<SAdvMapWeather>(1)->effect.GetPtr(), Record<SEffect>(3));

	LoadImage(EntryImage(SAdvMapBirds::typeID, 1, [](IBinSaver &s) {
		Int(s, 1, 35);
		float value = 4.0f;
		s.DataChunk(2, &value, 4, 1);
		Ref(s, 3, SModel::typeID, 5);
		Ref(s, 4, SAnimSet::typeID, 6);
	}));
	// The written numbers 35 and 4.0 differ from the defaults 20 and 10.0 that a stub would show,
	// so a skipped chunk cannot pass unnoticed.
	const SAdvMapBirds *birds = Record<SAdvMapBirds>(1);
	EXPECT_EQ(birds->firstValue, 35);
	EXPECT_EQ(birds->secondValue, 4.0f);
	EXPECT_EQ(birds->model.GetPtr(), Record<SModel>(5));
	EXPECT_EQ(birds->animSet.GetPtr(), Record<SAnimSet>(6));

	// A member may be a type record of any kind of map object.
	LoadImage(EntryImage(SAdvMapSharedGroup::typeID, 7, [](IBinSaver &s) {
		s.StartChunk(2, 1);
		Int(s, 2, 2);
		Ref(s, 1, SAdvMapMonsterShared::typeID, 4, 1);
		Ref(s, 1, SAdvMapTreasureShared::typeID, 1, 2);
		s.FinishChunk();
	}));
	const SAdvMapSharedGroup *group = Record<SAdvMapSharedGroup>(7);
	ASSERT_EQ(group->members.size(), 2u);
	EXPECT_EQ(group->members[0].GetPtr(), Record<SAdvMapMonsterShared>(4));
	EXPECT_EQ(group->members[1].GetPtr(), Record<SAdvMapTreasureShared>(1));
}

// Covers the writing side, which the hand-written entries do not reach. The numbers have gaps, for
// example no 5, 6 or 9 in a description, and a new field has to be written at its numeric place to
// keep the order.
TEST_F(DbMapDescTest, SerializeWritesChunksInAscendingOrder)
{
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
	} cases[] = {
		{SAdvMapDesc::typeID, {2, 3, 4, 7, 8, 10, 12, 13, 14, 15, 17, 18, 20, 22, 23, 24}},
		{SAdvMapWeather::typeID, {1, 2}},
		{SAdvMapBirds::typeID, {1, 2, 3, 4}},
		{SAdvMapSharedGroup::typeID, {2}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.classId));
		// Creating by class id goes through the registry, so this also fails if a class is not
		// registered under its id.
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_TRUE(record);
		// The recorder appends to its lists and keeps its nesting depth, so a fresh one is needed
		// for each record.
		CChunkOrderRecorder order;
		record->Serialize(order);
		EXPECT_EQ(order.top, c.order);
	}
	// For a description the recorder keeps just the outermost ids, and chunks inside its lists are
	// dropped. The two element structures are therefore serialized directly, which puts their own
	// chunks at the outermost level.
	CChunkOrderRecorder cycle, entry;
	SAdvMapCycle().Serialize(cycle);
	SAdvMapTownEntry().Serialize(entry);
	EXPECT_EQ(cycle.top, (std::vector<int>{1, 2}));
	EXPECT_EQ(entry.top, (std::vector<int>{6, 7, 8, 9, 10}));
}

// Loading an entry and creating a stub give different values for the same field. An entry that
// lacks a raw chunk sets the field to zero, and the constructor's default survives only where no
// entry was read.
TEST_F(DbMapDescTest, AbsentRawChunksReadZeroWhileAStubKeepsTheDefaults)
{
	LoadImage(EntryImage(SAdvMapDesc::typeID, 2, [](IBinSaver &s) { Int(s, 2, 32); }));
	LoadImage(EntryImage(SAdvMapWeather::typeID, 2, [](IBinSaver &) {}));
	LoadImage(EntryImage(SAdvMapBirds::typeID, 2, [](IBinSaver &) {}));
	const SAdvMapDesc *loaded = Record<SAdvMapDesc>(2);
	EXPECT_EQ(loaded->randomCycles, 0);
	EXPECT_EQ(loaded->birdsDensity, 0);
	EXPECT_EQ(Record<SAdvMapWeather>(2)->value, 0.0f);
	EXPECT_EQ(Record<SAdvMapBirds>(2)->firstValue, 0);
	EXPECT_EQ(Record<SAdvMapBirds>(2)->secondValue, 0.0f);

	// Number 3 has no entry, so the lookup returns a stub with constructor values: 1 and 10 here,
	// against the zeros of record 2 above.
	const SAdvMapDesc *stub = Record<SAdvMapDesc>(3);
	EXPECT_EQ(stub->randomCycles, 1);
	EXPECT_EQ(stub->birdsDensity, 10);
	EXPECT_EQ(Record<SAdvMapWeather>(3)->value, 10.0f);
	EXPECT_EQ(Record<SAdvMapBirds>(3)->firstValue, 20);
	EXPECT_EQ(Record<SAdvMapBirds>(3)->secondValue, 10.0f);

	// Record 2 was loaded with size 32 and zeros. DestroyContents must bring back the constructor
	// state, defaults included, rather than clear the fields to zero.
	SAdvMapDesc *reset = Record<SAdvMapDesc>(2);
	reset->DestroyContents();
	EXPECT_EQ(reset->randomCycles, 1);
	EXPECT_EQ(reset->birdsDensity, 10);
	EXPECT_EQ(reset->sizeX, 0);
}

TEST_F(DbMapDescTest, WhatTheViewDerivesFromADescription)
{
	CObj<SAdvMapDesc> desc = new SAdvMapDesc;
	desc->sizeX = 64;
	desc->sizeY = 64;
	// The size and the default density of 10 would give 40 birds, so the zero comes from the
	// missing birds reference alone.
	EXPECT_EQ(desc->GetBirdCount(), 0); // no birds record
	// A stub is enough, since the count needs a birds record to be present but takes its numbers
	// from the description.
	desc->birds = Record<SAdvMapBirds>(1);
	const struct
	{
		int32_t density;
		int32_t birds;
	} counts[] = {{10, 40}, {1, 4}, {0, 0}, {-5, 0}, {2147483647, 0}};
	for (const auto &c : counts)
	{
		desc->birdsDensity = c.density;
		EXPECT_EQ(desc->GetBirdCount(), c.birds) << c.density;
	}

	// A start floor is used only if the map has that floor. Floor 1 without a second floor, floor
	// 2 and floor -1 all fall back to 0.
	const struct
	{
		uint8_t hasSecondFloor;
		int32_t startFloor;
		int viewFloor;
	} floors[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 2, 0}, {1, -1, 0}};
	for (const auto &c : floors)
	{
		desc->hasSecondFloor = c.hasSecondFloor;
		desc->startFloor = c.startFloor;
		EXPECT_EQ(desc->GetViewStartFloor(), c.viewFloor) << c.startFloor;
	}
	// The answer needs no description: floor 0 shows weather and floor 1 does not.
	EXPECT_TRUE(SAdvMapDesc::ShowsWeatherOn(0));
	EXPECT_FALSE(SAdvMapDesc::ShowsWeatherOn(1));
}

TEST_F(DbMapDescTest, RandomMonsterKindsNameTheirGroups)
{
	// The table is indexed by kind - 14. Kinds 14 to 20 follow kind - 7, so 14 gives 7 and 20
	// gives 13, but 21 gives 19 and breaks the pattern, so plain subtraction would not do.
	const int32_t groups[] = {7, 8, 9, 10, 11, 12, 13, 19};
	for (int32_t kind = 14; kind <= 21; ++kind)
		EXPECT_EQ(GetRandomMonsterGroup(kind), groups[kind - 14]) << kind;
	// Both neighbours of the range, 13 and 22, give 0, as do zero and a negated valid kind.
	for (int32_t kind : {0, 13, 22, -14})
		EXPECT_EQ(GetRandomMonsterGroup(kind), 0) << kind;
}

TEST_F(DbMapDescTest, ReferencesToMissingRecordsOrOtherClassesReadAsNull)
{
	// These targets really exist in the cache, so a null reference to the shared mine or the text
	// below is due to its class and not to a missing record.
	LoadImage(EntryImage(SAdvMapMine::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SAdvMapMineShared::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SText::typeID, 1, [](IBinSaver &) {}));
	// Must come before the description is loaded. Without it the reference to mine 2 could resolve
	// to a stub, as in the tests that load without this call, and would not be null.
	PostLoadAll();
	LoadImage(EntryImage(SAdvMapDesc::typeID, 1, [](IBinSaver &s) {
		s.StartChunk(8, 1);
		Int(s, 2, 4);
		Ref(s, 1, SAdvMapMine::typeID, 1, 1);       // a placed record
		Ref(s, 1, SAdvMapMineShared::typeID, 1, 2); // a shared record is no placed one
		Ref(s, 1, SAdvMapMine::typeID, 2, 3);       // no such record
		Ref(s, 1, SText::typeID, 1, 4);             // another class
		s.FinishChunk();
		Ref(s, 18, SText::typeID, 1);
	}));
	const SAdvMapDesc *desc = Record<SAdvMapDesc>(1);
	// References that cannot be resolved keep their place as null elements. The list is not
	// shortened, so code walking it has to check each pointer.
	ASSERT_EQ(desc->objects.size(), 4u);
	EXPECT_EQ(desc->objects[0].GetPtr(), Record<SAdvMapMine>(1));
	EXPECT_EQ(desc->objects[1].GetPtr(), nullptr);
	EXPECT_EQ(desc->objects[2].GetPtr(), nullptr);
	EXPECT_EQ(desc->objects[3].GetPtr(), nullptr);
	EXPECT_EQ(desc->birds.GetPtr(), nullptr);

	// The opposite case to the object list: mine 1 is loaded, but a group takes type records, so
	// its single member reads as null.
	LoadImage(EntryImage(SAdvMapSharedGroup::typeID, 1, [](IBinSaver &s) {
		RefList(s, 2, SAdvMapMine::typeID, {1}); // placed records are no members
	}));
	ASSERT_EQ(Record<SAdvMapSharedGroup>(1)->members.size(), 1u);
	EXPECT_EQ(Record<SAdvMapSharedGroup>(1)->members[0].GetPtr(), nullptr);
}

// Adds a newline after each line, the last one included.
std::string Join(std::initializer_list<const char *> lines)
{
	std::string text;
	for (const char *line : lines)
		text += std::string(line) + "\n";
	return text;
}

// Covers null references, as in the empty second Item and SecondText, and references without an
// entry, such as SAdvMapMonsterShared 2 and 5. The numbers asserted below are taken from here, so
// change both together.
const std::string ALL_KINDS = Join({
	"<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
	"<Base>",
	"\t<SText ID=\"1\"><Text>Ferry Crossing</Text></SText>",
	"\t<SModel ID=\"2\" />",
	"\t<SAnimSet ID=\"3\" />",
	"\t<SEffect ID=\"4\" />",
	"\t<SAmbientLight ID=\"5\" />",
	"\t<SWind ID=\"6\" />",
	"\t<SAdvMapWeather ID=\"1\"><Effect>SEffect:4</Effect><Value>0.25</Value></SAdvMapWeather>",
	"\t<SAdvMapBirds ID=\"1\"><FirstValue>12</FirstValue><SecondValue>3.5</SecondValue><Model>SModel:2</Model><AnimSet>SAnimSet:3</AnimSet></SAdvMapBirds>",
	"\t<SAdvMapSharedGroup ID=\"7\"><Members><Item>SAdvMapMonsterShared:2</Item><Item>SAdvMapMonsterShared:5</Item></Members></SAdvMapSharedGroup>",
	"\t<SAdvMapStatic ID=\"8\"><Placement><Position>3 4 0</Position><Direction>0</Direction><Floor>0</Floor></Placement>",
	"\t\t<Shared>SAdvMapStaticShared:1</Shared></SAdvMapStatic>",
	"\t<SAdvMapTown ID=\"9\"><Shared>SAdvMapTownShared:1</Shared><Owner>1</Owner></SAdvMapTown>",
	"\t<SAdvMapDesc ID=\"149\">",
	"\t\t<SizeX>32</SizeX><SizeY>24</SizeY><HasSecondFloor>true</HasSecondFloor><StartFloor>1</StartFloor>",
	"\t\t<Objects><Item>SAdvMapStatic:8</Item><Item /><Item>SAdvMapTown:9</Item></Objects>",
	"\t\t<AmbientLight>SAmbientLight:5</AmbientLight><FirstText>SText:1</FirstText><SecondText />",
	"\t\t<Cycles><Cycle><Position>79</Position><Step>17</Step></Cycle><Cycle><Position>0</Position><Step>3</Step></Cycle></Cycles>",
	"\t\t<RandomCycles>false</RandomCycles><Parameter>4</Parameter>",
	"\t\t<TownEntries><Entry><SecondFlag>true</SecondFlag><Town>SAdvMapTown:9</Town><SecondValue>-1</SecondValue>",
	"\t\t\t<FirstValue>2</FirstValue><FirstFlag>false</FirstFlag></Entry></TownEntries>",
	"\t\t<Birds>SAdvMapBirds:1</Birds><BirdsDensity>15</BirdsDensity><Weather><Item>SAdvMapWeather:1</Item></Weather><Wind>SWind:6</Wind>",
	"\t</SAdvMapDesc>",
	"</Base>",
});

TEST_F(DbMapDescTest, EveryKindCompilesFromItsSourceReadsBackAndDumpsToTheSameRecords)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(ALL_KINDS, &image, &errors)) << errors;
	// Empties the cache so that the checks see what the image holds and not records left from
	// compiling.
	ClearCache();
	LoadImage(image);
	PostLoadAll();

	EXPECT_EQ(Record<SAdvMapWeather>(1)->effect.GetPtr(), Record<SEffect>(4));
	EXPECT_EQ(Record<SAdvMapWeather>(1)->value, 0.25f);
	EXPECT_EQ(Record<SAdvMapBirds>(1)->firstValue, 12);
	EXPECT_EQ(Record<SAdvMapBirds>(1)->secondValue, 3.5f);
	const SAdvMapSharedGroup *group = Record<SAdvMapSharedGroup>(7);
	ASSERT_EQ(group->members.size(), 2u);
	// Number 5 has no entry in the source. Its reference was read before PostLoadAll, so it is a
	// stub that still knows its number, not null.
	EXPECT_EQ(group->members[1]->GetRecordNumber(), 5);

	const SAdvMapDesc *desc = Record<SAdvMapDesc>(149);
	ASSERT_NE(desc, nullptr);
	EXPECT_EQ(desc->sizeX, 32);
	EXPECT_EQ(desc->sizeY, 24);
	EXPECT_EQ(desc->GetFloorCount(), 2);
	EXPECT_EQ(desc->startFloor, 1);
	ASSERT_EQ(desc->objects.size(), 3u);
	EXPECT_EQ(desc->objects[0]->position, CVec3(3, 4, 0));
	// The empty Item keeps its slot, so the town stays at index 2.
	EXPECT_EQ(desc->objects[1].GetPtr(), nullptr);
	EXPECT_EQ(desc->objects[2].GetPtr(), Record<SAdvMapTown>(9));
	EXPECT_EQ(desc->ambientLight.GetPtr(), Record<SAmbientLight>(5));
	EXPECT_EQ(desc->firstText->wszText, nstl::wstring(u"Ferry Crossing"));
	EXPECT_EQ(desc->secondText.GetPtr(), nullptr);
	ASSERT_EQ(desc->cycles.size(), 2u);
	EXPECT_EQ(desc->cycles[0].position, 79);
	EXPECT_EQ(desc->cycles[0].step, 17);
	EXPECT_EQ(desc->randomCycles, 0);
	EXPECT_EQ(desc->parameter, 4);
	ASSERT_EQ(desc->townEntries.size(), 1u);
	EXPECT_EQ(desc->townEntries[0].town.GetPtr(), Record<SAdvMapTown>(9));
	EXPECT_EQ(desc->townEntries[0].secondFlag, 1);
	EXPECT_EQ(desc->townEntries[0].secondValue, -1);
	EXPECT_EQ(desc->townEntries[0].firstValue, 2);
	EXPECT_EQ(desc->birds.GetPtr(), Record<SAdvMapBirds>(1));
	// Integer division rounds 11520 / 1000 down to 11.
	EXPECT_EQ(desc->GetBirdCount(), 32 * 24 * 15 / 1000);
	ASSERT_EQ(desc->weather.size(), 1u);
	EXPECT_EQ(desc->wind.GetPtr(), Record<SWind>(6));

	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	// The second compile starts from an empty cache, like a first one, so it depends on the dumped
	// text alone.
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	// Comparing whole images also covers fields without an assertion above. On failure the dumped
	// text is printed, which is easier to read than bytes.
	EXPECT_TRUE(again == image) << dumped;
}

// The compiler is stricter than the loader. A placed-object list naming a type record fails here
// with an error, while the same mistake in a binary entry loads as a null element.
TEST_F(DbMapDescTest, AnObjectListNamingAnotherKindOfRecordIsRefused)
{
	const std::string text = Join({"<Base>", "<SAdvMapDesc ID=\"1\"><Objects><Item>SAdvMapStaticShared:1</Item></Objects></SAdvMapDesc>", "</Base>"});
	nstl::vector<uint8_t> image;
	std::string errors;
	EXPECT_FALSE(CompileSource(text, &image, &errors));
	// The message names the innermost field, Item, and quotes the reference as written in the
	// source.
	EXPECT_NE(errors.find("field Item cannot refer to 'SAdvMapStaticShared:1'"), std::string::npos) << errors;
}
} // namespace
