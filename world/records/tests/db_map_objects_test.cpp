// Placed records of map objects and the artifact type: chunk numbers against
// entries written by hand, the ascending order Serialize writes, what an entry
// without some chunks reads, copies, references that read as null, and every
// kind compiled from a record source, read back and dumped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "world/records/db_records.h"
#include "world/records/tests/chunk_order_recorder.h"
#include "world/records/tests/db_record_test_helpers.h"

// Builds small database images in memory, loads them into the shared record cache and compares the
// records found there with literal values. EntryImage and LoadImage supply single entries, and
// CompileSource turns record text into a whole image. Placed reads the fields common to all placed
// kinds through their base class, while Record reads the fields of one kind. The cache is state
// shared by every step, so the order of calls matters. Before PostLoadAll, looking up or referring
// to an unknown record makes a stub, and after it the same look-up gives null.
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace NDbMapObjectsTest
{
namespace
{
using namespace NDb;
using namespace NDbTest;

// The record cache outlives a single test, so it is emptied on both sides of each one. Otherwise a
// stub or a finished PostLoadAll left by an earlier test would change what a look-up returns here.
class DbMapObjectsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// The common placed part in chunk 1: direction 6, position 7, floor 8.
void WritePlacement(IBinSaver &s, float x, float y, float direction, int32_t floor)
{
	// The placement sits inside its own chunk 1, so its ids 6 to 8 cannot collide with the ids 2
	// to 9 that the kinds use for their own fields. The caller adds those fields after FinishChunk
	// has closed this level.
	s.StartChunk(1, 1);
	s.DataChunk(6, &direction, 4, 1);
	// Position is one raw block of three floats, hence 12 bytes. The height is fixed at 0.5, which
	// the test that calls this expects back as the third coordinate.
	float position[3] = {x, y, 0.5f};
	s.DataChunk(7, position, 12, 1);
	Int(s, 8, floor);
	s.FinishChunk();
}

const SAdvMapObjectBase *Placed(uint32_t classId, int32_t number)
{
	// The cast gives null both when the look-up finds nothing and when the object is not a placed
	// record, so callers assert on the result before reading it.
	return dynamic_cast<const SAdvMapObjectBase *>(GetRecordObject(classId, number));
}

// ---- Chunk numbers ---------------------------------------------------------------

TEST_F(DbMapObjectsTest, PlacedRecordsReadTheirPlacementSharedRecordAndOwner)
{
	// The shared reference has no common chunk number: it is 2 for artifacts, abandoned mines and
	// treasures, 5 for dwellings and garrisons, and 3 for the rest. The three kinds with an owner
	// carry a reader for it, because the base class offers no owner field.
	const struct
	{
		uint32_t classId;
		uint8_t sharedChunk;
		uint32_t sharedClass;
		uint8_t ownerChunk; // 0: the record has no owner
		std::function<int32_t(const CResource *)> owner;
	} cases[] = {
		{SAdvMapArtifact::typeID, 2, SAdvMapArtifactShared::typeID, 0, nullptr},
		{SAdvMapEffect::typeID, 3, SAdvMapEffectShared::typeID, 0, nullptr},
		{SAdvMapAbanMine::typeID, 2, SAdvMapAbanMineShared::typeID, 0, nullptr},
		{SAdvMapPrison::typeID, 3, SAdvMapPrisonShared::typeID, 0, nullptr},
		{SAdvMapSeerHut::typeID, 3, SAdvMapSeerHutShared::typeID, 0, nullptr},
		{SAdvMapStatic::typeID, 3, SAdvMapStaticShared::typeID, 0, nullptr},
		{SAdvMapTent::typeID, 3, SAdvMapTentShared::typeID, 0, nullptr},
		{SAdvMapTreasure::typeID, 2, SAdvMapTreasureShared::typeID, 0, nullptr},
		{SAdvMapDwelling::typeID, 5, SAdvMapDwellingShared::typeID, 4,
			[](const CResource *r) { return dynamic_cast<const SAdvMapDwelling *>(r)->owner; }},
		{SAdvMapGarrison::typeID, 5, SAdvMapGarrisonShared::typeID, 4,
			[](const CResource *r) { return dynamic_cast<const SAdvMapGarrison *>(r)->owner; }},
		{SAdvMapMine::typeID, 3, SAdvMapMineShared::typeID, 2,
			[](const CResource *r) { return dynamic_cast<const SAdvMapMine *>(r)->owner; }},
		{SAdvMapBuilding::typeID, 3, SAdvMapBuildingShared::typeID, 0, nullptr},
		{SAdvMapMonster::typeID, 3, SAdvMapMonsterShared::typeID, 0, nullptr},
		{SAdvMapShipyard::typeID, 3, SAdvMapShipyardShared::typeID, 0, nullptr},
		{SAdvMapShrine::typeID, 3, SAdvMapShrineShared::typeID, 0, nullptr},
		{SAdvMapSign::typeID, 3, SAdvMapSignShared::typeID, 0, nullptr},
	};
	// The number serves as both record number and x coordinate and grows with each row. The first
	// row loads record 3 at x 3 and the last of the sixteen loads record 18 at x 18, so a value
	// left from another row would not match.
	int32_t number = 3;
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.classId));
		// Capturing by reference works because EntryImage calls the writer before it returns,
		// while number still has this row's value.
		LoadImage(EntryImage(c.classId, number, [&](IBinSaver &s) {
			WritePlacement(s, static_cast<float>(number), 30.5f, 1.5f, 1);
			if (c.ownerChunk != 0)
				Int(s, c.ownerChunk, 2);
			// Record 7 of the shared class has no entry. PostLoadAll has not run, so reading the
			// reference makes a stub, and the test needs no second image.
			Ref(s, c.sharedChunk, c.sharedClass, 7);
		}));
		const SAdvMapObjectBase *placed = Placed(c.classId, number);
		ASSERT_NE(placed, nullptr);
		EXPECT_EQ(placed->position, CVec3(static_cast<float>(number), 30.5f, 0.5f));
		EXPECT_EQ(placed->direction, 1.5f);
		EXPECT_EQ(placed->floor, 1);
		ASSERT_NE(placed->GetSharedRecord(), nullptr);
		// Comparing addresses shows that the reference and a look-up by class and number lead to
		// one cached object, not to two equal ones.
		EXPECT_EQ(placed->GetSharedRecord(), GetRecordObject(c.sharedClass, 7));
		// An empty std::function tests false, so the rows built with nullptr skip this check.
		if (c.owner)
		{
			EXPECT_EQ(c.owner(placed), 2);
		}
		++number;
	}
}

