// The scenery of an arena: members built from the description, their part
// ids, what the object set draws (commands, fades, lights, lightmap files),
// obstacles, redrawing after a change of look, saves, copies and roll-back.
// The combat arenas come from the compiled demo database; the cases of single
// rules from descriptions made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "world/game/tests/town_test_support.h"
#include "world/records/db_records.h"
#include "world/state/version_tracker.h"
#include "world/view/arena_scenery.h"
#include "world/view/arena_town_base.h"
#include "world/view/tests/render_test_support.h"
#include "world/view/ui_scene.h"
#include "world/world_registrations.h"

// Checks how an arena description becomes scenery: which members are made, how they are numbered
// and drawn, and what survives a change, a save, a clone or a roll-back. Tests get their scene
// from Build, which finishes loading, makes the object set and commits it once. They then pass the
// set or an obstacle to Draw, whose visitor keeps what was drawn in order of arrival. A member's
// part id is 256 times its place counted from one; a model object adds 16 times its state plus its
// variant.
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NWorld;
using NRenderTest::CTestFader;

// Records commands and point lights in the order they come.
class CSceneryVisitor : public NVisit::IRenderVisitor
{
public:
	// The arguments of one AddPointLight call, kept by value so they can be compared after the
	// visit.
	struct SLight
	{
		CVec3 colour;
		CVec3 position;
		float radius = 0;
	};
	// Holds either a command or a light: with isLight false the light is left at its defaults,
	// with isLight true the command is null. Both kinds share one list, so a test can also check
	// that lights come before lightmaps.
	struct SCall
	{
		// An owning pointer, so the command outlives the visit that produced it and can be
		// inspected for as long as the visitor exists.
		CObj<NVisit::CRenderCmd> command;
		bool isLight = false;
		SLight light;
	};
	std::vector<SCall> calls;

	CObjectBase *CreateRenderNode(NDb::SModel *) override { return nullptr; }
	void AddRenderCmd(NVisit::CRenderCmd *command) override
	{
		SCall call;
		call.command = command;
		calls.push_back(call);
	}
	// Sounds and wind models are dropped without a trace, so an empty call list proves only that
	// no command and no point light came.
	void AddSound3D(uint32_t, NDb::SSound *, CFuncBase<CVec3> *) override {}
	void AddWindModel(uint32_t, NDb::SEffect *, int32_t, const SFBTransform &) override {}
	void AddPointLight(const CVec3 &colour, const CVec3 &position, float radius) override
	{
		SCall call;
		call.isLight = true;
		call.light = SLight{colour, position, radius};
		calls.push_back(call);
	}

	// Entries for lights hold a null command, for which dynamic_cast gives null, so they fall out
	// without a look at isLight. The pointers returned are borrowed from the visitor: keep the
	// visitor in a local variable while using them.
	template <class T> std::vector<T *> Commands() const
	{
		std::vector<T *> found;
		for (const SCall &call : calls)
			if (T *command = dynamic_cast<T *>(call.command.GetPtr()))
				found.push_back(command);
		return found;
	}
	std::vector<SLight> Lights() const
	{
		std::vector<SLight> found;
		for (const SCall &call : calls)
			if (call.isLight)
				found.push_back(call.light);
		return found;
	}
	std::vector<std::string> Lightmaps() const
	{
		std::vector<std::string> names;
		for (NVisit::CRenderCmdApplyLightmaps *command : Commands<NVisit::CRenderCmdApplyLightmaps>())
			names.push_back(command->GetFileName().c_str());
		return names;
	}
	// The part ids of the model commands, in order.
	std::vector<int32_t> PartIds() const
	{
		std::vector<int32_t> ids;
		// One pass asks for both model command types, so the ids keep the drawing order.
		// Collecting each type by itself would group static and animated models instead.
		for (const SCall &call : calls)
		{
			if (auto *mesh = dynamic_cast<NVisit::CRenderCmdMeshStatic *>(call.command.GetPtr()))
				ids.push_back(mesh->GetPartId());
			else if (auto *anim = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(call.command.GetPtr()))
				ids.push_back(anim->GetPartId());
		}
		return ids;
	}
};

CSceneryVisitor Draw(NVisit::IVisObj *object)
{
	CSceneryVisitor visitor;
	object->Visit(&visitor);
	return visitor;
}

// Numbers count within one record type: a test below has an arena and a model object that are both
// number 12.
template <class T> T *NewRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

