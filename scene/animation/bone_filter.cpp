/*
 * Computes one bone's world transform from an animator's local pose, for objects attached to that
 * bone. The filter watches the animator, looks up the skeleton itself through its key, and builds
 * its own world pose from the root to the bone. Recalc leaves the old value in place when the
 * animator, the bone or a matching skeleton is not there.
 */
#include "scene/animation/bone_filter.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/animation/animated_channel.h"

namespace NAnimation
{
CAddBoneFilter::CAddBoneFilter(CFuncBase<SGrannySkeletonPose> *animatorNode, const SSkeletonKey &skeletonKey, int32_t boneIndex)
	: bone(boneIndex), animator(animatorNode), key(skeletonKey)
{
}

CAddBoneFilter::~CAddBoneFilter() { FreeWorldPose(worldPose); }

bool CAddBoneFilter::NeedUpdate() { return animator.Refresh(); }

void CAddBoneFilter::Recalc()
{
	animator.Refresh();
	CFuncBase<SGrannySkeletonPose> *node = animator.GetNode();
	if (!node)
		return;
	const SGrannySkeletonPose &pose = node->GetValue();
	const int32_t poseBones = GetLocalPoseBoneCount(pose.localPose);
	// Until the bone exists in a matching skeleton the old value stays.
	if (bone < 0 || bone >= poseBones)
		return;
	// The lookup is repeated on later updates until a file is held; after that the held file is
	// reused.
	if (!IsValid(skeletonFile.holder))
		skeletonFile = GetSkeletonFileInfo(key.record);
	const SSkeleton *skeleton = FindModelSkeleton(skeletonFile.info, key.model);
	if (!skeleton || static_cast<int32_t>(skeleton->bones.size()) != poseBones)
		return;
	// Parents precede children in the bone order, so bones 0 to this one are enough: bone 4 needs
	// five entries.
	if (!worldPose)
		worldPose = NewWorldPose(bone + 1);
	BuildWorldPose(*skeleton, 0, bone + 1, *pose.localPose, &pose.offset, worldPose);
	FromRowMatrix(GetWorldPose4x4(worldPose, bone), &value.forward);
	SHMatrix inverse;
	// A matrix that cannot be inverted leaves the previous backward in place.
	if (InvertAffine(&inverse, value.forward))
		value.backward = inverse;
}

int CAddBoneFilter::Serialize(IBinSaver &saver)
{
	saver.Add(2, &bone);
	CObj<CFuncBase<SGrannySkeletonPose>> node = animator.GetNode();
	saver.Add(3, &node);
	saver.Add(4, &key);
	if (saver.IsReading())
		animator.SetNode(node);
	return 0;
}

REGISTER_CLASS(0x10441190, CAddBoneFilter)
// The channel nodes live in a header; they register with the filter, which every animator links.
REGISTER_CLASS(0x5015A480, CIdentityChannel)
REGISTER_CLASS(0x50161480, COpacityChannel)
} // namespace NAnimation
