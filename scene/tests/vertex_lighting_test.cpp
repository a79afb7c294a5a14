// Per-vertex lighting, checked against a plain double-precision
// model of what the fixed-point code computes: the sun's term, then point
// lights added in cubed colour space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "scene/vertex_lighting.h"

using namespace NGScene;

namespace
{
// Puts z in the low byte, then y, then x, matching the blue, green, red order of a packed colour.
// A component of 0 becomes 128, 1 becomes 255 and -1 becomes 1.
uint32_t PackNormal(CVec3 n)
{
	Normalize(&n);
	auto b = [](float f) { return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(f * 127.0f + 128.0f)), 0, 255)); };
	return b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24);
}

// Not an exact inverse of PackNormal: 255 gives 32767 / 32768, but 128 gives about 0.004 instead
// of 0. The reference needs these skewed values, or the packing of the normal would count as an
// error of the lighting.
CVec3 UnpackNormal(uint32_t packed)
{
	// The lighting reads byte b as (b x 257 - 32768) / 32768.
	auto f = [](uint32_t b) { return (static_cast<int>(b) * 257 - 32768) / 32768.0; };
	return CVec3(static_cast<float>(f((packed >> 16) & 255)), static_cast<float>(f((packed >> 8) & 255)), static_cast<float>(f(packed & 255)));
}

int Channel(uint32_t c, int k) { return static_cast<int>((c >> (8 * k)) & 255); }

// Plain model of one vertex, channel k (0 blue, 1 green, 2 red).
double ReferenceChannel(int k, const CVec3 &position, uint32_t normal, const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &towardsLight,
	const std::vector<SPointLightRecord> &lights)
{
	// Each row lists z, y, x, so that k picks blue, green or red as it does in Channel.
	const double comp[3][3] = {{ambient.z, ambient.y, ambient.x}, {diffuse.z, diffuse.y, diffuse.x}, {0, 0, 0}};
	const CVec3 n = UnpackNormal(normal);
	const double d = static_cast<double>(n.x) * towardsLight.x + static_cast<double>(n.y) * towardsLight.y + static_cast<double>(n.z) * towardsLight.z;
	// The scale is 256 but the byte stops at 255: a sum of 0.5 gives 128, while a sum of 1 gives
	// 256 and is clamped. Rounding to a byte before cubing keeps that loss of precision in the
	// model.
	double sun = 256.0 * (comp[0][k] + comp[1][k] * std::max(0.0, d));
	double byte = std::clamp(std::floor(sun + 0.5), 0.0, 255.0);
	double cube = std::pow(byte / 255.0, 3.0);
	for (const SPointLightRecord &light : lights)
	{
		const double dx = light.position.x - position.x, dy = light.position.y - position.y, dz = light.position.z - position.z;
		const double t = dx * dx + dy * dy + dz * dz;
		const double r2 = static_cast<double>(light.radius) * light.radius;
		// Skips a light at the vertex, which would divide by a zero length below, and one at or
		// beyond its radius, where the strength would be zero or negative.
		if (r2 <= 0 || t <= 0 || t >= r2)
			continue;
		const double x = t / r2;
		// Falls from nearly 4 close to the light to 0 at the radius. At half the radius x is 0.25,
		// so the strength is 4 x 0.75 / 65, about 0.046.
		const double strength = 4 * (1 - x) / (1 + 256 * x);
		const double cosine = std::max(0.0, (n.x * dx + n.y * dy + n.z * dz) / std::sqrt(t));
		const double colour = k == 0 ? light.colour.z : (k == 1 ? light.colour.y : light.colour.x);
		// each light's lane saturates at full strength
		cube += std::min(1.0, colour * strength * cosine);
	}
	return 255.0 * std::cbrt(std::min(cube, 1.0));
}