TEST_F(DbMapObjectsTest, OwnFieldsOfBuildingMonsterShipyardShrineSignAndArtifactType)
{
	// Only the chunk under test is stored in these entries; the placement and the shared reference
	// may be left out. The negative number shows that the parameter keeps its sign.
	LoadImage(EntryImage(SAdvMapBuilding::typeID, 1, [](IBinSaver &s) { Int(s, 2, -6); }));
	EXPECT_EQ(Record<SAdvMapBuilding>(1)->parameter, -6);

	// Counts and classes are 4-byte integers, while the two flags in chunks 8 and 9 are single
	// bytes. Strength 4 and disposition 0 both differ from the 1 and 2 that a fresh monster starts
	// with.
	LoadImage(EntryImage(SAdvMapMonster::typeID, 1, [](IBinSaver &s) {
		Int(s, 2, 4);
		Int(s, 4, 0);
		Int(s, 7, 25);
		Byte(s, 8, 1);
		Byte(s, 9, 1);
	}));
	const SAdvMapMonster *monster = Record<SAdvMapMonster>(1);
	EXPECT_EQ(monster->strengthClass, 4);
	EXPECT_EQ(monster->disposition, 0);
	EXPECT_EQ(monster->count, 25);
	EXPECT_EQ(monster->countGiven, 1);
	EXPECT_EQ(monster->noGrowth, 1);

	LoadImage(EntryImage(SAdvMapShipyard::typeID, 1, [](IBinSaver &s) {
		// The offset is a single raw chunk of two 32-bit integers, x before y, so 8 bytes.
		int32_t offset[2] = {-1, 3};
		s.DataChunk(2, offset, 8, 1);
	}));
	EXPECT_EQ(Record<SAdvMapShipyard>(1)->shipOffset, CTPoint<int32_t>(-1, 3));

	// Record<SSpell>(9) on the expected side finds the stub that reading the reference created, so
	// equal pointers prove both the class and the number were read.
	LoadImage(EntryImage(SAdvMapShrine::typeID, 1, [](IBinSaver &s) { Ref(s, 4, SSpell::typeID, 9); }));
	EXPECT_EQ(Record<SAdvMapShrine>(1)->spell.GetPtr(), Record<SSpell>(9));
	LoadImage(EntryImage(SAdvMapSign::typeID, 1, [](IBinSaver &s) { Ref(s, 4, SText::typeID, 12); }));
	EXPECT_EQ(Record<SAdvMapSign>(1)->message.GetPtr(), Record<SText>(12));

	LoadImage(EntryImage(SAdvMapArtifactShared::typeID, 1, [](IBinSaver &s) {
		// In a shared record chunk 1 holds the common part rather than a placement, so ids 3 and
		// 10 inside it mean the model and the texts. The artifact reference in chunk 4 lies
		// outside it.
		s.StartChunk(1, 1);
		Ref(s, 3, SModel::typeID, 20);
		RefList(s, 10, SText::typeID, {21});
		s.FinishChunk();
		// Written through the constant but checked against the literal 4 below, so a change to the
		// constant's value fails the test instead of silently changing what stored files mean.
		Int(s, 2, ARTIFACT_CLASS_FIXED);
		Ref(s, 4, SArtifact::typeID, 6);
	}));
	const SAdvMapArtifactShared *artifact = Record<SAdvMapArtifactShared>(1);
	EXPECT_EQ(artifact->model.GetPtr(), Record<SModel>(20));
	// One text: a name and no description.
	ASSERT_EQ(artifact->texts.size(), 1u);
	EXPECT_EQ(artifact->texts[0].GetPtr(), Record<SText>(21));
	EXPECT_EQ(artifact->artifactClass, 4);
	EXPECT_EQ(artifact->artifact.GetPtr(), Record<SArtifact>(6));
}

