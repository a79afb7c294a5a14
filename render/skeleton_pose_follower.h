#pragma once
// The pose of the skeleton an object is drawn with, kept per object by the
// render world: each new build of the object's animated mesh hands it its
// skeleton animator, and readers (the AI map's skinned collision shapes)
// follow the newest one without being made again.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "scene/animation/skeleton_animator.h"

namespace NRender
{
class CSkeletonPoseFollower : public CFuncBase<NAnimation::SGrannySkeletonPose>
{
	OBJECT_BASIC_METHODS(CSkeletonPoseFollower);

public:
	static constexpr uint32_t CLASS_ID = 0x200C5482;

	// The animator the object is drawn with from now on.
	void Follow(CFuncBase<NAnimation::SGrannySkeletonPose> *animator);
	bool IsFollowing() const { return source.GetNode() != nullptr; }

	// A new animator, or a new pose of the one followed.
	bool NeedUpdate() override;
	void Recalc() override;
	// Chunk 2 the animator (its pose lives as long as it is held).
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<NAnimation::SGrannySkeletonPose>> source;
	bool bSwitched = false;
};
} // namespace NRender
