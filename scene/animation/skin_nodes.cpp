/*
 * Value nodes that turn an animator's pose into skinning matrices and bounds. CBind samples the
 * pose into one matrix per bone, and CMMXAnimationMatrices and CMeshBound take such a matrix list
 * as their source, for compact transforms and for a box around the translations. CAnimatedBound
 * watches an animator directly and uses only its placement. Each node saves its upstream link and
 * its own inputs, and the results are computed again from those.
 */
#include "scene/animation/skin_nodes.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

using namespace NAnimation;

namespace NGScene
{
CBind::CBind(CFuncBase<SGrannySkeletonPose> *animatorNode, int32_t skeletonRecord, int32_t modelIndex) : animator(animatorNode)
{
	key.record = skeletonRecord;
	key.model = modelIndex;
}

CBind::CBind(CFuncBase<SGrannySkeletonPose> *animatorNode, const SSkeletonKey &skeletonKey) : animator(animatorNode), key(skeletonKey) {}

// The world pose belongs to this node: Recalc allocates it on first need and it is released here.
CBind::~CBind() { FreeWorldPose(worldPose); }

bool CBind::NeedUpdate() { return animator.Refresh(); }

void CBind::Recalc()
{
	CFuncBase<SGrannySkeletonPose> *node = animator.GetNode();
	if (!node)
		return;
	const SGrannySkeletonPose &pose = node->GetValue();
	const int32_t boneCount = GetLocalPoseBoneCount(pose.localPose);
	// The skeleton file is fetched on first use and again whenever its holder is no longer valid,
	// so the skeleton pointer is looked up anew on each recalculation.
	if (!IsValid(skeletonFile.holder))
		skeletonFile = GetSkeletonFileInfo(key.record);
	const SSkeleton *skeleton = FindModelSkeleton(skeletonFile.info, key.model);
	value.resize(boneCount);
	if (!skeleton || static_cast<int32_t>(skeleton->bones.size()) != boneCount)
	{
		// A missing or mismatched skeleton leaves the vertices in the rest pose.
		for (SHMatrix &m : value)
			m = SHMatrix::Identity();
		return;
	}
	// Allocated once and reused; the check above ensures that boneCount matches the skeleton
	// before the pose is filled.
	if (!worldPose)
		worldPose = NewWorldPose(boneCount);
	BuildWorldPose(*skeleton, 0, boneCount, *pose.localPose, &pose.offset, worldPose);
	for (int32_t b = 0; b < boneCount; ++b)
		FromRowMatrix(GetWorldPoseComposite4x4(worldPose, b), &value[b]);
}

int CBind::Serialize(IBinSaver &saver)
{
	// The link passes through a temporary CObj, which is written when saving and filled when
	// reading; only a read puts it back into the watch.
	CObj<CFuncBase<SGrannySkeletonPose>> node = animator.GetNode();
	saver.Add(2, &node);
	saver.Add(3, &key);
	if (saver.IsReading())
		animator.SetNode(node);
	return 0;
}

void CMMXAnimationMatrices::Recalc()
{
	const CFuncBase<nstl::vector<SHMatrix>> *node = source.GetNode();
	if (!node)
		return;
	const nstl::vector<SHMatrix> &matrices = node->GetValue();
	value.resize(matrices.size());
	for (size_t i = 0; i < matrices.size(); ++i)
		MakeCompactTransform(matrices[i], &value[i]);
}

int CMMXAnimationMatrices::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<nstl::vector<SHMatrix>>> node = source.GetNode();
	saver.Add(2, &node);
	if (saver.IsReading())
		source.SetNode(node);
	return 0;
}

CAnimatedBound::CAnimatedBound(const SBound &bound, CFuncBase<SGrannySkeletonPose> *animatorNode) : localBound(bound), animator(animatorNode) {}

// Does the computing itself and reports a change only when the rounded sphere differs, so small
// movements do not disturb dependents.
bool CAnimatedBound::NeedUpdate()
{
	if (!animator.Refresh())
		return false;
	SHMatrix m;
	FromRowMatrix(&animator.GetNode()->GetValue().offset.m[0][0], &m);
	const CVec4 c4 = m.TransformPoint(localBound.centre);
	const CVec3 c(c4.x, c4.y, c4.z);
	const float r2 = GetBoxCornerDist2(localBound, m);
	const CVec3 q(std::round(c.x), std::round(c.y), std::round(c.z));
	// Adding the centre's rounding shift and 0.5 before rounding keeps the sphere from shrinking
	// below the real one. With centre (10.4, 0, 0) and corner distance 5, q.x is 10 and 0.4 + 5 +
	// 0.5 = 5.9 rounds to 6, which covers the needed 5.4.
	const float radius = std::round(Length(c - q) + std::sqrt(r2) + 0.5f);
	// Exact comparison works because all four numbers are already rounded.
	if (q.x == lastSphere[0] && q.y == lastSphere[1] && q.z == lastSphere[2] && radius == lastSphere[3])
		return false;
	lastSphere[0] = q.x;
	lastSphere[1] = q.y;
	lastSphere[2] = q.z;
	lastSphere[3] = radius;
	value.centre = q;
	value.radius = radius;
	value.halfSize = CVec3(radius, radius, radius);
	return true;
}

int CAnimatedBound::Serialize(IBinSaver &saver)
{
	saver.Add(2, &localBound);
	CObj<CFuncBase<SGrannySkeletonPose>> node = animator.GetNode();
	saver.Add(3, &node);
	if (saver.IsReading())
		animator.SetNode(node);
	return 0;
}

void CMeshBound::Recalc()
{
	const CFuncBase<nstl::vector<SHMatrix>> *node = source.GetNode();
	if (!node)
		return;
	// Inverted limits let the first translation replace both; with no matrices low stays above
	// high, which the test below detects.
	CVec3 low(1e38f, 1e38f, 1e38f), high(-1e38f, -1e38f, -1e38f);
	for (const SHMatrix &m : node->GetValue())
	{
		const CVec3 p = m.GetTranslation();
		low = CVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
		high = CVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
	}
	SBound bound; // an empty box gives the zero bound
	if (low.x <= high.x)
	{
		bound.centre = (low + high) * 0.5f;
		bound.halfSize = (high - low) * 0.5f;
	}
	// Bones are only points, so the box grows by 0.5 on each side, in the empty case too.
	// Translations (0, 0, 0) and (4, 2, 0) give half sizes (2.5, 1.5, 0.5) and a radius of about
	// 2.96.
	bound.halfSize += CVec3(0.5f, 0.5f, 0.5f);
	bound.radius = Length(bound.halfSize);
	value = bound;
}

int CMeshBound::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<nstl::vector<SHMatrix>>> node = source.GetNode();
	saver.Add(1, &node);
	if (saver.IsReading())
		source.SetNode(node);
	return 0;
}

REGISTER_CLASS(0x12041162, CBind)
REGISTER_CLASS(0x009C2130, CMMXAnimationMatrices)
REGISTER_CLASS(0x2013BC80, CAnimatedBound)
REGISTER_CLASS(0x12061180, CMeshBound)
} // namespace NGScene
