// The render object: the render commands its visit hands to the render world
// for its visibility timeline, its figure's timeline, its effect, placed
// effects and sounds, attachments and colour filters; its versioned and saved
// state; and the floating messages that go to human players only.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "misc/class_registry.h"
#include "world/kingdom/message.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/state/version_tracker.h"
#include "world/view/render_object.h"
#include "world/view/tests/render_test_support.h"

REGISTER_CLASS(NRenderTest::TEST_FADER_CLASS_ID, NRenderTest::CTestFader)

namespace NRenderObjectTest
{
namespace
{
using namespace NVisit;
using NRenderTest::CRecordingRenderVisitor;
using NRenderTest::SRenderCall;
using NWorld::CRenderObject;

// The IDs run on across the record types and match the numbers SetUp asks for.
const char *const RECORDS = "<Base><SModel ID=\"1\" /><SModel ID=\"2\" /><SAnimSet ID=\"3\" /><SEffect ID=\"4\" />"
							"<SEffect ID=\"5\" /><SSound ID=\"6\" /></Base>";

using TInterval = std::pair<uint32_t, uint32_t>;

// Reduces commands to their (start, end) pairs in the order they were issued, so that a test can
// compare a whole timeline with one literal. An end of 0 means open.
template <class T> std::vector<TInterval> Intervals(const std::vector<T *> &commands)
{
	std::vector<TInterval> result;
	for (const T *command : commands)
		result.emplace_back(command->GetStartTime(), command->GetEndTime());
	return result;
}

class RenderObjectTest : public ::testing::Test
{
protected:
	// The framework builds a new fixture for every test, so versions, object IDs and checksums
	// never carry over from one test to another.
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	NDb::SModel *model = nullptr;
	NDb::SModel *otherModel = nullptr;
	NDb::SAnimSet *animSet = nullptr;
	NDb::SEffect *effect = nullptr;
	NDb::SEffect *placedEffect = nullptr;
	NDb::SSound *sound = nullptr;

	void SetUp() override
	{
		NRenderTest::LoadRecords(RECORDS);
		model = NDbTest::Record<NDb::SModel>(1);
		otherModel = NDbTest::Record<NDb::SModel>(2);
		animSet = NDbTest::Record<NDb::SAnimSet>(3);
		effect = NDbTest::Record<NDb::SEffect>(4);
		placedEffect = NDbTest::Record<NDb::SEffect>(5);
		sound = NDbTest::Record<NDb::SSound>(6);
	}
	void TearDown() override { NDb::ClearCache(); }

