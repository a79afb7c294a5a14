// The arena records: the demo arenas as the record compiler built them from
// their sources, the chunk numbers and defaults the database files rely on,
// references that read as null, copies, and the cut-scene record.
#include <gtest/gtest.h>

#include <string>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "world/records/db_anim_scene.h"
#include "world/records/db_arena.h"
#include "world/records/db_records.h"
#include "world/records/tests/db_record_test_helpers.h"

LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NDb;
using namespace NDbTest;

// Builds the expected matrix for an object that is moved but neither turned nor scaled.
SHMatrix Placed(float x, float y, float z) { return SHMatrix::Translation(CVec3(x, y, z)); }

// Runs its tests against the mounted demo data, in contrast to ArenaRecordsTest below, whose tests
// make their own records.
class DemoArenasTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		// A fatal failure in SetUp keeps the test body from running, so a missing database is
		// reported here once instead of as null records further on.
		ASSERT_NE(FindRecordSlot(SArenaDesc::typeID, 13), nullptr) << "demo.gdb was not loaded";
		PostLoadAll();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		ClearCache();
	}
};

// Checks the layout the four combat arenas share in a loop, then the lights and obstacles that
// differ between them. The object indices matter: 0 is the ground, 1 the banner, 2 the grid and 3
// to 5 the locators.
TEST_F(DemoArenasTest, TheCombatArenasHoldTheirSceneryAndObstacles)
{
	// 13, 26 and 28: the open-field arenas; 39 the walled siege. All stand on
	// the battles' ground; each grid kind has lines of its own size and shape.
	const struct
	{
		// The record number of the arena's thin grid model; the bold one is the next number, so
		// arena 13 expects 17026 and 17027.
		int32_t number, thinGrid;
	} arenas[] = {{13, 17026}, {26, 17022}, {28, 17003}, {39, 17024}};
	for (const auto &entry : arenas)
	{
		const int32_t number = entry.number;
		// Adds the arena number to failure messages, since the same checks run for four arenas.
		SCOPED_TRACE(number);
		const SArenaDesc *arena = Record<SArenaDesc>(number);
		ASSERT_NE(arena, nullptr);
		// Indices 0 to 5 are read below, so a shorter list has to stop the test here.
		ASSERT_GE(arena->objects.size(), 6u);
		// The list holds references to a base class; the cast gives null when the object at this
		// place is of another kind, which the assertion after it reports.
		const SArenaEnvObject *ground = dynamic_cast<const SArenaEnvObject *>(arena->objects[0].GetPtr());
		ASSERT_NE(ground, nullptr);
		// Pointers are compared, so the reference must lead to the same loaded record object that
		// the look-up by number finds.
		EXPECT_EQ(ground->model.GetPtr(), Record<SModel>(17021));
		EXPECT_EQ(ground->animSet.GetPtr(), nullptr);
		const SArenaEnvObject *banner = dynamic_cast<const SArenaEnvObject *>(arena->objects[1].GetPtr());
		ASSERT_NE(banner, nullptr);
		EXPECT_EQ(banner->animSet.GetPtr(), Record<SAnimSet>(17001));
		EXPECT_EQ(banner->placement, Placed(4, -3, 0));

		// The combat's grid overlay: hidden in state 0, thin in 1, bold in 2.
		const SArenaModObject *grid = dynamic_cast<const SArenaModObject *>(arena->objects[2].GetPtr());
		ASSERT_NE(grid, nullptr);
		EXPECT_EQ(grid->name, "grid");
		EXPECT_EQ(grid->initialState, 1);
		EXPECT_EQ(grid->initialVariant, 0);
		ASSERT_EQ(grid->states.size(), 3u);
		// The arguments are state, then variant: state 0 has no model, which is how the overlay is
		// hidden.
		EXPECT_EQ(grid->GetModel(0, 0), nullptr);
		EXPECT_EQ(grid->GetModel(1, 0), Record<SModel>(entry.thinGrid));
		EXPECT_EQ(grid->GetModel(2, 0), Record<SModel>(entry.thinGrid + 1));
		EXPECT_EQ(grid->states[2].variants[0].text.GetPtr(), Record<SText>(17002));
		EXPECT_EQ(grid->placement, Placed(0, 0, 0.05f));

		const char *names[] = {"ph_1", "ph_2", "ph_3"};
		for (int i = 0; i < 3; ++i)
		{
			const SArenaLocObject *locator = dynamic_cast<const SArenaLocObject *>(arena->objects[size_t(3 + i)].GetPtr());
			ASSERT_NE(locator, nullptr);
			EXPECT_EQ(locator->name, names[i]);
			// The locators stand in a column at x = -6, with y = 2, 0 and -2 for i = 0, 1 and 2.
			EXPECT_EQ(locator->placement, Placed(-6, 2.0f - 2.0f * float(i), 0));
		}
		EXPECT_EQ(arena->wind.GetPtr(), Record<SWind>(1));
		ASSERT_EQ(arena->ambientLights.size(), 1u);
		EXPECT_EQ(arena->ambientLights[0].GetPtr(), Record<SAmbientLight>(1));
		EXPECT_EQ(arena->music.GetPtr(), nullptr);
		EXPECT_EQ(arena->cameras.GetPtr(), nullptr);
		ASSERT_NE(arena->obstacleGroup.GetPtr(), nullptr);
	}

	// No null check is needed: the loop above has already asserted that arena 13 and its obstacle
	// group exist.
	const SArenaDesc *field = Record<SArenaDesc>(13);
	ASSERT_EQ(field->lights.size(), 2u);
	const SArenaLight &sun = field->lights[0];
	EXPECT_EQ(sun.enabled, 1);
	EXPECT_EQ(sun.position, CVec3(0, 0, 12));
	EXPECT_EQ(sun.colour, CVec3(1, 0.9f, 0.8f));
	EXPECT_EQ(sun.intensity, 1.0f);
	EXPECT_EQ(sun.radius, 30.0f);
	EXPECT_EQ(field->lights[1].enabled, 0);
	EXPECT_EQ(Record<SArenaDesc>(26)->lights[0].intensity, 2.0f);

	// Obstacle kinds of the open field: one, two and four cells.
	const SArenaObstaclesGroup *group = field->obstacleGroup;
	// The count is fatal because the loop and the check after it index up to obstacle 2.
	ASSERT_EQ(group->obstacles.size(), 3u);
	const size_t cellCounts[] = {1, 2, 4};
	for (size_t i = 0; i < 3; ++i)
	{
		const SArenaObstacle *obstacle = group->obstacles[i];
		ASSERT_NE(obstacle, nullptr);
		EXPECT_NE(obstacle->model.GetPtr(), nullptr);
		EXPECT_EQ(obstacle->cells.size(), cellCounts[i]);
	}
	// The last cell of the four-cell kind, compared by position so that the order of the cells
	// counts too.
	EXPECT_EQ(group->obstacles[2]->cells[3], CVec2(1, 1));
	// Arena 28 also offers an obstacle that draws nothing and covers nothing.
	const SArenaObstacle *bare = Record<SArenaDesc>(28)->obstacleGroup->obstacles[1];
	EXPECT_EQ(bare->model.GetPtr(), nullptr);
	EXPECT_TRUE(bare->cells.empty());
	// The walled siege scatters none.
	EXPECT_TRUE(Record<SArenaDesc>(39)->obstacleGroup->obstacles.empty());
}

