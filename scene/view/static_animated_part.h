#pragma once
// A skinned part that never moves as a whole: its geometry is blended by
// bone matrices from a node, and it is placed once, by a fixed bound, in a
// moving holder (its vertices change with its bones). The scene keeps it in
// its pending skinned static parts until skinning can turn its vertices into
// world vertices; the blending and the combined parts of skinned vertices
// come with the skeletal animation.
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
	// The bone matrices brought up to date (empty without a node).
	const nstl::vector<SHMatrix> &GetBoneMatrices();
	const SBound &GetBound() const { return bound; }
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<nstl::vector<SHMatrix>>> boneMatrices;
	int32_t boneVersion = 0;
	CObj<CVersioningBase> compactMatrices;
	SBound bound;
};
} // namespace NGScene
