// Skinned parts in the scene: a part waits until its geometry is there, is
// then placed once in the moving holder of its bound's cell, and its combined
// part takes its vertices blended over the bones again whenever the bones
// move; positions are checked against a blend in double precision, normals
// against the turned direction. Bones a skin names but the skeleton lacks
// leave the rest pose.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "scene/animation/skin_nodes.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace
{
// A geometry node holding a fixed object (null until it is given one).
class CHeldGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CHeldGeometry);

public:
	void Give(CObjectInfo *info) { pValue = info; }
	void Recalc() override {}
};

// Bone matrices set from outside, as an animator's bind would give them.
class CSetBones : public CFuncBase<nstl::vector<SHMatrix>>
{
	OBJECT_NOCOPY_METHODS(CSetBones);

public:
	void Set(const nstl::vector<SHMatrix> &bones)
	{
		SetValue(bones);
		IncrementVersion();
	}
};

// A bound moved from outside, as an animated bound would move.
class CSetBound : public CFuncBase<SBound>
{
	OBJECT_NOCOPY_METHODS(CSetBound);

public:
	void Set(const SBound &bound)
	{
		SetValue(bound);
		IncrementVersion();
	}
};

SSkinWeights Skin(uint8_t boneA, float weightA, uint8_t boneB, float weightB)
{
	SSkinWeights skin;
	skin.bones[0] = boneA;
	skin.weights[0] = weightA;
	skin.bones[1] = boneB;
	skin.weights[1] = weightB;
	return skin;
}

// A triangle: the first corner on bone 0, the second halfway between bones
// 0 and 1, the third on bone 1; every normal along +x.
CObjectInfo *MakeTriangle(uint8_t secondBone)
{
	CMeshData mesh;
	const CVec3 corners[3] = {CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1)};
	for (const CVec3 &corner : corners)
	{
		SMeshVertex vertex;
		vertex.position = corner;
		vertex.normal = CVec3(1, 0, 0);
		mesh.vertices.push_back(vertex);
	}
	mesh.skinWeights.push_back(Skin(0, 1, 0, 0));
	mesh.skinWeights.push_back(Skin(0, 0.5f, secondBone, 0.5f));
	mesh.skinWeights.push_back(Skin(secondBone, 1, 0, 0));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	CObjectInfo *info = new CObjectInfo;
	EXPECT_TRUE(mesh.Build(info, false, 16));
	return info;
}

SHMatrix TurnAboutZ(float degrees, const CVec3 &move)
{
	const float a = degrees * 3.14159265f / 180.0f;
	SHMatrix m = SHMatrix::Translation(move);
	m.m[0][0] = std::cos(a);
	m.m[0][1] = -std::sin(a);
	m.m[1][0] = std::sin(a);
	m.m[1][1] = std::cos(a);
	return m;
}

// rows 0 to 2 of m applied to (p, 1) in double precision.
void AddMoved(const SHMatrix &m, const CVec3 &p, double weight, double out[3])
{
	for (int r = 0; r < 3; ++r)
		out[r] += weight * (double(m.m[r][0]) * p.x + double(m.m[r][1]) * p.y + double(m.m[r][2]) * p.z + double(m.m[r][3]));
}

CVec3 UnpackNormal(uint32_t packed)
{
	auto f = [](uint32_t b) { return (static_cast<int>(b & 0xFF) - 128) / 127.0f; };
	return CVec3(f(packed >> 16), f(packed >> 8), f(packed));
}

class SkinnedPartsTest : public testing::Test
{
protected:
	CObj<CGameView> view = new CGameView;
	CObj<CHeldGeometry> geometry = new CHeldGeometry;
	CObj<CSetBones> bones = new CSetBones;
	CObj<CMMXAnimationMatrices> compact = new CMMXAnimationMatrices(bones);
	SBound bound{CVec3(5, 2, 0), 8, CVec3(6, 6, 2)};

