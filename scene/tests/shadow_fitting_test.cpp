// Light volume clipping and shadow projection fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/shadow_fitting.h"

using namespace NGScene;

namespace
{
// A camera at height h looking straight down at (cx, cy).
CTransformStack TopDownCamera(float cx, float cy, float h, bool orthographic)
{
	CTransformStack view;
	if (orthographic)
		view.SetOrthographic(100, 100, 1, 1000);
	else
		view.SetPerspective(0.75f, 60, 1, 1000, CVec2(0, 0));
	SHMatrix placement;
	MakeMatrixLookDir(&placement, CVec3(cx, cy, h), CVec3(0, 0, -1));
	view.SetCamera(placement);
	return view;
}

// A camera looking along a slanted direction.
CTransformStack SlantedCamera()
{
	CTransformStack view;
	view.SetPerspective(0.75f, 60, 1, 500, CVec2(0, 0));
	SHMatrix placement;
	CVec3 dir(0.3f, 1, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&placement, CVec3(20, -30, 40), dir);
	view.SetCamera(placement);
	return view;
}

SBound SceneBox(const CVec3 &centre, const CVec3 &half)
{
	SBound b;
	b.centre = centre;
	b.halfSize = half;
	b.radius = Length(half);
	return b;
}

void PointRange(const SConvexVolume &volume, CVec3 *lo, CVec3 *hi)
{
	*lo = CVec3(1e30f, 1e30f, 1e30f);
	*hi = CVec3(-1e30f, -1e30f, -1e30f);
	for (const auto &face : volume.faces)
		for (const CVec4 &p : face.points)
		{
			if (p.w == 0)
				continue;
			const CVec3 q = p.GetXYZ() * (1.0f / p.w);
			*lo = CVec3(std::min(lo->x, q.x), std::min(lo->y, q.y), std::min(lo->z, q.z));
			*hi = CVec3(std::max(hi->x, q.x), std::max(hi->y, q.y), std::max(hi->z, q.z));
		}
}

SConvexVolume Cube(float lo, float hi)
{
	auto p = [&](int x, int y, int z) { return CVec4(x ? hi : lo, y ? hi : lo, z ? hi : lo, 1); };
	SConvexVolume v;
	// Counter-clockwise seen from outside, so the normals point out.
	v.faces.push_back(MakeConvexFace({p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)})); // bottom
	v.faces.push_back(MakeConvexFace({p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)})); // top
	v.faces.push_back(MakeConvexFace({p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)})); // y low
	v.faces.push_back(MakeConvexFace({p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)})); // y high
	v.faces.push_back(MakeConvexFace({p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)})); // x low
	v.faces.push_back(MakeConvexFace({p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)})); // x high
	return v;
}
} // namespace

TEST(ShadowFitting, FacePlanesPointOut)
{
	const SConvexVolume cube = Cube(0, 1);
	EXPECT_NEAR(cube.faces[0].plane.z, -1, 1e-6); // bottom: down
	// The whole four-component plane is normalised: z <= 1 is (0, 0, 1, 1) / sqrt(2).
	EXPECT_GT(cube.faces[1].plane.z, 0);
	EXPECT_FLOAT_EQ(cube.faces[1].plane.w, cube.faces[1].plane.z);
	SConvexMesh mesh;
	BuildConvexMesh(&mesh, cube);
	EXPECT_EQ(mesh.vertices.size(), 8u);
	EXPECT_EQ(mesh.edges.size(), 12u);
}

TEST(ShadowFitting, ClipClosesTheCut)
{
	SConvexVolume cube = Cube(0, 2);
	ClipConvexVolume(&cube, CVec4(0, 0, -1, 1)); // keep z <= 1
	ASSERT_EQ(cube.faces.size(), 6u);
	CVec3 lo, hi;
	PointRange(cube, &lo, &hi);
	EXPECT_EQ(hi.z, 1);
	EXPECT_EQ(cube.faces.back().points.size(), 4u);
	EXPECT_GT(cube.faces.back().plane.z, 0); // the cap's normal points out of the kept part
	SConvexMesh mesh;
	BuildConvexMesh(&mesh, cube);
	EXPECT_EQ(mesh.edges.size(), 12u); // still closed

	ClipConvexVolume(&cube, CVec4(0, 0, 1, -5)); // keep z >= 5: nothing
	EXPECT_TRUE(cube.IsEmpty());
}

TEST(ShadowFitting, ExtrusionReachesTowardsTheLight)
{
	const SConvexVolume cube = Cube(0, 1);
	SConvexVolume swept;
	ExtrudeConvexVolume(&swept, cube, CVec3(0, 0, -1)); // light travels down
	// The top is lit; the bottom and the four sides (at right angles to the
	// light) are not: four faces from the top's edges up to infinity, then
	// the five unlit faces.
	EXPECT_EQ(swept.faces.size(), 9u);
	int atInfinity = 0;
	for (const auto &face : swept.faces)
		for (const auto &p : face.points)
			atInfinity += p.w == 0;
	EXPECT_EQ(atInfinity, 4);
}

