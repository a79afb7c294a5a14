#pragma once
// The value nodes of a skinned object: its bone matrices in world space
// (placement and inverse rest pose included), their compact fixed-point
// copy for the normals, and bounds that follow the animation.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/vector.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/animation/skinning.h"

namespace NGScene
{
class CBind : public CFuncBase<nstl::vector<SHMatrix>>
{
	OBJECT_NOCOPY_METHODS(CBind);

public:
	CBind() = default;
	CBind(CFuncBase<NAnimation::SGrannySkeletonPose> *animator, int32_t skeletonRecord, int32_t modelIndex);
	CBind(CFuncBase<NAnimation::SGrannySkeletonPose> *animator, const NAnimation::SSkeletonKey &key);
	~CBind() override;

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	NAnimation::SWorldPose *worldPose = nullptr;
	NAnimation::SHeldFile skeletonFile;
	CNodeWatch<CFuncBase<NAnimation::SGrannySkeletonPose>> animator;
	NAnimation::SSkeletonKey key;
};

class CMMXAnimationMatrices : public CFuncBase<nstl::vector<NGfx::SCompactTransformer>>
{
	OBJECT_NOCOPY_METHODS(CMMXAnimationMatrices);

public:
	CMMXAnimationMatrices() = default;
	explicit CMMXAnimationMatrices(CFuncBase<nstl::vector<SHMatrix>> *source) : source(source) {}

	bool NeedUpdate() override { return source.Refresh(); }
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<nstl::vector<SHMatrix>>> source;
};

// The world bound of an animated object, quantised to whole units so that
// small motion does not move it.
class CAnimatedBound : public CFuncBase<SBound>
{
	OBJECT_NOCOPY_METHODS(CAnimatedBound);

public:
	CAnimatedBound() = default;
	CAnimatedBound(const SBound &localBound, CFuncBase<NAnimation::SGrannySkeletonPose> *animator);

	bool NeedUpdate() override;
	int Serialize(IBinSaver &saver) override;

private:
	SBound localBound;
	CNodeWatch<CFuncBase<NAnimation::SGrannySkeletonPose>> animator;
	float lastSphere[4] = {0, 0, 0, 0};
};

// The bound of the bones' positions, with half a unit of margin.
class CMeshBound : public CFuncBase<SBound>
{
	OBJECT_NOCOPY_METHODS(CMeshBound);

public:
	CMeshBound() = default;
	explicit CMeshBound(CFuncBase<nstl::vector<SHMatrix>> *source) : source(source) {}

	bool NeedUpdate() override { return source.Refresh(); }
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<nstl::vector<SHMatrix>>> source;
};
} // namespace NGScene