struct SMesh
{
	std::vector<CVec3> positions;
	std::vector<SVertexRecord> records;
	std::vector<uint16_t> index;
	std::vector<uint32_t> normals;
	// Lends pointers into the vectors, so the mesh must outlive the result and the vectors must
	// not be resized meanwhile. The vertex count comes from records; index and normals need as
	// many entries.
	SLitGeometry Geometry() const
	{
		SLitGeometry g;
		g.positions = positions.data();
		g.positionCount = static_cast<int>(positions.size());
		g.vertices = records.data();
		g.positionIndex = index.data();
		g.normals = normals.data();
		g.vertexCount = static_cast<int>(records.size());
		return g;
	}
	SBound Bound() const
	{
		// The inverted start values let the first position set both corners. A mesh of one
		// position gets a zero half size and radius.
		CVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
		for (const CVec3 &p : positions)
		{
			lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
			hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
		}
		SBound b;
		b.centre = (lo + hi) * 0.5f;
		b.halfSize = (hi - lo) * 0.5f;
		b.radius = Length(b.halfSize);
		return b;
	}
};

// Vertex i uses position i through a 16-bit index, so count must not exceed 65536. The caller's
// seed makes the mesh repeatable.
SMesh RandomMesh(int count, uint32_t seed)
{
	std::mt19937 rng(seed);
	std::uniform_real_distribution<float> u(-1, 1);
	SMesh mesh;
	for (int i = 0; i < count; ++i)
	{
		mesh.positions.push_back(CVec3(u(rng) * 10, u(rng) * 10, u(rng) * 3));
		mesh.records.push_back(SVertexRecord());
		mesh.index.push_back(static_cast<uint16_t>(i));
		mesh.normals.push_back(PackNormal(CVec3(u(rng), u(rng), u(rng) + 0.01f)));
	}
	return mesh;
}
} // namespace

TEST(VertexLighting, CubedLightRoundTripsPowersOfTwo)
{
	BuildLightingTables();
	const uint32_t bytes[] = {0, 2, 4, 8, 16, 32, 64, 128, 255};
	for (uint32_t b : bytes)
	{
		uint32_t colour = b | (b << 8) | (b << 16);
		// Adding zero light leaves just the trip through the cube and back, so a table error shows
		// up as a changed byte.
		SFixed4 zero;
		AddCubedLight(&colour, &zero, 1);
		EXPECT_EQ(colour, b | (b << 8) | (b << 16)) << b;
	}
	// The smallest step is the exception: 1 is expected to drop to 0, although 2 survives above.
	uint32_t one = 0x010101;
	SFixed4 zero;
	AddCubedLight(&one, &zero, 1);
	EXPECT_EQ(one, 0u);
}

