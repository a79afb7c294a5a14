// Scene value nodes: the transform combinators, the converters
// and their rounding rules, the constants' versions, saving and loading by
// class id, and the shared geometry routines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/random_gen.h"
#include "scene/nodes/fb_transform_holder.h"
#include "scene/nodes/scene_nodes.h"

using namespace NGScene;

namespace
{
// Builds small graphs of value nodes over constants, refreshes them in a new frame and compares
// the results with values worked out by hand. A constant that changes under a node needs SetValue
// and then IncrementVersion before the next refresh. Transforms carry a forward and a backward
// matrix, and many checks multiply the two and expect the identity. Further tests send nodes
// through a save and a load, or call the geometry routines directly without a graph.
SFBTransform Translation(const CVec3 &v)
{
	SFBTransform t;
	MakeFBTransformPos(&t, v);
	return t;
}

// The tolerance is absolute and applies to each element; 0 demands equal values. A failure names
// the row and column.
void ExpectMatrixNear(const SHMatrix &a, const SHMatrix &b, float tolerance = 1e-5f)
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// Refreshes a node in a new frame.
template <class T> void NextFrame(T *node)
{
	AdvanceFrameRing();
	node->Refresh();
}

// The result is a new object. A calculating node must be refreshed before its value is read,
// whereas a constant brings its value along from the stream.
template <class T> CObj<T> SaveAndLoad(T *node)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<T> p = node;
		saver->AddObj(1, &p);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<T> loaded;
	saver->AddObj(1, &loaded);
	return loaded;
}
} // namespace

TEST(SceneNodes, MoveByVectorOfIdentity)
{
	CObj<CMNode> node = new CMNode(new CCFBTransform(SFBTransform()), new CCVec3(CVec3(1, 2, 3)));
	NextFrame(node.GetPtr());
	ExpectMatrixNear(node->GetValue().forward, SHMatrix::Translation(CVec3(1, 2, 3)));
	ExpectMatrixNear(node->GetValue().backward, SHMatrix::Translation(CVec3(-1, -2, -3)));
}

TEST(SceneNodes, MoveKeepsForwardTimesInverseIdentity)
{
	SFBTransform a;
	// With a turned start transform the order of move and rotation matters, so an inverse that
	// only negated the vector would fail here.
	MakeFBTransformFromAngles(&a, CVec3(4, -2, 7), 0.3f, 1.1f, -0.4f);
	CObj<CMNode> node = new CMNode(new CCFBTransform(a), new CCVec3(CVec3(1, 2, 3)));
	NextFrame(node.GetPtr());
	SHMatrix product;
	MultiplyMatrix(&product, node->GetValue().forward, node->GetValue().backward);
	ExpectMatrixNear(product, SHMatrix::Identity());
}

TEST(SceneNodes, CompositionOfTranslationAndRotation)
{
	SFBTransform rotation;
	MakeFBTransformDegrees(&rotation, CVec3(0, 0, 0), 90);
	CObj<CMSRNode> node = new CMSRNode(new CCFBTransform(Translation(CVec3(1, 0, 0))), new CCFBTransform(rotation));
	NextFrame(node.GetPtr());
	// The second transform acts first: (1, 0, 0) turns to (0, 1, 0) and then moves to (1, 1, 0).
	// The other order would give (0, 2, 0).
	const CVec4 p = node->GetValue().forward.TransformPoint(CVec3(1, 0, 0));
	EXPECT_NEAR(p.x, 1, 1e-6);
	EXPECT_NEAR(p.y, 1, 1e-6);
	EXPECT_NEAR(p.z, 0, 1e-6);
	SHMatrix product;
	MultiplyMatrix(&product, node->GetValue().forward, node->GetValue().backward);
	ExpectMatrixNear(product, SHMatrix::Identity());
}

TEST(SceneNodes, PositionAnglesScaleHasAnAffineInverse)
{
	// The scale differs on each axis, so the transposed rotation would not do as the inverse.
	CObj<CMSRConvert> node = new CMSRConvert(new CCVec3(CVec3(3, 4, 5)), new CCVec3(CVec3(0.2f, 0.5f, -0.7f)), new CCVec3(CVec3(2, 3, 0.5f)));
	NextFrame(node.GetPtr());
	SHMatrix product;
	MultiplyMatrix(&product, node->GetValue().forward, node->GetValue().backward);
	ExpectMatrixNear(product, SHMatrix::Identity());
	EXPECT_EQ(node->GetValue().forward.m[3][3], 1.0f);
	EXPECT_EQ(node->GetValue().forward.GetTranslation(), CVec3(3, 4, 5));
}

