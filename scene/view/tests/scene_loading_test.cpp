// Parts whose geometry is still loading: accepted, kept pending and placed
// by the first update that finds their geometry; the loading count that
// asks every part for its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "scene/view/tests/arriving_geometry.h"

using namespace NGScene;
using namespace NGScene::NTest;

namespace NSceneLoadingTest
{
namespace
{
// A geometry loaded without a triangle.
class CEmptyGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CEmptyGeometry);

public:
	void Recalc() override { pValue = new CObjectInfo; }
};

// A geometry whose file arrives after it was asked for it a number of times.
class CSlowBox : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CSlowBox);

public:
	int asksNeeded = 1;
	void Recalc() override
	{
		if (--asksNeeded > 0)
			return;
		CObj<CShapeGeometry> shape = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1));
		pValue = shape->GetValue();
	}
};

class CProgress : public ILoadingProgress
{
	OBJECT_NOCOPY_METHODS(CProgress);

public:
	std::vector<int32_t> totals, remaining;
	void SetTotal(int32_t total) override { totals.push_back(total); }
	void SetRemaining(int32_t left) override { remaining.push_back(left); }
};

class CCounting : public ILoadingCounter
{
public:
	int reports = 0;
	void Report() override { ++reports; }
};

constexpr uint32_t SOLID = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;

SFBTransform At(const CVec3 &position)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return placement;
}
} // namespace

TEST(SceneLoading, APartWhoseGeometryIsLoadingWaitsAndIsPlacedWhenItArrives)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	SPartInfo info;
	info.flags = SOLID;
	CObj<CArrivingBox> loading = new CArrivingBox;
	CObj<CStaticPart> part = scene->CreateSimplePart(loading, material, At(CVec3(20, 20, 0)), info);
	ASSERT_TRUE(part);
	EXPECT_EQ(scene->GetPendingStaticCount(), 1);
	EXPECT_EQ(part->GetCombinedPart(), nullptr);
	AdvanceFrameRing();
	scene->UpdateParts();
	EXPECT_EQ(scene->GetPendingStaticCount(), 1);
	EXPECT_EQ(part->GetCombinedPart(), nullptr);

	loading->arrived = true;
	AdvanceFrameRing();
	scene->UpdateParts();
	EXPECT_EQ(scene->GetPendingStaticCount(), 0);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(20, 20, 0), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	EXPECT_EQ(part->GetCombinedPart(), cell->staticParts.otherParts[0].GetPtr());

	// A pending part let go before its geometry came is dropped unplaced.
	CObj<CArrivingBox> late = new CArrivingBox;
	CObj<CStaticPart> gone = scene->CreateSimplePart(late, material, At(CVec3(60, 60, 0)), info);
	ASSERT_TRUE(gone);
	gone = nullptr;
	late->arrived = true;
	AdvanceFrameRing();
	scene->UpdateParts();
	EXPECT_EQ(scene->GetPendingStaticCount(), 0);
	EXPECT_EQ(scene->GetRoot()->FindCell(CVec3(60, 60, 0), Length(CVec3(1, 1, 1)))->staticParts.otherParts.size(), 0u);
}

TEST(SceneLoading, EmptyGeometryIsRefusedAndNonePartsLieWhereTheirGeometryIs)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	SPartInfo info;
	info.flags = SOLID;
	CObj<CPtrFuncBase<CObjectInfo>> empty = new CEmptyGeometry;
	EXPECT_EQ(scene->CreateSimplePart(empty, material, At(CVec3(20, 20, 0)), info), nullptr);
	EXPECT_EQ(scene->CreateNonePart(empty, material, info), nullptr);
	EXPECT_EQ(scene->CreateNonePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), nullptr, info), nullptr);

	CObj<CStaticPart> world = scene->CreateNonePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, info);
	ASSERT_TRUE(world);
	EXPECT_EQ(NClassRegistry::GetClassId(world), 0x02662160u);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(0, 0, 0), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	float fraction = 0;
	EXPECT_TRUE(scene->Trace(SSelectionMask(), CVec3(0, 0, 5), CVec3(0, 0, -10), &fraction, nullptr, 1, nullptr, nullptr));
	EXPECT_NEAR(fraction, 0.4f, 1e-6f);
}