TEST(ShadowFitting, LightBasis)
{
	CVec3 u, v;
	ShadowLightBasis(CVec3(0, 0, -1), &u, &v);
	EXPECT_EQ(u, CVec3(0, -1, 0));
	EXPECT_EQ(v, CVec3(-1, 0, 0));
	ShadowLightBasis(CVec3(1, 0, 0), &u, &v);
	EXPECT_EQ(u, Cross(CVec3(1, 0, 0), CVec3(0, 1, 0)));
}

TEST(ShadowFitting, FloorAndCasterHeight)
{
	SConvexVolume casters, receivers;
	const CTransformStack view = TopDownCamera(0, 0, 800, true);
	BuildShadowVolumes(&casters, &receivers, view, 100, SceneBox(CVec3(0, 0, 249), CVec3(20, 20, 251)), 500);
	CVec3 lo, hi;
	PointRange(receivers, &lo, &hi);
	EXPECT_FLOAT_EQ(lo.z, -0.5f); // a floor below -0.5 is clipped there
	PointRange(casters, &lo, &hi);
	EXPECT_FLOAT_EQ(hi.z, 105); // casters up to 1.05 x the caster height
	EXPECT_FLOAT_EQ(lo.x, -20.5f); // the box with its margin
}

TEST(ShadowFitting, AxisAlignedReceiversFitAtZeroDegrees)
{
	SShadowProjection projection;
	CTransformStack lightStack;
	for (bool ortho : {true, false})
	{
		const CTransformStack view = TopDownCamera(0, 0, 200, ortho);
		FitShadowProjection(&projection, &lightStack, 10, view, CVec3(0, 0, -1), 10, SceneBox(CVec3(0, 0, 5), CVec3(100, 100, 5)), 10);
		EXPECT_EQ(GetLastShadowFitAngle(), 0) << ortho;
		// Row U follows u = (0, -1, 0).
		EXPECT_EQ(projection.rowU.x, 0);
		EXPECT_LT(projection.rowU.y, 0);
	}
}

TEST(ShadowFitting, ReceiversMapIntoTheUnitSquareAndCastersPassTheLightStack)
{
	const CTransformStack view = SlantedCamera();
	const SBound scene = SceneBox(CVec3(50, 50, 10), CVec3(60, 60, 10));
	CVec3 light(0.4f, 0.2f, -1);
	Normalize(&light);
	SShadowProjection projection;
	CTransformStack lightStack;
	FitShadowProjection(&projection, &lightStack, 10, view, light, 15, scene, 20);
	ASSERT_NE(projection.scaleU, 0);
	SConvexVolume casters, receivers;
	BuildShadowVolumes(&casters, &receivers, view, 15, scene, 20);
	for (const auto &face : receivers.faces)
		for (const CVec4 &p : face.points)
		{
			const CVec2 uv = projection.Map(p.GetXYZ() * (1.0f / p.w));
			EXPECT_GE(uv.x, -1e-4f);
			EXPECT_LE(uv.x, 1 + 1e-4f);
			EXPECT_GE(uv.y, -1e-4f);
			EXPECT_LE(uv.y, 1 + 1e-4f);
		}
	// A caster point inside the caster volume is inside every plane of the light stack;
	// one far outside the scene is not.
	CVec3 lo, hi;
	PointRange(casters, &lo, &hi);
	const CVec3 inside = (lo + hi) * 0.5f;
	const CVec3 upstream = inside - light * 5; // towards the light
	EXPECT_TRUE(lightStack.IsSphereVisible(CVec4(inside, 0)));
	EXPECT_TRUE(lightStack.IsSphereVisible(CVec4(upstream, 0)));
	EXPECT_FALSE(lightStack.IsSphereVisible(CVec4(inside + light * 500, 0)));
}

TEST(ShadowFitting, OrthographicIsNearlyLinearPerspectiveWarped)
{
	const SBound scene = SceneBox(CVec3(0, 0, 5), CVec3(100, 100, 5));
	SShadowProjection projection;
	CTransformStack lightStack;
	auto midpointError = [&](const CTransformStack &view) {
		FitShadowProjection(&projection, &lightStack, 10, view, CVec3(0, 0, -1), 10, scene, 10);
		const CVec3 a(-20, -10, 0), b(25, 15, 0);
		const float mid = projection.Map((a + b) * 0.5f).x;
		return std::fabs(mid - 0.5f * (projection.Map(a).x + projection.Map(b).x));
	};
	EXPECT_LT(midpointError(TopDownCamera(0, 0, 200, true)), 1e-4f);
	EXPECT_GT(midpointError(TopDownCamera(0, 0, 30, false)), 1e-3f);
}

TEST(ShadowFitting, ZeroRadiusResets)
{
	SShadowProjection projection;
	CTransformStack lightStack;
	FitShadowProjection(&projection, &lightStack, 10, SlantedCamera(), CVec3(0, 0, -1), 10, SBound(), 10);
	EXPECT_EQ(projection.rowU, CVec4(1, 0, 0, 0));
	EXPECT_EQ(projection.scaleU, 0);
	EXPECT_EQ(projection.Map(CVec3(5, 6, 7)).x, 0);
}

