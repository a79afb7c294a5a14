// The scene slice without a device: the 65,535-vertex block split, the
// combined parts of a cell (the 257th part starts a second one), bounds on
// floats, and a scene saved and loaded with its parts and lights.
#include <gtest/gtest.h>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

using namespace NGScene;

// Parts are placed in order. The first three add up to 30000 + 30000 + 5535 = 65535 and fill block
// 0, so the single vertex opens block 1 and the 40000 follow it from vertex 1.
TEST(SceneBlocks, PartsNeverStraddleABlock)
{
	int32_t blocks = 0;
	const auto places = PlaceInBlocks({30000, 30000, 5535, 1, 40000}, &blocks);
	EXPECT_EQ(blocks, 2);
	EXPECT_EQ(places[0].block, 0);
	EXPECT_EQ(places[1].firstVertex, 30000);
	EXPECT_EQ(places[2].block, 0); // 65,535 vertices fit in a block, 65,536 do not
	EXPECT_EQ(places[2].firstVertex, 60000);
	EXPECT_EQ(places[3].block, 1);
	EXPECT_EQ(places[3].firstVertex, 0);
	EXPECT_EQ(places[4].block, 1);
	EXPECT_EQ(places[4].firstVertex, 1);

	// A part of exactly the limit is accepted and fills its block, leaving no room for even one
	// more vertex.
	const auto exact = PlaceInBlocks({65535, 1}, &blocks);
	EXPECT_EQ(blocks, 2);
	EXPECT_EQ(exact[1].block, 1);
}

TEST(SceneBlocks, OversizedPartIsRefusedWithAMessage)
{
	// The console is shared, so lines left by earlier tests are read away first. Otherwise the
	// line checked below might not be the one from this placement.
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
	{
	}
	int32_t blocks = 0;
	const auto places = PlaceInBlocks({10, 70000, 20}, &blocks);
	// Block -1 marks a part without a place, which a caller must check before using firstVertex.
	// The refused part takes up no room: the 20 vertices after it start at 10, right behind the
	// first part.
	EXPECT_EQ(places[1].block, -1);
	EXPECT_EQ(places[2].block, 0);
	EXPECT_EQ(places[2].firstVertex, 10);
	const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(line, nullptr);
	EXPECT_NE(std::string(line).find("65,535"), std::string::npos);
}

TEST(SceneParts, The257thPartStartsASecondCombinedPart)
{
	CObj<CGameView> view = new CGameView;
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(100.5f, 100.5f, 1));
	// All the shapes share one place and size, so they fall into the same cell and only the count
	// can split them.
	for (int i = 0; i < 257; ++i)
		view->CreateShape(CShapeGeometry::BOX, CVec3(0.2f, 0.2f, 0.2f), placement, 0xFFFFFFFFu);
	CVolumeNode *cell = view->GetScene()->GetRoot()->FindCell(CVec3(100.5f, 100.5f, 1), 0.3f);
	ASSERT_EQ(cell->staticParts.otherParts.size(), 2u);
	EXPECT_EQ(static_cast<CMeshCombiner *>(cell->staticParts.otherParts[0].GetPtr())->GetPartCount(), 256);
	EXPECT_EQ(static_cast<CMeshCombiner *>(cell->staticParts.otherParts[1].GetPtr())->GetPartCount(), 1);
	// The cell lists the two combined parts here, not the 257 shapes.
	EXPECT_EQ(cell->staticParts.allParts.size(), 2u);
}

// In x the boxes reach from -6 to 4, which gives centre -1 and half-size 5. In y they reach from
// -6 to 5, so the half-size is 5.5, a value that whole-number arithmetic would lose.
TEST(SceneParts, CombinedBoundIsComputedOnFloats)
{
	CObj<CMeshCombiner> combiner = new CMeshCombiner;
	SFBTransform a, b;
	MakeFBTransformPos(&a, CVec3(-5, -5, -5));
	MakeFBTransformPos(&b, CVec3(3, 4, 5));
	combiner->AddPart(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(a), 0));
	combiner->AddPart(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(b), 0));
	const SBound bound = combiner->GetBound();
	EXPECT_FLOAT_EQ(bound.centre.x, -1);
	EXPECT_FLOAT_EQ(bound.centre.z, 0);
	EXPECT_FLOAT_EQ(bound.halfSize.x, 5);
	EXPECT_FLOAT_EQ(bound.halfSize.y, 5.5f);
	EXPECT_FLOAT_EQ(bound.halfSize.z, 6);
}