TEST(SceneNodes, AffineInverseOfSingularMatrixKeepsTheTarget)
{
	SHMatrix singular; // all zero
	SHMatrix target = SHMatrix::Translation(CVec3(9, 9, 9));
	// On failure the target is not written, so a caller that ignores the result goes on with the
	// old matrix.
	EXPECT_FALSE(InvertAffine(&target, singular));
	EXPECT_EQ(target, SHMatrix::Translation(CVec3(9, 9, 9)));
}

TEST(SceneNodes, ScaleNodeRoundsTowardZero)
{
	CObj<CCTRect> rect = new CCTRect(CTRect<int>(512, 384, 612, 434));
	CObj<CScaleNode> node = new CScaleNode(800, 600, rect);
	NextFrame(node.GetPtr());
	// Only the corner is scaled, from a 1024 x 768 base: 512 * 800 / 1024 = 400 and 384 * 600 /
	// 768 = 300. The size of 100 x 50 is kept, so right is 500; scaling 612 would have given 478.
	EXPECT_EQ(node->GetValue(), CTRect<int>(400, 300, 500, 350));

	CObj<CScaleNode> negative = new CScaleNode(1000, 768, new CCTRect(CTRect<int>(-3, 0, 7, 10)));
	NextFrame(negative.GetPtr());
	// -3 * 1000 / 1024 is about -2.93, which is cut to -2 where rounding down would give -3. The
	// width of 10 then puts right at 8.
	EXPECT_EQ(negative->GetValue().left, -2);
	EXPECT_EQ(negative->GetValue().right, 8);
}

TEST(SceneNodes, SinusUsesWholeSeconds)
{
	CObj<CFuncBase<uint32_t>> time = new CCTime(999);
	// The value is 1 + 2 * sin of a quarter turn per second. 999 ms counts as second 0 and gives
	// 1; 1000 ms is second 1 and gives 3.
	CObj<CSinus> node = new CSinus(2, 0.25f, 1, time);
	NextFrame(node.GetPtr());
	EXPECT_FLOAT_EQ(node->GetValue(), 1.0f);
	time->SetValue(1000);
	time->IncrementVersion();
	NextFrame(node.GetPtr());
	EXPECT_FLOAT_EQ(node->GetValue(), 3.0f);
	time->SetValue(1999);
	time->IncrementVersion();
	NextFrame(node.GetPtr());
	// Still second 1. With fractions, 1.999 s would be almost half a turn and the value close to
	// 1.
	EXPECT_FLOAT_EQ(node->GetValue(), 3.0f);
}

TEST(SceneNodes, ExtractTranslationIgnoresRotation)
{
	SFBTransform t;
	MakeFBTransformFromAngles(&t, CVec3(5, 6, 7), 1, 2, 3);
	CObj<CExtractTranslation> node = new CExtractTranslation(new CCFBTransform(t));
	NextFrame(node.GetPtr());
	EXPECT_EQ(node->GetValue(), CVec3(5, 6, 7));
}

TEST(SceneNodes, Vec3ConvertOfThreeFloats)
{
	CObj<CVec3Convert> node = new CVec3Convert(new CCFloat(1.5f), new CCFloat(-2), new CCFloat(8));
	NextFrame(node.GetPtr());
	EXPECT_EQ(node->GetValue(), CVec3(1.5f, -2, 8));
}

TEST(SceneNodes, ConstantWithValueStartsAtVersionTwo)
{
	CObj<CCVec3> constant = new CCVec3(CVec3(1, 2, 3));
	// A constant built with a value starts one version ahead of a factory-made one, which lets a
	// watcher that starts from version 1 pick it up.
	EXPECT_EQ(constant->GetVersion(), 2);
	// The cast is unchecked, so the id has to be the one CCVec3 is registered under.
	CObj<CCVec3> fromFactory = static_cast<CCVec3 *>(NClassRegistry::CreateObjectById(0x0251100E));
	ASSERT_TRUE(fromFactory);
	EXPECT_EQ(fromFactory->GetVersion(), 1);

	// A watch that has seen version 1 notices the constant once.
	CNodeWatch<CFuncBase<CVec3>> watch(constant.GetPtr());
	AdvanceFrameRing();
	EXPECT_TRUE(watch.Refresh());
	AdvanceFrameRing();
	EXPECT_FALSE(watch.Refresh());
	AdvanceFrameRing();
	EXPECT_FALSE(watch.Refresh());
}