TEST_F(DemoArenasTest, TheSiegeHasItsGateAndTowers)
{
	const SArenaDesc *siege = Record<SArenaDesc>(39);
	ASSERT_EQ(siege->objects.size(), 9u);
	// The first object after the six that the combat arenas have in common; the siege adds three,
	// which makes nine.
	const SArenaModObject *gate = dynamic_cast<const SArenaModObject *>(siege->objects[6].GetPtr());
	ASSERT_NE(gate, nullptr);
	EXPECT_EQ(gate->name, "gate");
	EXPECT_EQ(gate->initialState, 0);
	EXPECT_EQ(gate->GetVariantCount(0), 3);
	EXPECT_EQ(gate->GetVariantCount(1), 2);

	// One expected building: its record number and kind, the cell and size it occupies, and the
	// record number of the object that draws it. Buildings 2 and 3 expect the same object, 3908.
	struct SCase
	{
		int32_t number, kind;
		CVec2 cell, size;
		int32_t modObject;
	};
	const SCase cases[] = {
		{1, 1, CVec2(0, 3), CVec2(1, 2), 3907},
		{2, 2, CVec2(0, 0), CVec2(1, 1), 3908},
		{3, 3, CVec2(0, 8), CVec2(1, 1), 3908},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.number);
		const SArenaBuilding *building = Record<SArenaBuilding>(c.number);
		ASSERT_NE(building, nullptr);
		EXPECT_EQ(building->kind, c.kind);
		EXPECT_EQ(building->cell, c.cell);
		EXPECT_EQ(building->size, c.size);
		EXPECT_EQ(building->modObject.GetPtr(), Record<SArenaModObject>(c.modObject));
	}
	// Variant 2 is the last of three in a state, so this also reaches the end of a variant list
	// through the building's reference.
	EXPECT_EQ(Record<SArenaBuilding>(1)->modObject->GetModel(0, 2), Record<SModel>(17010));
}

