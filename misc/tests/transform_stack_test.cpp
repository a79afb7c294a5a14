// Projections, clip planes, visibility tests and screen conversions of the
// transform stack, on views whose answers can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "misc/transform_stack.h"

namespace
{
constexpr float EPS = 1e-4f;
const CVec2 SCREEN(800, 600);

// Perspective of 90 degrees across, 4:3, near 1, far 100; camera at
// (0, -10, 0) looking along +Y with Z up, so the world origin is 10 ahead.
CTransformStack MakeCameraView()
{
	CTransformStack ts;
	ts.SetPerspectiveForScreen(SCREEN, 90, 1, 100, CVec2(0, 0));
	ts.SetCamera(SHMatrix::Translation(CVec3(0, -10, 0)));
	return ts;
}

// Orthographic view 2 x 2 wide, depth 0 to 10: clip x and y equal eye x and y.
CTransformStack MakeBoxView()
{
	CTransformStack ts;
	ts.SetOrthographic(2, 2, 0, 10);
	return ts;
}

CVec3 Project(const CTransformStack &ts, const CVec3 &p)
{
	const CVec4 c = ts.Get().TransformPoint(p);
	return CVec3(c.x / c.w, c.y / c.w, c.z / c.w);
}

SBound MakeBound(const CVec3 &centre, float radius, const CVec3 &half)
{
	SBound b;
	b.centre = centre;
	b.radius = radius;
	b.halfSize = half;
	return b;
}
} // namespace

TEST(TransformStackProjection, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
	CTransformStack ts;
	ts.SetPerspective(0.75f, 90, 2, 50, CVec2(0, 0));
	EXPECT_EQ(ts.GetDepth(), 0);
	EXPECT_NEAR(Project(ts, CVec3(0, 0, 2)).z, 0, EPS);
	EXPECT_NEAR(Project(ts, CVec3(0, 0, 50)).z, 1, EPS);
	// 90 degrees across: x = z lies on the right edge; the vertical half
	// angle has tangent 0.75.
	EXPECT_NEAR(Project(ts, CVec3(7, 0, 7)).x, 1, EPS);
	EXPECT_NEAR(Project(ts, CVec3(0, 0.75f * 7, 7)).y, 1, EPS);

	// The shift moves the centre of projection in proportion to depth.
	ts.SetPerspective(1, 90, 2, 50, CVec2(0.25f, -0.5f));
	const CVec3 onAxis = Project(ts, CVec3(0, 0, 9));
	EXPECT_NEAR(onAxis.x, 0.25f, EPS);
	EXPECT_NEAR(onAxis.y, -0.5f, EPS);
}

TEST(TransformStackProjection, ScreenSizeGivesAspectOrOneWhenEmpty)
{
	struct SCase
	{
		CVec2 size;
		float aspect;
	};
	const SCase cases[] = {{{800, 600}, 0.75f}, {{0, 600}, 1}, {{800, 0}, 1}, {{0, 0}, 1}};
	for (const SCase &c : cases)
	{
		CTransformStack bySize, byAspect;
		bySize.SetPerspectiveForScreen(c.size, 70, 1, 10, CVec2(0, 0));
		byAspect.SetPerspective(c.aspect, 70, 1, 10, CVec2(0, 0));
		EXPECT_EQ(bySize.Get(), byAspect.Get());
	}
}

TEST(TransformStackProjection, OrthographicAndScreenOrthographic)
{
	CTransformStack ts;
	ts.SetOrthographic(8, 4, 1, 5);
	EXPECT_NEAR(Project(ts, CVec3(4, -2, 1)).x, 1, EPS);
	EXPECT_NEAR(Project(ts, CVec3(4, -2, 1)).y, -1, EPS);
	EXPECT_NEAR(Project(ts, CVec3(0, 0, 1)).z, 0, EPS);
	EXPECT_NEAR(Project(ts, CVec3(0, 0, 5)).z, 1, EPS);

	ts.SetScreenOrthographic(640, 480);
	const CVec3 topLeft = Project(ts, CVec3(0, 0, 0.1f));
	const CVec3 bottomRight = Project(ts, CVec3(640, 480, 1000));
	EXPECT_NEAR(topLeft.x, -1, EPS);
	EXPECT_NEAR(topLeft.y, 1, EPS);
	EXPECT_NEAR(topLeft.z, 0, EPS);
	EXPECT_NEAR(bottomRight.x, 1, EPS);
	EXPECT_NEAR(bottomRight.y, -1, EPS);
	EXPECT_NEAR(bottomRight.z, 1, EPS);

	// An empty screen counts as one pixel.
	ts.SetScreenOrthographic(0, 0);
	EXPECT_NEAR(Project(ts, CVec3(1, 1, 1)).x, 1, EPS);
	EXPECT_NEAR(Project(ts, CVec3(1, 1, 1)).y, -1, EPS);
}

