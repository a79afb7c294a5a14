// Parts whose geometry is still loading: accepted, kept pending and placed
// by the first update that finds their geometry; the loading count that
// asks every part for its geometry.
#include <gtest/gtest.h>

#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace NSceneLoadingTest
{
namespace
{
class CPlainMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CPlainMaterial);
};

// A geometry node that has no object until the test says its file arrived;
// it counts how often it was asked to build.
class CArrivingBox : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CArrivingBox);

public:
	bool arrived = false;
	float half = 1;
	int asked = 0;
	void Recalc() override
	{
		++asked;
		if (!arrived)
			return;
		CObj<CShapeGeometry> shape = new CShapeGeometry(CShapeGeometry::BOX, CVec3(half, half, half));
		pValue = shape->GetValue();
	}
};

// A geometry loaded without a triangle.
class CEmptyGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CEmptyGeometry);

public:
	void Recalc() override { pValue = new CObjectInfo; }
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
}
} // namespace NSceneLoadingTest
