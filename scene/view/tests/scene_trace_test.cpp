// The scene's trace down its oc-tree against a brute-force scan of every
// part's world triangles by the Moller-Trumbore test (taking only faces met
// against their normal); and the periodic pruning of empty cells.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "misc/ray_triangle.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace NSceneTraceTest
{
namespace
{
// The nearest face met by one segment. The fraction starts at 1, the segment's end, so a hit
// inside the segment is nearer, and a miss carries the same 1 that the scene's trace answers.
struct SReferenceHit
{
	bool hit = false;
	float fraction = 1.0f;
	CVec3 normal;
	CStaticPart *part = nullptr;
	// Another face met at (almost) the same distance with another normal.
	bool ambiguous = false;
};

// Tests each triangle of each part in world space and keeps the smallest fraction. It uses neither
// the oc-tree nor bounds, so an error in the scene's culling cannot repeat itself here. The cost
// is parts times triangles for each segment.
SReferenceHit BruteForceTrace(const std::vector<CObj<CStaticPart>> &parts, const CVec3 &start, const CVec3 &delta)
{
	SReferenceHit best;
	for (const CObj<CStaticPart> &part : parts)
	{
		CObjectInfo *info = part->GetGeometry();
		const SHMatrix &m = part->GetTransform()->GetValue().forward;
		for (const STriangle &t : info->triangles)
		{
			// Triangle corners index the vertices, and positionMap leads from a vertex to its
			// position. Indexing positions directly with t.i1 would pick wrong corners wherever
			// vertices share a position.
			const CVec3 a = m.TransformPoint(info->positions[info->positionMap[t.i1]]).GetXYZ();
			const CVec3 b = m.TransformPoint(info->positions[info->positionMap[t.i2]]).GetXYZ();
			const CVec3 c = m.TransformPoint(info->positions[info->positionMap[t.i3]]).GetXYZ();
			CVec3 n = Cross(b - a, c - a);
			float f = 0;
			// A face is skipped when it is edge-on or seen from behind, and a hit exactly at
			// either end of the segment does not count. A triangle without area has a zero normal,
			// so its dot product is 0 and it never reaches the Normalize below.
			if (Dot(n, delta) >= 0 || !IntersectRayTriangle(start, delta, a, b, c, &f) || !(f > 0 && f < 1))
				continue;
			Normalize(&n);
			// The two triangles of one flat face meet on a shared edge with equal normals and stay
			// unambiguous. Only faces that differ in direction, as at a box's edge, make the
			// expected normal a matter of choice.
			if (std::fabs(f - best.fraction) < 1e-5f && Length(n - best.normal) > 1e-3f)
				best.ambiguous = true;
			if (f < best.fraction)
			{
				// A clearly nearer hit wipes out an earlier ambiguity, one nearer by less than
				// 1e-5 keeps it. With best at 0.5, a hit at 0.4 clears the flag, while one at
				// 0.499995 leaves it set.
				if (best.hit && best.fraction - f >= 1e-5f)
					best.ambiguous = false;
				best = SReferenceHit{true, f, n, part.GetPtr(), best.ambiguous};
			}
		}
	}
	return best;
}

class CPlainMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CPlainMaterial);
};

SFBTransform Placement(const CVec3 &position, float angle)
{
	SFBTransform placement;
	MakeFBTransform(&placement, CVec3(1, 1, 1), position, angle);
	return placement;
}
} // namespace

