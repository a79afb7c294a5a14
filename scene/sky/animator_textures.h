#pragma once
// The textures of the particle and rain animators: one texture loader (flags
// 2, the second shared page) per texture the particle instance names, in
// its order; empty references leave their entry as it was, and the list is
// cut after the last one set.
#include "scene/particle_animators.h"

namespace NDb
{
struct SParticleInstance;
}

namespace NGScene
{
void SetAnimatorTextures(CParticleAnimator *animator, const NDb::SParticleInstance &instance);
void SetAnimatorTextures(CRainAnimator *animator, const NDb::SParticleInstance &instance);
} // namespace NGScene
