/*
 * Turns an effect's light records into dynamic lights that a CLightStateNode can draw. Each one
 * pairs an animator, fed by time, placement and a loader, with a CDynamicPointLight that reads it.
 * The node drops lights that are no longer valid, so the caller keeps the returned list while they
 * should shine.
 */
#include "scene/lights/effect_lights.h"

#include "scene/nodes/scene_nodes.h"

namespace NGScene
{
SFBTransform MakeInstanceTransform(const CVec3 &position, const CQuat &rotation, float scale)
{
	SFBTransform result;
	SHMatrix m = SHMatrix::Identity();
	QuatToMatrix(rotation, &m);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 3; ++column)
			m.m[row][column] *= scale;
	// Set after the scaling, so the position itself is not scaled: at scale 2 and position (5, 0,
	// 0), an unrotated local (1, 0, 0) lands at (7, 0, 0).
	m.m[0][3] = position.x;
	m.m[1][3] = position.y;
	m.m[2][3] = position.z;
	result.forward = m;
	// A zero scale has no inverse: the backward matrix then stays identity.
	if (!InvertMatrix(&result.backward, m))
		result.backward = SHMatrix::Identity();
	return result;
}

SEffectLight CreateInstanceLight(const NDb::SLightInstance *instance, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
	uint32_t startTime)
{
	SEffectLight light;
	if (!instance || !instance->AnimLight.GetPtr())
		return light;
	light.animator = new CLightAnimator(const_cast<NDb::SLightInstance *>(instance), startTime, instance->Scale);
	light.animator->SetTime(time);
	light.animator->SetTransform(placement);
	light.animator->SetLoader(GetLightLoader(instance->AnimLight->GetRecordNumber()));
	light.light = new CDynamicPointLight(light.animator);
	return light;
}

nstl::vector<SEffectLight> CreateEffectLights(const NDb::SEffect *effect, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *effectTransform,
	uint32_t startTime)
{
	nstl::vector<SEffectLight> lights;
	if (!effect)
		return lights;
	for (const NDb::CRecordRef<NDb::SLightInstance> &entry : effect->LightInstances)
	{
		NDb::SLightInstance *instance = entry.GetPtr();
		// Skipped entries leave no gap, so indices in the result need not match those in
		// LightInstances.
		if (!instance || !instance->AnimLight.GetPtr())
			continue;
		CObj<CFuncBase<SFBTransform>> placement =
			new CCFBTransform(MakeInstanceTransform(instance->Position, instance->Rotation, instance->Scale));
		// Without an effect transform the instance's own constant placement is used alone.
		if (effectTransform)
			placement = new CMSRNode(effectTransform, placement);
		lights.push_back(CreateInstanceLight(instance, time, placement, startTime));
	}
	return lights;
}

void AddEffectLights(const nstl::vector<SEffectLight> &lights, CLightStateNode *state)
{
	for (const SEffectLight &light : lights)
		state->AddDynamicLight(light.light);
}
} // namespace NGScene
