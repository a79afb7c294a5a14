/*
 * Shoots photons from a light state into a scene and records where they land. Scatter sends
 * parallel beams for sky and sun and rays in random directions for point lights; both emitters
 * rescale the power, turn a budget into a photon count and hand each photon to TracePhoton, which
 * follows its bounces. Results depend on the random generator, the caller's sky counter and a beam
 * counter shared by all sets, which carry on from call to call.
 */
#include "scene/lights/photon_scattering.h"

#include <cmath>

#include "misc/random_gen.h"

namespace NGScene
{
namespace
{
constexpr float PHOTON_SPACING = 25.12f;
constexpr float POWER_LIMIT = 1.6e-7f;
constexpr float SMALLEST_POWER = 1e-16f;
constexpr float ABSORPTION = 0.3f;
constexpr float BOUNCE_FACTOR = 0.9f;
constexpr float TRACE_LENGTH = 1000.0f;
constexpr float PARALLEL_START = 100.0f;
constexpr float BOUNCE_OFFSET = 0.01f;
constexpr float SKY_CAP = 0.7f;
constexpr float SKY_LOWEST_Z = -0.3f;
constexpr float LINEAR_EXPONENT = 2.4f;
constexpr double TWO_TO_MINUS_32 = 1.0 / 4294967296.0;
constexpr double TWO_TO_MINUS_31 = 1.0 / 2147483648.0;

uint32_t parallelCounter = 0;

CVec3 Linear(const CVec3 &c)
{
	return CVec3(std::pow(c.x, LINEAR_EXPONENT), std::pow(c.y, LINEAR_EXPONENT), std::pow(c.z, LINEAR_EXPONENT));
}
bool IsFinite(const CVec3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every photon leaves with a squared power between 0.4 T and T; the budget
// moves the other way so that the light's total stays. False when the power
// cannot be brought into range (not a finite number).
bool AdjustPower(CVec3 *power, double *budget)
{
	// Infinity would never leave the halving loop.
	if (!IsFinite(*power) || !std::isfinite(Length2(*power)))
		return false;
	while (Length2(*power) > POWER_LIMIT)
	{
		*power = *power * 0.5f;
		*budget *= 2;
	}
	// Doubling the power halves the photon count to match. Zero would loop here for ever, so
	// callers first refuse powers below SMALLEST_POWER.
	while (Length2(*power) < 0.4f * POWER_LIMIT)
	{
		*power = *power * 2.0f;
		*budget *= 0.5;
	}
	return true;
}
} // namespace

uint32_t GetParallelEmissionCounter() { return parallelCounter; }
void SetParallelEmissionCounter(uint32_t value) { parallelCounter = value; }

// Index 6 in base 2 is 110, mirrored to 0.011, which is 0.375. A base of 1 would never end the
// loop, so bases below 2 give 0.
float RadicalInverse(int32_t index, int32_t base)
{
	if (base < 2 || index <= 0)
		return 0;
	const float inverse = 1.0f / static_cast<float>(base);
	float digitWeight = inverse;
	float result = 0;
	for (int32_t i = index; i > 0; i /= base)
	{
		result += static_cast<float>(i % base) * digitWeight;
		digitWeight *= inverse;
	}
	return result;
}

SPhotonSet::SPhotonSet() : random(&NextEffectRandom) {}

float SPhotonSet::RandomFloat(float a, float b) { return static_cast<float>(a + (b - a) * (random() * TWO_TO_MINUS_32)); }

CVec3 SPhotonSet::RandomUnitVector()
{
	for (;;)
	{
		const float z = static_cast<float>(random() * TWO_TO_MINUS_31 - 1);
		const float y = static_cast<float>(random() * TWO_TO_MINUS_31 - 1);
		const float x = static_cast<float>(random() * TWO_TO_MINUS_31 - 1);
		const float s = x * x + y * y + z * z;
		// Points outside the unit ball are drawn again, since keeping the cube's corners would
		// favour directions towards them; a zero vector has no direction.
		if (s > 0 && s <= 1)
		{
			const float length = std::sqrt(s);
			return CVec3(x / length, y / length, z / length);
		}
	}
}

CVec3 SPhotonSet::NextSkyDirection(int32_t &counter, int32_t count)
{
	for (;;)
	{
		// Heights spread evenly from straight down to z = -0.3. Index 3 of 8 directions gives
		// cosTheta = 1 - 0.7 * 0.75 = 0.475 and an azimuth of 3/8 turn.
		const float cosTheta = 1 - SKY_CAP * RadicalInverse(counter, 2);
		const float theta = std::acos(cosTheta);
		const float phi = 2 * static_cast<float>(M_PI) * RadicalInverse(counter, count);
		const CVec3 dir(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), -std::cos(theta));
		counter = counter == 99999 ? 0 : counter + 1;
		if (dir.z <= SKY_LOWEST_Z)
			return dir;
	}
}

// Photons and point lights are appended to what the set already holds. Without a scene nothing is
// traced, yet the sky directions and point lights are still filled in.
void SPhotonSet::Scatter(int32_t &skyCounter, const CVec3 &centre, float radius, const SPerVertexLightState &state, IPhotonScene *newScene,
	int32_t skyDirectionCount)
{
	scene = newScene;
	const CVec3 ambient = state.ambientColor;
	ambientLinear = Linear(ambient);
	const int32_t count = skyDirectionCount > 0 ? skyDirectionCount : 0;
	skyDirections.resize(count);
	if (count > 0)
	{
		const CVec3 skyPower = ambientLinear * (2.0f / static_cast<float>(count));
		for (int32_t i = 0; i < count; ++i)
		{
			skyDirections[i] = NextSkyDirection(skyCounter, count);
			EmitParallel(centre, radius, skyDirections[i], skyPower);
		}
	}
	// The sun gets the difference of two linear colours because the curve is not additive: ambient
	// 0.5 and diffuse 0.5 give 1 - 0.19 = 0.81, while the diffuse alone would give 0.19.
	const CVec3 lit = Linear(ambient + state.diffuseColor);
	const CVec3 sunPower(std::max(0.0f, lit.x - ambientLinear.x), std::max(0.0f, lit.y - ambientLinear.y), std::max(0.0f, lit.z - ambientLinear.z));
	// The state's direction points towards the sun: its photons travel the
	// other way, down from above like the sky's.
	EmitParallel(centre, radius, -state.lightDirection, sunPower);
	for (const SPointLightRecord &light : state.staticLights)
		EmitFromPoint(light.position, light.radius, Linear(light.colour));
}

void SPhotonSet::EmitParallel(const CVec3 &centre, float radius, const CVec3 &direction, const CVec3 &power)
{
	if (!(Length2(power) >= SMALLEST_POWER) || !scene || !(radius > 0) || !std::isfinite(radius) || !IsFinite(direction))
		return;
	const float g = 2 * radius;
	// The random start rounds the count fairly: a budget of 1.5 spacings gives one or two photons
	// with equal chance.
	double h = RandomFloat(0, PHOTON_SPACING);
	double budget = static_cast<double>(g) * g;
	CVec3 p = power;
	if (!AdjustPower(&p, &budget))
		return;
	// u and v span the square facing the beam; a nearly vertical direction makes the first choice
	// too short, so another is taken. The direction should have unit length, since v inherits its
	// length.
	CVec3 u(-direction.y, direction.x, 0);
	if (Length2(u) < 0.001f)
		u = CVec3(direction.z, 0, -direction.x);
	Normalize(&u);
	const CVec3 v = Cross(u, direction);
	for (int emitted = 0; h < budget && emitted < MAX_PHOTONS_PER_EMITTER; ++emitted)
	{
		const int32_t q = static_cast<int32_t>(++parallelCounter);
		const float a = RadicalInverse(q, 7) * g - radius;
		const float b = RadicalInverse(q, 5) * g - radius;
		const CVec3 start = centre + v * a + u * b - direction * PARALLEL_START;
		TracePhoton(start, direction, p);
		h += PHOTON_SPACING;
	}
}

void SPhotonSet::EmitFromPoint(const CVec3 &position, float radius, const CVec3 &color)
{
	pointLights.push_back(SPhotonLight{color, position, radius});
	// A light of no reach or no colour sends nothing.
	if (!scene || !(Length2(color) >= SMALLEST_POWER) || !(radius > 0) || !std::isfinite(radius) || !IsFinite(position))
		return;
	double h = random() * TWO_TO_MINUS_32 * PHOTON_SPACING;
	// Before AdjustPower this means radius squared / 256 photons on average: 4 for a radius of 32.
	double budget = PHOTON_SPACING * static_cast<double>(radius) * radius / 256.0;
	CVec3 p = color;
	if (!AdjustPower(&p, &budget))
		return;
	for (int emitted = 0; h < budget && emitted < MAX_PHOTONS_PER_EMITTER; ++emitted)
	{
		TracePhoton(position, RandomUnitVector(), p);
		h += PHOTON_SPACING;
	}
}

void SPhotonSet::TracePhoton(const CVec3 &startPoint, const CVec3 &startDirection, const CVec3 &startPower)
{
	// The bounces as a loop: each step either ends the chain or follows it.
	CVec3 start = startPoint;
	CVec3 direction = startDirection;
	CVec3 power = startPower;
	for (;;)
	{
		if (!IsValidObject(scene.GetPtr()))
			return;
		// Drawn before every segment, the first included, so about three photons in ten never
		// leave their emitter.
		if (random() * TWO_TO_MINUS_32 < ABSORPTION)
			return;
		float fraction = 0;
		CVec3 normal;
		if (!scene->Trace(start, direction * TRACE_LENGTH, &fraction, &normal))
			return;
		// A hit at the very start is the surface the photon leaves: it adds nothing.
		if (!(fraction > 0))
			return;
		const CVec3 hit = start + direction * (TRACE_LENGTH * fraction);
		CVec3 q = power;
		float spread = 16;
		if (Length2(q) == 0)
			return;
		// Only the recorded copy is brightened; the photon itself carries on with its own power.
		// Zero would never reach the limit, hence the test above.
		while (Length2(q) < POWER_LIMIT)
		{
			q = q * 2.0f;
			spread *= 1 / 1.41f;
		}
		// Nine doublings bring the spread from 16 to about 0.73, which ends the chain; eight still
		// leave 1.02.
		if (spread < 1)
			return;
		photons.push_back(SPhoton{q, hit, normal, spread});
		CVec3 bounce = RandomUnitVector();
		const float side = Dot(bounce, normal);
		// Mirrors a bounce that points into the surface: with a unit normal, a side of -0.6
		// becomes 0.6.
		if (side < 0)
			bounce = bounce - normal * (2 * side);
		// The small step keeps the next trace from starting on the surface just hit.
		start = hit + bounce * BOUNCE_OFFSET;
		direction = bounce;
		power = power * BOUNCE_FACTOR;
	}
}
} // namespace NGScene
