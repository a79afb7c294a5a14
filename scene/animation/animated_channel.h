#pragma once
// A value node that follows one named channel of an animator through a
// mapping: a material's opacity, say, following a "<slot>.Transparency"
// curve of the animations.
#include <algorithm>
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/string.h"
#include "scene/animation/skeleton_animator.h"

namespace NAnimation
{
struct CIdentityFunc
{
	static float Apply(float value) { return value; }
};
} // namespace NAnimation

namespace NGScene
{
struct CTransparencyToOpacityFunc
{
	static float Apply(float value) { return 1 - std::min(std::max(value, 0.0f), 1.0f); }
};
} // namespace NGScene

namespace NAnimation
{
template <class TFunc> class CAnimatedChannel : public CFuncBase<float>
{
	OBJECT_NOCOPY_METHODS(CAnimatedChannel);

public:
	CAnimatedChannel() = default;
	CAnimatedChannel(CSkeletonAnimator *animatorNode, const nstl::string &channelName, float initial)
		: animator(animatorNode), name(channelName)
	{
		value = initial;
	}

	bool NeedUpdate() override { return animator.Refresh(); }
	void Recalc() override
	{
		CSkeletonAnimator *node = animator.GetNode();
		if (!node)
			return;
		// Resolved once by name (which adds the channel when no animation feeds it yet).
		if (index == -1)
			index = node->FindChannel(name);
		value = TFunc::Apply(node->GetChannelValue(index));
	}
	int Serialize(IBinSaver &saver) override
	{
		CObj<CSkeletonAnimator> node = animator.GetNode();
		saver.Add(2, &node);
		saver.Add(3, &name);
		saver.Add(4, &index);
		if (saver.IsReading())
			animator.SetNode(node);
		return 0;
	}

	int32_t GetChannelIndex() const { return index; }

private:
	CNodeWatch<CSkeletonAnimator> animator;
	nstl::string name;
	int32_t index = -1;
};

using CIdentityChannel = CAnimatedChannel<CIdentityFunc>;
using COpacityChannel = CAnimatedChannel<NGScene::CTransparencyToOpacityFunc>;
} // namespace NAnimation