// The block's values are compared exactly, so the numbers stored in the database must be the same
// floats as these literals.
TEST_F(DemoArenasTest, TheYardBackdropHasItsCameraBlock)
{
	const SArenaDesc *yard = Record<SArenaDesc>(35);
	ASSERT_NE(yard, nullptr);
	EXPECT_EQ(yard->block.vectorA, CVec3(1.5f, -12, 4));
	EXPECT_EQ(yard->block.vectorB, CVec3(0.6f, 0, 3.14f));
	EXPECT_EQ(yard->block.wordA, 18.0f);
	EXPECT_EQ(yard->block.wordB, 0.25f);
	EXPECT_EQ(yard->obstacleGroup.GetPtr(), nullptr);
	// The combat arenas leave it zero: their screens use the built-in camera.
	EXPECT_EQ(Record<SArenaDesc>(13)->block.wordA, 0.0f);
}

// Starts from a cleared cache without mounting any data, so the record numbers in these tests are
// free to choose. Clearing again afterwards keeps the made-up records away from later tests.
class ArenaRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// Covers the values a record has before anything is read into it, which are also what a field
// keeps when its chunk is absent from a file.
TEST_F(ArenaRecordsTest, NewRecordsHaveTheirDefaults)
{
	SArenaModObject mod;
	EXPECT_EQ(mod.initialState, 1);
	EXPECT_EQ(mod.initialVariant, 0);
	EXPECT_TRUE(mod.states.empty());
	SArenaLight light;
	EXPECT_EQ(light.enabled, 1);
	EXPECT_EQ(light.intensity, 1.0f);
	EXPECT_EQ(light.radius, 1.0f);
	EXPECT_EQ(light.position, CVec3(0, 0, 0));
	EXPECT_EQ(light.colour, CVec3(0, 0, 0));
	SArenaBuilding building;
	EXPECT_EQ(building.kind, 0);
	EXPECT_EQ(building.modObject.GetPtr(), nullptr);
	SArenaDesc desc;
	EXPECT_EQ(desc.block.wordA, 0.0f);
	EXPECT_TRUE(desc.objects.empty());

	// Reset brings a changed record back to them.
	CObj<SArenaModObject> changed = new SArenaModObject;
	// Both fields are moved off their defaults first; otherwise the checks after DestroyContents
	// would pass even if it did nothing.
	changed->initialState = 7;
	changed->name = "x";
	changed->DestroyContents();
	EXPECT_EQ(changed->initialState, 1);
	EXPECT_TRUE(changed->name.empty());
}