// Every number in models makes a state with two variants, whose models are that number and the
// next. {0, 920, 930} gives state 0 without models, state 1 with 920 and 921, and state 2 with 930
// and 931. Leave a gap of at least two between numbers if the looks are to have different models.
NDb::SArenaModObject *ModRecord(int32_t number, const char *name, int32_t state, int32_t variant, std::initializer_list<int32_t> models)
{
	NDb::SArenaModObject *mod = NewRecord<NDb::SArenaModObject>(number);
	mod->name = name;
	mod->initialState = state;
	mod->initialVariant = variant;
	// Each state has one variant per model number; 0 is a look without a model.
	int32_t modelState = 0;
	for (int32_t model : models)
	{
		mod->states.resize(size_t(modelState + 1));
		for (int v = 0; v < 2; ++v)
		{
			NDb::SArenaModVariant variantRecord;
			if (model != 0)
				variantRecord.model = NewRecord<NDb::SModel>(model + v);
			mod->states[size_t(modelState)].variants.push_back(variantRecord);
		}
		++modelState;
	}
	return mod;
}

class ArenaSceneryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The cache is emptied before mounting so that records made by an earlier test do not mix
		// with the database. If either assertion below fails, SetUp ends there and the test body
		// is not run.
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		ASSERT_NE(NDb::FindRecordSlot(NDb::SArenaDesc::typeID, 13), nullptr) << "demo.gdb was not loaded";
	}
	void TearDown() override
	{
		// The scene goes first, then the tracker it was built with, and only then the storage and
		// the records that the scenery refers to.
		scene = nullptr;
		tracker = nullptr;
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}
	// Descriptions made by a test go in before this.
	CArenaTownObjectSet *Build(int32_t arena, bool lightsEnabled = true)
	{
		NDb::PostLoadAll();
		scene = new CArenaTownBase(tracker);
		scene->CreateObjectSet(arena, lightsEnabled);
		// Committing here closes the construction as a version of its own, so changes marked later
		// come from the test. The pointer returned is borrowed from the scene.
		tracker->CommitVersion();
		return scene->GetArenaObjectSet();
	}
	bool IsChanged(CRMBase *object) const { return tracker->IsChanged(object->GetObjectID()); }

	// Declared first, so it is set up before the tracker and the scene and goes away after them.
	// The tests expect the faders on drawn commands to be of the type CTestFader.
	NRenderTest::CTestFaderScope faders;
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CArenaTownBase> scene;
};

TEST_F(ArenaSceneryTest, TheOpenFieldIsBuiltAndDrawn)
{
	CArenaTownObjectSet *set = Build(13);
	ASSERT_NE(set, nullptr);
	EXPECT_EQ(scene->GetArenaDesc()->GetRecordNumber(), 13);
	EXPECT_EQ(set->GetSyncSrc(), scene->GetSyncSource());
	ASSERT_EQ(set->GetObjects().size(), 6u);
	EXPECT_NE(dynamic_cast<CArenaTownEnvObject *>(set->GetObjects()[0].GetPtr()), nullptr);
	for (const CObj<CArenaTownBaseObject> &member : set->GetObjects())
	{
		// Members are world objects mirrored through their set only.
		EXPECT_EQ(tracker->GetObject(member->GetObjectID()), member.GetPtr());
		EXPECT_EQ(member->GetSyncSrc(), nullptr);
	}

	IModObject *grid = scene->FindModObject("grid");
	ASSERT_NE(grid, nullptr);
	EXPECT_EQ(grid->GetState(), 1);
	EXPECT_EQ(grid->GetStateCount(), 3);
	// State 2 has a single variant, so (2, 1) is already out of range. State 3 equals the count
	// and is the first one past the end.
	EXPECT_TRUE(grid->IsValid(2, 0));
	EXPECT_FALSE(grid->IsValid(2, 1));
	EXPECT_FALSE(grid->IsValid(3, 0));
	EXPECT_FALSE(grid->IsValid(-1, 0));
	nstl::vector<nstl::string> names;
	EXPECT_EQ(scene->GetLocatorNames(&names), 3);
	EXPECT_EQ(scene->FindLocator("ph_3")->GetPlacement(), SHMatrix::Translation(CVec3(-6, -2, 0)));
	// The grid is the third member and in state 1, variant 0: 3 * 256 + 16 = 784. The sixth member
	// is a locator, which has no look to add, so its id is the bare 6 * 256.
	EXPECT_EQ(scene->GetObjectPartId(set->GetObjects()[2]), 768 + 16);
	EXPECT_EQ(scene->GetObjectPartId(set->GetObjects()[5]), 1536);

	const CSceneryVisitor drawn = Draw(set);
	// Ground (static), banner (animated), grid (static, no fade: never raised); locators draw nothing.
	EXPECT_EQ(drawn.PartIds(), (std::vector<int32_t>{256, 512, 784}));
	const auto statics = drawn.Commands<NVisit::CRenderCmdMeshStatic>();
	ASSERT_EQ(statics.size(), 2u);
	EXPECT_EQ(statics[0]->GetModel(), NDb::GetRecordObject(NDb::SModel::typeID, 17021));
	EXPECT_EQ(statics[0]->GetFader(), nullptr);
	EXPECT_EQ(statics[1]->GetModel(), NDb::GetRecordObject(NDb::SModel::typeID, 17026)) << "the hexagonal grid";
	const auto animated = drawn.Commands<NVisit::CRenderCmdAnimMesh>();
	ASSERT_EQ(animated.size(), 1u);
	EXPECT_EQ(animated[0]->GetAnimSet(), NDb::GetRecordObject(NDb::SAnimSet::typeID, 17001));
	ASSERT_EQ(animated[0]->GetParts().size(), 1u);
	EXPECT_EQ(animated[0]->GetParts()[0].startTime, 0u);
	EXPECT_EQ(animated[0]->GetParts()[0].placement.forward, SHMatrix::Identity());
	// One light of two is enabled.
	ASSERT_EQ(drawn.Lights().size(), 1u);
	EXPECT_EQ(drawn.Lights()[0].radius, 30.0f);
	// The arena's own file comes first, followed by one for the model object, named from arena,
	// object name, state and variant.
	EXPECT_EQ(drawn.Lightmaps(), (std::vector<std::string>{"bin\\lightmaps\\13", "bin\\lightmaps\\13_grid_1_0"}));
}

