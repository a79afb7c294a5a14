/*
 * Supplies the ambient colour as a value node: NeedUpdate polls both inputs, and Recalc prefers
 * the light's colour while that light is unfinished.
 */
#include "scene/particles/ambient_animator.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x01123131, NGScene::CAmbientAnimator)

namespace NGScene
{
bool CAmbientAnimator::NeedUpdate()
{
	// Refresh stands left of the || here and below, so a change already found never skips an
	// input's refresh.
	bool changed = baseColorNode.Refresh() || animationChanged;
	animationChanged = false;
	if (IsValid(lightAnimation.GetNode()))
		changed = lightAnimation.Refresh() || changed;
	return changed;
}

void CAmbientAnimator::Recalc()
{
	if (CPtrFuncBase<CAnimLight> *animation = lightAnimation.GetNode(); IsValid(animation))
	{
		const CAnimLight *light = animation->GetValue();
		if (light && !light->finished)
		{
			value = light->color;
			return;
		}
	}
	value = baseColorNode.GetValue();
}

int CAmbientAnimator::Serialize(IBinSaver &saver)
{
	baseColorNode.Serialize(saver, 2);
	// The watch is saved through a local pointer; after reading, SetNode puts the loaded node back
	// under watch.
	CObj<CPtrFuncBase<CAnimLight>> animation = lightAnimation.GetNode();
	saver.AddObj(3, &animation);
	if (saver.IsReading())
		lightAnimation.SetNode(animation);
	return 0;
}
} // namespace NGScene