// ---- The order in which Serialize writes ------------------------------------------

TEST_F(DbMapObjectsTest, SerializeWritesChunksInAscendingOrder)
{
	// Each list must be complete as well as ordered. The records are written with their default
	// values, so a Serialize that skipped a default field would fail here too.
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
	} cases[] = {
		{SAdvMapArtifact::typeID, {1, 2}},
		{SAdvMapEffect::typeID, {1, 3}},
		{SAdvMapAbanMine::typeID, {1, 2}},
		{SAdvMapPrison::typeID, {1, 3}},
		{SAdvMapSeerHut::typeID, {1, 3}},
		{SAdvMapStatic::typeID, {1, 3}},
		{SAdvMapTent::typeID, {1, 3}},
		{SAdvMapTreasure::typeID, {1, 2}},
		{SAdvMapDwelling::typeID, {1, 4, 5}},
		{SAdvMapGarrison::typeID, {1, 4, 5}},
		{SAdvMapMine::typeID, {1, 2, 3}},
		{SAdvMapBuilding::typeID, {1, 2, 3}},
		{SAdvMapMonster::typeID, {1, 2, 3, 4, 7, 8, 9}},
		{SAdvMapShipyard::typeID, {1, 2, 3}},
		{SAdvMapShrine::typeID, {1, 3, 4}},
		{SAdvMapSign::typeID, {1, 3, 4}},
		{SAdvMapArtifactShared::typeID, {1, 2, 4}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.classId));
		// The object comes straight from the class registry and not from the cache, so no image is
		// needed and no earlier test data can reach it.
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_TRUE(record);
		CChunkOrderRecorder order;
		record->Serialize(order);
		EXPECT_EQ(order.top, c.order);
		// Sixteen rows are placed records, whose chunk 1 holds direction, position and floor. The
		// artifact type is the one row that takes the other branch, with the nine ids of the
		// shared common part.
		if (dynamic_cast<SAdvMapObjectBase *>(record.GetPtr()) != nullptr)
		{
			EXPECT_EQ(order.base, (std::vector<int>{6, 7, 8}));
		}
		else
		{
			EXPECT_EQ(order.base, (std::vector<int>{1, 2, 3, 4, 9, 10, 11, 12, 13}));
		}
	}
}