// Writes the images chunk by chunk with literal numbers instead of using the records' own
// Serialize for writing. Renumbering a chunk in a record class therefore fails here, where a write
// and read through the same method would still agree.
TEST_F(ArenaRecordsTest, ChunkNumbersAreThoseOfTheFiles)
{
	// Building 4 is loaded before object 9, which it names. The references are checked after the
	// last image is in, so this also covers a reference to a record that arrives later.
	LoadImage(EntryImage(SArenaBuilding::typeID, 4, [](IBinSaver &s) {
		Int(s, 1, 1);
		float cell[2] = {2, 5};
		// A cell is stored as one raw chunk of two floats, 8 bytes in all.
		s.DataChunk(2, cell, 8, 1);
		Ref(s, 3, SArenaModObject::typeID, 9);
		float size[2] = {1, 3};
		s.DataChunk(4, size, 8, 1);
	}));
	LoadImage(EntryImage(SArenaModObject::typeID, 9, [](IBinSaver &s) {
		// The placement belongs to the shared base part of arena objects, which is nested in chunk
		// 1; the object's own fields follow outside it.
		s.StartChunk(1, 1);
		SHMatrix placement = Placed(3, 4, 5);
		s.DataChunk(3, &placement, 64, 1);
		s.FinishChunk();
		Int(s, 2, 1);
		// The helpers count from 1, and the state's own number is used as its variant count. The
		// first state gets one variant with model 41, the second gets two with models 41 and 42.
		List(s, 3, 2, [](IBinSaver &state, int i) {
			List(state, 1, i, [](IBinSaver &variant, int j) {
				Ref(variant, 1, SModel::typeID, 40 + j);
				Ref(variant, 2, SText::typeID, 50 + j);
			});
		});
		Int(s, 4, 1);
		Text(s, 5, "gate");
	}));
	LoadImage(EntryImage(SArenaDesc::typeID, 12, [](IBinSaver &s) {
		RefList(s, 1, SArenaModObject::typeID, {9});
		// The light's fields get values other than their defaults, for example radius 7 instead of
		// 1 and enabled 0 instead of 1, so a chunk that is not read shows up.
		List(s, 3, 1, [](IBinSaver &light, int) {
			float radius = 7;
			light.DataChunk(1, &radius, 4, 1);
			float position[3] = {1, 2, 3};
			light.DataChunk(2, position, 12, 1);
			float colour[3] = {0.5f, 0.25f, 0};
			light.DataChunk(3, colour, 12, 1);
			Byte(light, 4, 0);
			float intensity = 2;
			light.DataChunk(5, &intensity, 4, 1);
		});
		// Inside the block the chunk order differs from the names: vectorB is chunk 2 and vectorA
		// chunk 5, with different values so that a swap is noticed.
		s.StartChunk(5, 1);
		float wordA = 9;
		s.DataChunk(1, &wordA, 4, 1);
		float vectorB[3] = {1, 2, 3};
		s.DataChunk(2, vectorB, 12, 1);
		float wordB = 4;
		s.DataChunk(4, &wordB, 4, 1);
		float vectorA[3] = {5, 6, 7};
		s.DataChunk(5, vectorA, 12, 1);
		s.FinishChunk();
		Ref(s, 6, SArenaObstaclesGroup::typeID, 3);
		Ref(s, 8, SWind::typeID, 2);
		RefList(s, 12, SAmbientLight::typeID, {5, 6});
	}));

	const SArenaBuilding *building = Record<SArenaBuilding>(4);
	EXPECT_EQ(building->kind, 1);
	EXPECT_EQ(building->cell, CVec2(2, 5));
	EXPECT_EQ(building->size, CVec2(1, 3));
	const SArenaModObject *gate = building->modObject;
	ASSERT_EQ(gate, Record<SArenaModObject>(9));
	EXPECT_EQ(gate->placement, Placed(3, 4, 5));
	EXPECT_EQ(gate->initialVariant, 1);
	EXPECT_EQ(gate->initialState, 1);
	EXPECT_EQ(gate->name, "gate");
	ASSERT_EQ(gate->states.size(), 2u);
	EXPECT_EQ(gate->GetVariantCount(1), 2);
	// Indices here start at 0, so state 1, variant 1 is the second variant of the second state: 40
	// + 2 = 42.
	EXPECT_EQ(gate->GetModel(1, 1), Record<SModel>(42));
	EXPECT_EQ(gate->states[1].variants[1].text.GetPtr(), Record<SText>(52));

	const SArenaDesc *desc = Record<SArenaDesc>(12);
	ASSERT_EQ(desc->objects.size(), 1u);
	// The list stores base-class pointers, so the object is converted to that type before the two
	// are compared.
	EXPECT_EQ(desc->objects[0].GetPtr(), static_cast<const SArenaObjectBase *>(gate));
	ASSERT_EQ(desc->lights.size(), 1u);
	EXPECT_EQ(desc->lights[0].radius, 7.0f);
	EXPECT_EQ(desc->lights[0].position, CVec3(1, 2, 3));
	EXPECT_EQ(desc->lights[0].colour, CVec3(0.5f, 0.25f, 0));
	EXPECT_EQ(desc->lights[0].enabled, 0);
	EXPECT_EQ(desc->lights[0].intensity, 2.0f);
	EXPECT_EQ(desc->block.wordA, 9.0f);
	EXPECT_EQ(desc->block.vectorB, CVec3(1, 2, 3));
	EXPECT_EQ(desc->block.wordB, 4.0f);
	EXPECT_EQ(desc->block.vectorA, CVec3(5, 6, 7));
	EXPECT_EQ(desc->obstacleGroup.GetPtr(), Record<SArenaObstaclesGroup>(3));
	EXPECT_EQ(desc->wind.GetPtr(), Record<SWind>(2));
	ASSERT_EQ(desc->ambientLights.size(), 2u);
	EXPECT_EQ(desc->ambientLights[1].GetPtr(), Record<SAmbientLight>(6));
}

