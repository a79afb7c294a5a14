// Render commands: what each of the six kinds carries from its constructor,
// the faders that fader descriptions make, copies, and the saved form that
// a saved render world restores them from.
#include <gtest/gtest.h>

#include <cmath>

#include "misc/class_registry.h"
#include "world/view/animation_kinds.h"
#include "world/view/render_cmd.h"
#include "world/view/tests/render_test_support.h"

// A saved command brings its fader back as an object of this class, so the class has to be known
// to the registry before anything is loaded.
REGISTER_CLASS(NRenderTest::TEST_FADER_CLASS_ID, NRenderTest::CTestFader)

namespace
{
using namespace NVisit;
using NRenderTest::CTestFader;

// The IDs are the numbers by which SetUp asks for the records, so the two have to change together.
const char *const RECORDS = "<Base><SModel ID=\"1\" /><SAnimSet ID=\"2\" /><SEffect ID=\"3\" /></Base>";

// Loads the records afresh for each test and clears the cache after it. The pointers don't own the
// records, so nothing may use them once TearDown has run.
class RenderCmdTest : public ::testing::Test
{
protected:
	NDb::SModel *model = nullptr;
	NDb::SAnimSet *animSet = nullptr;
	NDb::SEffect *effect = nullptr;

	void SetUp() override
	{
		NRenderTest::LoadRecords(RECORDS);
		model = NDbTest::Record<NDb::SModel>(1);
		animSet = NDbTest::Record<NDb::SAnimSet>(2);
		effect = NDbTest::Record<NDb::SEffect>(3);
	}
	void TearDown() override { NDb::ClearCache(); }
};

// Two timeline entries, the second a walk with its path.
nstl::vector<SPlacedPart> Parts()
{
	// Each call makes new parts with a new path object. Results of two calls are therefore equal
	// in content but not in pointers, which is why ExpectSameParts looks inside the paths.
	nstl::vector<SPlacedPart> parts(2);
	parts[0].startTime = 100;
	parts[0].kind = ANIMATION_IDLE;
	MakeFBTransformPos(&parts[0].placement, CVec3(1, 2, 3));
	parts[1].startTime = 700;
	parts[1].kind = ANIMATION_MOVE;
	nstl::vector<CVec3> points;
	points.push_back(CVec3(1, 2, 3));
	points.push_back(CVec3(5, 2, 3));
	// Only the second part gets a path, so copying and saving are tried both with and without one.
	// Its placement is left at the default.
	parts[1].path = new CAnimationPath(points, 0.02f);
	parts[1].cutStart = 1;
	parts[1].cutEnd = 1;
	return parts;
}

nstl::vector<CVec2> Cells()
{
	// One pair has a negative and a fractional number, so a conversion to whole or unsigned
	// numbers would show.
	nstl::vector<CVec2> cells;
	cells.push_back(CVec2(0, 0));
	cells.push_back(CVec2(-1, 0.5f));
	return cells;
}

SFaderDesc Timed(bool fadeOut, float duration, CObjectBase *owner)
{
	// Always asks for a timed fade starting at 4096. The direction, duration and owner vary, and
	// the owner may be null.
	SFaderDesc desc;
	desc.useFader = true;
	desc.owner = owner;
	desc.timed = true;
	desc.fadeOut = fadeOut;
	desc.startTime = 4096;
	desc.duration = duration;
	return desc;
}

// Gives null both for a command without a fader and for a fader of another class. The command
// keeps ownership.
CTestFader *FaderOf(const CRenderCmd *command) { return dynamic_cast<CTestFader *>(command->GetFader()); }

// Compares by content, with exact floats. A failed ASSERT leaves only this helper, so the calling
// test goes on.
void ExpectSameParts(const nstl::vector<SPlacedPart> &a, const nstl::vector<SPlacedPart> &b)
{
	ASSERT_EQ(a.size(), b.size());
	for (size_t i = 0; i < a.size(); ++i)
	{
		EXPECT_EQ(a[i].startTime, b[i].startTime);
		EXPECT_EQ(a[i].kind, b[i].kind);
		EXPECT_TRUE(NRenderTest::SameTransform(a[i].placement, b[i].placement));
		// Both parts must have a path or both lack one. The assertion has to come before the paths
		// are dereferenced below.
		ASSERT_EQ(bool(a[i].path), bool(b[i].path));
		if (a[i].path)
		{
			EXPECT_TRUE(a[i].path->GetPoints() == b[i].path->GetPoints());
			EXPECT_EQ(a[i].path->GetPathSpeed(), b[i].path->GetPathSpeed());
		}
		EXPECT_EQ(a[i].cutStart, b[i].cutStart);
		EXPECT_EQ(a[i].cutEnd, b[i].cutEnd);
	}
}

TEST_F(RenderCmdTest, EveryKindCarriesWhatItWasBuiltWithAndNothingOfTheRenderWorld)
{
	const CObj<CObjectBase> terrain = new CAnimationPath(); // any object stands for the terrain data
	SFBTransform placement;
	MakeFBTransform(&placement, CVec3(1, 1, 1), CVec3(8, 9, 0), 0.5f);
	// The numbers differ from one argument to the next where they can, so that two swapped fields
	// would be noticed.
	const CObj<CRenderCmdMeshStatic> stat =
		new CRenderCmdMeshStatic(10, 20, model, placement, Cells(), 3, terrain, 0, 0x205, 4, SFaderDesc());
	EXPECT_EQ(stat->GetModel(), model);
	EXPECT_TRUE(NRenderTest::SameTransform(stat->GetTransform(), placement));
	EXPECT_TRUE(stat->GetCells() == Cells());
	EXPECT_EQ(stat->GetFlag(), 3);
	EXPECT_EQ(stat->GetObject(), terrain.GetPtr());
	EXPECT_EQ(stat->GetPartId(), 0x205);
	EXPECT_EQ(stat->GetOwnerId(), 4);

	const CObj<CRenderCmdAnimMesh> anim =
		new CRenderCmdAnimMesh(30, 0, model, animSet, Parts(), Cells(), 1, terrain, 0, 0, 6, SFaderDesc());
	EXPECT_EQ(anim->GetAnimSet(), animSet);
	ExpectSameParts(anim->GetParts(), Parts());
	EXPECT_EQ(anim->GetOwnerId(), 6);
	EXPECT_EQ(anim->GetObject(), terrain.GetPtr());

	const CObj<CRenderCmdMesh> mesh = new CRenderCmdMesh(40, 50, model, Parts(), 0, 7, SFaderDesc());
	EXPECT_EQ(mesh->GetPartId(), 7);
	ExpectSameParts(mesh->GetParts(), Parts());

	const CObj<CRenderCmdEffect> fx = new CRenderCmdEffect(60, 0, effect, Parts(), 0, 0, SFaderDesc());
	EXPECT_EQ(fx->GetEffect(), effect);
	// The constructor takes no separate effect start: it comes from the command's start time, 60.
	EXPECT_EQ(fx->GetEffectStart(), 60u);

	const CObj<CRenderCmdPostFilter> filter = new CRenderCmdPostFilter(0, 0, CVec4(25, 0, 0, 0.05f));
	EXPECT_EQ(filter->GetFilter(), CVec4(25, 0, 0, 0.05f));
	EXPECT_TRUE(filter->GetCollected().empty());

	const CObj<CRenderCmdApplyLightmaps> lightmaps = new CRenderCmdApplyLightmaps(0, 0, nstl::string("bin\\lightmaps\\39"));
	EXPECT_TRUE(lightmaps->GetFileName() == "bin\\lightmaps\\39");

	// Looks at all six kinds through the base class. The array only borrows the pointers, while
	// the CObj variables above keep the commands alive.
	const CRenderCmd *all[] = {stat, anim, mesh, fx, filter, lightmaps};
	const uint32_t starts[] = {10, 30, 40, 60, 0, 0};
	// An end of 0 is carried as given; it isn't replaced by the start time.
	const uint32_t ends[] = {20, 0, 50, 0, 0, 0};
	for (size_t i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(all[i]->GetStartTime(), starts[i]);
		EXPECT_EQ(all[i]->GetEndTime(), ends[i]);
		// State that belongs to drawing starts out clear: not executed, no source and no scene
		// objects. There is no fader either, because a default description doesn't ask for one.
		EXPECT_FALSE(all[i]->IsExecuted());
		EXPECT_EQ(all[i]->GetSource(), nullptr);
		EXPECT_TRUE(all[i]->GetSceneObjects().empty());
		EXPECT_EQ(all[i]->GetFader(), nullptr);
	}
}

TEST_F(RenderCmdTest, FaderDescriptionsMakeTheirFaders)
{
	// Provides the factory that makes CTestFader objects. It has to be in place before the
	// commands are constructed, since the fader is made in the constructor.
	NRenderTest::CTestFaderScope faders;
	const CObj<CObjectBase> owner = new CAnimationPath();

	// A description that asks for no fader makes none, whatever else it holds.
	SFaderDesc off = Timed(true, 5.0f, owner);
	off.useFader = false;
	// The temporary CObj owns the command just for this expression, so the returned pointer is
	// compared with null and never kept.
	EXPECT_EQ(CObj<CRenderCmd>(new CRenderCmdMesh(0, 0, model, Parts(), 0, 0, off))->GetFader(), nullptr);

	struct SCase
	{
		SFaderDesc desc;
		int32_t mode;
		uint32_t start;
		float constant;
	};
	// A fader without a timed fade: the mode is presence, and both the start time and the time
	// constant come out as 0 although the description holds 999.
	SFaderDesc presence;
	presence.useFader = true;
	presence.owner = owner;
	presence.startTime = 999; // not read without a timed fade
	// The time constant is the duration divided by ln 100. For the fade-in that is 2.0 / 4.6051702
	// = 0.4343, and exp(-2.0 / 0.4343) = 0.01 is what remains at its end.
	const SCase cases[] = {
		{presence, FADER_PRESENCE, 0, 0.0f},
		// Within 1% of its end after the duration: 5.0 / ln 100 = 1.0857.
		{Timed(true, 5.0f, owner), FADER_OUT, 4096, 5.0f / 4.6051702f},
		{Timed(false, 2.0f, owner), FADER_IN, 4096, 2.0f / 4.6051702f},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.mode);
		// The four kinds whose constructors take a fader description. Each has to pass it on in
		// the same way.
		const CObj<CRenderCmd> commands[] = {
			new CRenderCmdMesh(0, 0, model, Parts(), 0, 0, c.desc),
			new CRenderCmdAnimMesh(0, 0, model, animSet, Parts(), Cells(), 0, nullptr, 0, 0, 0, c.desc),
			new CRenderCmdEffect(0, 0, effect, Parts(), 0, 0, c.desc),
			new CRenderCmdMeshStatic(0, 0, model, SFBTransform(), Cells(), 0, nullptr, 0, 0, 0, c.desc),
		};
		for (const CObj<CRenderCmd> &command : commands)
		{
			const CTestFader *fader = FaderOf(command);
			// Has to stop here on null, since the fader is dereferenced next.
			ASSERT_NE(fader, nullptr);
			EXPECT_EQ(fader->mode, c.mode);
			EXPECT_EQ(fader->startTime, c.start);
			EXPECT_FLOAT_EQ(fader->timeConstant, c.constant);
			EXPECT_EQ(fader->owner.GetPtr(), owner.GetPtr());
		}
	}
	// Checks the conversion on the description itself and against a plain decimal number, so a
	// mistake shared with the formula in the table would still show.
	EXPECT_NEAR(cases[1].desc.GetFaderParams().timeConstant, 1.0857f, 1e-4f);
	// Each command gets a fader of its own.
	const CObj<CRenderCmd> a = new CRenderCmdMesh(0, 0, model, Parts(), 0, 0, presence);
	// Both commands are alive at the same time, so different addresses really mean two faders.
	const CObj<CRenderCmd> b = new CRenderCmdMesh(0, 0, model, Parts(), 0, 0, presence);
	EXPECT_NE(a->GetFader(), b->GetFader());
	// Colour filters and lightmaps are never faded.
	EXPECT_EQ(CObj<CRenderCmd>(new CRenderCmdPostFilter(0, 0, CVec4()))->GetFader(), nullptr);
	EXPECT_EQ(CObj<CRenderCmd>(new CRenderCmdApplyLightmaps(0, 0, nstl::string("x")))->GetFader(), nullptr);
}

