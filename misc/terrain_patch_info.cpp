/*
 * Builds a filled patch record from the caller's grids and registers the class, so that the
 * registry can make an empty one from its id.
 */
#include "misc/terrain_patch_info.h"

#include "misc/class_registry.h"

namespace NRender
{
// The initialisers follow the members' declaration order, not the parameter order.
CTerrainPatchInfo::CTerrainPatchInfo(int _tileColumns, int _tileRows, int _x0, int _y0, const CArray2D<float> &_heights,
	const CArray2D<uint8_t> &_levels, const CArray2D<uint8_t> &_ramps, const CArray2D<CVec3> &_normals,
	const CArray2D<uint8_t> &_decorations)
	: x0(_x0), y0(_y0), heights(_heights), levels(_levels), ramps(_ramps), normals(_normals),
	  decorations(_decorations), tileColumns(_tileColumns), tileRows(_tileRows)
{
}
} // namespace NRender

REGISTER_CLASS(NRender::CTerrainPatchInfo::CLASS_ID, NRender::CTerrainPatchInfo)
DEFINE_REGISTRATION_UNIT(TerrainPatchInfo)