TEST(TransformStackClipPlanes, PlanesMeasureEyeSpaceDistance)
{
	CTransformStack ts;
	ts.SetPerspective(1, 90, 1, 100, CVec2(0, 0));
	EXPECT_EQ(ts.GetPlaneCount(), 6);
	EXPECT_EQ(ts.GetBaseClipMask(), 63u);
	const float r2 = std::sqrt(0.5f);
	const CVec3 eye(3, -2, 5);
	// left, right, bottom, top, far, near
	const float expected[6] = {(3 + 5) * r2, (5 - 3) * r2, (5 - 2) * r2, (5 + 2) * r2, 100 - 5, 5 - 1};
	const CVec4 clip = ts.Get().TransformPoint(eye);
	for (int i = 0; i < 6; ++i)
		EXPECT_NEAR(Dot(ts.GetPlane(i), clip), expected[i], 1e-2f) << "plane " << i;
}

TEST(TransformStackClipPlanes, AddedPlaneJoinsBaseMaskAtAnyMaskDepth)
{
	CTransformStack ts = MakeBoxView();
	ASSERT_TRUE(ts.PushClipMask(CVec4(0.9f, 0, 5, 0.5f)));
	const uint32_t current = ts.GetClipMask();
	EXPECT_TRUE(ts.AddClipPlane(CVec4(0, 1, 0, 0)));
	EXPECT_EQ(ts.GetPlaneCount(), 7);
	EXPECT_EQ(ts.GetBaseClipMask(), 127u);
	EXPECT_EQ(ts.GetClipMask(), current);
	ts.PopClipMask();
	// The new plane keeps y >= 0.
	EXPECT_FALSE(ts.IsSphereVisible(CVec4(0, -0.6f, 5, 0.5f)));
	EXPECT_TRUE(ts.IsSphereVisible(CVec4(0, -0.4f, 5, 0.5f)));

	for (int i = 7; i < CTransformStack::MAX_PLANES; ++i)
		EXPECT_TRUE(ts.AddClipPlane(CVec4(0, 0, 0, 1)));
	EXPECT_EQ(ts.GetBaseClipMask(), 0xffffffffu);
	EXPECT_FALSE(ts.AddClipPlane(CVec4(0, 0, 0, 1)));
}

TEST(TransformStackVisibility, SphereAgainstTheBoxView)
{
	struct SCase
	{
		CVec4 sphere;
		bool visible;
	};
	const SCase cases[] = {
		{{0, 0, 5, 1}, true},
		{{-3, 0, 5, 2}, true},      // touches the left plane from behind: distance = -radius
		{{-3.01f, 0, 5, 2}, false}, // just beyond
		{{3.5f, 0, 5, 2}, false},
		{{0, 2.5f, 5, 1}, false},
		{{0, 0, -2, 1}, false}, // behind the near plane
	};
	const CTransformStack ts = MakeBoxView();
	for (const SCase &c : cases)
		EXPECT_EQ(ts.IsSphereVisible(c.sphere), c.visible) << c.sphere.x << " " << c.sphere.y << " " << c.sphere.z;
}

TEST(TransformStackVisibility, SphereAndBoundInPerspectiveCameraView)
{
	struct SCase
	{
		CVec3 centre;
		bool visible;
	};
	const SCase cases[] = {
		{{0, 0, 0}, true},
		{{9.5f, 0, 0}, true},   // straddles the right edge
		{{0, -20, 0}, false},   // behind the camera
		{{0, 200, 0}, false},   // beyond the far plane
		{{50, 0, 0}, false},    // far to the right
		{{0, 0, -12}, false},   // below the view
	};
	const CTransformStack ts = MakeCameraView();
	EXPECT_EQ(ts.GetDepth(), 2);
	for (const SCase &c : cases)
	{
		EXPECT_EQ(ts.IsSphereVisible(CVec4(c.centre, 1)), c.visible);
		EXPECT_EQ(ts.IsBoundVisible(MakeBound(c.centre, std::sqrt(3.0f) * 0.5f, CVec3(0.5f, 0.5f, 0.5f))), c.visible);
	}
}