TEST(SceneTrace, HitNormalAndPartMatchABruteForceScan)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	// The fixed seed lets a failing index be run again with the same parts and segments in the
	// same build.
	std::mt19937 random(20261217);
	std::uniform_real_distribution<float> coordinate(-40, 120), size(0.5f, 6), turn(0, 6.2831853f);
	std::vector<CObj<CStaticPart>> parts;
	for (int i = 0; i < 60; ++i)
	{
		// Heights are scaled to a fifth, from -8 to 24, so the parts lie in a flat layer and
		// random segments meet them more often.
		const CVec3 position(coordinate(random), coordinate(random), coordinate(random) * 0.2f);
		const int32_t kind = i % 3 == 0 ? CShapeGeometry::SPHERE : CShapeGeometry::BOX;
		CStaticPart *part = view->CreateShape(kind, CVec3(size(random), size(random), size(random)), Placement(position, turn(random)), 0xFFFFFFFFu);
		SPartInfo info = part->GetInfo();
		// Ids run from 1000 to 1059, one for each part, so the info handed back tells which part
		// was hit.
		info.id = 1000 + i;
		part->SetInfo(info);
		parts.push_back(part);
	}
	int hits = 0, checked = 0;
	for (int i = 0; i < 600; ++i)
	{
		const CVec3 start(coordinate(random), coordinate(random), coordinate(random) * 0.2f);
		const CVec3 end(coordinate(random), coordinate(random), coordinate(random) * 0.2f);
		const SReferenceHit expected = BruteForceTrace(parts, start, end - start);
		// The fraction and normal start at values no trace answers, so an output left unwritten
		// fails the comparison.
		float fraction = -1;
		CVec3 normal(9, 9, 9);
		SPartInfo info;
		CObjectBase *hitPart = nullptr;
		// The list bits 3 join 1, the static parts, and 2, the moving parts.
		const bool hit = scene->Trace(SSelectionMask(), start, end - start, &fraction, &normal, 3, &info, &hitPart);
		ASSERT_EQ(hit, expected.hit) << i;
		if (!hit)
		{
			EXPECT_EQ(fraction, 1.0f);
			EXPECT_EQ(hitPart, nullptr);
			continue;
		}
		++hits;
		EXPECT_NEAR(fraction, expected.fraction, 1e-4f) << i;
		// The distance is still checked for an ambiguous hit. The normal and the part are not,
		// since either face is a right answer.
		if (expected.ambiguous)
			continue;
		++checked;
		EXPECT_LT(Length(normal - expected.normal), 1e-3f) << i;
		EXPECT_EQ(hitPart, expected.part) << i;
		EXPECT_EQ(info.id, static_cast<CStaticPart *>(expected.part)->GetInfo().id) << i;
	}
	// The segments cross enough parts for the comparison to mean something.
	EXPECT_GT(hits, 60);
	// Counted apart from hits: if nearly all hits were ambiguous, the normals and parts would go
	// almost uncompared.
	EXPECT_GT(checked, 50);
}

TEST(SceneTrace, OneSidedSelectedAndByListBits)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	// A box of half-size 1 at (10, 10, 0): its top face at z = 1 faces up.
	CObj<CStaticPart> still = view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), Placement(CVec3(10, 10, 0), 0), 0xFFFFFFFFu);
	float fraction = 0;
	CVec3 normal;
	ASSERT_TRUE(scene->Trace(SSelectionMask(), CVec3(10, 10, 5), CVec3(0, 0, -10), &fraction, &normal, 1, nullptr, nullptr));
	// From z = 5 to the face at z = 1 is 4 of the segment's 10 units, so 0.4.
	EXPECT_NEAR(fraction, 0.4f, 1e-6f);
	EXPECT_LT(Length(normal - CVec3(0, 0, 1)), 1e-6f);
	// From inside the box a segment leaves through faces seen from behind.
	EXPECT_FALSE(scene->Trace(SSelectionMask(), CVec3(10, 10, 0), CVec3(0, 0, 5), &fraction, &normal, 1, nullptr, nullptr));
	EXPECT_EQ(fraction, 1.0f);
	// Ending short of the face.
	EXPECT_FALSE(scene->Trace(SSelectionMask(), CVec3(10, 10, 5), CVec3(0, 0, -3.9f), &fraction, &normal, 1, nullptr, nullptr));
	// Pass bits the selection does not take.
	SSelectionMask others{0x0001, 0};
	EXPECT_FALSE(scene->Trace(others, CVec3(10, 10, 5), CVec3(0, 0, -10), &fraction, &normal, 1, nullptr, nullptr));

	// A part moved by a node lives in the moving set.
	CObj<IMaterial> material = new CPlainMaterial;
	CObj<CFuncBase<SFBTransform>> transform = new CCFBTransform(Placement(CVec3(30, 10, 0), 0));
	SPartInfo solid;
	// The pass bits sit in the upper 16 bits of the flags, and the selection mask is matched
	// against them.
	solid.flags = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;
	CObj<CDynamicPart> moving = scene->CreateDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, transform, solid);
	ASSERT_TRUE(moving);
	AdvanceFrameRing();
	// The update places the new part, and a part placed for the first time goes among the moving
	// ones. So list bits 1 miss it below and bits 2 find it.
	scene->UpdateParts();
	EXPECT_FALSE(scene->Trace(SSelectionMask(), CVec3(30, 10, 5), CVec3(0, 0, -10), &fraction, &normal, 1, nullptr, nullptr));
	CObjectBase *hitPart = nullptr;
	EXPECT_TRUE(scene->Trace(SSelectionMask(), CVec3(30, 10, 5), CVec3(0, 0, -10), &fraction, &normal, 2, nullptr, &hitPart));
	EXPECT_EQ(hitPart, moving.GetPtr());
	// A segment of no length meets nothing.
	EXPECT_FALSE(scene->Trace(SSelectionMask(), CVec3(10, 10, 1), CVec3(0, 0, 0), &fraction, &normal, 3, nullptr, nullptr));
}

