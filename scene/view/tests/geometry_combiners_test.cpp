// The geometry combiners on the recording device: the per-material
// combiner's order (insertion order below four parts, then ascending batch
// keys with ties in insertion order), the index combiner's blocks of at most
// 65,535 vertices and its two index sets, the vertex combiner's world-space
// vertices, spheres and bound, and rebuilds when a part's placement moves;
// the scene's combined part drawing its lightmapped parts through them, lit
// as its blocks light the others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/tests/draw_test_support.h"
#include "console/console_registry.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"
#include "scene/view/geometry_combiners.h"
#include "scene/view/mem_geometry.h"
#include "scene/view/shape_material.h"
#include "scene/view/static_animated_part.h"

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
	// Builds a fresh info each time: positions and packed vertices run one to one, and the
	// position map is the identity, so vertex i lies at x = i. The triangles use vertices 0 to 2,
	// so count must be at least 3.
	void Recalc() override
	{
		CObj<CObjectInfo> info = new CObjectInfo;
		for (int32_t i = 0; i < count; ++i)
		{
			info->positions.push_back(CVec3(float(i), 0, 0));
			SPackedVertex vertex;
			vertex.normal = CVec3(0, 0, 1);
			// The vertex's own number, so a test can tell in the combined output which vertex it
			// reads. The remainder keeps it inside int16_t for parts of 40000 vertices.
			vertex.u2 = int16_t(i % 1000);
			info->packedVertices.push_back(vertex);
			info->positionMap.push_back(uint16_t(i));
			// When folded, vertex 2 maps to 1, so triangle (0, 1, 2) becomes (0, 1, 1) and has no
			// area left. Every other vertex maps to itself.
			info->firstVertexMap.push_back(uint16_t(folded && i == 2 ? 1 : i));
		}
		// The same three vertices in both windings, so a test can see the order of the indices as
		// well as their number.
		info->triangles.push_back(STriangle(0, 1, 2));
		info->triangles.push_back(STriangle(0, 2, 1));
		info->triangleCount = 2;
		pValue = info;
	}

private:
	int32_t count = 3;
	bool folded = false;
};

// Returns a bare new part for the caller to take into a CObj. The geometry and the placement node
// are made for this part alone, so moving one part leaves the others where they are.
CStaticPart *MakePart(int32_t vertices, const CVec3 &position, bool folded = false)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return new CStaticPart(new CLineGeometry(vertices, folded), new CCFBTransform(placement), 0xFFFFFFFFu);
}

// Steps to the next frame, which the tests do between changing something a node depends on and
// refreshing that node a second time.
void NextFrame() { AdvanceFrameRing(); }

// The sphere's centre is in x, y, z and its radius in w. Callers that check only a bound's centre
// pack it with w = 0 and pass a radius of 0.
void ExpectSphere(const CVec4 &sphere, float x, float y, float z, float r)
{
	EXPECT_FLOAT_EQ(sphere.x, x);
	EXPECT_FLOAT_EQ(sphere.y, y);
	EXPECT_FLOAT_EQ(sphere.z, z);
	EXPECT_FLOAT_EQ(sphere.w, r);
}

// Adds nothing to the interface: two of these differ only in being two objects, which is enough to
// give their parts different batch keys.
class CKeyMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CKeyMaterial);
};

// Its parts' triangles are seen from both sides.
class CTwoSidedMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CTwoSidedMaterial);

public:
	bool GetFlagB() const override { return true; }
};

// Bone matrices set from outside, as an animator's would move.
class CBonesNode : public CFuncBase<nstl::vector<SHMatrix>>
{
	OBJECT_NOCOPY_METHODS(CBonesNode);

public:
	// A single identity bone leaves the animated vertices where the geometry put them, so the
	// expected positions are those of the plain line.
	CBonesNode() { value.push_back(SHMatrix::Identity()); }
};

// Unpacks the flat list, three indices to a triangle. The indices stay relative to the range's
// vertexOffset, which is not added here.
std::vector<STriangle> TrianglesOf(const NGfx::STriListRange &range)
{
	std::vector<STriangle> out;
	for (int32_t t = 0; t < range.triCount; ++t)
		out.push_back(STriangle(range.indices[t * 3], range.indices[t * 3 + 1], range.indices[t * 3 + 2]));
	return out;
}

class GeometryCombinersTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		// A fatal failure in SetUp keeps the test body from running, so the tests can rely on
		// drawing having started.
		ASSERT_TRUE(StartDrawing());
	}
};
} // namespace

// The materials alternate, so the even parts share one key and the odd parts the other. With seven
// parts the order must be 0 2 4 6 1 3 5 or 1 3 5 0 2 4 6, depending on which key is lower.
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
	// Which of the two materials gets the lower key is not fixed, so it is read from the first two
	// parts, one of each material.
	const uint32_t low = std::min(GetPartBatchKey(parts[0]), GetPartBatchKey(parts[1]));
	std::vector<size_t> expected;
	// Pass 0 collects the parts with the low key and pass 1 the rest. Each pass walks the parts in
	// insertion order, which gives the order expected among equal keys.
	for (uint32_t pass = 0; pass < 2; ++pass)
		for (size_t i = 0; i < parts.size(); ++i)
			if ((GetPartBatchKey(parts[i]) == low) == (pass == 0))
				expected.push_back(i);
	for (size_t i = 0; i < 7; ++i)
		EXPECT_EQ(sorted[i].GetPtr(), parts[expected[i]].GetPtr()) << i;
	// A part that is not listed is not removed; a listed one is.
	CObj<CStaticPart> stranger = MakePart(3, CVec3(0, 0, 0));
	// The combiner was refreshed just above and is up to date, so a pending update here could only
	// come from this call.
	combiner->RemovePart(stranger);
	EXPECT_FALSE(combiner->NeedUpdate());
	combiner->RemovePart(parts[3]);
	EXPECT_TRUE(combiner->NeedUpdate());
}

TEST_F(GeometryCombinersTest, IndexListsStartANewBlockWhere16BitIndicesWouldOverflow)
{
	// 40000 + 30000 = 70000 vertices exceed 65535, so the second part opens a block at vertex
	// 40000 and its indices start at 0 again. 30000 + 35535 is exactly 65535 and still fits, so
	// that part stays in the first block with indices from 30000. The last row is the ordinary
	// small case.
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
		// The part's first triangle is (0, 1, 2), so its first two indices are the part's base in
		// the block and the one after it.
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
	// Both triangles, (0, 1, 2) and (0, 2, 1), fold to (0, 1, 1) and are dropped. The part still
	// has its range, now with no triangles, so ranges keep matching parts by position.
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
	// The first part fills places 0 to 2 with x = 10, 11, 12, and the second places 3 to 7 with x
	// = 0 to 4 at y = 20. Place 4 is therefore the second part's vertex 1, which its tex2 value
	// confirms.
	EXPECT_EQ(written[2].pos.x, 12.0f);
	EXPECT_EQ(written[3].pos.y, 20.0f);
	EXPECT_EQ(written[7].pos.x, 4.0f);
	EXPECT_EQ(written[4].tex2[0], 1);
	ASSERT_EQ(vertices->GetPartSpheres().size(), 2u);
	// The first part spans x 10 to 12, giving centre 11 and radius 1; the second spans 0 to 4,
	// giving centre 2 and radius 2. The points together span x 0 to 12 and y 0 to 20, so the
	// bound's centre is (6, 10, 0).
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
	// The node's version announces the change to whatever depends on it, so a new value goes
	// together with a new version.
	transform->IncrementVersion();
	NextFrame();
	vertices->Refresh();
	EXPECT_NE(vertices->GetVersion(), version);
	EXPECT_EQ(vertices->GetVertices()[0].pos.x, -10.0f);
}

namespace
{
// A lightmap texture node as the scene sees it: only its identity matters here.
class CNoTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CNoTexture);
};
} // namespace