TEST(TransformStackVisibility, BoxDecidesWhenTheSphereStraddles)
{
	struct SCase
	{
		const char *name;
		CVec3 a, b, c;
		bool visible;
	};
	// Centre one unit left of the left plane; a loose sphere of 1.3 straddles it.
	const CVec4 centre(-2, 0, 5, 1.3f);
	const SCase cases[] = {
		{"reaches in", {1.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}, true},
		{"turned away", {0, 1.2f, 0}, {0.2f, 0, 0}, {0, 0, -0.2f}, false},
		{"tilted in", {1, 0, 1}, {0, 0.2f, 0}, {-0.1f, 0, 0.1f}, true},
	};
	const CTransformStack ts = MakeBoxView();
	for (const SCase &c : cases)
		EXPECT_EQ(ts.IsOrientedBoundVisible(centre, c.a, c.b, c.c), c.visible) << c.name;

	// A long box around the middle of the view axis: only the faces turned
	// away from that point are clipped, and its long sides cross the view.
	EXPECT_TRUE(ts.IsOrientedBoundVisible(CVec4(-2, 0, 5, 3.1f), CVec3(3, 0, 0), CVec3(0, 0.5f, 0), CVec3(0, 0, 0.5f)));

	EXPECT_TRUE(ts.IsBoundVisible(MakeBound(CVec3(-1.5f, 0, 5), 1.8f, CVec3(1, 1, 1))));
	EXPECT_FALSE(ts.IsBoundVisible(MakeBound(CVec3(-1.5f, 0, 5), 1.5f, CVec3(0.4f, 1, 1))));
}

TEST(TransformStackVisibility, ClipMasksDropPlanesTheParentClears)
{
	CTransformStack ts = MakeBoxView();
	// Straddles only the left plane: every other bit is cleared.
	ASSERT_TRUE(ts.PushClipMask(CVec4(-0.8f, 0, 5, 0.5f)));
	EXPECT_EQ(ts.GetMaskDepth(), 1);
	EXPECT_EQ(ts.GetClipMask(), 1u);
	// The right plane is no longer tested.
	EXPECT_TRUE(ts.IsSphereVisible(CVec4(5, 0, 5, 0.5f)));
	ts.PopClipMask();
	EXPECT_FALSE(ts.IsSphereVisible(CVec4(5, 0, 5, 0.5f)));

	// Wholly outside: nothing pushed.
	EXPECT_FALSE(ts.PushClipMask(CVec4(-5, 0, 5, 0.5f)));
	EXPECT_EQ(ts.GetMaskDepth(), 0);

	// Wholly inside: mask 0, so everything below counts as visible untested.
	ASSERT_TRUE(ts.PushClipMask(CVec4(0, 0, 5, 0.5f)));
	EXPECT_EQ(ts.GetClipMask(), 0u);
	EXPECT_TRUE(ts.IsSphereVisible(CVec4(0, 0, -100, 1)));
	EXPECT_TRUE(ts.IsBoundVisible(MakeBound(CVec3(0, 0, -100), 1, CVec3(1, 1, 1))));
	EXPECT_TRUE(ts.PushClipMaskForBound(MakeBound(CVec3(0, 0, -100), 1, CVec3(1, 1, 1))));
	EXPECT_EQ(ts.GetMaskDepth(), 2);
}

TEST(TransformStackVisibility, PushClipMaskForBoundPopsWhenTheBoxMisses)
{
	CTransformStack ts = MakeBoxView();
	EXPECT_FALSE(ts.PushClipMaskForBound(MakeBound(CVec3(-1.5f, 0, 5), 1.5f, CVec3(0.4f, 1, 1))));
	EXPECT_EQ(ts.GetMaskDepth(), 0);
	ASSERT_TRUE(ts.PushClipMaskForBound(MakeBound(CVec3(-1.5f, 0, 5), 1.8f, CVec3(1, 1, 1))));
	EXPECT_EQ(ts.GetMaskDepth(), 1);
	// Left, bottom and top are straddled; the rest are cleared.
	EXPECT_EQ(ts.GetClipMask(), 13u);
}