TEST(VertexLighting, UnlitGreyKeepsTheShade)
{
	SMesh mesh = RandomMesh(5, 1);
	SPerVertexLightState state;
	state.SetDirectionalLight(CVec3(1, 1, 1), CVec3(1, 1, 1), CVec3(), CVec3(1, 1, 1), CVec3(0, 0, 1), 1);
	state.AddStaticPointLight(CVec3(0, 0, 0), 100, CVec3(1, 0, 0), 1);
	SPartLighting lighting;
	// With both switches set, the two colours are expected to be grey 0x40 in spite of the full
	// ambient and the red point light.
	lighting.switches[2] = 1;
	lighting.switches[3] = 1;
	std::vector<SShaderLitVertex> out(5);
	ASSERT_TRUE(WriteShaderLitVertices(out.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	for (const SShaderLitVertex &v : out)
	{
		EXPECT_EQ(v.colour1, 0xFF404040u);
		EXPECT_EQ(v.colour2, 0xFF404040u);
	}
}

TEST(VertexLighting, LightAtItsRadiusAddsNothingAndHalfRadiusHasTheGivenLength)
{
	SMesh mesh;
	mesh.positions = {CVec3(0, 0, 0)};
	// Geometry takes its vertex count from records, so without this entry there would be no vertex
	// to light.
	mesh.records.resize(1);
	mesh.index = {0};
	mesh.normals = {PackNormal(CVec3(1, 0, 0))};
	SFixed4 acc;
	SPointLightRecord light{CVec3(10, 0, 0), 10, CVec3(1, 1, 1), 0};
	AccumulatePointLight(light, mesh.Geometry(), false, mesh.Bound(), &acc);
	EXPECT_EQ(acc.v[0], 0);
	EXPECT_EQ(acc.v[2], 0);

	// A light at distance 0 or of radius 0 adds nothing (no division by zero).
	SPointLightRecord atVertex{CVec3(0, 0, 0), 10, CVec3(1, 1, 1), 0};
	AccumulatePointLight(atVertex, mesh.Geometry(), false, mesh.Bound(), &acc);
	SPointLightRecord noRadius{CVec3(1, 0, 0), 0, CVec3(1, 1, 1), 0};
	AccumulatePointLight(noRadius, mesh.Geometry(), false, mesh.Bound(), &acc);
	// Tries the zero radius with the flag set too. All calls here share one accumulator, so it
	// must still be zero when the half-radius light is added below.
	AccumulatePointLight(noRadius, mesh.Geometry(), true, mesh.Bound(), &acc);
	EXPECT_EQ(acc.v[0], 0);

	// At half the radius the vector is 8191 x 0.75 / 16.25 long (about 378):
	// on a facing normal s is that length, the lane about 378 x 32767 / 8192.
	SPointLightRecord half{CVec3(5, 0, 0), 10, CVec3(1, 1, 1), 0};
	AccumulatePointLight(half, mesh.Geometry(), false, mesh.Bound(), &acc);
	const double length = 8191.0 * 0.75 / 16.25;
	// The expected lane is about 1512; the tolerance of 8 leaves room for fixed-point rounding.
	EXPECT_NEAR(acc.v[2], length * 32767.0 / 8192.0, 8);
}

TEST(VertexLighting, NoShadeMapGivesFullShade)
{
	SMesh mesh = RandomMesh(4, 2);
	SPerVertexLightState state;
	// Ambient light alone gives 0.5 x 256 = 128 whatever the normals are.
	state.SetDirectionalLight(CVec3(0.5f, 0.5f, 0.5f), CVec3(), CVec3(), CVec3(), CVec3(0, 0, 1), 1);
	SPartLighting lighting;
	std::vector<SShaderLitVertex> out(4);
	ASSERT_TRUE(WriteShaderLitVertices(out.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	for (const SShaderLitVertex &v : out)
	{
		EXPECT_EQ(v.colour1 >> 24, 255u);
		EXPECT_EQ(v.colour2 >> 24, 255u);
		EXPECT_NEAR(Channel(v.colour1, 0), 128, 1);
	}
}

TEST(VertexLighting, EqualNormalsGiveEqualColours)
{
	SMesh mesh = RandomMesh(3, 3);
	// The positions still differ, but without point lights the colour depends on the normal alone.
	mesh.normals[1] = mesh.normals[0];
	SPerVertexLightState state;
	state.SetDirectionalLight(CVec3(0.1f, 0.2f, 0.3f), CVec3(0.7f, 0.6f, 0.5f), CVec3(0.1f, 0.1f, 0.1f), CVec3(0.3f, 0.3f, 0.3f),
		CVec3(0.3f, 0.4f, 0.866f), 1);
	SPartLighting lighting;
	SVertexLighting lit;
	ASSERT_TRUE(lit.Prepare(mesh.Geometry(), state, lighting, mesh.Bound()));
	EXPECT_EQ(lit.colour1[0], lit.colour1[1]);
	EXPECT_EQ(lit.colour2[0], lit.colour2[1]);
}

TEST(VertexLighting, MatchesTheDoublePrecisionReference)
{
	const SMesh mesh = RandomMesh(2000, 4);
	SPerVertexLightState state;
	const CVec3 ambient(0.15f, 0.2f, 0.25f), diffuse(0.6f, 0.5f, 0.4f);
	CVec3 towards(0.3f, -0.2f, 0.9f);
	Normalize(&towards);
	state.SetDirectionalLight(ambient, diffuse, CVec3(), diffuse, towards, 3);
	std::vector<SPointLightRecord> lights;
	state.AddStaticPointLight(CVec3(3, 2, 1), 8, CVec3(1, 0.8f, 0.6f), 1);
	state.AddStaticPointLight(CVec3(-4, -5, 0), 12, CVec3(0.5f, 0.9f, 0.7f), 2);
	state.AddDynamicPointLight(CVec3(6, -6, 2), 6, CVec3(0.9f, 0.9f, 0.2f));
	for (const auto &l : state.staticLights)
		lights.push_back(l);
	for (const auto &l : state.dynamicLights)
		lights.push_back(l);
	SPartLighting lighting;
	std::vector<SShaderLitVertex> out(mesh.records.size());
	ASSERT_TRUE(WriteShaderLitVertices(out.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	double worst = 0, total = 0;
	int count = 0;
	for (size_t i = 0; i < out.size(); ++i)
		for (int k = 0; k < 3; ++k)
		{
			const double expected = ReferenceChannel(k, mesh.positions[i], mesh.normals[i], ambient, diffuse, towards, lights);
			// The error is in steps of a colour byte. Over 2000 vertices and 3 channels, single
			// samples may be off by 2 where roundings add up, while the mean limit of 0.5 catches
			// a steady bias.
			const double error = std::fabs(Channel(out[i].colour1, k) - expected);
			worst = std::max(worst, error);
			total += error;
			++count;
		}
	std::printf("lighting against the double reference: worst %.3f, mean %.4f over %d channels\n", worst, total / count, count);
	EXPECT_LE(worst, 2.0) << "mean " << total / count;
	EXPECT_LE(total / count, 0.5);

	// The second call hits the part's caches and gives the same colours.
	std::vector<SShaderLitVertex> again(mesh.records.size());
	ASSERT_TRUE(WriteShaderLitVertices(again.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	for (size_t i = 0; i < out.size(); ++i)
		EXPECT_EQ(out[i].colour1, again[i].colour1);
	// One key for each of the two static lights; the dynamic light leaves none.
	EXPECT_EQ(lighting.keys.size(), 2u);
}

TEST(VertexLighting, StaticLightsAreCachedUntilTheyChange)
{
	SMesh mesh = RandomMesh(50, 5);
	SPerVertexLightState state;
	state.SetDirectionalLight(CVec3(0.1f, 0.1f, 0.1f), CVec3(0.5f, 0.5f, 0.5f), CVec3(), CVec3(0.5f, 0.5f, 0.5f), CVec3(0, 0, 1), 7);
	state.AddStaticPointLight(CVec3(0, 0, 0), 20, CVec3(1, 1, 1), 4);
	SPartLighting lighting;
	std::vector<SShaderLitVertex> lit(50), dark(50);
	ASSERT_TRUE(WriteShaderLitVertices(lit.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	state.staticLights.clear();
	// The same part lighting is passed again, so a stale cached sum would make dark equal to lit
	// and leave brighter at zero.
	ASSERT_TRUE(WriteShaderLitVertices(dark.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	EXPECT_TRUE(lighting.keys.empty());
	int brighter = 0;
	for (int i = 0; i < 50; ++i)
		brighter += Channel(lit[i].colour1, 1) > Channel(dark[i].colour1, 1);
	// Vertices facing away from the light gain nothing, so all 50 cannot be required. The sun's
	// term is at most 154 here, which leaves the others room to brighten.
	EXPECT_GT(brighter, 10);
}

TEST(VertexLighting, ShadeMapSamplesBlendBilinearly)
{
	CArray2D<uint8_t> map(5, 5);
	map.FillEvery(0);
	// The first index is y and the second x, so this is the cell at x = 1, y = 0.
	map[0][1] = 200;
	// One cell per unit: at x = 0.5 halfway between cells 0 and 1.
	EXPECT_EQ(SampleShadeMap(map, 1, 0.5f, 0), 100);
	EXPECT_EQ(SampleShadeMap(map, 1, 1, 0), 200);
	// Period 4 (side 2^2 + 1).
	EXPECT_EQ(SampleShadeMap(map, 1, 5, 0), 200);

	SMesh mesh = RandomMesh(3, 6);
	SPerVertexLightState state;
	CArray2D<uint8_t> grey(5, 5);
	// On a uniform map the blend is 90 wherever the random positions fall, negative ones included.
	// The shade is expected in the alpha byte of both colours.
	grey.FillEvery(90);
	state.SetShadeMap(grey, 0.25f);
	SPartLighting lighting;
	std::vector<SShaderLitVertex> out(3);
	ASSERT_TRUE(WriteShaderLitVertices(out.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
	for (const auto &v : out)
	{
		EXPECT_EQ(v.colour1 >> 24, 90u);
		EXPECT_EQ(v.colour2 >> 24, 90u);
	}
}

TEST(VertexLighting, FixedFunctionColourIsColourTimesShade)
{
	// About colour x shade / 256: 255 x 255 / 256 gives 254; alpha 255.
	EXPECT_EQ(FixedVertexColour(0x00FFFFFF, 255, 0, false), 0xFFFEFEFEu);
	const uint32_t half = FixedVertexColour(0x00804020, 128, 0, false);
	EXPECT_NEAR(Channel(half, 2), 0x80 * 128 / 256, 1);
	EXPECT_NEAR(Channel(half, 1), 0x40 * 128 / 256, 1);
	EXPECT_EQ(half >> 24, 255u);
	// With the flag set, the 0x80 in the top byte of the third argument brings both alpha and
	// colour down to about half.
	const uint32_t faded = FixedVertexColour(0x00FFFFFF, 255, 0x80000000u, true);
	EXPECT_NEAR(static_cast<int>(faded >> 24), 128, 1);
	EXPECT_NEAR(Channel(faded, 0), 128, 1);
}

TEST(VertexLighting, BadPositionIndexIsRefused)
{
	SMesh mesh = RandomMesh(3, 7);
	// Three positions allow indices 0 to 2. An index of 9 would read past them, so the whole call
	// has to fail.
	mesh.index[2] = 9;
	SPerVertexLightState state;
	SPartLighting lighting;
	std::vector<SShaderLitVertex> out(3);
	EXPECT_FALSE(WriteShaderLitVertices(out.data(), mesh.Geometry(), state, lighting, mesh.Bound()));
}

TEST(VertexLighting, LightInfluenceTests)
{
	// The box reaches 1 from its centre along each axis; the radius 1.8 is slightly more than its
	// half diagonal of about 1.73.
	SBound bound{CVec3(0, 0, 0), 1.8f, CVec3(1, 1, 1)};
	EXPECT_TRUE(IsLightNearBound(CVec3(2.5f, 0, 0), 2, bound));
	// The nearest face is 2.5 away, beyond the light's radius of 2. The bounding spheres would
	// still overlap, since 3.5 is less than 2 + 1.8, so the box has to decide.
	EXPECT_FALSE(IsLightNearBound(CVec3(3.5f, 0, 0), 2, bound));
	// The result is 1 when the light misses the bound, 0 when its sphere holds the whole bound and
	// 2 when it reaches a part of it.
	EXPECT_EQ(ClassifyLightSphere(CVec3(10, 0, 0), 2, bound), 1);
	EXPECT_EQ(ClassifyLightSphere(CVec3(0, 0, 0), 10, bound), 0);
	EXPECT_EQ(ClassifyLightSphere(CVec3(2, 0, 0), 1, bound), 2);
	EXPECT_TRUE(SpheresOverlap(CVec3(0, 0, 0), 1, CVec3(1.5f, 0, 0), 1));
	// Spheres that just touch, at a distance of 1 + 1 = 2, do not count as overlapping.
	EXPECT_FALSE(SpheresOverlap(CVec3(0, 0, 0), 1, CVec3(2, 0, 0), 1));
}
