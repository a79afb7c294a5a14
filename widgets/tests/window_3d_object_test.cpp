// The window plane of the models shown inside windows: where virtual points
// land, the placements of plain and turned models, the constant placement
// node, and what is made without a game view.
#include <gtest/gtest.h>

#include "fileio/structure_saver.h"
#include "fileio/data_stream.h"
#include "scene/records/animation_records.h"
#include "widgets/window_3d_object.h"

using namespace NWidgets;

namespace
{
struct SPointCase
{
	int32_t a, b;
	float x, y;
};

TEST(Window3DObject, VirtualPointsLandOnThePlane)
{
	EXPECT_EQ(GetWin3DPlaneWidth(), 40.0f);
	EXPECT_EQ(GetWin3DPlaneHeight(), 48.0f);
	const SPointCase cases[] = {
		{512, 384, 0, 0},
		{0, 0, -20, 24},
		{1024, 768, 20, -24},
		{1024, 0, 20, 24},
		{0, 768, -20, -24},
		{768, 192, 10, 12},
	};
	for (const SPointCase &c : cases)
	{
		const CVec2 p = MapWin3DPoint(c.a, c.b);
		EXPECT_NEAR(p.x, c.x, 1e-5f) << c.a << "," << c.b;
		EXPECT_NEAR(p.y, c.y, 1e-5f) << c.a << "," << c.b;
		// The translation carries the same point and the depth, and nothing else.
		const SFBTransform t = MakeWin3DObjTranslation(c.a, c.b, 7.5f);
		EXPECT_NEAR(t.forward.m[0][3], c.x, 1e-5f);
		EXPECT_NEAR(t.forward.m[1][3], c.y, 1e-5f);
		EXPECT_EQ(t.forward.m[2][3], 7.5f);
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 3; ++j)
				EXPECT_EQ(t.forward.m[i][j], i == j ? 1.0f : 0.0f);
		EXPECT_NEAR(t.backward.m[0][3], -c.x, 1e-5f);
		EXPECT_NEAR(t.backward.m[2][3], -7.5f, 1e-5f);
	}
}

struct SRotationCase
{
	float angleX, angleZ;
	// Where the model's own axes end up (columns of the forward matrix).
	CVec3 xAxis, yAxis, zAxis;
};

TEST(Window3DObject, TurnedModelsStandBelowTheirPointAndDeep)
{
	// No turn: only the position, 30 virtual units lower and 92 deep.
	const SFBTransform still = MakeWin3DObjRotation(512, 384, 0, 0);
	EXPECT_NEAR(still.forward.m[0][3], 0, 1e-6f);
	EXPECT_NEAR(still.forward.m[1][3], -1.875f, 1e-5f);
	EXPECT_EQ(still.forward.m[2][3], 92.0f);

	const SRotationCase cases[] = {
		{0, 0, CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1)},
		// About x by 90 degrees: y goes to z, z to -y.
		{90, 0, CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0, -1, 0)},
		// About z by 90 degrees: x goes to y.
		{0, 90, CVec3(0, 1, 0), CVec3(-1, 0, 0), CVec3(0, 0, 1)},
		// z first, then x: x -> y -> z.
		{90, 90, CVec3(0, 0, 1), CVec3(-1, 0, 0), CVec3(0, -1, 0)},
	};
	for (const SRotationCase &c : cases)
	{
		const SFBTransform t = MakeWin3DObjRotation(100, 200, c.angleX, c.angleZ);
		const CVec3 axes[3] = {c.xAxis, c.yAxis, c.zAxis};
		for (int column = 0; column < 3; ++column)
		{
			EXPECT_NEAR(t.forward.m[0][column], axes[column].x, 1e-5f) << c.angleX << " " << c.angleZ << " column " << column;
			EXPECT_NEAR(t.forward.m[1][column], axes[column].y, 1e-5f) << c.angleX << " " << c.angleZ << " column " << column;
			EXPECT_NEAR(t.forward.m[2][column], axes[column].z, 1e-5f) << c.angleX << " " << c.angleZ << " column " << column;
		}
		EXPECT_NEAR(t.forward.m[1][3], MapWin3DPoint(100, 230).y, 1e-5f);
	}
}

TEST(Window3DObject, WithoutAViewNothingIsMadeButTheNodeIs)
{
	CObj<NGScene::CCFBTransform> node = new NGScene::CCFBTransform(SFBTransform());
	CPtr<NGScene::CCFBTransform> old = node.GetPtr();
	EXPECT_EQ(CreateWin3DObjTransform(nullptr, &node, nullptr, 1024, 0, 0), nullptr);
	ASSERT_NE(node.GetPtr(), nullptr);
	EXPECT_NE(node.GetPtr(), old.GetPtr());
	EXPECT_NEAR(node->GetValue().forward.m[0][3], 20, 1e-5f);
	EXPECT_NEAR(node->GetValue().forward.m[1][3], 24, 1e-5f);

	EXPECT_EQ(CreateWin3DObj(nullptr, nullptr, 0, 0, 0), nullptr);
	CObj<NGScene::CCFBTransform> viewNode;
	CObj<NAnimation::CSkeletonAnimator> animator;
	EXPECT_EQ(MakeWin3DObjView(nullptr, &viewNode, nullptr, &animator, nullptr, 0, 768, 0), nullptr);
	ASSERT_NE(viewNode.GetPtr(), nullptr);
	EXPECT_NEAR(viewNode->GetValue().forward.m[1][3], -24, 1e-5f);
	EXPECT_EQ(animator.GetPtr(), nullptr);
}

TEST(Window3DObject, ConstantNodeKeepsItsVersion)
{
	SFBTransform value = MakeWin3DObjTranslation(10, 20, 3);
	CObj<NGScene::CCFBTransform> made = new NGScene::CCFBTransform(value);
	EXPECT_EQ(made->GetVersion(), 2);
	EXPECT_FALSE(made->NeedUpdate());
	made->DestroyContents();
	EXPECT_EQ(made->GetVersion(), 1);
	EXPECT_EQ(made->GetValue().forward.m[2][3], 3.0f);
}

TEST(Window3DObject, EmptyAnimationSetPlaysNothing)
{
	CObj<NDb::SAnimSet> set = new NDb::SAnimSet;
	EXPECT_EQ(PlayWin3DObjAnimation(nullptr, set, 0, 0), 0);
}
} // namespace
