// Photon scattering on a tiny scene (a floor under the lights): the power
// that reaches the floor from the sky, the sun and a point light, each
// against a plain reckoning of what its emitter sends (seven photons in ten
// survive absorption; bounces leave upwards into the empty sky), the sky
// directions, the spread of recorded photons, and the lights that send
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene/lights/photon_scattering.h"
#include "scene/lights/tests/xorshift_stream.h"
#include "scene/lights/triangle_scene.h"

namespace
{
using namespace NGScene;

using NLightsTest::NextXorshift;
using NLightsTest::XorshiftState;

// A scripted stream for single photons.
std::vector<uint32_t> script;
size_t scriptPos = 0;
uint32_t ScriptedRandom() { return script[scriptPos++ % script.size()]; }

CObj<CTriangleScene> MakeFloor()
{
	CObj<CTriangleScene> scene = new CTriangleScene;
	const float l = 1000;
	scene->AddQuad(CVec3(-l, -l, 0), CVec3(l, -l, 0), CVec3(l, l, 0), CVec3(-l, l, 0));
	return scene;
}

// The power each recorded photon arrived with (recording doubles it towards
// the limit and divides the spread by 1.41 per doubling).
CVec3 ArrivedPower(const nstl::vector<SPhoton> &photons)
{
	CVec3 sum;
	for (const SPhoton &p : photons)
	{
		const int doublings = static_cast<int>(std::lround(std::log(16.0 / p.spread) / std::log(1.41)));
		sum = sum + p.power * std::ldexp(1.0f, -doublings);
	}
	return sum;
}

CVec3 Pow24(const CVec3 &c) { return CVec3(std::pow(c.x, 2.4f), std::pow(c.y, 2.4f), std::pow(c.z, 2.4f)); }

void ExpectNear(const CVec3 &got, const CVec3 &want, float relative, const char *what)
{
	EXPECT_NEAR(got.x, want.x, want.x * relative) << what;
	EXPECT_NEAR(got.y, want.y, want.y * relative) << what;
	EXPECT_NEAR(got.z, want.z, want.z * relative) << what;
}

class PhotonScatteringTest : public testing::Test
{
protected:
	void SetUp() override { XorshiftState() = 12345; }
	const CVec3 centre{0, 0, 10};
	const float radius = 5;
	const float spacing = 25.12f;
};

TEST_F(PhotonScatteringTest, SkySunAndPointLightAgainstAPlainReckoning)
{
	CObj<CTriangleScene> floor = MakeFloor();
	const CVec3 ambient(0.5f, 0.4f, 0.3f);
	const CVec3 diffuse(0.6f, 0.6f, 0.5f);
	const CVec3 lamp(0.8f, 0.6f, 0.4f);
	const float lampRadius = 40;

	SPerVertexLightState sky;
	sky.ambientColor = ambient;
	SPerVertexLightState sun;
	sun.diffuseColor = diffuse;
	sun.lightDirection = CVec3(0.6f, 0, 0.8f);
	SPerVertexLightState point;
	point.AddStaticPointLight(CVec3(0, 0, 5), lampRadius, lamp, 1);
	SPerVertexLightState all = sky;
	all.diffuseColor = diffuse;
	all.lightDirection = sun.lightDirection;
	all.staticLights = point.staticLights;

	const float beam = (2 * radius) * (2 * radius) / spacing;
	// Seven in ten photons reach the floor; a parallel beam sends power x
	// (side of its square)^2 / spacing, a point light colour x radius^2 / 256,
	// half of it downwards.
	const CVec3 skyWant = Pow24(ambient) * (2 * 0.7f * beam);
	const CVec3 sunWant = (Pow24(ambient + diffuse) - Pow24(ambient)) * (0.7f * beam);
	const CVec3 sunAloneWant = Pow24(diffuse) * (0.7f * beam);
	const CVec3 pointWant = Pow24(point.staticLights[0].colour) * (0.7f * 0.5f * lampRadius * lampRadius / 256);

	const struct
	{
		const char *name;
		const SPerVertexLightState *state;
		int32_t skyCount;
		CVec3 want;
	} cases[] = {
		{"sky", &sky, 150, skyWant},
		{"sun", &sun, 0, sunAloneWant},
		{"point light", &point, 0, pointWant},
		{"all three", &all, 150, skyWant + sunWant + pointWant},
	};
	for (const auto &c : cases)
	{
		SPhotonSet set;
		set.random = &NextXorshift;
		int32_t counter = 0;
		set.Scatter(counter, centre, radius, *c.state, floor, c.skyCount);
		ASSERT_FALSE(set.photons.empty()) << c.name;
		for (const SPhoton &p : set.photons)
		{
			EXPECT_NEAR(p.position.z, 0.0f, 1e-4f) << c.name;
			EXPECT_EQ(p.normal, CVec3(0, 0, 1)) << c.name;
			EXPECT_GE(p.spread, 1.0f) << c.name;
		}
		ExpectNear(ArrivedPower(set.photons), c.want, 0.05f, c.name);
		EXPECT_EQ(set.skyDirections.size(), static_cast<size_t>(c.skyCount)) << c.name;
		EXPECT_EQ(set.pointLights.size(), c.state->staticLights.size()) << c.name;
	}
}

TEST_F(PhotonScatteringTest, SkyDirectionsFollowTheSequences)
{
	SPhotonSet set;
	int32_t counter = 0;
	const int32_t count = 8;
	for (int32_t i = 0; i < count; ++i)
	{
		const CVec3 dir = set.NextSkyDirection(counter, count);
		EXPECT_LE(dir.z, -0.3f);
		EXPECT_NEAR(Length(dir), 1.0f, 1e-5f);
		if (i == 0)
		{
			EXPECT_NEAR(dir.x, 0, 1e-6f);
			EXPECT_EQ(dir.z, -1.0f);
			continue;
		}
		const float azimuth = std::atan2(dir.y, dir.x);
		const float want = 2 * static_cast<float>(M_PI) * i / count;
		EXPECT_NEAR(std::remainder(azimuth - want, 2 * static_cast<float>(M_PI)), 0, 1e-4f) << i;
	}
	EXPECT_EQ(counter, count);
	EXPECT_FLOAT_EQ(RadicalInverse(6, 2), 0.375f);
	EXPECT_FLOAT_EQ(RadicalInverse(5, 3), 7.0f / 9);
	EXPECT_EQ(RadicalInverse(0, 7), 0.0f);
}

TEST_F(PhotonScatteringTest, SpreadHalvesWithEveryDoubling)
{
	CObj<CTriangleScene> floor = MakeFloor();
	const float limit = 1.6e-7f;
	const struct
	{
		float power2;
		bool recorded;
		float spread;
	} cases[] = {
		{limit * 1.01f, true, 16.0f},
		{limit / 100, true, static_cast<float>(16.0 / std::pow(1.41, 4))},
		{limit / 100000, false, 0},
	};
	for (const auto &c : cases)
	{
		// Not absorbed, one bounce straight along +x (out of the scene), then absorbed.
		script = {0xFFFFFFFFu, 0x80000000u, 0x80000000u, 0xC0000000u, 0};
		scriptPos = 0;
		SPhotonSet set;
		set.random = &ScriptedRandom;
		set.scene = floor.GetPtr();
		set.TracePhoton(CVec3(0, 0, 10), CVec3(0, 0, -1), CVec3(std::sqrt(c.power2), 0, 0));
		ASSERT_EQ(set.photons.size(), c.recorded ? 1u : 0u) << c.power2;
		if (c.recorded)
		{
			EXPECT_NEAR(set.photons[0].spread, c.spread, 1e-4f);
		}
	}
}

TEST_F(PhotonScatteringTest, LightsThatSendNothing)
{
	CObj<CTriangleScene> floor = MakeFloor();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		const char *name;
		CVec3 position;
		float radius;
		CVec3 colour;
	} cases[] = {
		{"black", CVec3(0, 0, 5), 40, CVec3(0, 0, 0)},
		{"zero radius", CVec3(0, 0, 5), 0, CVec3(1, 1, 1)},
		{"negative radius", CVec3(0, 0, 5), -4, CVec3(1, 1, 1)},
		{"endless radius", CVec3(0, 0, 5), inf, CVec3(1, 1, 1)},
		{"endless colour", CVec3(0, 0, 5), 40, CVec3(inf, 1, 1)},
	};
	for (const auto &c : cases)
	{
		SPhotonSet set;
		set.random = &NextXorshift;
		set.scene = floor.GetPtr();
		set.EmitFromPoint(c.position, c.radius, c.colour);
		EXPECT_TRUE(set.photons.empty()) << c.name;
		EXPECT_EQ(set.pointLights.size(), 1u) << c.name;
	}
	// A photon that starts on the surface it meets adds nothing.
	SPhotonSet set;
	set.random = &NextXorshift;
	set.scene = floor.GetPtr();
	for (int i = 0; i < 100; ++i)
		set.TracePhoton(CVec3(0, 0, 0), CVec3(0, 0, -1), CVec3(4e-4f, 0, 0));
	EXPECT_TRUE(set.photons.empty());
	// A sun of zero diffuse and no sky send nothing either.
	SPerVertexLightState dark;
	dark.lightDirection = CVec3(0, 0, 1);
	int32_t counter = 0;
	set.Scatter(counter, centre, radius, dark, floor, 0);
	EXPECT_TRUE(set.photons.empty());
	EXPECT_TRUE(set.skyDirections.empty());
}