// ---- Absent chunks, copies, references ---------------------------------------------

TEST_F(DbMapObjectsTest, AbsentRawChunksReadZeroWhileAStubKeepsTheDefaults)
{
	// With only the shared reference stored, strength and disposition read 0 and not their
	// defaults of 1 and 2. A writer must therefore store a default value explicitly if it is to
	// survive loading.
	LoadImage(EntryImage(SAdvMapMonster::typeID, 5, [](IBinSaver &s) { Ref(s, 3, SAdvMapMonsterShared::typeID, 2); }));
	const SAdvMapMonster *loaded = Record<SAdvMapMonster>(5);
	EXPECT_EQ(loaded->position, CVec3());
	EXPECT_EQ(loaded->direction, 0.0f);
	EXPECT_EQ(loaded->floor, 0);
	EXPECT_EQ(loaded->strengthClass, 0);
	EXPECT_EQ(loaded->disposition, 0);
	EXPECT_EQ(loaded->GetSharedRecord(), Record<SAdvMapMonsterShared>(2));

	// Record 6 has no entry, so this look-up makes a stub. Nothing has been read into it, which is
	// why the constructor's 1 and 2 are still there.
	const SAdvMapMonster *stub = Record<SAdvMapMonster>(6);
	EXPECT_EQ(stub->strengthClass, 1);
	EXPECT_EQ(stub->disposition, 2);
	EXPECT_EQ(stub->GetSharedRecord(), nullptr);
}

TEST_F(DbMapObjectsTest, ResetRestoresTheDefaultsAndKeepsTheCounts)
{
	SAdvMapMonster *monster = Record<SAdvMapMonster>(1);
	monster->strengthClass = 7;
	monster->position = CVec3(3, 4, 0);
	// Setting a reference gives the reset something to release besides plain numbers.
	monster->shared = Record<SAdvMapMonsterShared>(1);
	const uint32_t owning = monster->GetOwningWord();
	// The object is emptied in place and stays in use. Whoever still holds it will release it
	// later, so its own counts must not be reset with the fields.
	monster->DestroyContents();
	EXPECT_EQ(monster->strengthClass, 1);
	EXPECT_EQ(monster->disposition, 2);
	EXPECT_EQ(monster->position, CVec3());
	EXPECT_EQ(monster->GetSharedRecord(), nullptr);
	EXPECT_EQ(monster->GetOwningWord(), owning);
}

TEST_F(DbMapObjectsTest, CloneRefersToTheSameSharedRecordAndIsNoRecord)
{
	SAdvMapMine *original = Record<SAdvMapMine>(4);
	SAdvMapMineShared *shared = Record<SAdvMapMineShared>(2);
	original->shared = shared;
	original->owner = 1;
	original->position = CVec3(8, 16, 0);
	// Taken after the original got its reference, so the difference measured below belongs to the
	// clone alone.
	const int32_t plainBefore = shared->GetPlainCount();
	{
		// The inner block ends the clone's life before the last check. While it exists the shared
		// record has one more plain reference, and once it is gone the count must be back where it
		// was.
		CObj<CObjectBase> clone = original->Clone();
		const SAdvMapMine *copy = dynamic_cast<SAdvMapMine *>(clone.GetPtr());
		ASSERT_NE(copy, nullptr);
		// A clone has no record number and reads -1, although it keeps its type id.
		EXPECT_EQ(copy->GetRecordNumber(), -1);
		EXPECT_EQ(copy->GetTypeID(), SAdvMapMine::typeID);
		EXPECT_EQ(copy->GetSharedRecord(), shared);
		EXPECT_EQ(copy->owner, 1);
		EXPECT_EQ(copy->position, CVec3(8, 16, 0));
		EXPECT_EQ(shared->GetPlainCount(), plainBefore + 1);
	}
	EXPECT_EQ(shared->GetPlainCount(), plainBefore);
}