// A reference that cannot be resolved to the field's class must read as null rather than as a
// record of the wrong type.
TEST_F(ArenaRecordsTest, ReferencesWithoutARecordOfTheirClassReadAsNull)
{
	struct SCase
	{
		const char *what;
		uint32_t classId;
		int32_t number;
	};
	// The third case has a class and number that are valid in themselves, but the building's field
	// takes SArenaModObject and not SArenaEnvObject.
	const SCase cases[] = {
		{"class id 0", 0, 5},
		{"record number 0", SArenaModObject::typeID, 0},
		{"a record of another class", SArenaEnvObject::typeID, 5},
	};
	// Every case loads a building under a number of its own, 1 to 3, so no case can see the record
	// left by the one before.
	int32_t number = 1;
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadImage(EntryImage(SArenaBuilding::typeID, number, [&](IBinSaver &s) { Ref(s, 3, c.classId, c.number); }));
		EXPECT_EQ(Record<SArenaBuilding>(number)->modObject.GetPtr(), nullptr);
		++number;
	}
	// A scenery list keeps only arena objects.
	LoadImage(EntryImage(SArenaDesc::typeID, 1, [](IBinSaver &s) {
		s.StartChunk(1, 1);
		// The list is written by hand because its two items have different classes, while RefList
		// takes one class for the whole list. Chunk 2 holds the count, and the items are the first
		// and second chunk numbered 1.
		Int(s, 2, 2);
		Ref(s, 1, SModel::typeID, 3, 1);
		Ref(s, 1, SArenaLocObject::typeID, 3, 2);
		s.FinishChunk();
	}));
	const SArenaDesc *desc = Record<SArenaDesc>(1);
	// The unsuitable entry keeps its slot as a null, so the list still has two entries and the
	// locator stays at index 1.
	ASSERT_EQ(desc->objects.size(), 2u);
	EXPECT_EQ(desc->objects[0].GetPtr(), nullptr);
	EXPECT_EQ(desc->objects[1].GetPtr(), Record<SArenaLocObject>(3));
}