// Follows one box from the blocks to the combiners and back as its lightmap comes and goes. An
// identical box without a lightmap stays in the blocks throughout and serves as the reference for
// the lighting.
TEST_F(GeometryCombinersTest, TheSceneDrawsLightmappedPartsThroughTheCombiners)
{
	CObj<CGScene> scene = new CGScene;
	scene->SetSun(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.1f, 0.1f, 0.1f), CVec3(0.3f, 0.1f, -1));
	// Two boxes of the same size at the same place: one keeps its per-vertex
	// light in the blocks, the other gets a lightmap.
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(10, 10, 2));
	CObj<CStaticPart> plain = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFF8040u);
	CObj<CStaticPart> mapped = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFF8040u);
	scene->AddStaticPart(plain);
	scene->AddStaticPart(mapped);
	CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(mapped->GetCombinedPart());
	ASSERT_TRUE(combined);
	ASSERT_EQ(combined, plain->GetCombinedPart());
	NextFrame();
	combined->Update(scene->GetLightState());
	// Each box has 24 vertices, so two make 48. No combiner set exists until some part has a
	// lightmap.
	EXPECT_EQ(combined->GetVertexCount(), 48);
	EXPECT_EQ(combined->GetLightmapCombiners(), nullptr);

	CObj<CNoTexture> lightmap = new CNoTexture;
	mapped->SetLightmapTexture(lightmap);
	NextFrame();
	combined->Update(scene->GetLightState());
	// The blocks keep the plain part alone; the mapped one is the combiners'.
	EXPECT_EQ(combined->GetVertexCount(), 24);
	CCombinerSet *set = dynamic_cast<CCombinerSet *>(combined->GetLightmapCombiners());
	ASSERT_TRUE(set);
	CTransformStack clip;
	clip.SetOrthographic(100, 100, -100, 100);
	SRenderLists lists;
	CObj<CShapeMaterial> material = new CShapeMaterial;
	// The result counts the parts added, not the geometry groups: one part from the blocks and one
	// from the combiners. At the end of the test both boxes share one group and the result is
	// still 2.
	EXPECT_EQ(combined->AddToRenderLists(lists, clip, SSelectionMask(), material), 2);
	ASSERT_EQ(lists.GetGroupCount(), 2);
	SGeometryTriple *triple = lists.GetGroupGeometry(1);
	ASSERT_TRUE(triple);
	EXPECT_EQ(triple->nodes[0].GetPtr(), set->GetVertices());
	EXPECT_EQ(triple->nodes[1].GetPtr(), set->GetTriangles(0));
	EXPECT_EQ(triple->nodes[2].GetPtr(), set->GetTriangles(1));
	// The mapped part's bucket carries its lightmap; its one element is the part.
	int32_t mappedBuckets = 0;
	for (int32_t b = 1; b < lists.GetBucketCount(); ++b)
		if (lists.GetBucket(b).object.GetPtr() == lightmap.GetPtr())
		{
			++mappedBuckets;
			ASSERT_EQ(lists.GetBucket(b).items.size(), 1u);
			EXPECT_EQ(lists.GetBucket(b).items[0].group, 1);
			EXPECT_EQ(lists.GetBucket(b).items[0].mask, 1u);
		}
	EXPECT_EQ(mappedBuckets, 1);
	ASSERT_EQ(set->GetPerMaterialCombiner()->GetValue().size(), 1u);
	EXPECT_EQ(set->GetPerMaterialCombiner()->GetValue()[0].GetPtr(), mapped.GetPtr());
	// The box reaches 1 from its centre along each axis, so its corners lie at sqrt(1 + 1 + 1).
	ExpectSphere(set->GetVertices()->GetPartSpheres()[0], 10, 10, 2, std::sqrt(3.0f));
	// Lit as the blocks light it: the same 32 bytes a vertex, sun included.
	const std::vector<NGfx::SGeomVecFull> &throughCombiners = set->GetVertices()->GetVertices();
	// The plain box has the same size, place and colour as the mapped one, so its block vertices
	// can be compared with the combiners' byte for byte.
	CBlockVertices *block = dynamic_cast<CBlockVertices *>(combined->GetBlockGeometry(0).nodes[0].GetPtr());
	ASSERT_TRUE(block);
	ASSERT_EQ(throughCombiners.size(), 24u);
	ASSERT_EQ(block->GetVertices().size(), 24u);
	EXPECT_EQ(std::memcmp(throughCombiners.data(), block->GetVertices().data(), 24 * sizeof(NGfx::SGeomVecFull)), 0);
	// Two unlit buffers would be equal as well, so this makes sure the compared bytes are not
	// simply zero.
	EXPECT_NE(throughCombiners[0].tangent0 & 0xFFFFFFu, 0u);
	// The index combiners draw its twelve triangles over those vertices.
	set->GetTriangles(1)->Refresh();
	ASSERT_EQ(set->GetTriangles(1)->GetValue().size(), 1u);
	EXPECT_EQ(set->GetTriangles(1)->GetValue()[0].triCount, 12);

	// A new light state lights the combiners' vertices again, but a static
	// point light is the lightmap's: it reaches the plain part alone.
	const int32_t version = set->GetVertices()->GetVersion();
	// A copy, since throughCombiners refers to the node's own vector, which is about to be built
	// again.
	const std::vector<NGfx::SGeomVecFull> sunOnly = throughCombiners;
	CObj<CPointLight> second = scene->AddPointLight(CVec3(8, 10, 2), 5, CVec3(0, 1, 0));
	NextFrame();
	combined->Update(scene->GetLightState());
	SRenderLists again;
	combined->AddToRenderLists(again, clip, SSelectionMask(), material);
	// The version shows that the vertices were built again, even though the bytes compared below
	// come out the same as before.
	EXPECT_NE(set->GetVertices()->GetVersion(), version);
	block = dynamic_cast<CBlockVertices *>(combined->GetBlockGeometry(0).nodes[0].GetPtr());
	ASSERT_TRUE(block);
	EXPECT_EQ(std::memcmp(set->GetVertices()->GetVertices().data(), sunOnly.data(), 24 * sizeof(NGfx::SGeomVecFull)), 0);
	EXPECT_NE(std::memcmp(set->GetVertices()->GetVertices().data(), block->GetVertices().data(), 24 * sizeof(NGfx::SGeomVecFull)), 0);

	// Without its lightmap the part goes back to the blocks.
	mapped->SetLightmapTexture(nullptr);
	NextFrame();
	combined->Update(scene->GetLightState());
	EXPECT_EQ(combined->GetVertexCount(), 48);
	set->GetPerMaterialCombiner()->Refresh();
	EXPECT_TRUE(set->GetPerMaterialCombiner()->GetValue().empty());
	SRenderLists after;
	EXPECT_EQ(combined->AddToRenderLists(after, clip, SSelectionMask(), material), 2);
	EXPECT_EQ(after.GetGroupCount(), 1);
}

