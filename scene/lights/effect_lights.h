#pragma once
// The lights of an effect record: one animator and one animated point light
// per light instance, placed by the instance's position, rotation and scale
// under the effect's transform.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "scene/lights/light_animator.h"

namespace NGScene
{
struct SEffectLight
{
	CObj<CLightAnimator> animator;
	CObj<CDynamicPointLight> light;
};

// The local placement of an instance: translation(position) x rotation x
// uniform scale.
SFBTransform MakeInstanceTransform(const CVec3 &position, const CQuat &rotation, float scale);

// The animator and light of one light instance placed by a node (the
// instance's own placement already in it), started at a time; empty for an
// instance without an animated light.
SEffectLight CreateInstanceLight(const NDb::SLightInstance *instance, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
	uint32_t startTime);

// Animators and lights for the effect's light instances, in record order.
// A null entry and an instance without an animated light make nothing.
// effectTransform may be null (the instance's own placement is then the
// world placement).
nstl::vector<SEffectLight> CreateEffectLights(const NDb::SEffect *effect, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *effectTransform,
	uint32_t startTime);

// Puts the lights into a light state as dynamic lights (tested against the
// view on every check).
void AddEffectLights(const nstl::vector<SEffectLight> &lights, CLightStateNode *state);
} // namespace NGScene
