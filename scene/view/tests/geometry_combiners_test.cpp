// The geometry combiners on the recording device: the per-material
// combiner's order (insertion order below four parts, then ascending batch
// keys with ties in insertion order), the index combiner's blocks of at most
// 65,535 vertices and its two index sets, the vertex combiner's world-space
// vertices, spheres and bound, and rebuilds when a part's placement moves.
#include <gtest/gtest.h>

#include "gfx/tests/draw_test_support.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/view/geometry_combiners.h"

using namespace NGScene;

namespace
{
// A geometry of n vertices on a line with one triangle over its first three
// (with a vertex remap that folds vertex 2 onto vertex 1 when asked).
class CLineGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CLineGeometry);

public:
	CLineGeometry() = default;
	CLineGeometry(int32_t count, bool folded) : count(count), folded(folded) {}
	void Recalc() override
	{
		CObj<CObjectInfo> info = new CObjectInfo;
		for (int32_t i = 0; i < count; ++i)
		{
			info->positions.push_back(CVec3(float(i), 0, 0));
			SPackedVertex vertex;
			vertex.normal = CVec3(0, 0, 1);
			vertex.u2 = int16_t(i % 1000);
			info->packedVertices.push_back(vertex);
			info->positionMap.push_back(uint16_t(i));
			info->firstVertexMap.push_back(uint16_t(folded && i == 2 ? 1 : i));
		}
		info->triangles.push_back(STriangle(0, 1, 2));
		info->triangles.push_back(STriangle(0, 2, 1));
		info->triangleCount = 2;
		pValue = info;
	}

private:
	int32_t count = 3;
	bool folded = false;
};

CStaticPart *MakePart(int32_t vertices, const CVec3 &position, bool folded = false)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return new CStaticPart(new CLineGeometry(vertices, folded), new CCFBTransform(placement), 0xFFFFFFFFu);
}

void NextFrame() { AdvanceFrameRing(); }

void ExpectSphere(const CVec4 &sphere, float x, float y, float z, float r)
{
	EXPECT_FLOAT_EQ(sphere.x, x);
	EXPECT_FLOAT_EQ(sphere.y, y);
	EXPECT_FLOAT_EQ(sphere.z, z);
	EXPECT_FLOAT_EQ(sphere.w, r);
}

class CKeyMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CKeyMaterial);
};

class GeometryCombinersTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		ASSERT_TRUE(StartDrawing());
	}
};
} // namespace

TEST_F(GeometryCombinersTest, PartsAreOrderedByBatchKeyFromFourOn)
{
	CObj<CKeyMaterial> materials[2] = {new CKeyMaterial, new CKeyMaterial};
	std::vector<CObj<CStaticPart>> parts;
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	// Three parts of alternating materials keep their order.
	for (int i = 0; i < 3; ++i)
	{
		parts.push_back(MakePart(3, CVec3(0, 0, 0)));
		parts.back()->SetMaterial(materials[i % 2]);
		combiner->AddPart(parts.back());
	}
	NextFrame();
	combiner->Refresh();
	ASSERT_EQ(combiner->GetValue().size(), 3u);
	for (size_t i = 0; i < 3; ++i)
		EXPECT_EQ(combiner->GetValue()[i].GetPtr(), parts[i].GetPtr());
	// Seven: ascending keys, equal keys in insertion order.
	for (int i = 3; i < 7; ++i)
	{
		parts.push_back(MakePart(3, CVec3(0, 0, 0)));
		parts.back()->SetMaterial(materials[i % 2]);
		combiner->AddPart(parts.back());
	}
	NextFrame();
	combiner->Refresh();
	const auto &sorted = combiner->GetValue();
	ASSERT_EQ(sorted.size(), 7u);
	const uint32_t low = std::min(GetPartBatchKey(parts[0]), GetPartBatchKey(parts[1]));
	std::vector<size_t> expected;
	for (uint32_t pass = 0; pass < 2; ++pass)
		for (size_t i = 0; i < parts.size(); ++i)
			if ((GetPartBatchKey(parts[i]) == low) == (pass == 0))
				expected.push_back(i);
	for (size_t i = 0; i < 7; ++i)
		EXPECT_EQ(sorted[i].GetPtr(), parts[expected[i]].GetPtr()) << i;
	// A part that is not listed is not removed; a listed one is.
	CObj<CStaticPart> stranger = MakePart(3, CVec3(0, 0, 0));
	combiner->RemovePart(stranger);
	EXPECT_FALSE(combiner->NeedUpdate());
	combiner->RemovePart(parts[3]);
	EXPECT_TRUE(combiner->NeedUpdate());
}

