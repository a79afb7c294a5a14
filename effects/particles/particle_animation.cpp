/*
 * Turns the clock into the list of emissions a particle effect shows, and keeps the effect that
 * carries it. RecalcParticleAnimator gets the effect through EnsureParticleEffect, converts the
 * time to seconds of the file, has ListEmissions pick the live ages and stores them as ticks.
 * StopParticleAnimator only leaves repeatOverride and stopTick in that effect; a later
 * recalculation passes repeatOverride on to ListEmissions, which then starts no further emission
 * of a repeating instance.
 */
#include "effects/particles/particle_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileio/resource_db.h"
#include "scene/records/effect_records.h"

namespace NGScene
{
namespace
{
// Without a record all four settings stay zero: the local time is then 0 and ListEmissions gives
// the single frozen age 0.
SParticlePlay PlayOf(const NDb::SParticleInstance *instance)
{
	SParticlePlay play;
	if (instance)
	{
		play.speed = instance->Speed;
		play.delay = instance->Delay;
		play.period = instance->Period;
		play.repeatCount = instance->RepeatCount;
	}
	return play;
}
} // namespace

float ParticleLocalTime(uint32_t now, uint32_t start, float speed, float delay)
{
	const uint32_t elapsed = now - start;
	// The delay counts in clock seconds, so it is scaled by the speed too: 3000 ms at speed 2 with
	// delay 1 give 6 - 2 = 4.
	return static_cast<float>(elapsed) * speed * 0.001f - speed * delay;
}

SEmissionList ListEmissions(float t, float duration, float period, int32_t repeatCount, int32_t repeatOverride)
{
	SEmissionList list;
	if (period == 0)
	{
		if (repeatCount == 0)
			list.ages.push_back(0.0f); // the file frozen at its start, for ever
		else if (t < duration)
			list.ages.push_back(t);
		else
			list.finished = true;
		return list;
	}
	const int32_t repeats = repeatOverride >= 0 ? repeatOverride : repeatCount;
	// n counts the emissions started by time t. With t 5, period 2, duration 4 and no repeat
	// limit, n is 3 and the youngest age is 5 - 2 * 2 = 1; the loop lists 1 and 3 and stops at 5.
	double n = std::trunc(double(t) / double(period)) + 1;
	if (repeats != 0 && n > repeats)
		n = repeats;
	float age = t - static_cast<float>(n - 1) * period;
	// A period far below the duration would list an emission per step: the
	// list is cut at MAX_PARTICLE_EMISSIONS.
	for (double i = 0; i < n && list.ages.size() < size_t(MAX_PARTICLE_EMISSIONS); ++i)
	{
		if (!(age < duration))
			break;
		list.ages.push_back(age);
		age += period;
	}
	// The last emission must have run its whole duration: 2 repeats, period 2 and duration 4
	// finish at 1 * 2 + 4 = 6. Zero repeats never finish.
	list.finished = repeats != 0 && float(repeats - 1) * period + duration <= t;
	return list;
}

uint32_t ReadTimeNode(CVersioningBase *node)
{
	if (!IsValid(node))
		return 0;
	node->Refresh();
	if (CFuncBase<uint32_t> *time = dynamic_cast<CFuncBase<uint32_t> *>(node))
		return time->GetValue();
	if (CFuncBase<int> *time = dynamic_cast<CFuncBase<int> *>(node))
		return static_cast<uint32_t>(time->GetValue());
	return 0;
}

const NDb::SParticleInstance *GetAnimatorInstance(const CParticleAnimator *animator)
{
	const SRecordRef &ref = animator->GetInstance();
	if (ref.number == 0)
		return nullptr;
	return NDb::Get<NDb::SParticleInstance>(ref.number);
}

CStandardParticleEffect *EnsureParticleEffect(CParticleAnimator *animator)
{
	CStandardParticleEffect *effect = dynamic_cast<CStandardParticleEffect *>(animator->PeekEffect());
	if (IsValid(effect))
		return effect;
	// The record's scale, period and anchor are copied only here, not at each recalculation.
	effect = new CStandardParticleEffect;
	animator->SetEffect(effect);
	effect->textures = animator->GetTextures();
	effect->infoNode = animator->GetParticlesNode();
	if (const NDb::SParticleInstance *instance = GetAnimatorInstance(animator))
	{
		effect->scale = instance->Scale;
		effect->period = instance->Period;
		effect->anchor = instance->Anchor;
	}
	effect->filter = animator->GetCompanion();
	return effect;
}

void RecalcParticleAnimator(CParticleAnimator *animator)
{
	CStandardParticleEffect *effect = EnsureParticleEffect(animator);
	const NDb::SParticleInstance *instance = GetAnimatorInstance(animator);
	effect->finished = 1;
	effect->keepTransforms = animator->GetKeepTransforms();
	effect->lightOnce = animator->GetPerParticleLighting() == 0 ? 1 : 0;
	if (CMSRNode *transform = animator->GetTransformNode(); IsValid(transform))
	{
		transform->Refresh();
		effect->transform = transform->GetValue().forward;
	}
	// Cleared before the early returns below, so that an instance not yet started shows no old
	// emissions.
	effect->emissions.clear();
	effect->wrap = CVec2(0, 0);
	if (instance && instance->Particle)
	{
		const NDb::SParticle *particle = instance->Particle.GetPtr();
		float wrapY;
		std::memcpy(&wrapY, &particle->Value3B, 4);
		effect->wrap = CVec2(particle->Value3A, wrapY);
	}
	const uint32_t now = ReadTimeNode(animator->GetTimeNode());
	const uint32_t start = static_cast<uint32_t>(animator->GetStartTime());
	// Checked first because the unsigned difference in ParticleLocalTime would wrap to a huge
	// elapsed time.
	if (now < start)
	{
		effect->finished = 0;
		return;
	}
	const SParticlePlay play = PlayOf(instance);
	const float t = ParticleLocalTime(now, start, play.speed, play.delay);
	CParticleFile *file = FetchParticleFile(animator->GetParticlesNode());
	if (!file || t < 0)
	{
		effect->finished = 0;
		return;
	}
	const SEmissionList list = ListEmissions(t, file->duration, play.period, play.repeatCount, effect->repeatOverride);
	effect->finished = list.finished ? 1 : 0;
	for (size_t i = 0; i < list.ages.size(); ++i)
		effect->emissions.push_back(SParticleEmission{list.ages[i] * file->ticksPerSecond, i == 0});
}

void StopParticleAnimator(CParticleAnimator *animator, uint32_t now)
{
	CStandardParticleEffect *effect = EnsureParticleEffect(animator);
	CParticleFile *file = FetchParticleFile(animator->GetParticlesNode());
	if (!file)
		return;
	const SParticlePlay play = PlayOf(GetAnimatorInstance(animator));
	const float t = ParticleLocalTime(now, static_cast<uint32_t>(animator->GetStartTime()), play.speed, play.delay);
	if (play.period == 0)
	{
		effect->stopTick = t * file->ticksPerSecond;
		return;
	}
	double n = std::trunc(double(t) / double(play.period)) + 1;
	if (play.repeatCount != 0 && n > play.repeatCount)
		n = play.repeatCount;
	// The emissions started so far become the repeat limit; the upper bound keeps a huge count
	// within 32 bits.
	effect->repeatOverride = static_cast<int32_t>(std::min(n, 2147483647.0));
	effect->stopTick = (t - static_cast<float>(n - 1) * play.period) * file->ticksPerSecond;
}
} // namespace NGScene
