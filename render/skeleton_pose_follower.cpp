/*
 * A value node that passes on another node's pose: Follow picks the node, NeedUpdate tells whether
 * to recompute, and Recalc copies the pose out.
 */
#include "render/skeleton_pose_follower.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NRender::CSkeletonPoseFollower::CLASS_ID, NRender::CSkeletonPoseFollower)

namespace NRender
{
void CSkeletonPoseFollower::Follow(CFuncBase<NAnimation::SGrannySkeletonPose> *animator)
{
	// Setting the same animator again leaves bSwitched alone, so it forces no recalculation.
	if (animator == source.GetNode())
		return;
	source.SetNode(animator);
	bSwitched = true;
}

bool CSkeletonPoseFollower::NeedUpdate()
{
	// Both run: the watch keeps the version it saw last.
	const bool moved = source.Refresh();
	const bool switched = bSwitched;
	bSwitched = false;
	return moved || switched;
}

void CSkeletonPoseFollower::Recalc()
{
	const CFuncBase<NAnimation::SGrannySkeletonPose> *animator = source.GetNode();
	// Without an animator the value becomes a default-constructed pose, so the previous one does
	// not linger.
	value = animator != nullptr ? animator->GetValue() : NAnimation::SGrannySkeletonPose();
}

int CSkeletonPoseFollower::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<NAnimation::SGrannySkeletonPose>> node = source.GetNode();
	saver.AddObj(2, &node);
	if (saver.IsReading())
		source.SetNode(node);
	return 0;
}
} // namespace NRender