TEST_F(DbMapObjectsTest, ReferencesToMissingRecordsOrOtherClassesReadAsNull)
{
	// Empty entries are enough, since the targets only need to exist. Mine type 1, treasure type 1
	// and skill 1 share a number on purpose: a null result for the wrong class then cannot be
	// blamed on a missing record.
	LoadImage(EntryImage(SAdvMapTreasureShared::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SAdvMapMineShared::typeID, 1, [](IBinSaver &) {}));
	LoadImage(EntryImage(SSkill::typeID, 1, [](IBinSaver &) {}));
	// From here on an unknown number resolves to null instead of a new stub. Without this call the
	// row that refers to record 50 would get a stub.
	PostLoadAll();
	const struct
	{
		const char *what;
		uint32_t classId;
		uint32_t refClass;
		int32_t refNumber;
	} cases[] = {
		{"present", SAdvMapMineShared::typeID, SAdvMapMineShared::typeID, 1},
		{"another shared type", SAdvMapMineShared::typeID, SAdvMapTreasureShared::typeID, 1},
		{"no such record", SAdvMapMineShared::typeID, SAdvMapMineShared::typeID, 50},
		{"record number 0", SAdvMapMineShared::typeID, SAdvMapMineShared::typeID, 0},
	};
	int32_t number = 1;
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadImage(EntryImage(SAdvMapMine::typeID, number, [&](IBinSaver &s) { Ref(s, 3, c.refClass, c.refNumber); }));
		// Rows and record numbers run together, so record 1 is the first row, the one valid
		// reference. The other three rows expect null.
		const CResource *expected = number == 1 ? GetRecordObject(SAdvMapMineShared::typeID, 1) : nullptr;
		EXPECT_EQ(Placed(SAdvMapMine::typeID, number)->GetSharedRecord(), expected);
		++number;
	}
	LoadImage(EntryImage(SAdvMapShrine::typeID, 1, [](IBinSaver &s) { Ref(s, 4, SSkill::typeID, 1); }));
	EXPECT_EQ(Record<SAdvMapShrine>(1)->spell.GetPtr(), nullptr);
}

// ---- Record sources ------------------------------------------------------------------

std::string Join(std::initializer_list<const char *> lines)
{
	// Each string becomes one line of the source, so its place in the list is the line number that
	// error messages report.
	std::string text;
	for (const char *line : lines)
		text += std::string(line) + "\n";
	return text;
}

// The arguments are turned into text, so they must be written as plain numbers: a variable would
// put its name into the source. Nine significant digits are enough to give back the exact 32-bit
// float for the direction.
#define PLACE(x, y) "<Placement><Position>" #x " " #y " 0</Position><Direction>1.57079637</Direction><Floor>1</Floor></Placement>"