// Fixes the stored form of a list of plain values: a count in chunk 1 and the raw items together
// in chunk 2, which is left out when the list is empty.
TEST_F(ArenaRecordsTest, AnObstacleWithoutCellsStoresACountOfZeroOnly)
{
	CMemoryStream stream;
	{
		// The inner scope destroys the writer before the stream is rewound, so that writing has
		// ended when the reader is created.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		SArenaObstacle empty;
		saver.AddStruct(1, &empty);
		SArenaObstacle two;
		two.cells.push_back(CVec2(0, 0));
		two.cells.push_back(CVec2(-1, 2));
		saver.AddStruct(2, &two);
	}
	stream.Seek(0);
	CStructureSaver reader(&stream, SAVER_READ, TExternalObjects());
	// The outer chunk is the obstacle saved first, the one without cells; chunk 2 inside it is the
	// cell list.
	ASSERT_TRUE(reader.StartChunk(1, 1));
	ASSERT_TRUE(reader.StartChunk(2, 1));
	// Starts at -1 so that a read which leaves the variable untouched cannot pass for a stored
	// zero.
	int32_t count = -1;
	reader.DataChunk(1, &count, 4, 1);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(reader.CountChunks(2), 0);
	reader.FinishChunk();
	reader.FinishChunk();
	ASSERT_TRUE(reader.StartChunk(2, 1));
	ASSERT_TRUE(reader.StartChunk(2, 1));
	reader.DataChunk(1, &count, 4, 1);
	EXPECT_EQ(count, 2);
	float cells[4] = {};
	// Two cells of two floats make 16 bytes; elements 2 and 3 are the second cell, (-1, 2).
	reader.DataChunk(2, cells, 16, 1);
	EXPECT_EQ(cells[2], -1.0f);
	EXPECT_EQ(cells[3], 2.0f);
	reader.FinishChunk();
	reader.FinishChunk();
}

// Cloning copies the lights by value but keeps pointing at the same scenery records, and the clone
// is not a numbered record itself.
TEST_F(ArenaRecordsTest, ACopySharesTheRecordsItNames)
{
	SArenaDesc *source = dynamic_cast<SArenaDesc *>(GetOrCreateRecord(SArenaDesc::typeID, 3)->pRecord.GetPtr());
	SArenaModObject *gate = dynamic_cast<SArenaModObject *>(GetOrCreateRecord(SArenaModObject::typeID, 4)->pRecord.GetPtr());
	// State 0 stays without variants and state 1 gets just one, which sets up the out-of-range
	// checks at the end of the test.
	gate->states.resize(2);
	gate->states[1].variants.resize(1);
	source->objects.push_back(gate);
	source->lights.resize(1);
	source->lights[0].radius = 3;
	CObj<CObjectBase> copy = source->Clone();
	SArenaDesc *clone = dynamic_cast<SArenaDesc *>(copy.GetPtr());
	ASSERT_NE(clone, nullptr);
	// The source is record 3; the copy must not carry that number.
	EXPECT_EQ(clone->GetRecordNumber(), -1);
	ASSERT_EQ(clone->objects.size(), 1u);
	EXPECT_EQ(clone->objects[0].GetPtr(), static_cast<SArenaObjectBase *>(gate));
	EXPECT_EQ(clone->lights[0].radius, 3.0f);
	// Emptying the copy's list must leave the source's light in place, which shows that the two
	// lists are separate.
	clone->lights.clear();
	EXPECT_EQ(source->lights.size(), 1u);

	// Looks that the record does not have give no model.
	EXPECT_EQ(gate->GetVariantCount(-1), 0);
	// With two states the valid indices are 0 and 1, so 2 is the first one past the end; state 0
	// exists but is empty.
	EXPECT_EQ(gate->GetVariantCount(2), 0);
	EXPECT_EQ(gate->GetVariantCount(0), 0);
	EXPECT_EQ(gate->GetModel(1, 1), nullptr);
	EXPECT_EQ(gate->GetModel(1, -1), nullptr);
	EXPECT_EQ(gate->GetModel(0, 0), nullptr);
}