// The view's trace answers what the scene's found: the normal, the part and
// its info without the pass bits; solid only skips parts without the solid bit.
TEST(SceneTrace, TheViewsTraceAnswersTheNormalThePartAndItsInfo)
{
	CObj<CGameView> view = new CGameView;
	CObj<CStaticPart> box = view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), Placement(CVec3(10, 10, 0), 0), 0xFFFFFFFFu);
	SPartInfo boxInfo = box->GetInfo();
	// The upper half, with the pass bits, is kept so that the part can still be selected. The low
	// half becomes 0x0024, which is all the view's trace should hand back.
	boxInfo.flags = (boxInfo.flags & 0xFFFF0000u) | 0x0024u;
	boxInfo.id = 0x05000123;
	box->SetInfo(boxInfo);
	CObj<CStaticPart> glass = view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), Placement(CVec3(20, 10, 0), 0), 0xFFFFFFFFu);
	SPartInfo glassInfo = glass->GetInfo();
	// Clears the solid bit alone: the glass can still be hit, but not by a trace for solid parts
	// only.
	glassInfo.flags &= ~0x80000000u;
	glass->SetInfo(glassInfo);

	float fraction = 0;
	CVec3 normal;
	SPartInfo info;
	CObjectBase *hitPart = nullptr;
	// Into the box's side facing -x.
	ASSERT_TRUE(view->Trace(CVec3(5, 10, 0), CVec3(15, 10, 0), &fraction, &normal, 1, &info, &hitPart, true));
	// The view's trace takes an end point where the scene's takes an offset. From x = 5 to 15 the
	// side at x = 9 is met after 4 of 10 units.
	EXPECT_NEAR(fraction, 0.4f, 1e-6f);
	EXPECT_LT(Length(normal - CVec3(-1, 0, 0)), 1e-6f);
	EXPECT_EQ(hitPart, box.GetPtr());
	EXPECT_EQ(info.flags, 0x0024u);
	EXPECT_EQ(info.id, 0x05000123);

	struct SCase
	{
		bool solidOnly;
		bool hit;
	} const CASES[] = {{true, false}, {false, true}};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.solidOnly);
		// Leftover values are put in first, so a miss that failed to clear the info would show.
		info.flags = 0x12345678u;
		info.id = 7;
		hitPart = nullptr;
		EXPECT_EQ(view->Trace(CVec3(20, 10, 5), CVec3(20, 10, -5), &fraction, &normal, 1, &info, &hitPart, c.solidOnly), c.hit);
		EXPECT_EQ(hitPart, c.hit ? glass.GetPtr() : nullptr);
		// A miss leaves the info empty.
		EXPECT_EQ(info.flags, c.hit ? uint32_t(glassInfo.GetPartFlags()) : 0u);
		EXPECT_EQ(info.id, c.hit ? glassInfo.id : 0);
		EXPECT_NEAR(fraction, c.hit ? 0.4f : 1.0f, 1e-6f);
	}
}

TEST(SceneOcTree, EmptyCellsArePrunedOnEvery31stUpdate)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	CObj<CFuncBase<SFBTransform>> transform = new CCFBTransform(Placement(CVec3(500, 500, 500), 0));
	CObj<CDynamicPart> part =
		scene->CreateDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, transform, SPartInfo());
	ASSERT_TRUE(part);
	AdvanceFrameRing();
	scene->UpdateParts();
	auto anyChild = [&] {
		for (const CObj<CVolumeNode> &child : scene->GetRoot()->children)
			if (child)
				return true;
		return false;
	};
	ASSERT_TRUE(anyChild());
	// The scene does not keep the part alive, so its cell is empty from here on. It still stays in
	// the tree until the periodic pruning.
	part = nullptr;
	// The update above was the first, so this loop ends with the 30th and the single call after it
	// is the 31st.
	for (int update = 2; update <= 30; ++update)
		scene->UpdateParts();
	EXPECT_TRUE(anyChild());
	scene->UpdateParts();
	EXPECT_FALSE(anyChild());
	// Pruning takes the children only; the root keeps its size.
	EXPECT_EQ(scene->GetRoot()->edge, 1024.0f);
}
} // namespace NSceneTraceTest
