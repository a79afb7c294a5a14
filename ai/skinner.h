#pragma once
// Skinned AI geometry: the skinner poses the bind-pose vertices of skin
// points with up to four weighted bone matrices per vertex and yields an
// ordinary AI geometry whose parts keep the ids and convex models of the
// skin parts.
#include <cstdint>

#include "ai/geometry_info.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/vector.h"

namespace NAI
{
class CSkinner : public CPtrFuncBase<CGeometryInfo>
{
	OBJECT_NOCOPY_METHODS(CSkinner);

public:
	static constexpr uint32_t CLASS_ID = 0x14C1111;

	CSkinner() = default;
	// Both nodes are required.
	CSkinner(CPtrFuncBase<CFileSkinPoints> *skinPoints, CFuncBase<nstl::vector<SHMatrix>> *bind);

	// Refreshes both inputs (always both) and answers whether either changed.
	bool NeedUpdate() override;
	// Builds the part structure when there is no value, then poses every vertex.
	void Recalc() override;
	// Chunk 2 the bind, 3 the skin points; versions and value are not saved.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<nstl::vector<SHMatrix>>> bind;
	CNodeWatch<CPtrFuncBase<CFileSkinPoints>> skinPoints;
};

// Poses the skin points with the bone matrices into the geometry's parts
// (which must have the skin parts' structure). Influences naming a bone
// beyond the matrices, and vertices without a weight record, leave the
// vertex at what the other influences give (at worst (0, 0, 0)).
void PoseSkinPoints(const CFileSkinPoints &skin, const nstl::vector<SHMatrix> &bones, CGeometryInfo *geometry);
} // namespace NAI
