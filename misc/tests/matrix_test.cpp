// Matrix inverse, products, builders of placements and bound transforms,
// checked against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "misc/matrix.h"

namespace NMatrixTest
{
namespace
{
constexpr float PI = 3.14159265358979f;
// An absolute tolerance, suited to the small values used here; larger expected values need a wider
// eps, passed as the last argument.
constexpr float EPS = 1e-5f;

// Fills row by row: the seventh value has i = 6 and lands in m[1][2]. Pass at most 16 values, as a
// seventeenth would index row 4, past the end of the matrix.
SHMatrix MakeRows(std::initializer_list<float> values)
{
	SHMatrix m;
	int i = 0;
	for (float v : values)
	{
		m.m[i / 4][i % 4] = v;
		++i;
	}
	return m;
}

void ExpectNear(const SHMatrix &a, const SHMatrix &b, float eps = EPS)
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element (" << i << ", " << j << ")";
}

void ExpectNear(const CVec3 &a, const CVec3 &b, float eps = EPS)
{
	EXPECT_NEAR(a.x, b.x, eps);
	EXPECT_NEAR(a.y, b.y, eps);
	EXPECT_NEAR(a.z, b.z, eps);
}

// Drops the fourth component without dividing by it, so use this only for matrices whose fourth
// row is 0 0 0 1.
CVec3 Apply(const SHMatrix &m, const CVec3 &p)
{
	return m.TransformPoint(p).GetXYZ();
}
} // namespace

TEST(InvertMatrix, IdentityAndSingular)
{
	// Filled with other values first, so that the check fails if any element of the result is left
	// unwritten.
	SHMatrix res = MakeRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
	EXPECT_TRUE(InvertMatrix(&res, SHMatrix::Identity()));
	EXPECT_EQ(res, SHMatrix::Identity());

	// Rows 0 and 2 are proportional: determinant exactly 0.
	const SHMatrix singular = MakeRows({1, 2, 3, 4, 0, 1, 0, 0, 2, 4, 6, 8, 0, 0, 0, 1});
	// A failed InvertMatrix still overwrites its destination, with a default-constructed matrix.
	// Starting from identity makes that visible; InvertAffine below behaves differently.
	res = SHMatrix::Identity();
	EXPECT_FALSE(InvertMatrix(&res, singular));
	EXPECT_EQ(res, SHMatrix());
}

TEST(InvertMatrix, HandComputedInverse)
{
	// diag(2, 4, 8) with translation (1, 2, 3): inverse is diag(1/2, 1/4, 1/8)
	// with translation (-1/2, -1/2, -3/8), all exact in binary.
	const SHMatrix m = MakeRows({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1});
	SHMatrix inv;
	ASSERT_TRUE(InvertMatrix(&inv, m));
	EXPECT_EQ(inv, MakeRows({0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1}));
}

TEST(InvertMatrix, ProductWithSourceIsIdentity)
{
	SFBTransform placed;
	// The axis (0.6, 0, 0.8) already has length 1, since 0.36 + 0.64 = 1.
	MakeFBTransformQuat(&placed, CVec3(2, 3, 0.5f), CVec3(10, -4, 7), CQuat(0.7f, CVec3(0.6f, 0, 0.8f)));
	const SHMatrix cases[] = {
		placed.forward,
		// A perspective projection (fourth row 0 0 1 0).
		MakeRows({1.5f, 0, 0.1f, 0, 0, 2, -0.2f, 0, 0, 0, 1.01f, -1.01f, 0, 0, 1, 0}),
		MakeRows({4, 7, 2, 3, 0, 5, 0, 1, 1, 0, 6, 2, 8, 1, 0, 3}),
	};
	// The inverse is multiplied from both sides, so rounding errors that show up in one order only
	// are caught too. The last two cases have fourth rows other than 0 0 0 1 and need the general
	// inverse.
	for (const SHMatrix &m : cases)
	{
		SHMatrix inv, product;
		ASSERT_TRUE(InvertMatrix(&inv, m));
		MultiplyMatrix(&product, m, inv);
		ExpectNear(product, SHMatrix::Identity());
		MultiplyMatrix(&product, inv, m);
		ExpectNear(product, SHMatrix::Identity());
	}
}

