#pragma once
// The scene's ambient colour node: the colour of its base node, or, while
// an animated light plays (the scene's light animator), that light's colour.
#include "scene/light_state.h"
#include "scene/nodes/scene_nodes.h"

namespace NGScene
{
class CAmbientAnimator : public CFuncBase<CVec3>
{
	OBJECT_NOCOPY_METHODS(CAmbientAnimator);

public:
	CAmbientAnimator() = default;
	CAmbientAnimator(CFuncBase<CVec3> *baseColor, CPtrFuncBase<CAnimLight> *animation) : baseColorNode(baseColor), lightAnimation(animation) {}
	// A new light animation (or none); its value is not yet seen, and the
	// colour is taken again at the next refresh (also when the animation is
	// only taken away).
	void SetLightAnimation(CPtrFuncBase<CAnimLight> *animation)
	{
		lightAnimation.SetNode(animation);
		animationChanged = true;
	}
	CPtrFuncBase<CAnimLight> *GetLightAnimation() const { return lightAnimation.GetNode(); }
	CFuncBase<CVec3> *GetBaseColorNode() const { return baseColorNode.GetNode(); }

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<CVec3> baseColorNode;
	CNodeWatch<CPtrFuncBase<CAnimLight>> lightAnimation;
	bool animationChanged = false;
};
} // namespace NGScene