	CObj<CRenderObject> Make(NDb::SModel *m = nullptr, NDb::SEffect *e = nullptr)
	{
		// A null model falls back to the fixture's default one. An object without a model
		// therefore can't be made here and has to be constructed directly.
		return new CRenderObject(tracker, m != nullptr ? m : model, e, animSet);
	}
	// The visit an owner makes: animated, no default bounds.
	static void OwnerVisit(CRenderObject *object, CRecordingRenderVisitor *visitor, int32_t ownerId = 0,
		const SFaderDesc &fader = SFaderDesc())
	{
		// The false asks for animated commands instead of static meshes, and the two zeros are the
		// default start and end, which leave the interval open.
		object->Visit(visitor, false, 0, 0, ownerId, fader);
	}
};

TEST_F(RenderObjectTest, AFreshObjectIsVisibleWithAnEmptyDescription)
{
	const CObj<CRenderObject> object = Make();
	EXPECT_TRUE(object->IsVisible());
	ASSERT_TRUE(IsValid(object->GetFigure()));
	EXPECT_EQ(object->GetFigure()->GetModel(), model);
	EXPECT_EQ(object->GetFigure()->GetAnimSet(), animSet);
	// The figure is a versioned object of its own, with an ID different from that of the object
	// that holds it.
	EXPECT_NE(object->GetFigure()->GetObjectID(), object->GetObjectID());
	// By default the object describes a presence fader: one is wanted, but without a timed fade.
	EXPECT_TRUE(object->GetFaderDesc().useFader);
	EXPECT_FALSE(object->GetFaderDesc().timed);
	// No entries at all still counts as visible. Entries appear only once AddEffect is called.
	EXPECT_TRUE(object->GetVisibility().empty());
}

// A figure lost to a damaged save leaves the object drawable: as if nothing were queued.
TEST_F(RenderObjectTest, AnObjectWithoutAFigureStillDraws)
{
	const CObj<CRenderObject> object = Make(model, effect);
	// Destroys the figure's contents while the object still refers to it, which is the state a
	// damaged save can leave.
	object->GetFigure()->ForceDestroyContents();
	CRecordingRenderVisitor visitor;
	// Static drawing with bounds of 400 and 900. With no queue and no visibility entries to narrow
	// them, both bounds reach the commands unchanged.
	object->Visit(&visitor, true, 400, 900, 0, SFaderDesc());
	EXPECT_EQ(Intervals(visitor.Commands<CRenderCmdMesh>()), (std::vector<TInterval>{{400, 900}}));
	EXPECT_EQ(Intervals(visitor.Commands<CRenderCmdEffect>()), (std::vector<TInterval>{{400, 900}}));
	EXPECT_TRUE(visitor.Commands<CRenderCmdMesh>()[0]->GetParts().empty());
}

// With an empty timeline the figure is drawn, animated, from its first entry on.
TEST_F(RenderObjectTest, AnEmptyTimelineDrawsTheFigureFromItsFirstEntryOn)
{
	const CObj<CRenderObject> object = Make();
	const CObj<CObjectBase> terrain = new CAnimationPath();
	nstl::vector<CVec2> cells;
	cells.push_back(CVec2(1, 0));
	// The floor index is 1, and the flag 2 and the cells reappear on the command below.
	object->SetTerrainData(1, cells, 2, terrain);
	{
		CRecordingRenderVisitor visitor;
		OwnerVisit(object, &visitor, 5);
		// The render node is asked for first and then the single mesh command is issued.
		ASSERT_EQ(visitor.calls.size(), 2u);
		EXPECT_EQ(visitor.calls[0].kind, SRenderCall::RENDER_NODE);
		EXPECT_EQ(visitor.calls[0].model, model);
		const auto meshes = visitor.Commands<CRenderCmdAnimMesh>();
		ASSERT_EQ(meshes.size(), 1u);
		// With nothing queued the start falls back to the default bound of 0.
		EXPECT_EQ(Intervals(meshes), (std::vector<TInterval>{{0, 0}}));
		const CRenderCmdAnimMesh *mesh = meshes[0];
		EXPECT_EQ(mesh->GetModel(), model);
		EXPECT_EQ(mesh->GetAnimSet(), animSet);
		EXPECT_TRUE(mesh->GetParts().empty());
		EXPECT_TRUE(mesh->GetCells() == cells);
		EXPECT_EQ(mesh->GetFlag(), 2);
		EXPECT_EQ(mesh->GetObject(), terrain.GetPtr());
		EXPECT_EQ(mesh->GetOwnerId(), 5);
		EXPECT_EQ(mesh->GetTag(), 0);
		EXPECT_EQ(mesh->GetPartId(), 0);
		// The fader comes from the description passed to Visit, here a default one that asks for
		// none, and not from the object's own description.
		EXPECT_EQ(mesh->GetFader(), nullptr);
	}
	// The first entry, at 1500, becomes the start of the command. The hit at 2500 adds parts to
	// the same command and doesn't split it.
	object->GetFigure()->SetAnimation(1500, CVec3(2, 2, 0), 0, false);
	object->GetFigure()->PlayAction(ANIMATION_HIT, 2500, CVec3(), CVec3(2, 2, 0), 0);
	CRecordingRenderVisitor visitor;
	OwnerVisit(object, &visitor);
	const auto meshes = visitor.Commands<CRenderCmdAnimMesh>();
	ASSERT_EQ(meshes.size(), 1u);
	EXPECT_EQ(Intervals(meshes), (std::vector<TInterval>{{1500, 0}}));
	EXPECT_EQ(meshes[0]->GetParts().size(), 3u); // idle, hit, rest
}

// Each case: the visibility switches added in order, and the stretches drawn.
TEST_F(RenderObjectTest, TheVisibilityTimelineGivesTheStretchesDrawn)
{
	struct SCase
	{
		const char *name;
		// Times and visibility in the order AddEffect gets them. A first switch later than 0 also
		// puts a visible entry at 0, so hiding at 1000 leaves the stretch from 0 to 1000.
		std::vector<std::pair<uint32_t, bool>> switches;
		// Each visible entry gives one stretch that ends at the next entry's time, or at 0 when
		// there is none.
		std::vector<TInterval> drawn;
	};
	const SCase cases[] = {
		{"hidden from 1000", {{1000, false}}, {{0, 1000}}},
		{"hidden from 0: no implicit visible entry", {{0, false}}, {}},
		{"shown again", {{1000, false}, {3000, true}}, {{0, 1000}, {3000, 0}}},
		{"sorted by time", {{4000, false}, {2000, true}}, {{0, 2000}, {2000, 4000}}},
		// Equal times keep their order: the first gets an empty stretch, the second governs.
		{"equal times", {{3000, true}, {3000, false}}, {{0, 3000}, {3000, 3000}}},
		{"equal times the other way", {{3000, false}, {3000, true}}, {{0, 3000}, {3000, 0}}},
		// Superseded at 0: nothing, rather than an end of 0 that reads as open.
		{"shown and hidden at 0", {{0, true}, {0, false}}, {}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const CObj<CRenderObject> object = Make();
		// An entry at 0 keeps the figure's own start from moving any of the stretches.
		object->GetFigure()->SetAnimation(0, CVec3(), 0, false);
		for (const auto &change : c.switches)
			object->AddEffect(change.first, change.second);
		CRecordingRenderVisitor visitor;
		OwnerVisit(object, &visitor);
		EXPECT_EQ(Intervals(visitor.Commands<CRenderCmdAnimMesh>()), c.drawn);
	}
	// The figure's first entry bounds every stretch from below.
	const CObj<CRenderObject> late = Make();
	late->GetFigure()->SetAnimation(2500, CVec3(), 0, false);
	late->AddEffect(1000, false);
	late->AddEffect(2000, true);
	CRecordingRenderVisitor visitor;
	OwnerVisit(late, &visitor);
	// Both starts are raised to 2500, but the ends are left alone. The first stretch, 0 to 1000,
	// therefore arrives as 2500 to 1000, ending before it starts, and is still handed over.
	EXPECT_EQ(Intervals(visitor.Commands<CRenderCmdAnimMesh>()), (std::vector<TInterval>{{2500, 1000}, {2500, 0}}));
}

TEST_F(RenderObjectTest, AnEffectIsPlayedAlongTheFigureForEveryVisibleStretch)
{
	const CObj<CRenderObject> object = Make(model, effect);
	object->GetFigure()->SetAnimation(0, CVec3(), 0, false);
	object->AddEffect(1000, false);
	object->AddEffect(2000, true);
	CRecordingRenderVisitor visitor;
	OwnerVisit(object, &visitor);
	// Two visible stretches with a mesh and an effect each. Call 0 is the render node, so the
	// commands begin at index 1.
	ASSERT_EQ(visitor.CountCommands(), 4u);
	// Mesh and effect, stretch by stretch.
	EXPECT_NE(dynamic_cast<CRenderCmdAnimMesh *>(visitor.calls[1].command.GetPtr()), nullptr);
	EXPECT_NE(dynamic_cast<CRenderCmdEffect *>(visitor.calls[2].command.GetPtr()), nullptr);
	const auto effects = visitor.Commands<CRenderCmdEffect>();
	EXPECT_EQ(Intervals(effects), (std::vector<TInterval>{{0, 1000}, {2000, 0}}));
	EXPECT_EQ(effects[1]->GetEffect(), effect);
	// The effect starts with its own stretch: after being hidden it begins anew at 2000, not at 0.
	EXPECT_EQ(effects[1]->GetEffectStart(), 2000u);
	EXPECT_EQ(effects[1]->GetParts().size(), 1u);

	// Without a model only the effect is played.
	const CObj<CRenderObject> bare = new CRenderObject(tracker, nullptr, effect, animSet);
	CRecordingRenderVisitor bareVisitor;
	OwnerVisit(bare, &bareVisitor);
	EXPECT_EQ(bareVisitor.CountCommands(), 1u);
	EXPECT_EQ(bareVisitor.Commands<CRenderCmdEffect>().size(), 1u);
}

TEST_F(RenderObjectTest, PlacedEffectsAndSoundsGoToTheVisitorAtTheirPlacement)
{
	const CObj<CRenderObject> object = Make();
	// Three cases: an effect with a sound, an effect alone and a sound alone. A null one is
	// skipped without stopping the other.
	object->AddEffectAt(700, CVec3(3, 4, 1), 0.75f, placedEffect, sound);
	object->AddEffectAt(800, CVec3(5, 5, 0), 0, placedEffect, nullptr);
	object->AddEffectAt(900, CVec3(6, 6, 0), 0, nullptr, sound);
	CRecordingRenderVisitor visitor;
	OwnerVisit(object, &visitor);
	std::vector<SRenderCall> placed;
	// Leaves out the render node and the figure's commands, so that the indices below count placed
	// calls only.
	for (const SRenderCall &call : visitor.calls)
	{
		if (call.kind == SRenderCall::SOUND || call.kind == SRenderCall::WIND_MODEL)
			placed.push_back(call);
	}
	// Two calls from the first entry and one from each of the others. Within an entry the sound
	// goes before the effect.
	ASSERT_EQ(placed.size(), 4u);
	EXPECT_EQ(placed[0].kind, SRenderCall::SOUND);
	EXPECT_EQ(placed[0].time, 700u);
	EXPECT_EQ(placed[0].sound, sound);
	EXPECT_EQ(placed[0].position, CVec3(3, 4, 1));
	EXPECT_EQ(placed[1].kind, SRenderCall::WIND_MODEL);
	EXPECT_EQ(placed[1].effect, placedEffect);
	EXPECT_EQ(placed[1].objectValue, 0);
	SFBTransform expected;
	// The expected placement is built from unit scale, the position and the angle given to
	// AddEffectAt.
	MakeFBTransform(&expected, CVec3(1, 1, 1), CVec3(3, 4, 1), 0.75f);
	EXPECT_TRUE(NRenderTest::SameTransform(placed[1].placement, expected));
	EXPECT_EQ(placed[2].kind, SRenderCall::WIND_MODEL);
	EXPECT_EQ(placed[2].time, 800u);
	EXPECT_EQ(placed[3].kind, SRenderCall::SOUND);
	EXPECT_EQ(placed[3].time, 900u);
}

TEST_F(RenderObjectTest, AttachmentsAreDrawnAsStaticMeshesWithinTheirTimes)
{
	struct SCase
	{
		const char *name;
		std::vector<std::pair<uint32_t, bool>> switches;
		// Matters because a queued first entry takes the place of the attachment's start instead
		// of being limited by it. In the last case drawing starts at 200 although the attachment
		// starts at 1000.
		int32_t firstEntry; // -1: nothing queued on the attached figure
		std::vector<TInterval> drawn;
	};
	const SCase cases[] = {
		{"hidden within the attachment", {{0, true}, {3000, false}}, -1, {{1000, 3000}}},
		{"visible past the attachment", {{0, true}, {8000, true}}, -1, {{1000, 5000}, {8000, 5000}}},
		{"the figure's first entry bounds the start", {}, 200, {{200, 5000}}},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const CObj<CRenderObject> carrier = Make();
		const CObj<CRenderObject> attached = Make(otherModel);
		for (const auto &change : c.switches)
			attached->AddEffect(change.first, change.second);
		if (c.firstEntry >= 0)
			attached->GetFigure()->SetAnimation(static_cast<uint32_t>(c.firstEntry), CVec3(), 0, false);
		// The visible stretches are cut to 1000 to 5000. Visibility from 0 to 3000 becomes 1000 to
		// 3000. A stretch opening at 8000 keeps that start and gets the end 5000, so it arrives
		// reversed.
		carrier->AddAttachment(1000, 5000, attached);
		CRecordingRenderVisitor visitor;
		OwnerVisit(carrier, &visitor, 3);
		const auto meshes = visitor.Commands<CRenderCmdMesh>();
		EXPECT_EQ(Intervals(meshes), c.drawn);
		for (const CRenderCmdMesh *mesh : meshes)
			EXPECT_EQ(mesh->GetModel(), otherModel);
		// The carrier's own figure, animated, then the attachment's static meshes.
		EXPECT_EQ(visitor.Commands<CRenderCmdAnimMesh>().size(), 1u);
	}

	// A destroyed attachment is skipped; one that leads back to the carrier is not followed again.
	const CObj<CRenderObject> carrier = Make();
	const CObj<CRenderObject> gone = Make(otherModel);
	carrier->AddAttachment(0, 0, gone);
	// The carrier still holds its reference, so the visit meets an attachment that is present but
	// no longer valid.
	gone->ForceDestroyContents();
	const CObj<CRenderObject> loop = Make(otherModel);
	carrier->AddAttachment(0, 0, loop);
	// Closes the circle from the carrier to loop and back. A visit that followed it without a
	// check would never end.
	loop->AddAttachment(0, 0, carrier);
	CRecordingRenderVisitor visitor;
	OwnerVisit(carrier, &visitor);
	// The one static mesh is that of loop. The carrier appears once, as the animated mesh, and
	// isn't drawn again as an attachment of its own attachment.
	EXPECT_EQ(visitor.Commands<CRenderCmdMesh>().size(), 1u);
	EXPECT_EQ(visitor.Commands<CRenderCmdAnimMesh>().size(), 1u);
	loop->Clear(); // breaks the cycle of owning references
}

TEST_F(RenderObjectTest, ColourFiltersComeLastAndApplyToEverythingBefore)
{
	// Without this factory none of the commands would get a fader, and the check at the end
	// couldn't tell filters from the rest.
	NRenderTest::CTestFaderScope faders;
	const CObj<CRenderObject> object = Make(model, effect);
	// Nothing else keeps the attached object, so it lives through the reference held by the
	// attachment.
	object->AddAttachment(0, 0, Make(otherModel));
	object->AddPostFilter(0, 0, CVec4(25, 0, 0, 0.05f));
	object->AddPostFilter(100, 200, CVec4(1, 1, 1, 1));
	SFaderDesc fader;
	fader.useFader = true;
	fader.owner = object.GetPtr();
	CRecordingRenderVisitor visitor;
	OwnerVisit(object, &visitor, 0, fader);
	// Mesh, effect, attached mesh and two filters. The filters are issued after the attachments.
	ASSERT_EQ(visitor.CountCommands(), 5u);
	const auto filters = visitor.Commands<CRenderCmdPostFilter>();
	ASSERT_EQ(filters.size(), 2u);
	EXPECT_EQ(visitor.calls.back().command.GetPtr(), filters[1]);
	EXPECT_EQ(filters[0]->GetFilter(), CVec4(25, 0, 0, 0.05f));
	EXPECT_EQ(Intervals(filters), (std::vector<TInterval>{{0, 0}, {100, 200}}));
	EXPECT_EQ(filters[0]->GetCollected().size(), 3u); // mesh, effect, attached mesh
	// The second filter also collects the first one: 3 drawing commands plus 1 filter. Its own
	// times of 100 to 200 don't limit what it collects.
	EXPECT_EQ(filters[1]->GetCollected().size(), 4u);
	// The owner's fader description reaches every drawing command, the
	// attachment's too, but never a filter.
	for (const SRenderCall &call : visitor.calls)
	{
		if (call.kind != SRenderCall::COMMAND)
			continue;
		const bool isFilter = dynamic_cast<CRenderCmdPostFilter *>(call.command.GetPtr()) != nullptr;
		const auto *made = dynamic_cast<NRenderTest::CTestFader *>(call.command->GetFader());
		// Tests both directions at once: a filter must have no fader and every other command must
		// have one.
		EXPECT_EQ(made != nullptr, !isFilter);
		if (made != nullptr)
		{
			EXPECT_EQ(made->owner.GetPtr(), object.GetPtr());
			EXPECT_EQ(made->mode, FADER_PRESENCE);
		}
	}
}

TEST_F(RenderObjectTest, TheViewsOwnVisitsDrawNothing)
{
	const CObj<CRenderObject> object = Make(model, effect);
	object->AddEffectAt(0, CVec3(), 0, placedEffect, sound);
	CRecordingRenderVisitor visitor;
	// Goes through the interface, whose two Visit overloads differ only in the visitor type. The
	// casts below pick the one that is meant.
	NVisit::IVisObj *visual = object.GetPtr();
	visual->Visit(static_cast<NVisit::IRenderVisitor *>(&visitor));
	NRenderTest::CRecordingAIVisitor ai;
	visual->Visit(static_cast<NVisit::IAIVisitor *>(&ai));
	EXPECT_TRUE(visitor.calls.empty());
	// Neither counter goes below zero, so a sum of 0 means that both are 0.
	EXPECT_EQ(ai.hulls + ai.geometries, 0);
	// VisitModel alone asks only for the render node.
	object->VisitModel(&visitor);
	ASSERT_EQ(visitor.calls.size(), 1u);
	EXPECT_EQ(visitor.calls[0].kind, SRenderCall::RENDER_NODE);
}

TEST_F(RenderObjectTest, ChangesAreMarkedAndATrialRestoresTheDescription)
{
	const CObj<CRenderObject> object = Make(model, effect);
	const CObj<CRenderObject> attached = Make(otherModel);
	// Adds two entries: the hidden one at 1000 and the implied visible one at 0. The checks after
	// each restore count on both.
	object->AddEffect(1000, false);
	// The state every trial returns to. The checksum is taken after the commit, so it belongs to
	// this version.
	const int32_t version = tracker->CommitVersion();
	const int32_t crc = tracker->GetCRC();
	const int32_t id = object->GetObjectID();

	CRecordingRenderVisitor visitor;
	OwnerVisit(object, &visitor);
	// A visit must leave no mark, or merely drawing would make the state differ between versions.
	EXPECT_FALSE(tracker->IsChanged(id)); // drawing changes nothing
	// The terrain data is the owner's to give when it makes the object: not a change.
	object->SetTerrainData(2, nstl::vector<CVec2>(1), 1, nullptr);
	EXPECT_FALSE(tracker->IsChanged(id));
	EXPECT_EQ(object->GetRenderCells().size(), 1u);
	// Puts the empty terrain data back, because the loop below expects no render cells after a
	// restore.
	object->SetTerrainData(0, nstl::vector<CVec2>(), 0, nullptr);

	using TChange = void (*)(CRenderObject *, CRenderObject *);
	// Lambdas without captures convert to plain function pointers. Each makes one kind of change,
	// and the second parameter is used only by the attachment.
	const TChange changes[] = {
		[](CRenderObject *o, CRenderObject *) { o->AddEffect(3000, true); },
		[](CRenderObject *o, CRenderObject *) { o->AddEffectAt(5, CVec3(1, 2, 3), 1, nullptr, nullptr); },
		[](CRenderObject *o, CRenderObject *a) { o->AddAttachment(1, 2, a); },
		[](CRenderObject *o, CRenderObject *) { o->AddPostFilter(0, 0, CVec4(1, 0, 0, 1)); },
		[](CRenderObject *o, CRenderObject *) { o->Clear(); },
	};
	for (TChange change : changes)
	{
		change(object, attached);
		EXPECT_TRUE(tracker->IsChanged(id));
		// Commits the change as a version of its own, so that the checksum covers it before the
		// rollback.
		tracker->CommitVersion();
		EXPECT_NE(tracker->GetCRC(), crc);
		// Goes back to the same early version on every pass, so each change starts from an
		// identical object and the order of the table doesn't matter.
		tracker->RestoreVersion(version);
		EXPECT_EQ(tracker->GetCRC(), crc);
		// After Clear this shows that removed entries return, and after AddEffect that the added
		// one is gone.
		ASSERT_EQ(object->GetVisibility().size(), 2u);
		EXPECT_EQ(object->GetVisibility()[1].time, 1000u);
		EXPECT_TRUE(object->GetEffectsAt().empty());
		EXPECT_TRUE(object->GetAttachments().empty());
		EXPECT_TRUE(object->GetPostFilters().empty());
		EXPECT_TRUE(object->GetRenderCells().empty());
	}
}

TEST_F(RenderObjectTest, SavesAndLoadsTheWholeDescription)
{
	// Built without a version tracker, as are the attached object and the figure's changes below:
	// the description can be filled in and saved without one.
	const CObj<CRenderObject> object = new CRenderObject(nullptr, model, effect, animSet);
	nstl::vector<CVec2> cells;
	cells.push_back(CVec2(0.5f, -1));
	cells.push_back(CVec2(2, 3));
	object->SetTerrainData(1, cells, 7, new CAnimationPath());
	object->GetFigure()->SetAnimation(100, CVec3(1, 2, 0), 0.5f, false);
	object->AddEffect(1000, false);
	object->AddEffectAt(700, CVec3(3, 4, 1), 0.75f, placedEffect, sound);
	const CObj<CRenderObject> attached = new CRenderObject(nullptr, otherModel, nullptr, nullptr);
	// Gives the attached object a timeline of its own, so that it is more than a bare model when
	// it is saved inside the carrier.
	attached->AddEffect(50, true);
	object->AddAttachment(300, 900, attached);
	object->AddPostFilter(10, 20, CVec4(0.1f, 0.2f, 0.3f, 0.4f));

	const CObj<CRenderObject> loaded = NRenderTest::SaveAndLoad(object.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetModel(), model);
	EXPECT_EQ(loaded->GetEffect(), effect);
	ASSERT_TRUE(IsValid(loaded->GetFigure()));
	EXPECT_EQ(loaded->GetFigure()->GetAnimSet(), animSet);
	// The queue has to hold its one entry before it is indexed, or a failed load would read past
	// its end.
	ASSERT_EQ(loaded->GetFigure()->GetQueue().size(), 1u);
	EXPECT_EQ(loaded->GetFigure()->GetQueue()[0].startTime, 100u);
	EXPECT_EQ(loaded->GetFloorIndex(), 1);
	EXPECT_EQ(loaded->GetRenderFlag(), 7);
	EXPECT_TRUE(loaded->GetRenderCells() == cells);
	EXPECT_NE(dynamic_cast<CAnimationPath *>(loaded->GetTerrainData()), nullptr);
	// Both entries are saved, the implied visible one at 0 as well as the hidden one at 1000.
	ASSERT_EQ(loaded->GetVisibility().size(), 2u);
	EXPECT_EQ(loaded->GetVisibility()[1].time, 1000u);
	EXPECT_EQ(loaded->GetVisibility()[1].visible, 0);
	ASSERT_EQ(loaded->GetEffectsAt().size(), 1u);
	const CRenderObject::SPlacedEffect &placed = loaded->GetEffectsAt()[0];
	EXPECT_EQ(placed.position, CVec3(3, 4, 1));
	EXPECT_EQ(placed.angle, 0.75f);
	EXPECT_EQ(placed.time, 700u);
	EXPECT_EQ(placed.sound.GetPtr(), sound);
	// The effect and the sound are records, so they come back as the same pointers and not as
	// copies.
	EXPECT_EQ(placed.placedEffect.GetPtr(), placedEffect);
	ASSERT_EQ(loaded->GetAttachments().size(), 1u);
	EXPECT_EQ(loaded->GetAttachments()[0].startTime, 300u);
	EXPECT_EQ(loaded->GetAttachments()[0].endTime, 900u);
	// The attached object is loaded from within the carrier's save and has to be valid by itself.
	ASSERT_TRUE(IsValid(loaded->GetAttachments()[0].renderObject));
	EXPECT_EQ(loaded->GetAttachments()[0].renderObject->GetModel(), otherModel);
	ASSERT_EQ(loaded->GetPostFilters().size(), 1u);
	EXPECT_EQ(loaded->GetPostFilters()[0].filter, CVec4(0.1f, 0.2f, 0.3f, 0.4f));
	EXPECT_EQ(loaded->GetPostFilters()[0].endTime, 20u);
	EXPECT_TRUE(loaded->GetFaderDesc().useFader);
	EXPECT_TRUE(loaded->IsVisible());

	// The loaded object draws what the original draws.
	CRecordingRenderVisitor before;
	CRecordingRenderVisitor after;
	OwnerVisit(object, &before);
	OwnerVisit(loaded, &after);
	// Equal counts come first, since the loop indexes both lists by the same number.
	ASSERT_EQ(before.calls.size(), after.calls.size());
	for (size_t i = 0; i < before.calls.size(); ++i)
	{
		EXPECT_EQ(before.calls[i].kind, after.calls[i].kind);
		// Only calls of this kind are sure to carry a command. Their times are compared, and the
		// other calls just by kind.
		if (before.calls[i].kind == SRenderCall::COMMAND)
		{
			EXPECT_EQ(before.calls[i].command->GetStartTime(), after.calls[i].command->GetStartTime());
			EXPECT_EQ(before.calls[i].command->GetEndTime(), after.calls[i].command->GetEndTime());
		}
	}
}

// Floating messages wait in the world log for human players only.
TEST_F(RenderObjectTest, AMessageIsKeptForAHumanPlayerOnlyAndSavedWhole)
{
	const CObj<CRenderObject> world = Make(); // any world object can own the log
	const CObj<NWorld::CWorldLogList> log = new NWorld::CWorldLogList(world);
	const CObj<NWorld::CPlayer> human = new NWorld::CPlayer(tracker, 1, NWorld::PLAYER_HUMAN);
	const CObj<NWorld::CPlayer> computer = new NWorld::CPlayer(tracker, 2, NWorld::PLAYER_COMPUTER);
	const CObj<NWorld::CMessage> forComputer =
		new NWorld::CMessage(tracker, sound, computer, CVec3(1, 2, 3), nstl::wstring(u"+5"));
	const CObj<NWorld::CMessage> forHuman = new NWorld::CMessage(tracker, sound, human, CVec3(4, 5, 6),
		nstl::wstring(u"<color=FFffe049>+100"), nullptr, 1);
	// Commits everything made so far, so that the changed mark checked below can come only from
	// AddIfHuman.
	tracker->CommitVersion();
	log->AddIfHuman(computer, forComputer);
	EXPECT_TRUE(log->GetEntries().empty());
	// The log is marked as changed even though the computer player's message was not kept, so an
	// empty log doesn't mean an unchanged one.
	EXPECT_TRUE(tracker->IsChanged(log->GetObjectID()));
	log->AddIfHuman(human, forHuman);
	ASSERT_EQ(log->GetEntries().size(), 1u);
	// The log keeps the very message it was given, not a copy.
	EXPECT_EQ(log->GetFirst(), forHuman.GetPtr());

	// Without a tracker and a player the message can be saved by itself. The rest matches the
	// message for the human player: position, marked-up text, no icon and the flag 1.
	const CObj<NWorld::CMessage> detached =
		new NWorld::CMessage(nullptr, sound, nullptr, CVec3(4, 5, 6), nstl::wstring(u"<color=FFffe049>+100"), nullptr, 1);
	const CObj<NWorld::CMessage> loaded = NRenderTest::SaveAndLoad(detached.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetPosition(), CVec3(4, 5, 6));
	// The colour markup is kept as part of the text and is neither interpreted nor removed by
	// saving.
	EXPECT_TRUE(loaded->GetText() == nstl::wstring(u"<color=FFffe049>+100"));
	EXPECT_EQ(loaded->GetSound(), sound);
	EXPECT_EQ(loaded->GetIcon(), nullptr);
	EXPECT_EQ(loaded->GetFlag(), 1);
}
} // namespace
} // namespace NRenderObjectTest