TEST(InvertAffine, MatchesGeneralInverseAndKeepsDestinationWhenSingular)
{
	SHMatrix m;
	MakeMatrixFromAngles(&m, CVec3(3, -2, 5), 0.3f, 1.1f, -0.4f);
	// With unequal scales the upper 3x3 part is no longer a pure rotation, so merely transposing
	// it would not give the inverse.
	m.MultiplyByScale(m, 2, 1, 0.5f);
	SHMatrix affine, general;
	ASSERT_TRUE(InvertAffine(&affine, m));
	ASSERT_TRUE(InvertMatrix(&general, m));
	ExpectNear(affine, general);

	// The third row has no x, y or z part, so all points land on the plane z = 7 and no inverse
	// exists. The nines in old reveal any write to the destination before the failure is reported.
	const SHMatrix flat = MakeRows({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0, 7, 0, 0, 0, 1});
	const SHMatrix old = MakeRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
	SHMatrix dst = old;
	EXPECT_FALSE(InvertAffine(&dst, flat));
	EXPECT_EQ(dst, old);
}

TEST(SHMatrix, TransformPointKeepsFourthRowWithoutDivision)
{
	const SHMatrix m = MakeRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 1, 1, 2});
	const CVec4 r = m.TransformPoint(CVec3(1, -1, 2));
	// The fourth component comes out as 1 - 1 + 2 + 2 = 4 and must stay 4; a division by it would
	// turn it into 1 and shrink the others.
	EXPECT_EQ(r, CVec4(1 - 2 + 6 + 4, 5 - 6 + 14 + 8, 9 - 10 + 22 + 12, 1 - 1 + 2 + 2));
	// With w = 0 the fourth column drops out: the first component is 1 - 2 + 6 = 5 instead of 9.
	EXPECT_EQ(m.TransformVec4(CVec4(1, -1, 2, 0)), CVec4(5, 13, 21, 2));
}

// Each call names the same matrix as source and destination. An implementation that wrote elements
// before it had read all it needs would give wrong values here.
TEST(SHMatrix, ProductsMayWriteOverTheirSources)
{
	const SHMatrix a = MakeRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
	SHMatrix t = a;
	t.Transpose(t);
	EXPECT_EQ(t, MakeRows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));

	SHMatrix s = a;
	// Scales the first three columns and leaves the fourth: row 0 goes from 1, 2, 3, 4 to 2, 6,
	// 12, 4.
	s.MultiplyByScale(s, 2, 3, 4);
	EXPECT_EQ(s, MakeRows({2, 6, 12, 4, 10, 18, 28, 8, 18, 30, 44, 12, 26, 42, 60, 16}));

	// Translation: the fourth column becomes a * (v, 1).
	SHMatrix tr = a;
	// For row 0 the new fourth element is 1 * 1 + 2 * 0 + 3 * -1 + 4 = 2.
	tr.MultiplyByTranslation(tr, CVec3(1, 0, -1));
	EXPECT_EQ(tr, MakeRows({1, 2, 3, 2, 5, 6, 7, 6, 9, 10, 11, 10, 13, 14, 15, 14}));

	// The rotation's fourth column is ignored and a's is kept.
	const SHMatrix swapXY = MakeRows({0, 1, 0, 50, 1, 0, 0, 60, 0, 0, 1, 70, 0, 0, 0, 1});
	SHMatrix r = a;
	r.MultiplyByRotation(r, swapXY);
	EXPECT_EQ(r, MakeRows({2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15, 16}));

	// MultiplyAffine never reads b's fourth row.
	SHMatrix b = MakeRows({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 99, 99, 99, 99});
	SHMatrix full, affine;
	// This call must come before b's fourth row is repaired: the 99s have to be in place while
	// MultiplyAffine runs. The full product then uses 0 0 0 1, the row the affine version takes
	// for granted.
	MultiplyAffine(&affine, a, b);
	b.m[3][0] = b.m[3][1] = b.m[3][2] = 0;
	b.m[3][3] = 1;
	MultiplyMatrix(&full, a, b);
	EXPECT_EQ(affine, full);
}