TEST(SceneLoading, TheLoadingCountAsksEveryPartForItsGeometry)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	SPartInfo info;
	info.flags = SOLID;
	CObj<CArrivingBox> placed = new CArrivingBox, pending = new CArrivingBox, moving = new CArrivingBox;
	placed->arrived = true;
	CObj<CStaticPart> a = scene->CreateSimplePart(placed, material, At(CVec3(20, 20, 0)), info);
	CObj<CStaticPart> b = scene->CreateSimplePart(pending, material, At(CVec3(30, 20, 0)), info);
	CObj<CDynamicPart> c = scene->CreateDynamicPart(moving, material, new CCFBTransform(At(CVec3(40, 20, 0))), info);
	ASSERT_TRUE(a && b && c);
	const int askedBefore = pending->asked;
	EXPECT_EQ(scene->CountLoading(nullptr), 3);
	EXPECT_GT(pending->asked, askedBefore);
	CCounting counter;
	AdvanceFrameRing();
	EXPECT_EQ(scene->CountLoading(&counter), 3);
	EXPECT_EQ(counter.reports, 3);
	EXPECT_TRUE(scene->IsPrecachePending());
	scene->SetPrecachePending(false);
	EXPECT_FALSE(scene->IsPrecachePending());

	// A moving part that settled among the still parts of its cell is still counted once.
	moving->arrived = pending->arrived = true;
	for (int frame = 0; frame < 5; ++frame)
	{
		AdvanceFrameRing();
		scene->UpdateParts();
	}
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(40, 20, 0), std::sqrt(3.0f));
	ASSERT_EQ(cell->staticParts.allParts.size(), 1u);
	ASSERT_EQ(cell->staticParts.allParts.front().GetPtr(), c->GetCombinedPart());
	CCounting settled;
	EXPECT_EQ(scene->CountLoading(&settled), 3);
	EXPECT_EQ(settled.reports, 3);
}
// The frame's precache wait: the parts whose files come after a few asks are
// all loaded and placed before the frame goes on, the receiver told the
// total and what remained; a geometry that never comes does not hang it.
TEST(SceneLoading, ThePrecacheWaitLoadsEveryPartAndTellsItsProgress)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	SPartInfo info;
	info.flags = SOLID;
	CObj<CSlowBox> slowStill = new CSlowBox, slowMoving = new CSlowBox;
	slowStill->asksNeeded = 4;
	slowMoving->asksNeeded = 3;
	CObj<CStaticPart> still = scene->CreateSimplePart(slowStill, material, At(CVec3(20, 20, 0)), info);
	CObj<CDynamicPart> moving = scene->CreateDynamicPart(slowMoving, material, new CCFBTransform(At(CVec3(40, 20, 0))), info);
	ASSERT_TRUE(still && moving);
	ASSERT_EQ(scene->GetPendingStaticCount(), 1);
	CObj<CProgress> progress = new CProgress;
	view->SetLoadingProgress(nullptr, nullptr, progress);
	AdvanceFrameRing();
	scene->WaitForPrecache();
	EXPECT_FALSE(scene->IsPrecachePending());
	EXPECT_EQ(scene->GetPendingStaticCount(), 0);
	EXPECT_NE(still->GetCombinedPart(), nullptr);
	EXPECT_EQ(progress->totals, std::vector<int32_t>({2}));
	ASSERT_FALSE(progress->remaining.empty());
	// What remains only falls, and the last word before the end is one part.
	for (size_t i = 1; i < progress->remaining.size(); ++i)
		EXPECT_LE(progress->remaining[i], progress->remaining[i - 1]);
	EXPECT_LE(progress->remaining.front(), 2);
	EXPECT_EQ(progress->remaining.back(), 1);

	// Not pending: a part made now is not waited for.
	CObj<CSlowBox> later = new CSlowBox;
	later->asksNeeded = 20;
	CObj<CStaticPart> next = scene->CreateSimplePart(later, material, At(CVec3(60, 20, 0)), info);
	AdvanceFrameRing();
	scene->WaitForPrecache();
	EXPECT_EQ(scene->GetPendingStaticCount(), 1);
	EXPECT_EQ(progress->totals.size(), 1u);
	// The view asks for the wait again.
	view->SetPrecachePending(true);
	scene->WaitForPrecache();
	EXPECT_EQ(scene->GetPendingStaticCount(), 0);
	EXPECT_FALSE(scene->IsPrecachePending());

	// A geometry that never arrives: the wait gives up, the part stays
	// pending and so does the precache.
	CObj<CSlowBox> never = new CSlowBox;
	never->asksNeeded = 1 << 30;
	CObj<CStaticPart> broken = scene->CreateSimplePart(never, material, At(CVec3(80, 20, 0)), info);
	view->SetPrecachePending(true);
	scene->WaitForPrecache();
	EXPECT_EQ(scene->GetPendingStaticCount(), 1);
	EXPECT_TRUE(scene->IsPrecachePending());
}
} // namespace NSceneLoadingTest
