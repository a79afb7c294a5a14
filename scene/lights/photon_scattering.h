#pragma once
// Photon scattering, run by the lightmap baker before it bakes: photons
// leave the sky, the sun and the static point lights of a light state, are
// followed through diffuse bounces in a scene, and every surface hit is kept
// as a photon record. Colours are made linear by raising each component to
// the power 2.4.
//
// The random values come from the scene engine's effect generator (never the
// game logic's); one scatter runs on one thread at a time.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "scene/light_state.h"

namespace NGScene
{
// What photons are traced through: the still geometry of a scene.
class IPhotonScene : public CObjectBase
{
public:
	// The first triangle facing the ray on the segment start .. start + delta:
	// true with the fraction of the segment and the surface normal.
	virtual bool Trace(const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal) = 0;
};

struct SPhoton
{
	// Linear colour, raised towards the power limit at recording.
	CVec3 power;
	CVec3 position;
	CVec3 normal;
	// 16, times 1 / 1.41 for every doubling of the power at recording.
	float spread = 0;
};
static_assert(sizeof(SPhoton) == 40);

struct SPhotonLight
{
	CVec3 color;
	CVec3 position;
	float radius = 0;
};
static_assert(sizeof(SPhotonLight) == 28);

// Emission stops after this many photons from one emitter, whatever its
// power or size asks for, so that a damaged light cannot run the bake away.
constexpr int MAX_PHOTONS_PER_EMITTER = 1 << 20;

struct SPhotonSet
{
	CPtr<IPhotonScene> scene;
	nstl::vector<SPhoton> photons;
	nstl::vector<SPhotonLight> pointLights;
	nstl::vector<CVec3> skyDirections;
	CVec3 ambientLinear;
	// The generator the photons draw from; tests give a seeded one.
	uint32_t (*random)() = nullptr;

	SPhotonSet();

	// Sky (count directions), sun and static point lights of the state. The
	// counter keeps the next sky index between calls.
	void Scatter(int32_t &skyCounter, const CVec3 &centre, float radius, const SPerVertexLightState &state, IPhotonScene *scene,
		int32_t skyDirectionCount);
	void Scatter(int32_t &skyCounter, const CVec3 &centre, float radius, const SPerVertexLightState &state, int32_t skyDirectionCount)
	{
		Scatter(skyCounter, centre, radius, state, nullptr, skyDirectionCount);
	}
	// A parallel beam across the bound sphere, entering 100 units back.
	void EmitParallel(const CVec3 &centre, float radius, const CVec3 &direction, const CVec3 &power);
	void EmitFromPoint(const CVec3 &position, float radius, const CVec3 &color);
	void TracePhoton(const CVec3 &start, const CVec3 &direction, const CVec3 &power);
	CVec3 NextSkyDirection(int32_t &counter, int32_t count);
	CVec3 RandomUnitVector();
	float RandomFloat(float a, float b);
};

// The base-b digits of index mirrored behind the point; 0 gives 0.
float RadicalInverse(int32_t index, int32_t base);

// The shared parallel emission counter (one for the whole run).
uint32_t GetParallelEmissionCounter();
void SetParallelEmissionCounter(uint32_t value);
} // namespace NGScene