TEST_F(ArenaSceneryTest, TheSiegeShowsItsGateByPhaseAndTakesObstacles)
{
	CArenaTownObjectSet *set = Build(39);
	ASSERT_EQ(set->GetObjects().size(), 9u);
	IModObject *gate = scene->FindModObject("gate");
	ASSERT_NE(gate, nullptr);
	EXPECT_EQ(gate->GetState(), 0);
	EXPECT_EQ(gate->GetVariantCount(0), 3);
	EXPECT_EQ(gate->GetModel(0, 2), NDb::GetRecordObject(NDb::SModel::typeID, 17010));
	// The three variants of state 0 are 0 to 2. A look past the end gives null; it is not clamped
	// to the last one.
	EXPECT_EQ(gate->GetModel(0, 3), nullptr);
	EXPECT_EQ(gate->GetModel(5, 0), nullptr);
	EXPECT_EQ(Draw(set).Lightmaps(), (std::vector<std::string>{"bin\\lightmaps\\39", "bin\\lightmaps\\39_grid_1_0",
										   "bin\\lightmaps\\39_gate_0_0", "bin\\lightmaps\\39_tower_1_1"}));

	// The gate cracks: a new look and its lightmap file.
	gate->SetVariant(1);
	// The gate is the seventh member, in state 0 and now variant 1: 1792 + 1 = 1793.
	EXPECT_EQ(scene->GetObjectPartId(set->GetObjects()[6]), 7 * 256 + 1);
	const CSceneryVisitor cracked = Draw(set);
	EXPECT_EQ(cracked.Lightmaps()[2], "bin\\lightmaps\\39_gate_0_1");
	EXPECT_EQ(cracked.PartIds()[3], 7 * 256 + 1);

	// Obstacles of arena 13's kinds placed on this arena.
	NDb::SArenaObstaclesGroup *kinds = NDb::Get<NDb::SArenaDesc>(13)->obstacleGroup;
	// The constructor enters the obstacle into the scene's objects by itself, which is why the
	// list grows from one to two without a call to AddObject.
	CObj<CArenaTownObstacle> boulders = new CArenaTownObstacle(scene, kinds->obstacles[2], CVec3(3, -1, 0));
	EXPECT_EQ(scene->GetObjects().size(), 2u);
	EXPECT_EQ(scene->GetObjects()[1].GetPtr(), static_cast<CObjectBase *>(boulders.GetPtr()));
	EXPECT_EQ(boulders->GetSyncSrc(), scene->GetSyncSource());
	EXPECT_EQ(boulders->GetCells().size(), 4u);
	const CSceneryVisitor drawn = Draw(boulders);
	const auto meshes = drawn.Commands<NVisit::CRenderCmdMeshStatic>();
	ASSERT_EQ(meshes.size(), 1u);
	// An obstacle is not a member of the object set, so its mesh has part id 0 and no block of
	// 256.
	EXPECT_EQ(meshes[0]->GetPartId(), 0);
	EXPECT_EQ(meshes[0]->GetTransform().forward, SHMatrix::Translation(CVec3(3, -1, 0)));
	const CTestFader *fader = dynamic_cast<const CTestFader *>(meshes[0]->GetFader());
	ASSERT_NE(fader, nullptr);
	// The fader belongs to the obstacle itself here, whereas the fade-in of a raised model object
	// belongs to the whole set.
	EXPECT_EQ(fader->mode, NVisit::FADER_PRESENCE);
	EXPECT_EQ(fader->owner.GetPtr(), static_cast<CObjectBase *>(boulders.GetPtr()));
	// One that draws nothing covers nothing either.
	NDb::SArenaObstacle *bare = NDb::Get<NDb::SArenaDesc>(28)->obstacleGroup->obstacles[1];
	CObj<CArenaTownObstacle> nothing = new CArenaTownObstacle(scene, bare, CVec3(0, 0, 0));
	EXPECT_TRUE(Draw(nothing).calls.empty());
	EXPECT_TRUE(nothing->GetCells().empty());

	// Removed from the arena, the obstacle leaves its source at the next commit.
	tracker->CommitVersion();
	// The list holds the set, the boulders and the obstacle that draws nothing, so removing one
	// leaves two. The test then lets go of its own pointer as well.
	scene->RemoveObject(boulders);
	boulders = nullptr;
	EXPECT_EQ(scene->GetObjects().size(), 2u);
	tracker->CommitVersion();
}

