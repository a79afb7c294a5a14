#pragma once
// A skinned part that never moves as a whole: its geometry is blended by
// bone matrices from a node (the placement is in them), and it is placed
// once, by a fixed bound, in a moving holder, where its combined part takes
// its vertices again whenever the bones move. The scene keeps it pending
// until its geometry is there.
#include "misc/nstl/vector.h"

#include "scene/view/scene_parts.h"

namespace NGScene
{
class CStaticAnimatedPart : public CStaticPart
{
	OBJECT_NOCOPY_METHODS(CStaticAnimatedPart);

public:
	CStaticAnimatedPart() = default;
	// compactMatrices: the node of the matrices in the device's compact form (may be null).
	CStaticAnimatedPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<nstl::vector<SHMatrix>> *boneMatrices, CVersioningBase *compactMatrices,
		const SBound &bound, uint32_t colour)
		: CStaticPart(geometry, nullptr, colour), boneMatrices(boneMatrices), compactMatrices(compactMatrices), bound(bound)
	{
	}
	// A part whose bound follows a bound node: placed by the node's value,
	// placed again whenever the node moves (it is quantised, so seldom).
	CStaticAnimatedPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<nstl::vector<SHMatrix>> *boneMatrices, CVersioningBase *compactMatrices,
		CFuncBase<SBound> *boundNode, uint32_t colour);
	// The bone matrices brought up to date (empty without a node).
	const nstl::vector<SHMatrix> &GetBoneMatrices();
	bool FollowsBound() const { return IsValid(boundNode); }
	// Refreshes the bound node; true when its value moved since the last call
	// (the bound is then the new value).
	bool RefreshBound();
	const SBound &GetBound() const { return bound; }
	// The bone matrices' node: its versions move the vertices.
	CVersioningBase *GetPlacementNode() const override { return boneMatrices.GetPtr(); }
	// Positions blended over their bones and normals turned by the compact
	// copies of the bone matrices; without usable bones the rest pose.
	void ComputeWorldVertices(const CObjectInfo &info, std::vector<CVec3> *positions, std::vector<uint32_t> *normals) override;
	// The box of the skinned positions.
	SBound GetWorldBound() override;
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<nstl::vector<SHMatrix>>> boneMatrices;
	int32_t boneVersion = 0;
	CObj<CVersioningBase> compactMatrices;
	SBound bound;
	CObj<CFuncBase<SBound>> boundNode;
	int32_t boundVersion = 0;
};

// A skinned part whose bound follows a bound node: in the moving holder of
// its bound's cell while its bones move, placed again whenever the bound
// node changes, settled into the static holder after four frames whose
// bones were examined but unchanged (unless it never settles), and drawn
// nowhere while its geometry is missing.
class CAnimatedPart : public CStaticAnimatedPart
{
	OBJECT_NOCOPY_METHODS(CAnimatedPart);

public:
	CAnimatedPart() = default;
	CAnimatedPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<nstl::vector<SHMatrix>> *boneMatrices, CVersioningBase *compactMatrices,
		CFuncBase<SBound> *boundNode, uint32_t colour)
		: CStaticAnimatedPart(geometry, boneMatrices, compactMatrices, boundNode, colour)
	{
	}
	// Once per frame, before the walk.
	void UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting);
	// 2 not placed, 1 in a moving holder, 0 in a static one.
	int32_t GetPlacementState() const { return placementState; }
	int Serialize(IBinSaver &saver) override;

private:
	void Detach();

	int32_t bonesVersion = 0;
	int32_t bonesStamp = 0;
	int32_t stillFrames = 0;
	int32_t placementState = 2;
};
} // namespace NGScene