TEST(SceneParts, CombinerLightsItsPartsPerVertex)
{
	CObj<CGScene> scene = new CGScene;
	scene->SetSun(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.1f, 0.1f, 0.1f), CVec3(0, 0, -1));
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(10, 10, 2));
	CObj<CStaticPart> part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFF0000u);
	scene->AddStaticPart(part);
	// The cell depends on size as well as position. The length of (1, 1, 1), about 1.73, is the
	// box's half diagonal, so the lookup ends at the cell the part was put in.
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(10, 10, 2), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	CMeshCombiner *combiner = static_cast<CMeshCombiner *>(cell->staticParts.otherParts[0].GetPtr());
	AdvanceFrameRing();
	combiner->Update(scene->GetLightState());
	// A box has four vertices for each of its six faces, 24 in all.
	EXPECT_EQ(combiner->GetVertexCount(), 24);
	EXPECT_EQ(combiner->GetBlockCount(), 1);
}

// The scene refers to its parts plainly: a part whose owner lets it go
// leaves its combined part at the next update (its vertices with it) and
// the scene's part list at the next maintenance.
TEST(SceneParts, APartItsOwnerLetsGoLeavesTheCombinedPartAndTheScene)
{
	CObj<CGScene> scene = new CGScene;
	scene->SetSun(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.1f, 0.1f, 0.1f), CVec3(0, 0, -1));
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(10, 10, 2));
	CObj<CStaticPart> kept = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFF0000u);
	CObj<CStaticPart> released = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFF00FF00u);
	scene->AddStaticPart(kept);
	scene->AddStaticPart(released);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(10, 10, 2), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	CMeshCombiner *combiner = static_cast<CMeshCombiner *>(cell->staticParts.otherParts[0].GetPtr());
	AdvanceFrameRing();
	combiner->Update(scene->GetLightState());
	EXPECT_EQ(combiner->GetVertexCount(), 48);
	EXPECT_EQ(scene->GetPartCount(), 2);

	// This was the last reference. Nobody tells the combiner; it finds the part gone when it
	// updates.
	released = nullptr;
	AdvanceFrameRing();
	combiner->Update(scene->GetLightState());
	EXPECT_EQ(combiner->GetPartCount(), 1);
	EXPECT_EQ(combiner->GetPart(0), kept.GetPtr());
	EXPECT_EQ(combiner->GetVertexCount(), 24);
	// The part list is cleaned at maintenance and not on every update, so enough updates are run
	// to pass one.
	for (int frame = 0; frame < 40; ++frame)
		scene->UpdateParts();
	EXPECT_EQ(scene->GetPartCount(), 1);

	// UpdateParts is left out from here on: it is where empty cells are pruned, and combiner is
	// only a plain pointer into the cell.
	kept = nullptr;
	AdvanceFrameRing();
	combiner->Update(scene->GetLightState());
	EXPECT_EQ(combiner->GetPartCount(), 0);
	EXPECT_FALSE(combiner->HoldsParts());
	EXPECT_EQ(combiner->GetVertexCount(), 0);
}

