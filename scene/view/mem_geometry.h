#pragma once
// A device geometry made from a plain list of positions: one vertex per
// position (the rest of the vertex zero), as a polyline of the game view
// draws it.
#include "fileio/value_nodes.h"
#include "gfx/geometry.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
class CMemGeometry : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_BASIC_METHODS(CMemGeometry);

public:
	CMemGeometry() = default;
	explicit CMemGeometry(const nstl::vector<CVec3> &positions) : positions(positions) {}
	const nstl::vector<CVec3> &GetPositions() const { return positions; }
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CVec3> positions;
};
} // namespace NGScene