TEST_F(ArenaSceneryTest, PartIdsFollowThePlaceInTheDescription)
{
	NDb::SArenaDesc *desc = NewRecord<NDb::SArenaDesc>(900);
	NDb::SArenaEnvObject *first = NewRecord<NDb::SArenaEnvObject>(901);
	first->model = NewRecord<NDb::SModel>(911);
	NDb::SArenaLocObject *place = NewRecord<NDb::SArenaLocObject>(902);
	NDb::SArenaEnvObject *last = NewRecord<NDb::SArenaEnvObject>(903);
	last->model = NewRecord<NDb::SModel>(913);
	// The locator draws nothing but still uses up the second block, 512. The door therefore starts
	// at 768 and, in state 2 and variant 1, is drawn as 768 + 32 + 1 = 801; the last object gets
	// 1024.
	desc->objects.push_back(first);
	desc->objects.push_back(place);
	desc->objects.push_back(ModRecord(904, "door", 2, 1, {0, 920, 930}));
	desc->objects.push_back(last);
	// Neither a record of another kind nor a missing one becomes a member.
	desc->objects.push_back(NDb::CRecordRef<NDb::SArenaObjectBase>());
	CArenaTownObjectSet *set = Build(900);
	ASSERT_EQ(set->GetObjects().size(), 4u);
	EXPECT_EQ(Draw(set).PartIds(), (std::vector<int32_t>{256, 768 + 2 * 16 + 1, 1024}));

	// A look the record does not have draws nothing, and keeps its block of ids.
	IModObject *door = scene->FindModObject("door");
	// SetState takes a state the record lacks without refusing it; the missing model shows only
	// when the look is asked for or drawn.
	door->SetState(7);
	EXPECT_EQ(door->GetModel(7, 1), nullptr);
	EXPECT_EQ(Draw(set).PartIds(), (std::vector<int32_t>{256, 1024}));
	// State 0 does exist in this record but has no model, and it draws just like the state that
	// does not exist.
	door->SetState(0);
	EXPECT_EQ(Draw(set).PartIds(), (std::vector<int32_t>{256, 1024}));
}