TEST(TransformStackVisibility, DeepMaskStackStaysPaired)
{
	CTransformStack ts = MakeBoxView();
	for (int i = 0; i < 40; ++i)
		ASSERT_TRUE(ts.PushClipMask(CVec4(-0.8f, 0, 5, 0.5f)));
	EXPECT_EQ(ts.GetMaskDepth(), 40);
	EXPECT_EQ(ts.GetClipMask(), 1u);
	for (int i = 0; i < 45; ++i)
		ts.PopClipMask();
	EXPECT_EQ(ts.GetMaskDepth(), 0);
	EXPECT_EQ(ts.GetClipMask(), 63u);
}

TEST(TransformStackScreen, SphereScreenRect)
{
	const CTransformStack ts = MakeCameraView();
	CVec4 rect;
	// Eye at distance 10, radius 1: bounds (u -+ 1) / (k - 1) with k = 10,
	// scaled by the projection's row lengths (x: 1, y: 4/3).
	ASSERT_TRUE(ts.GetSphereScreenRect(&rect, CVec3(0, 0, 0), 1));
	EXPECT_NEAR(rect.x, -1.0f / 9, EPS);
	EXPECT_NEAR(rect.z, 1.0f / 9, EPS);
	EXPECT_NEAR(rect.y, -4.0f / 27, EPS);
	EXPECT_NEAR(rect.w, 4.0f / 27, EPS);
	// Off centre: u = 5, so x runs from 4/11 to 6/9.
	ASSERT_TRUE(ts.GetSphereScreenRect(&rect, CVec3(5, 0, 0), 1));
	EXPECT_NEAR(rect.x, 4.0f / 11, EPS);
	EXPECT_NEAR(rect.z, 6.0f / 9, EPS);

	// Spheres holding the eye, in front of it or behind it, cover everything.
	const CVec3 eye(0, -10, 0);
	for (const CVec3 &c : {eye + CVec3(0, 0.5f, 0), eye + CVec3(0, -0.5f, 0)})
	{
		ASSERT_TRUE(ts.GetSphereScreenRect(&rect, c, 2));
		EXPECT_EQ(rect, CVec4(-1, -1, 1, 1));
	}
	EXPECT_FALSE(ts.GetSphereScreenRect(&rect, CVec3(0, -30, 0), 1));
}

TEST(TransformStackScreen, ProjectAndUnprojectPixels)
{
	const CTransformStack ts = MakeCameraView();
	struct SCase
	{
		CVec3 world;
		CVec2 pixel;
		bool inside;
	};
	const SCase cases[] = {
		{{0, 0, 0}, {400, 300}, true},
		{{5, 0, 3.75f}, {600, 150}, true},
		{{-8, 0, -6}, {80, 540}, true},
		{{20, 0, 0}, {1200, 300}, false},
	};
	for (const SCase &c : cases)
	{
		CVec2 pixel;
		EXPECT_EQ(ts.ProjectToScreen(c.world, SCREEN, &pixel), c.inside);
		EXPECT_NEAR(pixel.x, c.pixel.x, 1e-2f);
		EXPECT_NEAR(pixel.y, c.pixel.y, 1e-2f);
		EXPECT_EQ(ts.ProjectToScreen(c.world, SCREEN, nullptr), c.inside);

		// The ray through the pixel starts at the camera and reaches the far
		// plane (eye depth 100) along the line to the world point.
		CVec3 dir, origin;
		ts.ScreenToWorldDir(&dir, &origin, SCREEN, c.pixel);
		EXPECT_NEAR(origin.x, 0, EPS);
		EXPECT_NEAR(origin.y, -10, EPS);
		EXPECT_NEAR(origin.z, 0, EPS);
		const CVec3 expected = (c.world - origin) * 10;
		EXPECT_NEAR(dir.x, expected.x, 1e-2f);
		EXPECT_NEAR(dir.y, expected.y, 1e-2f);
		EXPECT_NEAR(dir.z, expected.z, 1e-2f);
	}
}