	void SetUp() override { view->SetAmbient(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0, 0, -1)); }
	CStaticAnimatedPart *AddPart()
	{
		CStaticAnimatedPart *part = new CStaticAnimatedPart(geometry, bones, compact, bound, 0xFFFFFFFFu);
		view->GetScene()->AddStaticAnimatedPart(part);
		return part;
	}
	// The frame's update, then the vertices of the one combined part of the bound's cell.
	const std::vector<NGfx::SGeomVecFull> *Frame()
	{
		AdvanceFrameRing();
		view->GetScene()->UpdateParts();
		CVolumeNode *cell = view->GetScene()->GetRoot()->FindCell(bound.centre, bound.radius);
		if (cell->movingParts.otherParts.size() != 1)
			return nullptr;
		CMeshCombiner *combiner = dynamic_cast<CMeshCombiner *>(cell->movingParts.otherParts[0].GetPtr());
		if (!combiner)
			return nullptr;
		combiner->Update(view->GetScene()->GetLightState());
		if (combiner->GetBlockCount() != 1)
			return nullptr;
		return &dynamic_cast<CBlockVertices *>(combiner->GetBlockGeometry(0).nodes[0].GetPtr())->GetVertices();
	}
};

TEST_F(SkinnedPartsTest, APartIsPlacedOnceItsGeometryIsThereAndFollowsItsBones)
{
	const nstl::vector<SHMatrix> first = {SHMatrix::Translation(CVec3(10, 0, 0)), TurnAboutZ(90, CVec3(0, 5, 0))};
	bones->Set(first);
	AddPart();
	// No geometry yet: the part waits.
	EXPECT_EQ(Frame(), nullptr);
	EXPECT_EQ(view->GetScene()->GetPendingSkinnedCount(), 1);

	geometry->Give(MakeTriangle(1));
	const CVec3 rest[3] = {CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1)};
	const double weights[3][2] = {{1, 0}, {0.5, 0.5}, {0, 1}};
	for (const nstl::vector<SHMatrix> &pose : {first, nstl::vector<SHMatrix>{TurnAboutZ(-30, CVec3(1, 2, 3)), TurnAboutZ(45, CVec3(-4, 0, 2))}})
	{
		bones->Set(pose);
		const std::vector<NGfx::SGeomVecFull> *vertices = Frame();
		ASSERT_NE(vertices, nullptr);
		EXPECT_EQ(view->GetScene()->GetPendingSkinnedCount(), 0);
		ASSERT_EQ(vertices->size(), 3u);
		for (int v = 0; v < 3; ++v)
		{
			double expected[3] = {0, 0, 0};
			AddMoved(pose[0], rest[v], weights[v][0], expected);
			AddMoved(pose[1], rest[v], weights[v][1], expected);
			EXPECT_NEAR((*vertices)[v].pos.x, expected[0], 1e-5) << v;
			EXPECT_NEAR((*vertices)[v].pos.y, expected[1], 1e-5) << v;
			EXPECT_NEAR((*vertices)[v].pos.z, expected[2], 1e-5) << v;
		}
		// The first corner's normal turns with bone 0, the last one's with bone 1.
		for (int v : {0, 2})
		{
			const SHMatrix &m = pose[v == 0 ? 0 : 1];
			const CVec3 turned = UnpackNormal((*vertices)[v].normal);
			EXPECT_NEAR(turned.x, m.m[0][0], 0.03f) << v;
			EXPECT_NEAR(turned.y, m.m[1][0], 0.03f) << v;
			EXPECT_NEAR(turned.z, m.m[2][0], 0.03f) << v;
		}
	}
}

