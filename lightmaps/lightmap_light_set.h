#pragma once
// The lights one bake uses for every page, in linear colour (each channel
// raised to the power 2.4): the sky as a set of directions in which its light
// travels (downwards), the point lights of the scene's light state and, in
// the final quality, secondary lights on the surfaces that direct light
// reaches. The sun's own light is not baked: it only lends light to the
// surface lights.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "scene/light_state.h"
#include "scene/lights/photon_scattering.h"

namespace NGScene
{
enum ELightmapQuality : int32_t
{
	LM_QUALITY_PREVIEW = 0,
	LM_QUALITY_FINAL = 1,
};
constexpr int32_t LM_PREVIEW_SKY_DIRECTIONS = 150;
constexpr int32_t LM_FINAL_SKY_DIRECTIONS = 1500;
// Each surface light costs a distance cube and a pass per page: the final
// quality keeps the strongest this many.
constexpr int32_t MAX_SURFACE_LIGHTS = 40;

struct SLMPointLight
{
	CVec3 colour;
	CVec3 position;
	float radius = 0;
};

struct SLMSurfaceLight
{
	CVec3 colour;
	CVec3 position;
	// The normal of the emitting surface: light leaves into its half-space only.
	CVec3 direction;
	float radius = 0;
};

struct SLMLightSet
{
	nstl::vector<SLMSurfaceLight> surfaceLights;
	nstl::vector<SLMPointLight> pointLights;
	nstl::vector<CVec3> skyDirections;
	CVec3 skyColour;
};

// The light set of a quality: the preview takes 150 sky directions and the
// point lights; the final one 1500 directions and, traced through the scene
// (null: none), surface lights where the sun, sky and point lights land. Any
// other quality leaves the set empty. The sky counter keeps the next index
// of the direction sequence between bakes; centre and radius bound the scene.
void FillLightmapLightSet(SLMLightSet *set, int32_t *skyCounter, const SPerVertexLightState &state, int32_t quality, IPhotonScene *scene,
	const CVec3 &centre, float radius);

// The photons that landed, gathered by place (cubes of radius / 8 around
// the centre) and facing (the normal's main axis) into at most
// MAX_SURFACE_LIGHTS surface lights, the strongest first: each carries its
// photons' power from their weighted mean place along their mean normal.
void GatherSurfaceLights(const nstl::vector<SPhoton> &photons, const CVec3 &centre, float radius, nstl::vector<SLMSurfaceLight> *lights);

// c^2.4 per channel.
CVec3 LightmapLinearColour(const CVec3 &colour);
} // namespace NGScene