TEST_F(RenderCmdTest, WithoutAFaderFactoryNoCommandIsFaded)
{
	// No CTestFaderScope here, on purpose: the description asks for a timed fade, yet without a
	// factory the command is simply built without a fader. This relies on the scopes in other
	// tests leaving no factory behind.
	const CObj<CRenderCmd> command = new CRenderCmdMesh(0, 0, model, Parts(), 0, 0, Timed(false, 1.0f, nullptr));
	EXPECT_EQ(command->GetFader(), nullptr);
}

TEST_F(RenderCmdTest, ACopySharesTheFaderAndWhatTheRenderWorldBuilt)
{
	NRenderTest::CTestFaderScope faders;
	const CObj<CRenderCmdAnimMesh> command =
		new CRenderCmdAnimMesh(5, 6, model, animSet, Parts(), Cells(), 2, nullptr, 0, 1, 2, Timed(true, 1, nullptr));
	// Fills in what the constructor leaves empty, so that the copy can be seen to take it over.
	command->GetSceneObjects().push_back(new CAnimationPath());
	command->SetExecuted(true);
	const CObj<CRenderCmdAnimMesh> copy = dynamic_cast<CRenderCmdAnimMesh *>(command->Clone());
	ASSERT_TRUE(IsValid(copy));
	// The same pointer, not an equal fader: the copy is shallow, so a change made to the fader
	// through one command is seen through the other. The same goes for the scene objects and the
	// paths below.
	EXPECT_EQ(copy->GetFader(), command->GetFader());
	EXPECT_TRUE(copy->IsExecuted());
	ASSERT_EQ(copy->GetSceneObjects().size(), 1u);
	EXPECT_EQ(copy->GetSceneObjects()[0].GetPtr(), command->GetSceneObjects()[0].GetPtr());
	EXPECT_EQ(copy->GetParts()[1].path.GetPtr(), command->GetParts()[1].path.GetPtr());
	ExpectSameParts(copy->GetParts(), command->GetParts());
}

