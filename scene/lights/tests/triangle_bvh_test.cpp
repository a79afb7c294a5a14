// The triangle scene's hierarchy against a test of every triangle: the same
// hit, fraction and normal to the bit for every ray, and so the same photons.
// The scene has what makes ties and near misses: a heightfield of shared
// edges, overlapping triangles in one plane, duplicates, slivers, and rays
// along the axes, along edges and starting on surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scene/lights/photon_scattering.h"
#include "scene/lights/tests/xorshift_stream.h"
#include "scene/lights/triangle_scene.h"

namespace
{
using namespace NGScene;

namespace triangle_bvh_test
{
using NLightsTest::NextXorshift;
using NLightsTest::XorshiftState;
float Uniform(float a, float b) { return a + (b - a) * static_cast<float>(NextXorshift() >> 8) / 16777216.0f; }
CVec3 RandomPoint(float extent) { return CVec3(Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)); }

float Height(int x, int y) { return 3 * std::sin(x * 0.35f) * std::cos(y * 0.27f) + 1.5f * std::sin((x + y) * 0.9f); }

CObj<CTriangleScene> MakeScene()
{
	XorshiftState() = 77;
	CObj<CTriangleScene> scene = new CTriangleScene;
	const int cells = 24;
	const float step = 4;
	auto p = [&](int i, int j) { return CVec3((i - cells / 2) * step, (j - cells / 2) * step, Height(i, j)); };
	for (int y = 0; y < cells; ++y)
		for (int x = 0; x < cells; ++x)
			scene->AddQuad(p(x, y), p(x + 1, y), p(x + 1, y + 1), p(x, y + 1));
	// Overlapping triangles in the plane z = 8, facing up and down.
	for (int i = 0; i < 40; ++i)
	{
		const CVec3 a(Uniform(-30, 30), Uniform(-30, 30), 8);
		const CVec3 b = a + CVec3(Uniform(1, 12), Uniform(-2, 2), 0);
		const CVec3 c = a + CVec3(Uniform(-2, 2), Uniform(1, 12), 0);
		if (i % 2)
			scene->AddTriangle(a, b, c);
		else
			scene->AddTriangle(a, c, b);
	}
	// Duplicates, one in three of a random soup, and slivers.
	for (int i = 0; i < 300; ++i)
	{
		const CVec3 a = RandomPoint(40);
		const CVec3 b = a + RandomPoint(6);
		const CVec3 c = i % 5 == 0 ? a + (b - a) * 0.5f + CVec3(0, 0, 1e-4f) : a + RandomPoint(6);
		scene->AddTriangle(a, b, c);
		if (i % 3 == 0)
			scene->AddTriangle(a, b, c);
	}
	return scene;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
bool SameBits(const CVec3 &a, const CVec3 &b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// Traces by testing every triangle, for a whole scatter.
class CEveryTriangle : public IPhotonScene
{
	OBJECT_NOCOPY_METHODS(CEveryTriangle);

public:
	CPtr<CTriangleScene> scene;
	bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) override
	{
		return scene->TraceEveryTriangle(start, delta, fraction, normal);
	}
};

nstl::vector<SPhoton> ScatterThrough(IPhotonScene *scene)
{
	SPerVertexLightState lights;
	lights.ambientColor = CVec3(0.5f, 0.5f, 0.55f);
	lights.diffuseColor = CVec3(0.7f, 0.65f, 0.6f);
	lights.lightDirection = CVec3(0.5f, 0.3f, 0.81f);
	lights.AddStaticPointLight(CVec3(10, 5, 6), 10, CVec3(0.5f, 0.35f, 0.2f), 1);
	XorshiftState() = 2024;
	SetParallelEmissionCounter(0);
	SPhotonSet set;
	set.random = &NextXorshift;
	int32_t counter = 0;
	set.Scatter(counter, CVec3(0, 0, 0), 6, lights, scene, 4);
	return set.photons;
}
} // namespace triangle_bvh_test
using namespace triangle_bvh_test;

TEST(TriangleHierarchy, EveryRayHitsWhatEveryTriangleTestHits)
{
	CObj<CTriangleScene> scene = MakeScene();
	const nstl::vector<STriangle> &triangles = scene->GetTriangles();
	struct SRay
	{
		CVec3 start, delta;
	};
	std::vector<SRay> rays;
	for (int i = 0; i < 20000; ++i)
		rays.push_back({RandomPoint(50), RandomPoint(80)});
	for (int i = 0; i < 3000; ++i)
	{
		// Along each axis, both ways.
		CVec3 delta;
		(i % 3 == 0 ? delta.x : i % 3 == 1 ? delta.y : delta.z) = (i & 8 ? 1 : -1) * Uniform(1, 100);
		rays.push_back({RandomPoint(50), delta});
	}
	for (size_t i = 0; i < triangles.size(); i += 3)
	{
		const STriangle &t = triangles[i];
		// Through a corner, along an edge, and from the surface outwards and inwards.
		rays.push_back({t.a + CVec3(0, 0, 20), CVec3(0, 0, -40)});
		rays.push_back({t.a - (t.b - t.a) * 0.5f, (t.b - t.a) * 2.0f});
		const CVec3 centre = (t.a + t.b + t.c) * (1.0f / 3);
		rays.push_back({centre, RandomPoint(30)});
		rays.push_back({centre + CVec3(0, 0, 5), CVec3(0, 0, -5)});
		rays.push_back({(t.a + t.b) * 0.5f + CVec3(0.5f, 0.5f, 10), CVec3(-1, -1, -20)});
	}
	int hits = 0;
	for (size_t i = 0; i < rays.size(); ++i)
	{
		float fractionA = -7, fractionB = -7;
		CVec3 normalA, normalB;
		const bool hitA = scene->Trace(rays[i].start, rays[i].delta, &fractionA, &normalA);
		const bool hitB = scene->TraceEveryTriangle(rays[i].start, rays[i].delta, &fractionB, &normalB);
		ASSERT_EQ(hitA, hitB) << "ray " << i;
		if (!hitA)
			continue;
		++hits;
		ASSERT_TRUE(SameBits(fractionA, fractionB)) << "ray " << i << ": " << fractionA << " against " << fractionB;
		ASSERT_TRUE(SameBits(normalA, normalB)) << "ray " << i;
	}
	// Enough of both kinds for the comparison to mean something.
	EXPECT_GT(hits, static_cast<int>(rays.size() / 6));
	EXPECT_LT(hits, static_cast<int>(rays.size() * 9 / 10));
}

TEST(TriangleHierarchy, ScatteringGivesTheSamePhotons)
{
	CObj<CTriangleScene> scene = MakeScene();
	CObj<CEveryTriangle> plain = new CEveryTriangle;
	plain->scene = scene.GetPtr();
	const nstl::vector<SPhoton> a = ScatterThrough(scene);
	const nstl::vector<SPhoton> b = ScatterThrough(plain);
	ASSERT_GT(a.size(), 1000u);
	ASSERT_EQ(a.size(), b.size());
	for (size_t i = 0; i < a.size(); ++i)
	{
		ASSERT_TRUE(SameBits(a[i].position, b[i].position)) << i;
		ASSERT_TRUE(SameBits(a[i].normal, b[i].normal)) << i;
		ASSERT_TRUE(SameBits(a[i].power, b[i].power)) << i;
		ASSERT_TRUE(SameBits(a[i].spread, b[i].spread)) << i;
	}
}

TEST(TriangleHierarchy, TrianglesAddedAfterATraceAreSeen)
{
	CObj<CTriangleScene> scene = new CTriangleScene;
	float fraction = 0;
	CVec3 normal;
	EXPECT_FALSE(scene->Trace(CVec3(0, 0, 10), CVec3(0, 0, -20), &fraction, &normal));
	scene->AddQuad(CVec3(-1, -1, 0), CVec3(1, -1, 0), CVec3(1, 1, 0), CVec3(-1, 1, 0));
	ASSERT_TRUE(scene->Trace(CVec3(0.2f, 0.3f, 10), CVec3(0, 0, -20), &fraction, &normal));
	EXPECT_FLOAT_EQ(fraction, 0.5f);
	EXPECT_EQ(normal, CVec3(0, 0, 1));
}
} // namespace
