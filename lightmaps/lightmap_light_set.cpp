#include "lightmaps/lightmap_light_set.h"

#include <algorithm>
#include <cmath>

namespace NGScene
{
namespace
{
constexpr float LINEAR_EXPONENT = 2.4f;
// A surface light reaches as far as a photon's spread lets it (in world units).
constexpr float SURFACE_LIGHT_REACH = 4.0f;
} // namespace

CVec3 LightmapLinearColour(const CVec3 &colour)
{
	return CVec3(std::pow(std::max(colour.x, 0.0f), LINEAR_EXPONENT), std::pow(std::max(colour.y, 0.0f), LINEAR_EXPONENT),
		std::pow(std::max(colour.z, 0.0f), LINEAR_EXPONENT));
}

void FillLightmapLightSet(SLMLightSet *set, int32_t *skyCounter, const SPerVertexLightState &state, int32_t quality, IPhotonScene *scene,
	const CVec3 &centre, float radius)
{
	*set = SLMLightSet();
	if (quality != LM_QUALITY_PREVIEW && quality != LM_QUALITY_FINAL)
		return;
	const bool final = quality == LM_QUALITY_FINAL;
	const int32_t directions = final ? LM_FINAL_SKY_DIRECTIONS : LM_PREVIEW_SKY_DIRECTIONS;
	set->skyColour = LightmapLinearColour(state.ambientColor);
	SPhotonSet photons;
	set->skyDirections.resize(size_t(directions));
	for (int32_t i = 0; i < directions; ++i)
		set->skyDirections[size_t(i)] = photons.NextSkyDirection(*skyCounter, directions);
	// The light state keeps each point light's colour cubed (its lighting
	// space); the light's own colour is made linear.
	for (const SPointLightRecord &light : state.staticLights)
	{
		const CVec3 colour(std::cbrt(light.colour.x), std::cbrt(light.colour.y), std::cbrt(light.colour.z));
		set->pointLights.push_back(SLMPointLight{LightmapLinearColour(colour), light.position, light.radius});
	}
	if (!final || scene == nullptr)
		return;
	// Direct light of the sun, the sky and the point lights where it lands
	// becomes secondary light leaving those surfaces.
	int32_t counter = 0;
	photons.Scatter(counter, centre, radius, state, scene, directions);
	for (const SPhoton &photon : photons.photons)
		set->surfaceLights.push_back(SLMSurfaceLight{photon.power, photon.position, photon.normal, SURFACE_LIGHT_REACH * photon.spread / 16.0f});
}
} // namespace NGScene
