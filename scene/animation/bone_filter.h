#pragma once
// A value node that follows one bone of an animated model: its value is the
// bone's world transform and its inverse, so that an object can hang on it.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "scene/animation/skeleton_animator.h"

namespace NAnimation
{
class CAddBoneFilter : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CAddBoneFilter);

public:
	CAddBoneFilter() = default;
	CAddBoneFilter(CFuncBase<SGrannySkeletonPose> *animator, const SSkeletonKey &key, int32_t bone);
	~CAddBoneFilter() override;

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	SWorldPose *worldPose = nullptr; // bones 0 to the filter's own
	SHeldFile skeletonFile;
	int32_t bone = 0;
	CNodeWatch<CFuncBase<SGrannySkeletonPose>> animator;
	SSkeletonKey key;
};
} // namespace NAnimation