TEST_F(GeometryCombinersTest, IndexListsStartANewBlockWhere16BitIndicesWouldOverflow)
{
	const struct
	{
		int32_t first, second;
		int32_t secondOffset; // the block's first vertex
		uint16_t secondFirstIndex; // the part's first vertex in its block
	} cases[] = {
		{40000, 30000, 40000, 0},
		{30000, 35535, 0, 30000},
		{3, 3, 0, 3},
	};
	for (const auto &c : cases)
	{
		CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
		CObj<CStaticPart> a = MakePart(c.first, CVec3(0, 0, 0)), b = MakePart(c.second, CVec3(0, 0, 0));
		combiner->AddPart(a);
		combiner->AddPart(b);
		CObj<CIBCombiner> lists = new CIBCombiner(combiner, 1);
		NextFrame();
		lists->Refresh();
		const std::vector<NGfx::STriListRange> &ranges = lists->GetValue();
		ASSERT_EQ(ranges.size(), 2u) << c.first;
		EXPECT_EQ(ranges[0].vertexOffset, 0);
		EXPECT_EQ(ranges[1].vertexOffset, c.secondOffset) << c.first;
		ASSERT_EQ(ranges[1].triCount, 2);
		EXPECT_EQ(ranges[1].indices[0], c.secondFirstIndex) << c.first;
		EXPECT_EQ(ranges[1].indices[1], c.secondFirstIndex + 1) << c.first;
	}
}

TEST_F(GeometryCombinersTest, SetZeroDropsTrianglesTheRemapFolds)
{
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	CObj<CStaticPart> part = MakePart(4, CVec3(0, 0, 0), true);
	combiner->AddPart(part);
	CObj<CIBCombiner> remapped = new CIBCombiner(combiner, 0), plain = new CIBCombiner(combiner, 1);
	NextFrame();
	remapped->Refresh();
	plain->Refresh();
	EXPECT_EQ(remapped->GetValue()[0].triCount, 0);
	EXPECT_EQ(plain->GetValue()[0].triCount, 2);
}

TEST_F(GeometryCombinersTest, VerticesStandInWorldSpaceAndFollowAMove)
{
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	CObj<CStaticPart> a = MakePart(3, CVec3(10, 0, 0)), b = MakePart(5, CVec3(0, 20, 0));
	combiner->AddPart(a);
	combiner->AddPart(b);
	CObj<CVBCombiner> vertices = new CVBCombiner(combiner, 0);
	NextFrame();
	vertices->Refresh();
	ASSERT_NE(vertices->GetValue(), nullptr);
	const std::vector<NGfx::SGeomVecFull> &written = vertices->GetVertices();
	ASSERT_EQ(written.size(), 8u);
	EXPECT_EQ(written[2].pos.x, 12.0f);
	EXPECT_EQ(written[3].pos.y, 20.0f);
	EXPECT_EQ(written[7].pos.x, 4.0f);
	EXPECT_EQ(written[4].tex2[0], 1);
	ASSERT_EQ(vertices->GetPartSpheres().size(), 2u);
	ExpectSphere(vertices->GetPartSpheres()[0], 11, 0, 0, 1);
	ExpectSphere(vertices->GetPartSpheres()[1], 2, 20, 0, 2);
	ExpectSphere(CVec4(vertices->GetBound().centre, 0), 6, 10, 0, 0);
	// Nothing moved: no rebuild. A new placement: the vertices follow.
	const int version = vertices->GetVersion();
	NextFrame();
	vertices->Refresh();
	EXPECT_EQ(vertices->GetVersion(), version);
	CCFBTransform *transform = dynamic_cast<CCFBTransform *>(a->GetTransform());
	ASSERT_NE(transform, nullptr);
	SFBTransform moved;
	MakeFBTransformPos(&moved, CVec3(-10, 0, 0));
	transform->SetValue(moved);
	transform->IncrementVersion();
	NextFrame();
	vertices->Refresh();
	EXPECT_NE(vertices->GetVersion(), version);
	EXPECT_EQ(vertices->GetVertices()[0].pos.x, -10.0f);
}
