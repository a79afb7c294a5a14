#include "lightmaps/lightmap_light_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace NGScene
{
namespace
{
constexpr float LINEAR_EXPONENT = 2.4f;
// Photons are gathered in cubes of radius / 8 per facing; a surface light
// reaches four cubes.
constexpr int32_t SURFACE_LIGHT_CELLS = 8;
constexpr float SURFACE_LIGHT_REACH = 4.0f;
// The share of the direct light the lit surfaces send on.
constexpr float BOUNCE_ALBEDO = 0.5f;
} // namespace

void GatherSurfaceLights(const nstl::vector<SPhoton> &photons, const CVec3 &centre, float radius, nstl::vector<SLMSurfaceLight> *lights)
{
	struct SCluster
	{
		CVec3 power, position, normal;
		float weight = 0;
	};
	std::map<std::tuple<int, int, int, int>, SCluster> clusters;
	const float cell = std::max(radius, 1.0f) / float(SURFACE_LIGHT_CELLS);
	for (const SPhoton &photon : photons)
	{
		const CVec3 at = (photon.position - centre) * (1.0f / cell);
		// Six facings: the main axis of the normal and its sign.
		const CVec3 &n = photon.normal;
		const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
		const int facing = az >= ax && az >= ay ? (n.z >= 0 ? 0 : 1) : (ay >= ax ? (n.y >= 0 ? 2 : 3) : (n.x >= 0 ? 4 : 5));
		SCluster &c = clusters[{int(std::floor(at.x)), int(std::floor(at.y)), int(std::floor(at.z)), facing}];
		const float w = photon.power.x + photon.power.y + photon.power.z;
		c.power = c.power + photon.power;
		c.position = c.position + photon.position * w;
		c.normal = c.normal + photon.normal * w;
		c.weight += w;
	}
	std::vector<SCluster> strongest;
	for (const auto &entry : clusters)
		if (entry.second.weight > 0)
			strongest.push_back(entry.second);
	// Strongest first; ties by place so that the order never depends on the map.
	std::stable_sort(strongest.begin(), strongest.end(), [](const SCluster &a, const SCluster &b) { return a.weight > b.weight; });
	if (strongest.size() > size_t(MAX_SURFACE_LIGHTS))
		strongest.resize(size_t(MAX_SURFACE_LIGHTS));
	for (const SCluster &c : strongest)
	{
		CVec3 normal = c.normal;
		Normalize(&normal);
		lights->push_back(SLMSurfaceLight{c.power, c.position * (1.0f / c.weight), normal, SURFACE_LIGHT_REACH * cell});
	}
}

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
	// becomes secondary light leaving those surfaces: the photons that land
	// are gathered by place and facing into clusters, and the strongest
	// clusters become the surface lights.
	int32_t counter = 0;
	photons.Scatter(counter, centre, radius, state, scene, directions);
	GatherSurfaceLights(photons.photons, centre, radius, &set->surfaceLights);
	// The photons' powers are relative (each keeps its power within a fixed
	// range), so the clusters give the shares of the bounced light, not its
	// amount: every receiver sees most surface lights, so together they send
	// on what a surface of BOUNCE_ALBEDO reflects of the direct light (the
	// three channels summed).
	CVec3 total(0, 0, 0);
	for (const SLMSurfaceLight &light : set->surfaceLights)
		total = total + light.colour;
	CVec3 direct = LightmapLinearColour(state.diffuseColor) + set->skyColour;
	for (const SLMPointLight &light : set->pointLights)
		direct = direct + light.colour;
	// One factor for all keeps their order and their colours.
	const float sum = total.x + total.y + total.z;
	const float scale = sum > 0 ? BOUNCE_ALBEDO * (direct.x + direct.y + direct.z) / sum : 0;
	for (SLMSurfaceLight &light : set->surfaceLights)
		light.colour = light.colour * scale;
}
} // namespace NGScene