// Needs no device: it looks only at the nodes the view creates and at the points they hold,
// without refreshing the geometry.
TEST(MemGeometryTest, TheViewsPolylineIsDrawnOverAGeometryOfItsPoints)
{
	CObj<CGameView> view = new CGameView;
	nstl::vector<CVec3> points;
	points.push_back(CVec3(0, 0, 0));
	points.push_back(CVec3(1, 0, 0));
	points.push_back(CVec3(0, 1, 2));
	CObj<CObjectBase> made = view->CreatePolyline(points, std::vector<int16_t>{0, 1, 2}, CVec4(1, 0.5f, 0, 1), 1);
	CPolyline *polyline = dynamic_cast<CPolyline *>(made.GetPtr());
	ASSERT_TRUE(polyline);
	EXPECT_EQ(view->GetScene()->GetTransparent().GetPolylineCount(), 1);
	EXPECT_EQ(polyline->GetColor().y, 0.5f);
	CMemGeometry *geometry = dynamic_cast<CMemGeometry *>(polyline->GetGeometryNode());
	ASSERT_TRUE(geometry);
	ASSERT_EQ(geometry->GetPositions().size(), 3u);
	EXPECT_EQ(geometry->GetPositions()[2].z, 2.0f);
	EXPECT_EQ(NClassRegistry::GetClassId(geometry), 0x02911170u);
}

// Made on the device: one vertex per point, the position first.
TEST_F(GeometryCombinersTest, AMemGeometryHasOneVertexPerPoint)
{
	nstl::vector<CVec3> points;
	for (int i = 0; i < 5; ++i)
		points.push_back(CVec3(float(i), 2, 3));
	CObj<CMemGeometry> geometry = new CMemGeometry(points);
	geometry->Refresh();
	NGfx::CGeometry *made = geometry->GetValue();
	ASSERT_TRUE(made);
	EXPECT_EQ(made->GetVertexCount(), 5);
	// A geometry built without points and not refreshed answers null, not an empty geometry.
	CObj<CMemGeometry> none = new CMemGeometry;
	EXPECT_EQ(none->GetValue(), nullptr);
}