TEST_F(SkinnedPartsTest, BonesTheSkeletonLacksLeaveTheRestPose)
{
	bones->Set({SHMatrix::Translation(CVec3(10, 0, 0)), SHMatrix::Translation(CVec3(0, 5, 0))});
	geometry->Give(MakeTriangle(7));
	AddPart();
	const std::vector<NGfx::SGeomVecFull> *vertices = Frame();
	ASSERT_NE(vertices, nullptr);
	ASSERT_EQ(vertices->size(), 3u);
	EXPECT_EQ((*vertices)[0].pos.x, 1.0f);
	EXPECT_EQ((*vertices)[1].pos.y, 1.0f);
	EXPECT_EQ((*vertices)[2].pos.z, 1.0f);
}
// A part whose bound follows a node is placed by the node's value and placed
// again in the cell of its new value when the node moves.
TEST_F(SkinnedPartsTest, APartFollowingABoundNodeMovesToTheCellOfTheNewBound)
{
	bones->Set({SHMatrix::Identity(), SHMatrix::Identity()});
	geometry->Give(MakeTriangle(1));
	CObj<CSetBound> node = new CSetBound;
	node->Set(SBound{CVec3(2, 2, 1), 2, CVec3(1, 1, 1)});
	CObj<CAnimatedPart> part = new CAnimatedPart(geometry, bones, compact, node, 0xFFFFFFFFu);
	view->GetScene()->AddAnimatedPart(part);
	AdvanceFrameRing();
	view->GetScene()->UpdateParts();
	CVolumeNode *root = view->GetScene()->GetRoot();
	CVolumeNode *first = root->FindCell(CVec3(2, 2, 1), 2);
	ASSERT_EQ(first->movingParts.otherParts.size(), 1u);
	CCombinedPart *before = first->movingParts.otherParts[0].GetPtr();
	EXPECT_EQ(part->GetCombinedPart(), before);

	// Unmoved: it stays.
	AdvanceFrameRing();
	view->GetScene()->UpdateParts();
	EXPECT_EQ(part->GetCombinedPart(), before);

	node->Set(SBound{CVec3(300, 400, 1), 2, CVec3(1, 1, 1)});
	AdvanceFrameRing();
	view->GetScene()->UpdateParts();
	CVolumeNode *second = root->FindCell(CVec3(300, 400, 1), 2);
	ASSERT_NE(second, first);
	ASSERT_EQ(second->movingParts.otherParts.size(), 1u);
	EXPECT_EQ(part->GetCombinedPart(), second->movingParts.otherParts[0].GetPtr());
	EXPECT_FALSE(before->HoldsParts());
}

// An animated part moves while its bones move, settles after four frames
// whose bones were examined unchanged, and is drawn nowhere without geometry.
TEST_F(SkinnedPartsTest, AnAnimatedPartSettlesWhenItsBonesStopAndLeavesWithoutGeometry)
{
	bones->Set({SHMatrix::Identity(), SHMatrix::Identity()});
	geometry->Give(MakeTriangle(1));
	CObj<CSetBound> node = new CSetBound;
	node->Set(SBound{CVec3(2, 2, 1), 2, CVec3(1, 1, 1)});
	CObj<CAnimatedPart> part = new CAnimatedPart(geometry, bones, compact, node, 0xFFFFFFFFu);
	CGScene *scene = view->GetScene();
	scene->AddAnimatedPart(part);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(2, 2, 1), 2);
	// The draw examines the bones of every drawn part once a frame.
	auto frame = [&](bool examine) {
		AdvanceFrameRing();
		scene->UpdateParts();
		if (examine)
			bones->Refresh();
	};
	frame(true);
	ASSERT_EQ(cell->movingParts.otherParts.size(), 1u);
	EXPECT_EQ(part->GetCombinedPart(), cell->movingParts.otherParts[0].GetPtr());
	// Frames nobody draws keep it where it is.
	for (int i = 0; i < 6; ++i)
		frame(false);
	EXPECT_EQ(part->GetPlacementState(), 1);
	for (int i = 0; i < 4; ++i)
		frame(true);
	EXPECT_EQ(part->GetPlacementState(), 1);
	frame(true);
	EXPECT_EQ(part->GetPlacementState(), 0);
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	EXPECT_EQ(part->GetCombinedPart(), cell->staticParts.otherParts[0].GetPtr());
	// The bones move again: back to the moving holder.
	bones->Set({SHMatrix::Translation(CVec3(0.1f, 0, 0)), SHMatrix::Identity()});
	frame(true);
	EXPECT_EQ(part->GetPlacementState(), 1);
	EXPECT_EQ(part->GetCombinedPart(), cell->movingParts.otherParts[0].GetPtr());
	// Without a geometry it leaves its combined part.
	geometry->Give(nullptr);
	frame(true);
	EXPECT_EQ(part->GetCombinedPart(), nullptr);
	EXPECT_FALSE(cell->movingParts.otherParts[0]->HoldsParts());
}
} // namespace