TEST(SceneParts, SceneSavedAndLoadedKeepsPartsCellsAndLights)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbient(CVec3(0.2f, 0.2f, 0.25f), CVec3(0.9f, 0.85f, 0.8f), CVec3(0.3f, 0.2f, -1));
	CObj<CPointLight> light = view->GetScene()->AddPointLight(CVec3(50, 50, 5), 20, CVec3(1, 0.5f, 0.2f));
	for (int i = 0; i < 40; ++i)
	{
		SFBTransform placement;
		// For i = 1 this gives (7, 13, 1), the place looked up after loading.
		MakeFBTransformPos(&placement, CVec3(static_cast<float>(i * 7 % 200), static_cast<float>(i * 13 % 200), 1));
		view->CreateShape(i % 2 ? CShapeGeometry::SPHERE : CShapeGeometry::BOX, CVec3(1, 1, 1), placement, 0xFF00FF00u);
	}
	// A skinned static part waits for skinning; it is saved with the scene.
	SBound fixed;
	// The fixed bound differs from the geometry's own, so finding radius 3 and half-size 2 again
	// shows that it was saved and not worked out anew.
	fixed.centre = CVec3(20, 30, 2);
	fixed.radius = 3;
	fixed.halfSize = CVec3(1, 2, 2);
	view->GetScene()->AddStaticAnimatedPart(new CStaticAnimatedPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), nullptr, nullptr, fixed, 0xFFFFFFFFu));
	CMemoryStream stream;
	{
		// The block ends the writer's life before the stream is rewound and read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &view);
		// The scene refers to its lights plainly, so the light is saved under its own number as
		// well. Loading it into loadedLight gives it a holder.
		saver->AddObj(2, &light);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<CGameView> loaded;
	CObj<CPointLight> loadedLight;
	saver->AddObj(1, &loaded);
	saver->AddObj(2, &loadedLight);
	ASSERT_TRUE(loaded);
	ASSERT_TRUE(loadedLight);
	// The skinned part is not among these 40; it is counted apart as pending.
	EXPECT_EQ(loaded->GetScene()->GetPartCount(), 40);
	ASSERT_EQ(loaded->GetScene()->GetPendingSkinnedCount(), 1);
	CStaticAnimatedPart *skinned = loaded->GetScene()->GetPendingSkinned(0);
	ASSERT_TRUE(skinned);
	EXPECT_EQ(skinned->GetBound().radius, 3.0f);
	EXPECT_EQ(skinned->GetBound().halfSize.y, 2.0f);
	EXPECT_TRUE(skinned->GetBoneMatrices().empty());
	ASSERT_TRUE(skinned->GetGeometry());
	// Two triangles for each of the box's six faces: the geometry can be used again after loading.
	EXPECT_EQ(skinned->GetGeometry()->triangleCount, 12);
	CVolumeNode *cell = loaded->GetScene()->GetRoot()->FindCell(CVec3(7, 13, 1), Length(CVec3(1, 1, 1)));
	EXPECT_EQ(cell->staticParts.otherParts.size(), 1u);
	AdvanceFrameRing();
	// The light state is refreshed before its value is read, as the loaded lights and sun only
	// show in a refreshed one.
	loaded->GetScene()->GetLightState()->Refresh();
	EXPECT_EQ(loaded->GetScene()->GetLightState()->GetValue().staticLights.size(), 1u);
	// The sun was given an x of 0.3, so a direction with x at 0 would mean it was lost in saving.
	EXPECT_NE(loaded->GetScene()->GetLightState()->GetValue().direction.v[0], 0);
	// The light's holder lets it go: the next check lights without it.
	loadedLight = nullptr;
	// The reader goes together with the light's holder: if it still kept the loaded objects, the
	// light would live on and be counted below.
	saver = nullptr;
	AdvanceFrameRing();
	loaded->GetScene()->GetLightState()->Refresh();
	EXPECT_EQ(loaded->GetScene()->GetLightState()->GetValue().staticLights.size(), 0u);
}

// The view's call takes the radius last, while the scene's takes it second. Zero and negative
// radii both answer null, so a caller has to check the result.
TEST(SceneParts, ARadiusNotAboveZeroMakesNoLight)
{
	CObj<CGameView> view = new CGameView;
	EXPECT_EQ(view->AddPointLight(CVec3(1, 1, 1), CVec3(0, 0, 1), 0), nullptr);
	EXPECT_EQ(view->AddPointLight(CVec3(1, 1, 1), CVec3(0, 0, 1), -2), nullptr);
	CObj<CPointLight> light = view->AddPointLight(CVec3(1, 1, 1), CVec3(0, 0, 1), 2);
	EXPECT_TRUE(light);
}

namespace
{
// A geometry node whose resource never becomes ready.
class CNeverGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CNeverGeometry);

public:
	int recalcs = 0;
	void Recalc() override { ++recalcs; }
};
} // namespace

