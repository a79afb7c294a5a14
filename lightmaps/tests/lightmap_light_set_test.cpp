// The light set of a bake: the preview takes 150 sky directions (all
// pointing down) and the point lights with their colours made linear; the
// final quality takes 1500 directions and adds surface lights where direct
// light lands on the scene's surfaces, facing away from them, gathered into
// at most MAX_SURFACE_LIGHTS, the strongest first; any other quality has no
// light at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lightmaps/lightmap_light_set.h"
#include "scene/lights/triangle_scene.h"

using namespace NGScene;

namespace
{
SPerVertexLightState MakeState()
{
	SPerVertexLightState state;
	state.ambientColor = CVec3(0.5f, 0.4f, 0.3f);
	state.diffuseColor = CVec3(0.7f, 0.7f, 0.6f);
	state.lightDirection = CVec3(0.3f, 0.2f, 0.93f);
	state.AddStaticPointLight(CVec3(0, 0, 4), 20, CVec3(0.8f, 0.5f, 1.0f), 1);
	return state;
}

CObj<CTriangleScene> MakeFloor()
{
	CObj<CTriangleScene> scene = new CTriangleScene;
	scene->AddQuad(CVec3(-10, -10, 0), CVec3(10, -10, 0), CVec3(10, 10, 0), CVec3(-10, 10, 0));
	return scene;
}
} // namespace

TEST(LightmapLightSet, PreviewTakesTheSkyAndThePointLights)
{
	SLMLightSet set;
	int32_t counter = 0;
	FillLightmapLightSet(&set, &counter, MakeState(), LM_QUALITY_PREVIEW, nullptr, CVec3(0, 0, 0), 20);
	ASSERT_EQ(set.skyDirections.size(), size_t(LM_PREVIEW_SKY_DIRECTIONS));
	for (const CVec3 &d : set.skyDirections)
	{
		EXPECT_LT(d.z, 0.0f);
		EXPECT_NEAR(Length(d), 1.0f, 1e-4f);
	}
	EXPECT_NEAR(set.skyColour.x, std::pow(0.5f, 2.4f), 1e-5f);
	EXPECT_NEAR(set.skyColour.z, std::pow(0.3f, 2.4f), 1e-5f);
	ASSERT_EQ(set.pointLights.size(), 1u);
	EXPECT_NEAR(set.pointLights[0].colour.x, std::pow(0.8f, 2.4f), 1e-4f);
	EXPECT_NEAR(set.pointLights[0].colour.y, std::pow(0.5f, 2.4f), 1e-4f);
	EXPECT_NEAR(set.pointLights[0].colour.z, 1.0f, 1e-4f);
	EXPECT_EQ(set.pointLights[0].radius, 20.0f);
	EXPECT_TRUE(set.surfaceLights.empty());
	// The same counter start gives the same directions.
	SLMLightSet again;
	counter = 0;
	FillLightmapLightSet(&again, &counter, MakeState(), LM_QUALITY_PREVIEW, MakeFloor(), CVec3(0, 0, 0), 20);
	for (size_t i = 0; i < set.skyDirections.size(); ++i)
		EXPECT_EQ(set.skyDirections[i], again.skyDirections[i]);
	EXPECT_TRUE(again.surfaceLights.empty());
}

TEST(LightmapLightSet, FinalAddsSurfaceLightsWhereDirectLightLands)
{
	SLMLightSet set;
	int32_t counter = 0;
	CObj<CTriangleScene> floor = MakeFloor();
	FillLightmapLightSet(&set, &counter, MakeState(), LM_QUALITY_FINAL, floor, CVec3(0, 0, 0), 20);
	EXPECT_EQ(set.skyDirections.size(), size_t(LM_FINAL_SKY_DIRECTIONS));
	ASSERT_FALSE(set.surfaceLights.empty());
	EXPECT_LE(set.surfaceLights.size(), size_t(MAX_SURFACE_LIGHTS));
	for (size_t i = 1; i < set.surfaceLights.size(); ++i)
	{
		const CVec3 &a = set.surfaceLights[i - 1].colour, &b = set.surfaceLights[i].colour;
		EXPECT_GE(a.x + a.y + a.z, b.x + b.y + b.z);
	}
	for (const SLMSurfaceLight &light : set.surfaceLights)
	{
		EXPECT_NEAR(light.position.z, 0.0f, 1e-3f);
		EXPECT_GT(light.direction.z, 0.99f);
		EXPECT_GE(light.colour.x, 0.0f);
		EXPECT_GT(light.radius, 0.0f);
	}
}

TEST(LightmapLightSet, OtherQualitiesHaveNoLight)
{
	SLMLightSet set;
	int32_t counter = 0;
	FillLightmapLightSet(&set, &counter, MakeState(), 2, MakeFloor(), CVec3(0, 0, 0), 20);
	EXPECT_TRUE(set.skyDirections.empty());
	EXPECT_TRUE(set.pointLights.empty());
	EXPECT_TRUE(set.surfaceLights.empty());
	EXPECT_EQ(set.skyColour, CVec3(0, 0, 0));
}
