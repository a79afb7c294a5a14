/*
 * Turns a stored list of positions into a dynamic vertex geometry, in one of two vertex layouts
 * depending on whether the device is fixed-function only. Saves carry the positions alone, so the
 * geometry comes from Recalc.
 */
#include "scene/view/mem_geometry.h"

#include "fileio/bin_saver.h"
#include "gfx/gfx_device.h"
#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x02911170, NGScene::CMemGeometry)

namespace NGScene
{
namespace
{
// Each vertex holds its position; the rest of it stays zero.
template <class TVertex> void WritePositions(TVertex *vertices, const nstl::vector<CVec3> &positions)
{
	for (const CVec3 &position : positions)
	{
		*vertices = TVertex{};
		vertices->pos = position;
		++vertices;
	}
}
} // namespace

void CMemGeometry::Recalc()
{
	// Dropped first, so that an empty list leaves no geometry instead of the previous one.
	pValue = nullptr;
	if (positions.empty())
		return;
	CObj<NGfx::CUserGeometry> geometry;
	const int32_t count = static_cast<int32_t>(positions.size());
	if (NGfx::IsFixedFunctionOnly())
	{
		if (NGfx::SGeomVecT2C1 *vertices = NGfx::LockDynamicTris4(&geometry, count, true))
			WritePositions(vertices, positions);
	}
	else if (NGfx::SGeomVecFull *vertices = NGfx::LockDynamicTris5(&geometry, count, true))
		WritePositions(vertices, positions);
	if (geometry)
		geometry->Unlock();
	pValue = geometry.GetPtr();
}

int CMemGeometry::Serialize(IBinSaver &saver)
{
	// The chunk number belongs to the save format: changing it would orphan the positions in
	// existing saves.
	saver.Add(2, &positions);
	return 0;
}
} // namespace NGScene