TEST(SceneParts, GeometryThatNeverArrivesIsSkippedNotWaitedFor)
{
	CObj<CMeshCombiner> combiner = new CMeshCombiner;
	SFBTransform placement;
	CObj<CNeverGeometry> never = new CNeverGeometry;
	combiner->AddPart(new CStaticPart(never, new CCFBTransform(placement), 0));
	combiner->AddPart(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0));
	// The missing geometry comes first, so the 24 vertices also prove that the box behind it is
	// still built. No light state is given, and the update must manage without one.
	combiner->Update(nullptr);
	EXPECT_EQ(combiner->GetVertexCount(), 24);
	EXPECT_LE(never->recalcs, 3); // asked a bounded number of times, then reported as nothing to draw
}

namespace
{
// Where a dynamic part is: in the static holder, in the moving holder, or nowhere.
enum EHeld
{
	HELD_NOWHERE,
	HELD_MOVING,
	HELD_STATIC,
};
// Looks for the part's own combiner in the cell's static list, then in the moving one. A combiner
// that has been emptied may still be listed, so it counts only while it holds parts.
EHeld Held(CDynamicPart *part, CVolumeNode *cell)
{
	for (auto &c : cell->staticParts.otherParts)
		if (c.GetPtr() == part->GetCombiner() && static_cast<CMeshCombiner *>(c.GetPtr())->GetPartCount() > 0)
			return HELD_STATIC;
	for (auto &c : cell->movingParts.otherParts)
		if (c.GetPtr() == part->GetCombiner() && static_cast<CMeshCombiner *>(c.GetPtr())->GetPartCount() > 0)
			return HELD_MOVING;
	return HELD_NOWHERE;
}
} // namespace

TEST(SceneParts, DynamicPartSettlesOnItsThirdStillFrameAndFollowsItsTransform)
{
	CObj<CGScene> scene = new CGScene;
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(60, 60, 2));
	CObj<CCFBTransform> transform = new CCFBTransform(placement);
	CObj<CDynamicPart> part = new CDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), transform, 0xFFFFFFFFu, false);
	// The last argument keeps this part from settling. It shares the transform with the other
	// part, so that flag alone accounts for the difference between them.
	CObj<CDynamicPart> restless = new CDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), transform, 0xFFFFFFFFu, true);
	scene->AddDynamicPart(part);
	scene->AddDynamicPart(restless);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(60, 60, 2), Length(CVec3(1, 1, 1)));
	// Frame by frame: the first places it moving, the fourth (third without change) settles it.
	const EHeld expected[] = {HELD_MOVING, HELD_MOVING, HELD_MOVING, HELD_STATIC, HELD_STATIC};
	for (EHeld held : expected)
	{
		// One turn of this loop stands for one frame: the ring moves on first, then the scene
		// compares the transforms and moves parts between the holders.
		AdvanceFrameRing();
		scene->UpdateParts();
		EXPECT_EQ(Held(part, cell), held);
		EXPECT_EQ(Held(restless, cell), HELD_MOVING);
	}
	EXPECT_TRUE(part->IsSettled());

	// Moved far: placed moving in the new cell at once, gone from the old one.
	MakeFBTransformPos(&placement, CVec3(300, 200, 2));
	transform->SetValue(placement);
	// Raising the version goes with setting the value, so that the next update notices the move.
	transform->IncrementVersion();
	AdvanceFrameRing();
	scene->UpdateParts();
	CVolumeNode *there = scene->GetRoot()->FindCell(CVec3(300, 200, 2), Length(CVec3(1, 1, 1)));
	// The old cell is now empty but can still be read through its plain pointer: this is the sixth
	// update, and empty cells are pruned on the 31st.
	EXPECT_EQ(Held(part, cell), HELD_NOWHERE);
	EXPECT_EQ(Held(part, there), HELD_MOVING);
	// Asked for again after the move, because the part now belongs to a combiner of the new cell.
	CMeshCombiner *combiner = part->GetCombiner();
	ASSERT_TRUE(combiner);
	combiner->Update(scene->GetLightState());
	EXPECT_EQ(combiner->GetVertexCount(), 48); // both parts' boxes, at the new place
	EXPECT_NEAR(combiner->GetBound().centre.x, 300.0f, 1e-3f);
}