// One placed record of every kind, with values that differ from the defaults.
const std::string ALL_KINDS = Join({
	"<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
	"<Base>",
	"\t<SText ID=\"1\"><Text>Mind the bridge.</Text></SText>",
	"\t<SSpell ID=\"5\" />",
	"\t<SArtifact ID=\"3\"><Label>Brass Compass</Label></SArtifact>",
	"\t<SAdvMapArtifactShared ID=\"4\">",
	"\t\t<Common><Model /><AnimSet /><FootprintCells /><ActiveCells><Cell>0 0</Cell></ActiveCells><Effect /><Texts><Text>SText:1</Text></Texts>",
	"\t\t\t<RenderCells /><RenderFlag>0</RenderFlag><Sound /></Common>",
	"\t\t<ArtifactClass>2</ArtifactClass><Artifact>SArtifact:3</Artifact>",
	"\t</SAdvMapArtifactShared>",
	"\t<SAdvMapArtifact ID=\"1\">" PLACE(2, 3) "<Shared>SAdvMapArtifactShared:4</Shared></SAdvMapArtifact>",
	"\t<SAdvMapEffect ID=\"2\">" PLACE(3, 3) "<Shared>SAdvMapEffectShared:1</Shared></SAdvMapEffect>",
	"\t<SAdvMapAbanMine ID=\"3\">" PLACE(4, 3) "<Shared>SAdvMapAbanMineShared:1</Shared></SAdvMapAbanMine>",
	"\t<SAdvMapPrison ID=\"4\">" PLACE(5, 3) "<Shared>SAdvMapPrisonShared:1</Shared></SAdvMapPrison>",
	"\t<SAdvMapSeerHut ID=\"5\">" PLACE(6, 3) "<Shared>SAdvMapSeerHutShared:1</Shared></SAdvMapSeerHut>",
	"\t<SAdvMapStatic ID=\"6\">" PLACE(7, 3) "<Shared>SAdvMapStaticShared:1</Shared></SAdvMapStatic>",
	"\t<SAdvMapTent ID=\"7\">" PLACE(8, 3) "<Shared>SAdvMapTentShared:1</Shared></SAdvMapTent>",
	"\t<SAdvMapTreasure ID=\"8\">" PLACE(9, 3) "<Shared>SAdvMapTreasureShared:1</Shared></SAdvMapTreasure>",
	"\t<SAdvMapDwelling ID=\"9\">" PLACE(10, 3) "<Shared>SAdvMapDwellingShared:1</Shared><Owner>1</Owner></SAdvMapDwelling>",
	"\t<SAdvMapGarrison ID=\"10\">" PLACE(11, 3) "<Shared>SAdvMapGarrisonShared:1</Shared><Owner>2</Owner></SAdvMapGarrison>",
	"\t<SAdvMapMine ID=\"11\">" PLACE(12, 3) "<Shared>SAdvMapMineShared:1</Shared><Owner>1</Owner></SAdvMapMine>",
	"\t<SAdvMapBuilding ID=\"12\">" PLACE(13, 3) "<Shared>SAdvMapBuildingShared:1</Shared><Parameter>-3</Parameter></SAdvMapBuilding>",
	"\t<SAdvMapMonster ID=\"13\">" PLACE(14, 3) "<Shared>SAdvMapMonsterShared:1</Shared>",
	"\t\t<CountGiven>true</CountGiven><Count>12</Count><NoGrowth>true</NoGrowth><StrengthClass>3</StrengthClass><Disposition>0</Disposition>",
	"\t</SAdvMapMonster>",
	"\t<SAdvMapShipyard ID=\"14\">" PLACE(15, 3) "<Shared>SAdvMapShipyardShared:1</Shared><ShipOffset>0 -2</ShipOffset></SAdvMapShipyard>",
	"\t<SAdvMapShrine ID=\"15\">" PLACE(16, 3) "<Shared>SAdvMapShrineShared:1</Shared><Spell>SSpell:5</Spell></SAdvMapShrine>",
	"\t<SAdvMapSign ID=\"16\">" PLACE(17, 3) "<Shared>SAdvMapSignShared:1</Shared><Message>SText:1</Message></SAdvMapSign>",
	"</Base>",
});