TEST_F(GeometryCombinersTest, TwoSidedPartsGetTheirTrianglesReversedFirst)
{
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	CObj<CStaticPart> oneSided = MakePart(3, CVec3(0, 0, 0)), twoSided = MakePart(3, CVec3(0, 0, 0));
	twoSided->SetMaterial(new CTwoSidedMaterial);
	combiner->AddPart(oneSided);
	combiner->AddPart(twoSided);
	CObj<CIBCombiner> lists = new CIBCombiner(combiner, 1);
	NextFrame();
	lists->Refresh();
	ASSERT_EQ(lists->GetValue().size(), 2u);
	const std::vector<STriangle> plain = {STriangle(0, 1, 2), STriangle(0, 2, 1)};
	EXPECT_EQ(TrianglesOf(lists->GetValue()[0]), plain);
	// The second part's vertices start at 3. Reversing swaps a triangle's last two indices, so (0,
	// 1, 2) and (0, 2, 1) first give (3, 5, 4) and (3, 4, 5), and then the two originals follow
	// unchanged.
	const std::vector<STriangle> both = {STriangle(3, 5, 4), STriangle(3, 4, 5), STriangle(3, 4, 5), STriangle(3, 5, 4)};
	EXPECT_EQ(TrianglesOf(lists->GetValue()[1]), both);

	// The scene's combined part draws its blocks the same way.
	CObj<CMeshCombiner> combined = new CMeshCombiner;
	combined->AddPart(oneSided);
	combined->AddPart(twoSided);
	// Groups and blocks are built without a light state here, as only the triangles matter. The
	// parts' six vertices fit in one block.
	combined->Update(nullptr);
	ASSERT_EQ(combined->GetBlockCount(), 1);
	CFuncBase<std::vector<NGfx::STriListRange>> *blockLists =
		dynamic_cast<CFuncBase<std::vector<NGfx::STriListRange>> *>(combined->GetBlockGeometry(0).nodes[1].GetPtr());
	ASSERT_TRUE(blockLists);
	ASSERT_EQ(blockLists->GetValue().size(), 2u);
	EXPECT_EQ(TrianglesOf(blockLists->GetValue()[0]), plain);
	EXPECT_EQ(TrianglesOf(blockLists->GetValue()[1]), both);
}

TEST_F(GeometryCombinersTest, AnAnimationWatchFollowsTheBonesOfItsParts)
{
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	CObj<CBonesNode> bones = new CBonesNode;
	SBound bound;
	bound.radius = 10;
	CObj<CStaticPart> figure = new CStaticAnimatedPart(new CLineGeometry(3, false), bones, nullptr, bound, 0xFFFFFFFFu);
	combiner->AddPart(figure);
	CObj<CVBCombiner> vertices = new CVBCombiner(combiner, 0);
	CObj<CIBCombiner> triangles = new CIBCombiner(combiner, 1);
	NextFrame();
	vertices->Refresh();
	triangles->Refresh();
	// GetWatch(true) watches the nodes that move a part's vertices: the bones here, the placements
	// of ordinary parts elsewhere. This figure gives the other watch nothing to follow.
	EXPECT_EQ(combiner->GetWatch(true)->GetWatchedCount(), 1);
	EXPECT_EQ(combiner->GetWatch(false)->GetWatchedCount(), 0);
	ASSERT_EQ(figure->GetVertexCache().size(), 3u);
	// The kept vertices are reused while the bones stand still, even when
	// another part joins.
	figure->GetVertexCache()[0].x = 1234;
	CObj<CStaticPart> other = MakePart(3, CVec3(0, 5, 0));
	combiner->AddPart(other);
	const int32_t triangleVersion = triangles->GetVersion();
	NextFrame();
	vertices->Refresh();
	triangles->Refresh();
	ASSERT_EQ(vertices->GetVertices().size(), 6u);
	EXPECT_EQ(vertices->GetVertices()[0].pos.x, 1234.0f);
	// The second part changes the list of parts, so the index lists must be built again even
	// though the first part's vertices are reused.
	EXPECT_NE(triangles->GetVersion(), triangleVersion);
	// The bones move: watch A clears the part's vertices, the vertex
	// combiner builds again; the triangles stay as they are.
	const int32_t vertexVersion = vertices->GetVersion();
	const int32_t watchedTriangles = triangles->GetVersion();
	// Only the version moves and the matrix stays the identity. The recalculated vertex therefore
	// returns to x = 0, which wipes out the marker.
	bones->IncrementVersion();
	NextFrame();
	vertices->Refresh();
	triangles->Refresh();
	EXPECT_NE(vertices->GetVersion(), vertexVersion);
	EXPECT_EQ(vertices->GetVertices()[0].pos.x, 0.0f);
	EXPECT_EQ(triangles->GetVersion(), watchedTriangles);
}