TEST(TransformStackScreen, SubRectangleFillsTheView)
{
	const CTransformStack full = MakeCameraView();
	CTransformStack part;
	// The top-right quarter of the screen.
	part.SetSubRectProjection(full, CVec2(0.5f, 0), CVec2(0.5f, 0.5f));
	EXPECT_EQ(part.GetDepth(), 1);
	struct SCase
	{
		CVec3 world;
		CVec2 fullPixel;
		CVec2 partPixel;
	};
	const SCase cases[] = {
		{{5, 0, 3.75f}, {600, 150}, {400, 300}},
		{{0, 0, 0}, {400, 300}, {0, 600}},
		{{10, 0, 7.5f}, {800, 0}, {800, 0}},
	};
	for (const SCase &c : cases)
	{
		CVec2 pixel;
		full.ProjectToScreen(c.world, SCREEN, &pixel);
		EXPECT_NEAR(pixel.x, c.fullPixel.x, 1e-2f);
		EXPECT_NEAR(pixel.y, c.fullPixel.y, 1e-2f);
		part.ProjectToScreen(c.world, SCREEN, &pixel);
		EXPECT_NEAR(pixel.x, c.partPixel.x, 1e-2f);
		EXPECT_NEAR(pixel.y, c.partPixel.y, 1e-2f);
	}
	// Depth is untouched by the remapping.
	EXPECT_NEAR(Project(part, CVec3(0, 0, 0)).z, Project(full, CVec3(0, 0, 0)).z, EPS);
	EXPECT_FALSE(part.IsSphereVisible(CVec4(-3, 0, 0, 1)));
	EXPECT_TRUE(full.IsSphereVisible(CVec4(-3, 0, 0, 1)));
}

TEST(TransformStack, PushStopsAtTheLastLevel)
{
	CTransformStack ts = MakeBoxView();
	for (int i = 1; i < CTransformStack::MAX_LEVELS; ++i)
		ASSERT_TRUE(ts.Push(SHMatrix::Translation(CVec3(1, 0, 0))));
	EXPECT_FALSE(ts.Push(SHMatrix::Translation(CVec3(1, 0, 0))));
	EXPECT_EQ(ts.GetDepth(), CTransformStack::MAX_LEVELS - 1);
	EXPECT_NEAR(ts.Get().TransformPoint(CVec3()).x, 7, EPS);
	SHMatrix product;
	MultiplyMatrix(&product, ts.Get(), ts.GetBackward());
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, EPS);
	ts.Pop();
	EXPECT_EQ(ts.GetDepth(), CTransformStack::MAX_LEVELS - 2);
}

TEST(PolygonClipper, SutherlandHodgmanAgainstOnePlane)
{
	CPolygonClipper clipper;
	const CVec4 square[4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
	for (int i = 0; i < 4; ++i)
		clipper.Vertex(i) = square[i];
	clipper.SetNextFree(4);
	CPolygonClipper::SPolygon in, out;
	in.count = 4;
	for (int i = 0; i < 4; ++i)
		in.indices[i] = i;

	// Keep x > 0: the edge from the last vertex decides where new ones go.
	ASSERT_TRUE(clipper.Clip(&out, in, CVec4(1, 0, 0, 0)));
	ASSERT_EQ(out.count, 4);
	EXPECT_EQ(out.indices[0], 4);
	EXPECT_EQ(out.indices[1], 1);
	EXPECT_EQ(out.indices[2], 2);
	EXPECT_EQ(out.indices[3], 5);
	EXPECT_EQ(clipper.Vertex(4), CVec4(0, -1, 0, 1));
	EXPECT_EQ(clipper.Vertex(5), CVec4(0, 1, 0, 1));
	EXPECT_EQ(clipper.GetNextFree(), 6);

	// Wholly in front keeps the polygon; wholly behind (or touching) empties it.
	ASSERT_TRUE(clipper.Clip(&out, in, CVec4(0, 0, 0, 1)));
	EXPECT_EQ(out.count, 4);
	EXPECT_FALSE(clipper.Clip(&out, in, CVec4(1, 0, 0, -1)));
	EXPECT_EQ(out.count, 0);
}
