#pragma once
// Playing a placed particle instance: its local time (seconds of the file)
// from the clock, the start time, the speed and the delay; the emissions
// alive at that time for a period and a repeat count; and the effect the
// animator keeps, made on first need with the instance's settings.
#include <cstdint>
#include <vector>

#include "effects/particles/standard_particle_effect.h"

namespace NDb
{
struct SParticleInstance;
}

namespace NGScene
{
// The play settings of an instance record, as the emissions use them.
struct SParticlePlay
{
	float speed = 0;
	float delay = 0;
	float period = 0;
	int32_t repeatCount = 0;
};

// Seconds of the file at time now (ms) for an instance started at start.
float ParticleLocalTime(uint32_t now, uint32_t start, float speed, float delay);

constexpr int32_t MAX_PARTICLE_EMISSIONS = 1024;

// The ages (seconds, youngest first) of the emissions alive at local time
// t, and whether the instance has played out. repeatOverride < 0: none.
struct SEmissionList
{
	std::vector<float> ages;
	bool finished = false;
};
SEmissionList ListEmissions(float t, float duration, float period, int32_t repeatCount, int32_t repeatOverride);

// A time node's value as unsigned milliseconds (0 without one).
uint32_t ReadTimeNode(CVersioningBase *node);

// The instance record an animator plays, or null.
const NDb::SParticleInstance *GetAnimatorInstance(const CParticleAnimator *animator);

// The animator's effect, made and set up when missing or destroyed.
CStandardParticleEffect *EnsureParticleEffect(CParticleAnimator *animator);
// Fills the effect's emissions for the current time (the animator's Recalc).
void RecalcParticleAnimator(CParticleAnimator *animator);
// Stops emitting at time now: emissions already started play out, and the
// youngest one shows no particle born from now on.
void StopParticleAnimator(CParticleAnimator *animator, uint32_t now);
} // namespace NGScene