TEST_F(GeometryCombinersTest, UnderLowRamNoPartKeepsItsVertices)
{
	for (const int lowRam : {0, 1})
	{
		// Set before the parts and the combiner are made, so that each pass runs wholly under one
		// setting. The combined vertices must be the same in both; only the part's own copy
		// differs, with 4 vertices kept or none.
		NGlobal::SetVar("gfx_low_ram", NGlobal::CValue(lowRam), NGlobal::STORE_KEEP);
		CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
		CObj<CStaticPart> part = MakePart(4, CVec3(1, 0, 0));
		combiner->AddPart(part);
		CObj<CVBCombiner> vertices = new CVBCombiner(combiner, 0);
		NextFrame();
		vertices->Refresh();
		ASSERT_EQ(vertices->GetVertices().size(), 4u) << lowRam;
		EXPECT_EQ(vertices->GetVertices()[3].pos.x, 4.0f) << lowRam;
		EXPECT_EQ(part->GetVertexCache().size(), lowRam ? 0u : 4u);
	}
	// The variable is global and outlives this test, and other tests here count on parts keeping
	// their vertices.
	NGlobal::SetVar("gfx_low_ram", NGlobal::CValue(0), NGlobal::STORE_KEEP);
}

TEST_F(GeometryCombinersTest, CombinersSaveTheirWatchesAndLoadThemShared)
{
	CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
	// Registered geometry, so that the loaded parts have theirs.
	auto box = [](const CVec3 &position) {
		SFBTransform placement;
		MakeFBTransformPos(&placement, position);
		return new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFFFFFFu);
	};
	CObj<CStaticPart> a = box(CVec3(10, 0, 0)), b = box(CVec3(0, 20, 0));
	combiner->AddPart(a);
	combiner->AddPart(b);
	CObj<CVBCombiner> vertices = new CVBCombiner(combiner, 1);
	CObj<CIBCombiner> triangles = new CIBCombiner(combiner, 0);
	NextFrame();
	vertices->Refresh();
	triangles->Refresh();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		// The parts go into the same stream as the combiners that refer to them, so each is loaded
		// as one shared object. That is why the loaded combiner's first part can later be compared
		// with loadedA by pointer.
		saver->AddObj(1, &vertices);
		saver->AddObj(2, &triangles);
		saver->AddObj(3, &a);
		saver->AddObj(4, &b);
	}
	stream.Seek(0);
	CObj<CVBCombiner> loadedVertices;
	CObj<CIBCombiner> loadedTriangles;
	CObj<CStaticPart> loadedA, loadedB;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loadedVertices);
		saver->AddObj(2, &loadedTriangles);
		saver->AddObj(3, &loadedA);
		saver->AddObj(4, &loadedB);
	}
	ASSERT_TRUE(loadedVertices);
	ASSERT_TRUE(loadedTriangles);
	CPerMaterialCombiner *loaded = loadedVertices->GetPerMaterialCombiner();
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetValue().size(), 2u);
	EXPECT_EQ(loaded->GetValue()[0].GetPtr(), loadedA.GetPtr());
	// The bound and spheres come back as saved, the watches with their nodes.
	ASSERT_EQ(loadedVertices->GetPartSpheres().size(), 2u);
	ExpectSphere(loadedVertices->GetPartSpheres()[1], 0, 20, 0, std::sqrt(3.0f));
	// The boxes span x from -1 to 11 and y from -1 to 21, so the centre is (5, 10, 0). It is
	// checked before any refresh, so it must come from the stream.
	ExpectSphere(CVec4(loadedVertices->GetBound().centre, 0), 5, 10, 0, 0);
	ASSERT_TRUE(loaded->GetWatch(true));
	ASSERT_TRUE(loaded->GetWatch(false));
	EXPECT_EQ(loaded->GetWatch(true)->GetWatchedCount(), 2);
	// The loaded watch follows the loaded part's transform.
	NextFrame();
	// Refreshing once before taking the version keeps any rebuild due to loading out of the
	// comparison, so that the change seen below is the move's.
	loadedVertices->Refresh();
	const int32_t version = loadedVertices->GetVersion();
	CCFBTransform *transform = dynamic_cast<CCFBTransform *>(loadedA->GetTransform());
	ASSERT_TRUE(transform);
	SFBTransform moved;
	MakeFBTransformPos(&moved, CVec3(-10, 0, 0));
	transform->SetValue(moved);
	transform->IncrementVersion();
	NextFrame();
	loadedVertices->Refresh();
	EXPECT_NE(loadedVertices->GetVersion(), version);
	ASSERT_EQ(loadedVertices->GetVertices().size(), 48u);
	ExpectSphere(loadedVertices->GetPartSpheres()[0], -10, 0, 0, std::sqrt(3.0f));
}