TEST(CQuat, ProductAppliesRightFactorFirst)
{
	const CQuat qz(PI / 2, CVec3(0, 0, 1));
	const CQuat qx(PI / 2, CVec3(1, 0, 0));
	CQuat q;
	// Multiply returns the object it was called on, so calls can be chained.
	EXPECT_EQ(&q.Multiply(qz, qx), &q);
	SHMatrix m = SHMatrix::Identity();
	QuatToMatrix(q, &m);
	// X first: +Y goes to +Z, which Z leaves; +X stays, then Z turns it to +Y.
	ExpectNear(m.RotateVector(CVec3(0, 1, 0)), CVec3(0, 0, 1));
	ExpectNear(m.RotateVector(CVec3(1, 0, 0)), CVec3(0, 1, 0));
	EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(MakeMatrixFromAngles, RotatesYThenXThenZAndTranslates)
{
	SHMatrix m;
	// The third angle, about Y, is 0. The X turn leaves +X alone and the Z turn takes it to +Y,
	// which gives (1, 3, 3) after translation. In the opposite order +X would end at +Z, giving
	// (1, 2, 4).
	MakeMatrixFromAngles(&m, CVec3(1, 2, 3), PI / 2, PI / 2, 0);
	ExpectNear(Apply(m, CVec3(1, 0, 0)), CVec3(1, 3, 3));
	ExpectNear(Apply(m, CVec3(0, 1, 0)), CVec3(1, 2, 4));
	EXPECT_EQ(m.m[3][0], 0.0f);
	EXPECT_EQ(m.m[3][3], 1.0f);

	// Only the Y turn is left, and a positive quarter turn takes +X to -Z.
	MakeMatrixFromAngles(&m, CVec3(), 0, 0, PI / 2);
	ExpectNear(Apply(m, CVec3(1, 0, 0)), CVec3(0, 0, -1));
}

TEST(MakeMatrixLookDir, ForwardAxisFollowsDirection)
{
	// Lengths differ on purpose, as the direction must not scale the matrix: (-3, -4, 0) gives the
	// forward axis (-0.6, -0.8, 0). The direction (0, 0, 2) is straight up and has no horizontal
	// part to take a heading from.
	const CVec3 dirs[] = {{0, 1, 0}, {1, 0, 0}, {-3, -4, 0}, {0, 0, 2}, {1, 2, -2}, {0, -1, 1}};
	for (const CVec3 &d : dirs)
	{
		SHMatrix m;
		MakeMatrixLookDir(&m, CVec3(5, 6, 7), d);
		CVec3 unit = d;
		Normalize(&unit);
		ExpectNear(m.RotateVector(CVec3(0, 1, 0)), unit);
		EXPECT_EQ(m.GetTranslation(), CVec3(5, 6, 7));
		// No roll: the object's X axis stays horizontal.
		EXPECT_NEAR(m.RotateVector(CVec3(1, 0, 0)).z, 0, EPS);
	}
}

TEST(MakeFBTransform, PlacesPointsAndKeepsInversePair)
{
	struct SCase
	{
		const char *name;
		SFBTransform pair;
		CVec3 in;
		CVec3 out;
	};
	// The size must match the entries filled in below, because the loop runs over the whole array.
	SCase cases[7];
	cases[0].name = "pos";
	MakeFBTransformPos(&cases[0].pair, CVec3(1, 2, 3));
	cases[0].in = CVec3(1, 1, 1), cases[0].out = CVec3(2, 3, 4);
	cases[1].name = "degrees";
	MakeFBTransformDegrees(&cases[1].pair, CVec3(0, 0, 1), 90);
	cases[1].in = CVec3(1, 0, 0), cases[1].out = CVec3(0, 1, 1);
	cases[2].name = "scale angle";
	// Scale comes first, then rotation, then translation: (1, 1, 1) becomes (2, 3, 4), then (-3,
	// 2, 4), then (7, 2, 4). Rotating before scaling would give (8, 3, 4). The quaternion case
	// below must agree.
	MakeFBTransform(&cases[2].pair, CVec3(2, 3, 4), CVec3(10, 0, 0), PI / 2);
	cases[2].in = CVec3(1, 1, 1), cases[2].out = CVec3(7, 2, 4);
	cases[3].name = "quat";
	MakeFBTransformQuat(&cases[3].pair, CVec3(2, 3, 4), CVec3(10, 0, 0), CQuat(PI / 2, CVec3(0, 0, 1)));
	cases[3].in = CVec3(1, 1, 1), cases[3].out = CVec3(7, 2, 4);
	cases[4].name = "scaled position";
	// The factor applies to the position as well: a point p goes to 2 * (p + (1, 0, 0)), so the
	// origin lands on (2, 0, 0) and (0, 1, 0) on (2, 2, 0).
	MakeFBTransformScale(&cases[4].pair, CVec3(1, 0, 0), 2);
	cases[4].in = CVec3(), cases[4].out = CVec3(2, 0, 0);
	cases[5].name = "scaled offset";
	MakeFBTransformScale(&cases[5].pair, CVec3(1, 0, 0), 2);
	cases[5].in = CVec3(0, 1, 0), cases[5].out = CVec3(2, 2, 0);
	cases[6].name = "angles";
	MakeFBTransformFromAngles(&cases[6].pair, CVec3(0, 0, 5), 0, PI, 0);
	cases[6].in = CVec3(0, 1, 0), cases[6].out = CVec3(0, -1, 5);
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		ExpectNear(Apply(c.pair.forward, c.in), c.out);
		// The backward matrix must undo the forward one, so the expected output serves as its
		// input.
		ExpectNear(Apply(c.pair.backward, c.out), c.in);
	}
}