TEST(SceneNodes, DestroyedConstantKeepsItsValue)
{
	CObj<CCVec4> constant = new CCVec4(CVec4(1, 2, 3, 4));
	constant->DestroyContents();
	EXPECT_EQ(constant->GetValue(), CVec4(1, 2, 3, 4));
	// The version falls back to 1 although the value stays.
	EXPECT_EQ(constant->GetVersion(), 1);
	CObj<CCWString> text = new CCWString(nstl::wstring(u"abc"));
	text->DestroyContents();
	// The string constant differs from the vector: its text is cleared.
	EXPECT_TRUE(text->GetValue().empty());
}

TEST(SceneNodes, GraphSavedAndLoadedRecalculates)
{
	CObj<CMNode> node = new CMNode(new CCFBTransform(Translation(CVec3(10, 0, 0))), new CCVec3(CVec3(1, 2, 3)));
	NextFrame(node.GetPtr());
	CObj<CMNode> loaded = SaveAndLoad(node.GetPtr());
	ASSERT_TRUE(loaded);
	NextFrame(loaded.GetPtr());
	ExpectMatrixNear(loaded->GetValue().forward, node->GetValue().forward);
	ExpectMatrixNear(loaded->GetValue().backward, node->GetValue().backward);

	// 1000 ms is whole second 1, so the loaded node must again reach 1 + 2 = 3.
	CObj<CSinus> sinus = new CSinus(2, 0.25f, 1, new CCTime(1000));
	CObj<CSinus> loadedSinus = SaveAndLoad(sinus.GetPtr());
	NextFrame(loadedSinus.GetPtr());
	EXPECT_FLOAT_EQ(loadedSinus->GetValue(), 3.0f);

	CSWRectLayout layout;
	layout.scale[0] = 2;
	layout.entries.resize(3);
	// The mark sits in the last entry, so a list that comes back short or shifted is noticed.
	layout.entries[2].data[7] = 5;
	CObj<CCSWRectLayout> sw = new CCSWRectLayout(layout);
	CObj<CCSWRectLayout> loadedSw = SaveAndLoad(sw.GetPtr());
	// This has to be an ASSERT, since the next line indexes entry 2.
	ASSERT_EQ(loadedSw->GetValue().entries.size(), 3u);
	EXPECT_EQ(loadedSw->GetValue().entries[2].data[7], 5);
	EXPECT_EQ(loadedSw->GetValue().scale[0], 2);

	CRectLayout rects;
	rects.entries.resize(2);
	rects.entries[1].data[8] = 7;
	rects.word = 11;
	CObj<CCRectLayout> layoutNode = new CCRectLayout(rects);
	CObj<CCRectLayout> loadedLayout = SaveAndLoad(layoutNode.GetPtr());
	ASSERT_EQ(loadedLayout->GetValue().entries.size(), 2u);
	EXPECT_EQ(loadedLayout->GetValue().entries[1].data[8], 7);
	EXPECT_EQ(loadedLayout->GetValue().word, 11);

	CObj<CCWString> text = new CCWString(nstl::wstring(u"hello"));
	CObj<CCWString> loadedText = SaveAndLoad(text.GetPtr());
	EXPECT_TRUE(loadedText->GetValue() == nstl::wstring(u"hello"));
}

TEST(SceneNodes, CloneResetsSeenVersions)
{
	CObj<CExtractTranslation> node = new CExtractTranslation(new CCFBTransform(Translation(CVec3(5, 6, 7))));
	NextFrame(node.GetPtr());
	CObj<CExtractTranslation> clone = static_cast<CExtractTranslation *>(node->Clone());
	// The clone has the calculated value at once, without a refresh of its own.
	EXPECT_EQ(clone->GetValue(), CVec3(5, 6, 7));
	AdvanceFrameRing();
	// The versions seen are not carried over, so the clone is due for an update while the
	// original, with unchanged input, is not.
	EXPECT_TRUE(clone->NeedUpdate());
	EXPECT_FALSE(node->NeedUpdate());
}

TEST(SceneNodes, BoundsOverlapCases)
{
	SBound a{CVec3(0, 0, 0), 1, CVec3(1, 1, 1)};
	SBound b{CVec3(2, 0, 0), 1, CVec3(1, 1, 1)};
	// The centres are 2 apart and the radii add up to 2, so bounds that just touch count as
	// overlapping.
	EXPECT_TRUE(BoundsOverlap(a, b));
	b.centre = CVec3(2.5f, 0, 0);
	EXPECT_FALSE(BoundsOverlap(a, b));
	SBound c{CVec3(0, 0, 0), 10, CVec3(1, 1, 1)};
	SBound d{CVec3(0, 3, 0), 10, CVec3(1, 1, 1)};
	// The spheres overlap widely, 3 against 10 + 10, but the boxes are 3 apart in y and reach only
	// 1 + 1. Both tests must pass.
	EXPECT_FALSE(BoundsOverlap(c, d));
}