TEST_F(GeometryCombinersTest, PartsDifferingInOneBindingValueFallIntoTwoMaterialGroups)
{
	// All the parts share this one material, so a second group can only come from the value a case
	// changes.
	CObj<CKeyMaterial> material = new CKeyMaterial;
	CObj<CNoTexture> lightmap = new CNoTexture;
	const struct
	{
		const char *name;
		// Changes one binding value of the part. A plain function pointer takes no captures, so
		// the lightmap is passed to every case, though only one uses it.
		void (*differ)(CStaticPart *part, CPtrFuncBase<NGfx::CTexture> *lightmap);
	} cases[] = {
		{"opacity", [](CStaticPart *part, CPtrFuncBase<NGfx::CTexture> *) { part->SetOpacity(0.5f); }},
		{"parameter word", [](CStaticPart *part, CPtrFuncBase<NGfx::CTexture> *) { part->SetMaterialParam(7); }},
		{"lightmap", [](CStaticPart *part, CPtrFuncBase<NGfx::CTexture> *texture) { part->SetLightmapTexture(texture); }},
	};
	for (const auto &c : cases)
	{
		// Fresh parts and a fresh combiner for each case, so that one case's change does not carry
		// over into the next.
		CObj<CMeshCombiner> combined = new CMeshCombiner;
		CObj<CStaticPart> parts[3] = {MakePart(3, CVec3(0, 0, 0)), MakePart(3, CVec3(0, 0, 0)), MakePart(3, CVec3(0, 0, 0))};
		for (CObj<CStaticPart> &part : parts)
		{
			part->SetMaterial(material);
			combined->AddPart(part);
		}
		// Pass bits are kept per entry and are no part of what divides groups: the three parts
		// still form one group, and the entry must still answer these bits after regrouping.
		parts[2]->SetPassBits(0x8001);
		combined->UpdateGroups();
		ASSERT_EQ(combined->GetMaterialGroups().size(), 1u) << c.name;
		c.differ(parts[1], lightmap);
		combined->UpdateGroups();
		ASSERT_EQ(combined->GetMaterialGroups().size(), 2u) << c.name;
		ASSERT_EQ(combined->GetEntries().size(), 3u);
		// Entries keep insertion order while groups need not be contiguous: parts 0 and 2 stay in
		// group 0 around part 1, which moves to group 1.
		EXPECT_EQ(combined->GetEntries()[0].group, 0) << c.name;
		EXPECT_EQ(combined->GetEntries()[1].group, 1) << c.name;
		EXPECT_EQ(combined->GetEntries()[2].group, 0) << c.name;
		EXPECT_EQ(combined->GetEntries()[2].GetPassBits(), 0x8001) << c.name;
		EXPECT_EQ(combined->GetMaterialGroups()[1].material.GetPtr(), material.GetPtr());
	}
}