TEST_F(ArenaSceneryTest, ARaisedLookFadesInFromItsChangeTime)
{
	NDb::SArenaDesc *desc = NewRecord<NDb::SArenaDesc>(901);
	desc->objects.push_back(ModRecord(911, "hall", 0, 0, {940, 950, 960}));
	CArenaTownObjectSet *set = Build(901);
	IModObject *hall = scene->FindModObject("hall");
	struct SCase
	{
		int32_t state;
		int32_t changeTime;
		bool fades;
	};
	// A fade needs both a state above 0 and a change time above 0. The first case has the time but
	// not the state, the second the state but not the time, and the last two have both.
	const SCase cases[] = {{0, 900, false}, {1, 0, false}, {1, 700, true}, {2, 1200, true}};
	for (const SCase &c : cases)
	{
		// Puts both values into one number for the failure message: state 2 at time 1200 reads as
		// 21200.
		SCOPED_TRACE(c.state * 10000 + c.changeTime);
		hall->SetChangeTime(c.changeTime);
		hall->SetState(c.state);
		const CSceneryVisitor drawn = Draw(set);
		const auto meshes = drawn.Commands<NVisit::CRenderCmdMeshStatic>();
		ASSERT_EQ(meshes.size(), 1u);
		EXPECT_EQ(meshes[0]->GetModel(), NDb::GetRecordObject(NDb::SModel::typeID, 940 + 10 * c.state));
		const CTestFader *fader = dynamic_cast<const CTestFader *>(meshes[0]->GetFader());
		ASSERT_EQ(fader != nullptr, c.fades);
		if (fader == nullptr)
			continue;
		EXPECT_EQ(fader->mode, NVisit::FADER_IN);
		EXPECT_EQ(fader->startTime, uint32_t(c.changeTime));
		// The expected constant is about 1.0857, compared with a tolerance because it is the
		// result of a float division.
		EXPECT_NEAR(fader->timeConstant, 5.0f / 4.60517f, 1e-4f);
		EXPECT_EQ(fader->owner.GetPtr(), static_cast<CObjectBase *>(set));
	}
}

TEST_F(ArenaSceneryTest, LightsAreScaledAndClampedAndLightmapsComeLast)
{
	NDb::SArenaDesc *desc = NewRecord<NDb::SArenaDesc>(12);
	desc->objects.push_back(ModRecord(12, "gate", 1, 0, {0, 970}));
	desc->lights.resize(3);
	// Colour times intensity is cut off at 1 per channel: 0.6 * 2 = 1.2 becomes 1.0, while 0.3 * 2
	// = 0.6 stays. The third light sets neither enabled nor intensity, and is expected to be on
	// with its colour unscaled.
	desc->lights[0].colour = CVec3(0.6f, 0.3f, 0.0f);
	desc->lights[0].intensity = 2.0f;
	desc->lights[0].position = CVec3(1, 2, 3);
	desc->lights[0].radius = 9;
	desc->lights[1].enabled = 0;
	desc->lights[2].colour = CVec3(0.25f, 0.5f, 1.0f);
	CArenaTownObjectSet *set = Build(12);
	const CSceneryVisitor drawn = Draw(set);
	// One mesh, two lights and two lightmap commands, in that order. The disabled light leaves no
	// entry, so the third light of the description is call 2.
	ASSERT_EQ(drawn.calls.size(), 5u);
	EXPECT_NE(dynamic_cast<NVisit::CRenderCmdMeshStatic *>(drawn.calls[0].command.GetPtr()), nullptr);
	ASSERT_TRUE(drawn.calls[1].isLight);
	EXPECT_EQ(drawn.calls[1].light.colour, CVec3(1.0f, 0.6f, 0.0f));
	EXPECT_EQ(drawn.calls[1].light.position, CVec3(1, 2, 3));
	EXPECT_EQ(drawn.calls[1].light.radius, 9.0f);
	ASSERT_TRUE(drawn.calls[2].isLight);
	EXPECT_EQ(drawn.calls[2].light.colour, CVec3(0.25f, 0.5f, 1.0f));
	EXPECT_EQ(drawn.Lightmaps(), (std::vector<std::string>{"bin\\lightmaps\\12", "bin\\lightmaps\\12_gate_1_0"}));
	EXPECT_NE(dynamic_cast<NVisit::CRenderCmdApplyLightmaps *>(drawn.calls[3].command.GetPtr()), nullptr);

	// Without lights the same scenery brings none.
	scene->CreateObjectSet(12, false);
	// The scene is asked for its set again because CreateObjectSet has put a new one in place; the
	// pointer in set still means the one with lights.
	EXPECT_TRUE(Draw(scene->GetArenaObjectSet()).Lights().empty());
	EXPECT_EQ(Draw(scene->GetArenaObjectSet()).Lightmaps().size(), 2u);
}