// Compiles a source, loads the resulting image and follows the references, so field names, nesting
// and record classes are tested together.
TEST_F(ArenaRecordsTest, TheCutSceneRecordCompilesWithEveryField)
{
	// The empty AnimSet, Map and Music elements are deliberate parts of the case: they must
	// compile and read back as null references.
	const std::string source = R"(<Base>
	<SModel ID="1" /><SModel ID="2" /><SModel ID="3" /><SAnimSet ID="4" /><SBasicSkelAnim ID="5" />
	<SText ID="6"><Text>[header]</Text></SText><SText ID="7"><Text>First line</Text></SText>
	<SText ID="8"><Text>Second line</Text></SText>
	<SAnimScene ID="1">
		<Map></Map>
		<Actors><Actor><Model>SModel:1</Model><AnimSet>SAnimSet:4</AnimSet></Actor><Actor><Model>SModel:2</Model><AnimSet></AnimSet></Actor></Actors>
		<ModelA><Model>SModel:3</Model><AnimSet></AnimSet></ModelA>
		<ModelB><Model>SModel:2</Model><AnimSet>SAnimSet:4</AnimSet></ModelB>
		<Start><Position>12.5 7</Position><Direction>1.5</Direction></Start>
		<Subtitles><Animation>SBasicSkelAnim:5</Animation><Header>SText:6</Header><Lines><Item>SText:7</Item><Item>SText:8</Item></Lines></Subtitles>
		<Music></Music>
	</SAnimScene>
</Base>)";
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(source, &image, &errors)) << errors;
	LoadImage(image);
	PostLoadAll();
	const SAnimScene *scene = Record<SAnimScene>(1);
	ASSERT_NE(scene, nullptr);
	ASSERT_EQ(scene->actors.size(), 2u);
	EXPECT_EQ(scene->actors[0].model.GetPtr(), Record<SModel>(1));
	EXPECT_EQ(scene->actors[0].animSet.GetPtr(), Record<SAnimSet>(4));
	EXPECT_EQ(scene->actors[1].animSet.GetPtr(), nullptr);
	EXPECT_EQ(scene->modelA.model.GetPtr(), Record<SModel>(3));
	EXPECT_EQ(scene->modelB.animSet.GetPtr(), Record<SAnimSet>(4));
	// The two numbers of the Position text, separated by a space, become x and y.
	EXPECT_EQ(scene->start.position, CVec2(12.5f, 7));
	EXPECT_EQ(scene->start.direction, 1.5f);
	EXPECT_EQ(scene->subtitles.animation.GetPtr(), Record<SBasicSkelAnim>(5));
	EXPECT_EQ(scene->subtitles.header.GetPtr(), Record<SText>(6));
	ASSERT_EQ(scene->subtitles.lines.size(), 2u);
	EXPECT_EQ(scene->subtitles.lines[1].GetPtr(), Record<SText>(8));
	EXPECT_EQ(scene->map.GetPtr(), nullptr);
	EXPECT_EQ(scene->music.GetPtr(), nullptr);
}

// Compiles a source, dumps the image back to text and compiles that text again. A value that the
// dump drops or rounds makes the second image differ from the first.
TEST_F(ArenaRecordsTest, ArenaSourcesCompileAndDumpBack)
{
	const std::string source = R"(<Base>
	<SModel ID="1" />
	<SArenaModObject ID="2"><Base><Placement>1 0 0 2 0 1 0 3 0 0 1 4 0 0 0 1</Placement></Base><Name>grid</Name><InitialState>2</InitialState><InitialVariant>1</InitialVariant><States><State><Variants><Variant><Model>SModel:1</Model><Text></Text></Variant><Variant><Model></Model><Text></Text></Variant></Variants></State></States></SArenaModObject>
	<SArenaObstacle ID="3"><Model>SModel:1</Model><Cells><Cell>0 0</Cell><Cell>1 -1</Cell></Cells></SArenaObstacle>
	<SArenaDesc ID="4"><Objects><Item>SArenaModObject:2</Item></Objects><Lights><Light><Enabled>false</Enabled><Position>1 2 3</Position><Colour>0.5 0.5 0.5</Colour><Intensity>2</Intensity><Radius>6</Radius></Light></Lights></SArenaDesc>
</Base>)";
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(source, &image, &errors)) << errors;
	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors;
	// The images are compared, not the texts, so the dump is free to lay out its text differently
	// from the source above.
	EXPECT_TRUE(image == again);

	LoadImage(image);
	const SArenaModObject *grid = Record<SArenaModObject>(2);
	// The sixteen numbers are written row by row, so the translation is the fourth number of the
	// first three rows: 2, 3 and 4.
	EXPECT_EQ(grid->placement, Placed(2, 3, 4));
	// The source gives one state but an initial state of 2; the number is expected to come through
	// as written.
	EXPECT_EQ(grid->initialState, 2);
	EXPECT_EQ(grid->GetVariantCount(0), 2);
	EXPECT_EQ(Record<SArenaObstacle>(3)->cells[1], CVec2(1, -1));
	EXPECT_EQ(Record<SArenaDesc>(4)->lights[0].radius, 6.0f);
}
} // namespace