TEST(GetBoxCornerDist2, PicksSignsOfTheLongestDiagonal)
{
	struct SCase
	{
		SHMatrix m;
		CVec3 half;
		// A squared length: half sizes 1, 2, 2 give 1 + 4 + 4 = 9.
		float expected;
	};
	SHMatrix rot;
	// The translation (9, 9, 9) must have no effect on the result, which measures from the box
	// centre.
	MakeMatrixFromAngles(&rot, CVec3(9, 9, 9), 0.4f, 1.3f, -0.2f);
	const SCase cases[] = {
		{SHMatrix::Identity(), CVec3(1, 2, 2), 9},
		// A rigid rotation keeps the half-diagonal.
		{rot, CVec3(1, 2, 2), 9},
		// r0 . r1 < 0 flips r1: v = (1,0,0) - (-1,1,0) = (2,-1,0); then + (0,0,1).
		{MakeRows({1, 0, 0, 0, -1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), CVec3(1, 1, 1), 6},
		// v . r2 < 0 flips r2: v = (1,1,0), r2 = (-1,0,1) -> (2,1,-1).
		{MakeRows({1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1}), CVec3(1, 1, 1), 6},
	};
	for (const SCase &c : cases)
	{
		SBound b;
		b.halfSize = c.half;
		EXPECT_NEAR(GetBoxCornerDist2(b, c.m), c.expected, 1e-4f);
	}
}

TEST(TransformBound, MovesCentreAndUsesTheHalfDiagonal)
{
	SBound in;
	in.centre = CVec3(1, 0, 0);
	in.radius = 100; // not used: the box decides
	in.halfSize = CVec3(1, 2, 2);
	SFBTransform placed;
	MakeFBTransformDegrees(&placed, CVec3(0, 0, 3), 90);
	SBound out;
	TransformBound(&out, in, placed.forward);
	ExpectNear(out.centre, CVec3(0, 1, 3));
	// The half-diagonal of (1, 2, 2) is sqrt(9) = 3. The new box is a cube with that half size,
	// which holds the old box at any rotation. It is looser than its source, so transforming the
	// result again would give a radius of sqrt(27), about 5.2; start from the original bound each
	// time.
	EXPECT_NEAR(out.radius, 3, 1e-5f);
	EXPECT_EQ(out.halfSize, CVec3(out.radius, out.radius, out.radius));
}
} // namespace NMatrixTest