TEST_F(DbMapObjectsTest, EveryKindCompilesFromItsSourceReadsBackAndDumpsToTheSameRecords)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(ALL_KINDS, &image, &errors)) << errors;
	// Emptying the cache between compiling and loading makes sure the checks below see only what
	// the image itself stores.
	ClearCache();
	LoadImage(image);
	PostLoadAll();

	// The order must follow the IDs 1 to 16 in ALL_KINDS, because the loop counts record numbers
	// alongside the classes.
	const uint32_t placedClasses[] = {SAdvMapArtifact::typeID, SAdvMapEffect::typeID, SAdvMapAbanMine::typeID,
		SAdvMapPrison::typeID, SAdvMapSeerHut::typeID, SAdvMapStatic::typeID, SAdvMapTent::typeID, SAdvMapTreasure::typeID,
		SAdvMapDwelling::typeID, SAdvMapGarrison::typeID, SAdvMapMine::typeID, SAdvMapBuilding::typeID, SAdvMapMonster::typeID,
		SAdvMapShipyard::typeID, SAdvMapShrine::typeID, SAdvMapSign::typeID};
	int32_t number = 1;
	for (uint32_t classId : placedClasses)
	{
		SCOPED_TRACE(number);
		const SAdvMapObjectBase *placed = Placed(classId, number);
		ASSERT_NE(placed, nullptr);
		// The source places record n at x = n + 1: artifact 1 stands at 2 and sign 16 at 17.
		EXPECT_EQ(placed->position, CVec3(static_cast<float>(number + 1), 3, 0));
		EXPECT_EQ(placed->direction, 1.57079637f);
		EXPECT_EQ(placed->floor, 1);
		// The shared types other than the artifact's have no entry: they stay stubs.
		ASSERT_NE(placed->GetSharedRecord(), nullptr);
		++number;
	}
	const SAdvMapArtifactShared *artifactType = Record<SAdvMapArtifactShared>(4);
	EXPECT_EQ(Record<SAdvMapArtifact>(1)->shared.GetPtr(), artifactType);
	EXPECT_EQ(artifactType->artifactClass, 2);
	EXPECT_EQ(artifactType->artifact.GetPtr(), Record<SArtifact>(3));
	EXPECT_EQ(Record<SAdvMapDwelling>(9)->owner, 1);
	EXPECT_EQ(Record<SAdvMapGarrison>(10)->owner, 2);
	EXPECT_EQ(Record<SAdvMapMine>(11)->owner, 1);
	EXPECT_EQ(Record<SAdvMapBuilding>(12)->parameter, -3);
	// The source lists the monster's fields in another order than their chunk numbers, and its
	// "true" must arrive as a byte of 1.
	const SAdvMapMonster *monster = Record<SAdvMapMonster>(13);
	EXPECT_EQ(monster->countGiven, 1);
	EXPECT_EQ(monster->count, 12);
	EXPECT_EQ(monster->noGrowth, 1);
	EXPECT_EQ(monster->strengthClass, 3);
	EXPECT_EQ(monster->disposition, 0);
	EXPECT_EQ(Record<SAdvMapShipyard>(14)->shipOffset, CTPoint<int32_t>(0, -2));
	EXPECT_EQ(Record<SAdvMapShrine>(15)->spell.GetPtr(), Record<SSpell>(5));
	EXPECT_EQ(Record<SAdvMapSign>(16)->message->wszText, nstl::wstring(u"Mind the bridge."));

	// Dumped and compiled again, the records come out byte for byte the same.
	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	// The second compile starts from an empty cache as the first load did, so equal bytes depend
	// on the dumped text alone. The dump is printed when compiling or comparing fails.
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	EXPECT_TRUE(again == image) << dumped;
}

TEST_F(DbMapObjectsTest, SourcesThatBreakTheRecordsRulesAreRefused)
{
	// The expected text is only a part of the message. The position row also includes the line:
	// its record is the second string given to Join, hence test.xml:2. The offset takes whole
	// numbers only, so -2.5 is refused there.
	const struct
	{
		const char *what;
		std::string text;
		const char *expected;
	} cases[] = {
		{"shared record of another type",
			Join({"<Base>", "<SAdvMapMine ID=\"1\"><Shared>SAdvMapTreasureShared:1</Shared></SAdvMapMine>", "</Base>"}),
			"field Shared cannot refer to 'SAdvMapTreasureShared:1'"},
		{"position of two numbers",
			Join({"<Base>", "<SAdvMapStatic ID=\"1\"><Placement><Position>1 2</Position></Placement></SAdvMapStatic>", "</Base>"}),
			"test.xml:2: bad value '1 2' for field Position"},
		{"ship offset of one number",
			Join({"<Base>", "<SAdvMapShipyard ID=\"1\"><ShipOffset>4</ShipOffset></SAdvMapShipyard>", "</Base>"}),
			"bad value '4' for field ShipOffset"},
		{"ship offset of a fraction",
			Join({"<Base>", "<SAdvMapShipyard ID=\"1\"><ShipOffset>0 -2.5</ShipOffset></SAdvMapShipyard>", "</Base>"}),
			"bad value '0 -2.5' for field ShipOffset"},
		{"placed record as a shared one",
			Join({"<Base>", "<SAdvMapArtifact ID=\"1\"><Shared>SAdvMapArtifact:1</Shared></SAdvMapArtifact>", "</Base>"}),
			"field Shared cannot refer to 'SAdvMapArtifact:1'"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		ClearCache();
		nstl::vector<uint8_t> image;
		std::string errors;
		// EXPECT instead of ASSERT lets the message be checked and the remaining rows run even if
		// one bad source is accepted.
		EXPECT_FALSE(CompileSource(c.text, &image, &errors));
		EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
	}
}
} // namespace
} // namespace NDbMapObjectsTest