TEST_F(RenderCmdTest, EveryKindReadsBackWhatItSaved)
{
	NRenderTest::CTestFaderScope faders;
	const CObj<CObjectBase> terrain = new CAnimationPath();
	SFBTransform placement;
	MakeFBTransform(&placement, CVec3(2, 2, 2), CVec3(8, 9, 1), -1.25f);

	const CObj<CRenderCmdMeshStatic> stat =
		new CRenderCmdMeshStatic(10, 20, model, placement, Cells(), 3, terrain, 1, 0x305, 4, Timed(true, 5, nullptr));
	// Neither the executed mark nor the scene objects come from the constructor, so finding them
	// after loading proves that they were saved.
	stat->SetExecuted(true);
	stat->GetSceneObjects().push_back(new CAnimationPath());
	const CObj<CRenderCmdMeshStatic> statBack = NRenderTest::SaveAndLoad(stat.GetPtr());
	ASSERT_TRUE(IsValid(statBack));
	EXPECT_EQ(statBack->GetStartTime(), 10u);
	EXPECT_EQ(statBack->GetEndTime(), 20u);
	EXPECT_TRUE(statBack->IsExecuted());
	EXPECT_EQ(statBack->GetSceneObjects().size(), 1u);
	// Records come back as the very same pointer: the loaded command refers to the loaded record
	// instead of holding a copy.
	EXPECT_EQ(statBack->GetModel(), model);
	EXPECT_TRUE(NRenderTest::SameTransform(statBack->GetTransform(), placement));
	EXPECT_TRUE(statBack->GetCells() == Cells());
	EXPECT_EQ(statBack->GetFlag(), 3);
	// The terrain object, unlike a record, is saved along with the command, so its class is
	// checked rather than its address.
	EXPECT_NE(dynamic_cast<CAnimationPath *>(statBack->GetObject()), nullptr);
	EXPECT_EQ(statBack->GetTag(), 1);
	EXPECT_EQ(statBack->GetPartId(), 0x305);
	EXPECT_EQ(statBack->GetOwnerId(), 4);
	ASSERT_NE(FaderOf(statBack), nullptr);
	// A fade-out that was saved comes back as a fade-out, with its class and mode.
	EXPECT_EQ(FaderOf(statBack)->mode, FADER_OUT);

	const CObj<CRenderCmdAnimMesh> anim =
		new CRenderCmdAnimMesh(30, 0, model, animSet, Parts(), Cells(), 1, terrain, 0, 2, 6, SFaderDesc());
	const CObj<CRenderCmdAnimMesh> animBack = NRenderTest::SaveAndLoad(anim.GetPtr());
	ASSERT_TRUE(IsValid(animBack));
	EXPECT_EQ(animBack->GetAnimSet(), animSet);
	ExpectSameParts(animBack->GetParts(), Parts());
	EXPECT_TRUE(animBack->GetCells() == Cells());
	EXPECT_EQ(animBack->GetFlag(), 1);
	EXPECT_EQ(animBack->GetPartId(), 2);
	EXPECT_EQ(animBack->GetOwnerId(), 6);
	// A command saved without a fader gets none on loading, even though a factory is in place.
	EXPECT_EQ(animBack->GetFader(), nullptr);

	const CObj<CRenderCmdMesh> mesh = new CRenderCmdMesh(40, 50, model, Parts(), 0, 7, SFaderDesc());
	const CObj<CRenderCmdMesh> meshBack = NRenderTest::SaveAndLoad(mesh.GetPtr());
	ASSERT_TRUE(IsValid(meshBack));
	EXPECT_EQ(meshBack->GetModel(), model);
	EXPECT_EQ(meshBack->GetPartId(), 7);
	ExpectSameParts(meshBack->GetParts(), Parts());

	const CObj<CRenderCmdEffect> fx = new CRenderCmdEffect(60, 90, effect, Parts(), 0, 0, SFaderDesc());
	const CObj<CRenderCmdEffect> fxBack = NRenderTest::SaveAndLoad(fx.GetPtr());
	ASSERT_TRUE(IsValid(fxBack));
	EXPECT_EQ(fxBack->GetEffect(), effect);
	EXPECT_EQ(fxBack->GetEffectStart(), 60u);
	EXPECT_EQ(fxBack->GetEndTime(), 90u);
	ExpectSameParts(fxBack->GetParts(), Parts());

	// A filter keeps the commands it applies to.
	const CObj<CRenderCmdPostFilter> filter = new CRenderCmdPostFilter(1, 2, CVec4(0.5f, 0.25f, 1, 0.05f));
	// Only the filter is saved, so both commands have to travel inside its save. They come back in
	// the order they were added and as their own classes, not as plain CRenderCmd.
	filter->AddCollected(mesh);
	filter->AddCollected(fx);
	const CObj<CRenderCmdPostFilter> filterBack = NRenderTest::SaveAndLoad(filter.GetPtr());
	ASSERT_TRUE(IsValid(filterBack));
	EXPECT_EQ(filterBack->GetFilter(), CVec4(0.5f, 0.25f, 1, 0.05f));
	ASSERT_EQ(filterBack->GetCollected().size(), 2u);
	EXPECT_NE(dynamic_cast<CRenderCmdMesh *>(filterBack->GetCollected()[0].GetPtr()), nullptr);
	EXPECT_NE(dynamic_cast<CRenderCmdEffect *>(filterBack->GetCollected()[1].GetPtr()), nullptr);

	const CObj<CRenderCmdApplyLightmaps> lightmaps =
		new CRenderCmdApplyLightmaps(0, 0, nstl::string("bin\\lightmaps\\39_gate_1_0"));
	const CObj<CRenderCmdApplyLightmaps> lightmapsBack = NRenderTest::SaveAndLoad(lightmaps.GetPtr());
	ASSERT_TRUE(IsValid(lightmapsBack));
	EXPECT_TRUE(lightmapsBack->GetFileName() == "bin\\lightmaps\\39_gate_1_0");
}