TEST(SceneNodes, TransformPointAffineIgnoresFourthRow)
{
	SHMatrix m = SHMatrix::Identity();
	m.m[3][0] = 1;
	m.m[3][1] = 2;
	m.m[3][2] = 3;
	m.m[3][3] = 4;
	CVec3 p(1, 1, 1);
	// Input and output are the same vector, so the routine must work in place. Using the fourth
	// row would give w = 1 + 2 + 3 + 4 = 10 and shrink the point.
	TransformPointAffine(m, p, p);
	EXPECT_EQ(p, CVec3(1, 1, 1));
}

TEST(SceneNodes, RandomPointInFlatBoundIsItsCentreAndTakesThreeDraws)
{
	const SIsaacState before = GetGlobalRandomState();
	SBound bound{CVec3(1, 2, 3), 5, CVec3(0, 0, 0)};
	CVec3 p;
	RandomPointInBound(bound, p);
	EXPECT_EQ(p, CVec3(1, 2, 3));
	// Replays the same random sequence by hand to learn its fourth number. If the call then leaves
	// exactly that number next, it took three draws even though every half size is 0.
	SetGlobalRandomState(before);
	NextRandom();
	NextRandom();
	NextRandom();
	const uint32_t fourth = NextRandom();
	SetGlobalRandomState(before);
	RandomPointInBound(bound, p);
	EXPECT_EQ(NextRandom(), fourth);

	SBound box{CVec3(0, 0, 0), 1, CVec3(1, 2, 3)};
	for (int i = 0; i < 100; ++i)
	{
		RandomPointInBound(box, p);
		// The limits are the half sizes, not the radius of 1, so y may reach 2 and z may reach 3.
		EXPECT_LE(std::fabs(p.x), 1);
		EXPECT_LE(std::fabs(p.y), 2);
		EXPECT_LE(std::fabs(p.z), 3);
	}
}

TEST(SceneNodes, TransformHolderIsSavedAndPlacesTurnedUnderItsParent)
{
	SFBTransform turned;
	MakeFBTransformDegrees(&turned, CVec3(3, 4, 5), 30);
	CObj<CFBTransform> original = new CFBTransform(turned);
	CObj<CFBTransform> holder = SaveAndLoad(original.GetPtr());
	ASSERT_TRUE(holder);
	EXPECT_EQ(NClassRegistry::GetClassId(holder), 0x025A1130u);
	// The translation sits in the last column, so its x is at row 0, column 3.
	EXPECT_EQ(holder->GetValue().forward.m[0][3], 3.0f);
	ExpectMatrixNear(GetObjectTransform(holder).forward, turned.forward, 0);
	// Any other object (or none) stands at the identity.
	ExpectMatrixNear(GetObjectTransform(nullptr).forward, SHMatrix::Identity(), 0);

	const SFBTransform base = Translation(CVec3(10, 0, 0));
	for (int direction = 0; direction <= 4; ++direction)
	{
		const SFBTransform placed = GetDirectedPlacement(base, direction, nullptr);
		// The unit x axis of the object turns by 90 degrees a step, 4 as 0.
		const CVec3 x = placed.forward.RotateVector(CVec3(1, 0, 0));
		// Direction 3, for example, is 270 degrees and takes the x axis to (0, -1).
		const float angle = 3.14159265f / 2 * float(direction % 4);
		EXPECT_NEAR(x.x, std::cos(angle), 1e-5f) << direction;
		EXPECT_NEAR(x.y, std::sin(angle), 1e-5f) << direction;
		SHMatrix product;
		MultiplyMatrix(&product, placed.forward, placed.backward);
		ExpectMatrixNear(product, SHMatrix::Identity());
	}
	CObj<CFBTransform> parent = new CFBTransform(Translation(CVec3(0, 100, 0)));
	const SFBTransform child = GetDirectedPlacement(base, 2, parent);
	const CVec4 origin = child.forward.TransformPoint(CVec3(0, 0, 0));
	// The object turns about its own origin, so direction 2 leaves the origin at base plus parent,
	// (10, 100, 0). A half turn applied after the base move would put x at -10.
	EXPECT_NEAR(origin.x, 10, 1e-5f);
	EXPECT_NEAR(origin.y, 100, 1e-5f);
	const CVec4 back = child.backward.TransformPoint(CVec3(10, 100, 0));
	EXPECT_NEAR(back.x, 0, 1e-4f);
	EXPECT_NEAR(back.y, 0, 1e-4f);
}