TEST_F(PhotonScatteringTest, PhotonCountsAreBounded)
{
	CObj<CTriangleScene> floor = MakeFloor();
	SPhotonSet set;
	set.random = &NextXorshift;
	set.scene = floor.GetPtr();
	// A light this strong would ask for about 10^13 photons.
	set.EmitFromPoint(CVec3(0, 0, 5), 40, CVec3(1e6f, 1e6f, 1e6f));
	EXPECT_LE(set.photons.size(), static_cast<size_t>(MAX_PHOTONS_PER_EMITTER) * 60);
	EXPECT_GT(set.photons.size(), 0u);
}

TEST_F(PhotonScatteringTest, WithoutASceneOnlyTheRecordsAreFilled)
{
	SPerVertexLightState state;
	state.ambientColor = CVec3(0.5f, 0.5f, 0.5f);
	state.diffuseColor = CVec3(1, 1, 1);
	state.AddStaticPointLight(CVec3(1, 2, 3), 10, CVec3(1, 1, 1), 1);
	SPhotonSet set;
	set.random = &NextXorshift;
	set.photons.push_back(SPhoton{CVec3(1, 1, 1), CVec3(), CVec3(0, 0, 1), 16});
	int32_t counter = 0;
	set.Scatter(counter, CVec3(), 10, state, 150);
	EXPECT_EQ(set.photons.size(), 1u);
	EXPECT_EQ(set.skyDirections.size(), 150u);
	ASSERT_EQ(set.pointLights.size(), 1u);
	EXPECT_EQ(set.pointLights[0].radius, 10.0f);
	EXPECT_NEAR(set.ambientLinear.x, std::pow(0.5f, 2.4f), 1e-6f);
}
} // namespace