TEST_F(ArenaSceneryTest, ModelsOfOneNameShareTheFirstOnesLightmapLook)
{
	NDb::SArenaDesc *desc = NewRecord<NDb::SArenaDesc>(902);
	// Both objects are drawn, but the look in a lightmap name is found through the object's name,
	// which leads to the first "flag". The second is in state 1, variant 1, and still gets the
	// file for 0_0.
	desc->objects.push_back(ModRecord(921, "flag", 0, 0, {980}));
	desc->objects.push_back(ModRecord(922, "flag", 1, 1, {0, 990}));
	CArenaTownObjectSet *set = Build(902);
	EXPECT_EQ(scene->FindModObject("flag"), dynamic_cast<IModObject *>(set->GetObjects()[0].GetPtr()));
	// (0, 0) is in the arena's own file, yet it is named like every other look.
	EXPECT_EQ(Draw(set).Lightmaps(),
		(std::vector<std::string>{"bin\\lightmaps\\902", "bin\\lightmaps\\902_flag_0_0", "bin\\lightmaps\\902_flag_0_0"}));
}

TEST_F(ArenaSceneryTest, LightmapNamesFromDataStayInTheirFolder)
{
	struct SCase
	{
		const char *name;
		bool accepted;
	};
	// Slashes, backslashes, colons and two dots in a row are refused wherever they stand, while a
	// single dot is accepted. An empty name passes too and gives "5__2_1" after the folder.
	const SCase cases[] = {
		{"gate", true}, {"town_hall.2", true}, {"", true}, {"../gate", false}, {"..", false}, {"a..b", false},
		{"a/b", false}, {"a\\b", false}, {"c:gate", false}, {"/etc", false},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Starts out filled, so the check below shows that a refused name clears the string and
		// does not leave old text in it.
		nstl::string fileName("stale");
		EXPECT_EQ(GetModObjectLightmapName(5, c.name, 2, 1, &fileName), c.accepted);
		if (c.accepted)
			EXPECT_EQ(fileName, nstl::string("bin\\lightmaps\\5_") + c.name + "_2_1");
		else
			EXPECT_TRUE(fileName.empty());
	}
	EXPECT_EQ(GetArenaLightmapName(-3), "bin\\lightmaps\\-3");

	// A scene with such a name skips that file only, and says why.
	NDb::SArenaDesc *desc = NewRecord<NDb::SArenaDesc>(903);
	desc->objects.push_back(ModRecord(931, "..\\..\\evil", 1, 0, {0, 1000}));
	desc->objects.push_back(ModRecord(932, "good", 1, 0, {0, 1010}));
	CArenaTownObjectSet *set = Build(903);
	std::string messages;
	// The sink writes into the local string through a reference, so the previous sink has to be
	// back in place before that string goes out of scope. Only the drawing between the two calls
	// is captured.
	NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) { messages += text; });
	const CSceneryVisitor drawn = Draw(set);
	NPlatform::SetDebugSink(previous);
	EXPECT_EQ(drawn.Lightmaps(), (std::vector<std::string>{"bin\\lightmaps\\903", "bin\\lightmaps\\903_good_1_0"}));
	// Only the lightmap of the refused name is left out; the object's model is still drawn.
	EXPECT_EQ(drawn.PartIds().size(), 2u);
	EXPECT_NE(messages.find("evil"), std::string::npos);
}

TEST_F(ArenaSceneryTest, AChangeOfLookRedrawsTheSet)
{
	CArenaTownObjectSet *set = Build(13);
	CSyncSrc<NVisit::IVisObj> *source = scene->GetSyncSource();
	int32_t lastStamp = 0;
	// Each call moves lastStamp on, so it reports just what has changed since the call before it.
	// Entries with a null object are skipped. Changes are read after a commit.
	auto changed = [&]() {
		std::vector<NVisit::IVisObj *> objects;
		source->ReadChanges(&lastStamp, [&](int32_t, NVisit::IVisObj *object) {
			if (object != nullptr)
				objects.push_back(object);
		});
		return objects;
	};
	ASSERT_EQ(changed(), (std::vector<NVisit::IVisObj *>{set}));
	IModObject *grid = scene->FindModObject("grid");

	// The change time alone does not redraw the set.
	grid->SetChangeTime(400);
	tracker->CommitVersion();
	EXPECT_TRUE(changed().empty());
	grid->SetState(2);
	EXPECT_TRUE(IsChanged(set));
	tracker->CommitVersion();
	EXPECT_EQ(changed(), (std::vector<NVisit::IVisObj *>{set}));
	// A refresh reports the set again even though no look has changed.
	scene->RefreshObjectSet();
	tracker->CommitVersion();
	EXPECT_EQ(changed(), (std::vector<NVisit::IVisObj *>{set}));
	// Setting the look it has changes nothing.
	grid->SetState(2);
	grid->SetVariant(0);
	tracker->CommitVersion();
	EXPECT_TRUE(changed().empty());
}