// The saved layout: the base part in chunk 1 with its fields from chunk 2,
// then the kind's own fields; a placement is 128 raw bytes.
TEST_F(RenderCmdTest, TheSavedLayoutPutsTheBaseInChunkOne)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(1, 2, 3));
	// The start time has four different bytes, so a field read from a wrong offset or in a wrong
	// byte order can't pass by chance.
	const CObj<CRenderCmdMeshStatic> command =
		new CRenderCmdMeshStatic(0x01020304, 0, model, placement, Cells(), 9, nullptr, 0, 0, 0, SFaderDesc());
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, command.GetPtr());
	}
	stream.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&stream, SAVER_READ);
	// The first call enters the chunk that AddStruct(1, ...) wrote for the command, the second
	// enters the base part nested within it. Both use number 1, and their order is what tells them
	// apart.
	ASSERT_TRUE(reader->StartChunk(1, 1));
	ASSERT_TRUE(reader->StartChunk(1, 1));
	uint32_t start = 0;
	reader->DataChunk(3, &start, 4, 1);
	EXPECT_EQ(start, 0x01020304u);
	// Leaves the base part. The chunks read from here on are the command's own, and their numbers
	// are counted apart from those of the base.
	reader->FinishChunk();
	// Two matrices of 16 floats, forward and then backward: 32 floats of 4 bytes make the 128
	// bytes.
	float matrix[32] = {};
	reader->DataChunk(6, matrix, 128, 1);
	EXPECT_EQ(matrix[3], 1.0f); // row 0, column 3 of the forward matrix: the translation's x
	// The backward matrix starts at element 16, so its row 0, column 3 is 16 + 3 = 19. Undoing a
	// move by 1 along x gives -1.
	EXPECT_EQ(matrix[19], -1.0f); // and of the backward matrix
	uint8_t flag = 0;
	reader->DataChunk(7, &flag, 1, 1);
	EXPECT_EQ(flag, 9);
	// Only the presence of chunk 8 is checked here, not what it holds.
	EXPECT_EQ(reader->CountChunks(8), 1);
}
} // namespace