TEST_F(ArenaSceneryTest, ASavedArenaLoadsBackWithItsSceneryAndObstacles)
{
	CArenaTownObjectSet *set = Build(39);
	IModObject *gate = scene->FindModObject("gate");
	// Every value saved here differs from what Build gives, so a field lost on the way would show
	// up after loading.
	gate->SetChangeTime(2500);
	gate->SetState(1);
	gate->SetVariant(1);
	scene->SetTime(2600);
	scene->SetExtraWord(17);
	NDb::SArenaObstacle *rock = NDb::Get<NDb::SArenaDesc>(13)->obstacleGroup->obstacles[0];
	// No pointer is kept, as the scene holds the obstacle through its list of objects.
	new CArenaTownObstacle(scene, rock, CVec3(4, 5, 0));
	tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	const CSceneryVisitor before = Draw(set);

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CArenaTownBase> loaded;
	NTownTest::LoadObjects(NTownTest::SaveObjects(&tracker, &scene), &loadedTracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	// The first check compares the checksum that the loaded tracker reports, the second one taken
	// by ResnapshotCRC from the loaded objects.
	EXPECT_EQ(loadedTracker->GetCRC(), crc);
	EXPECT_EQ(NTownTest::ResnapshotCRC(loadedTracker), crc);
	EXPECT_EQ(loaded->GetTime(), 2600);
	EXPECT_EQ(loaded->GetExtraWord(), 17u);
	CArenaTownObjectSet *loadedSet = loaded->GetArenaObjectSet();
	ASSERT_NE(loadedSet, nullptr);
	ASSERT_EQ(loadedSet->GetObjects().size(), 9u);
	EXPECT_EQ(loadedSet->GetSyncSrc(), loaded->GetSyncSource());
	// Locators come back too: they have a class id of their own.
	ASSERT_NE(loaded->FindLocator("ph_2"), nullptr);
	EXPECT_EQ(loaded->FindLocator("ph_2")->GetPlacement(), SHMatrix::Translation(CVec3(-6, 0, 0)));
	CArenaTownModObject *loadedGate = loadedSet->FindModObject("gate");
	EXPECT_EQ(loadedGate->GetState(), 1);
	EXPECT_EQ(loadedGate->GetVariant(), 1);
	EXPECT_EQ(loadedGate->GetChangeTime(), 2500);
	EXPECT_EQ(loadedGate->GetOwner(), loadedSet);
	// The pointers themselves are equal: a loaded member finds the same database record again and
	// does not bring a copy of it.
	EXPECT_EQ(loadedGate->GetRecord(), dynamic_cast<CArenaTownModObject *>(gate)->GetRecord());
	const CSceneryVisitor after = Draw(loadedSet);
	EXPECT_EQ(after.PartIds(), before.PartIds());
	EXPECT_EQ(after.Lightmaps(), before.Lightmaps());
	ASSERT_EQ(loaded->GetObjects().size(), 2u);
	CArenaTownObstacle *obstacle = dynamic_cast<CArenaTownObstacle *>(loaded->GetObjects()[1].GetPtr());
	ASSERT_NE(obstacle, nullptr);
	EXPECT_EQ(obstacle->GetRecord(), rock);
	EXPECT_EQ(obstacle->GetPosition(), CVec3(4, 5, 0));
	EXPECT_EQ(obstacle->GetSyncSrc(), loaded->GetSyncSource());
}

TEST_F(ArenaSceneryTest, ClonesShareRecordsOwnerAndMembers)
{
	CArenaTownObjectSet *set = Build(39);
	CArenaTownModObject *gate = set->FindModObject("gate");
	gate->SetChangeTime(300);
	// The clone keeps the object id of its original, so an id alone does not tell the two apart.
	CObj<CObjectBase> gateCopy = gate->Clone();
	CArenaTownModObject *gateClone = dynamic_cast<CArenaTownModObject *>(gateCopy.GetPtr());
	ASSERT_NE(gateClone, nullptr);
	EXPECT_EQ(gateClone->GetRecord(), gate->GetRecord());
	EXPECT_EQ(gateClone->GetOwner(), set);
	EXPECT_EQ(gateClone->GetChangeTime(), 300);
	EXPECT_EQ(gateClone->GetObjectID(), gate->GetObjectID());

	CObj<CObjectBase> setCopy = set->Clone();
	CArenaTownObjectSet *setClone = dynamic_cast<CArenaTownObjectSet *>(setCopy.GetPtr());
	ASSERT_NE(setClone, nullptr);
	// Cloning the set copies its list but not the members: the seventh entry is still the original
	// gate.
	EXPECT_EQ(setClone->GetObjects()[6].GetPtr(), static_cast<CArenaTownBaseObject *>(gate));
	EXPECT_EQ(setClone->GetSyncSrc(), set->GetSyncSrc());
	EXPECT_TRUE(setClone->AreLightsEnabled());

	CArenaTownLocator *locator = set->FindLocator("ph_1");
	CObj<CObjectBase> locatorCopy = locator->Clone();
	EXPECT_EQ(dynamic_cast<CArenaTownLocator *>(locatorCopy.GetPtr())->GetName(), "ph_1");
	CObj<CObjectBase> groundCopy = set->GetObjects()[0]->Clone();
	EXPECT_EQ(dynamic_cast<CArenaTownEnvObject *>(groundCopy.GetPtr())->GetModel(), NDb::GetRecordObject(NDb::SModel::typeID, 17021));
}

TEST_F(ArenaSceneryTest, ATrialOnTheSceneryIsRolledBack)
{
	CArenaTownObjectSet *set = Build(39);
	// The trial changes looks, adds an obstacle and replaces the set, and is even committed.
	// Restoring the earlier version must undo all of it, down to the very same set object.
	const int32_t version = tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	scene->FindModObject("gate")->SetVariant(2);
	scene->FindModObject("grid")->SetState(0);
	// An obstacle without a record can still be built and put on the scene.
	new CArenaTownObstacle(scene, nullptr, CVec3(1, 1, 0));
	scene->CreateObjectSet(13, false);
	tracker->CommitVersion();
	EXPECT_NE(tracker->GetCRC(), crc);
	tracker->RestoreVersion(version);
	EXPECT_EQ(tracker->GetCRC(), crc);
	EXPECT_EQ(scene->GetArenaObjectSet(), set);
	EXPECT_EQ(scene->GetObjects().size(), 1u);
	EXPECT_EQ(scene->FindModObject("gate")->GetVariant(), 0);
	EXPECT_EQ(scene->FindModObject("grid")->GetState(), 1);
}

TEST_F(ArenaSceneryTest, AMissingDescriptionBuildsNothing)
{
	// A scene that already has scenery comes first, to show that a failed CreateObjectSet returns
	// null and leaves the old set in place.
	Build(13);
	CObjectBase *set = scene->GetObjectSet();
	EXPECT_EQ(scene->CreateObjectSet(4242, true), nullptr);
	EXPECT_EQ(scene->GetObjectSet(), set);
	CObj<CUIScene> backdrop = new CUIScene(tracker, 4242);
	EXPECT_EQ(backdrop->GetObjectSet(), nullptr);
	EXPECT_EQ(backdrop->GetArenaDesc(), nullptr);
	EXPECT_EQ(backdrop->FindModObject("grid"), nullptr);
	EXPECT_EQ(backdrop->GetObjectPartId(set), -1);
	// Members without records answer nothing rather than failing.
	CObj<CArenaTownModObject> bareMod = new CArenaTownModObject(tracker, nullptr, nullptr);
	EXPECT_EQ(bareMod->GetStateCount(), 0);
	EXPECT_EQ(bareMod->GetModel(), nullptr);
	EXPECT_FALSE(bareMod->IsValid(0, 0));
	// With no record there are no valid looks, yet the state is stored as given.
	bareMod->SetState(3);
	EXPECT_EQ(bareMod->GetState(), 3);
	CObj<CArenaTownLocator> bareLocator = new CArenaTownLocator(tracker, nullptr);
	EXPECT_EQ(bareLocator->GetPlacement(), SHMatrix::Identity());
	EXPECT_TRUE(bareLocator->GetName().empty());
}
} // namespace
