#include "terrain/terrain_patch_info.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NRender::CTerrainPatchInfo::CLASS_ID, NRender::CTerrainPatchInfo)

namespace NRender
{
CTerrainPatchInfo::CTerrainPatchInfo(int _tileColumns, int _tileRows, int _x0, int _y0, const CArray2D<float> &_heights,
	const CArray2D<uint8_t> &_levels, const CArray2D<uint8_t> &_ramps, const CArray2D<CVec3> &_normals,
	const CArray2D<uint8_t> &_decorations)
	: x0(_x0), y0(_y0), heights(_heights), levels(_levels), ramps(_ramps), normals(_normals),
	  decorations(_decorations), tileColumns(_tileColumns), tileRows(_tileRows)
{
}

float CTerrainPatchInfo::GetHeight(int x, int y) const
{
	if (heights.GetSizeX() == 0 || heights.GetSizeY() == 0)
		return 0;
	return heights[std::clamp(y, 0, heights.GetSizeY() - 1)][std::clamp(x, 0, heights.GetSizeX() - 1)];
}

int CTerrainPatchInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &x0);
	saver.Add(3, &y0);
	saver.Add(4, &heights);
	saver.Add(5, &levels);
	saver.Add(6, &ramps);
	saver.Add(7, &normals);
	saver.Add(8, &decorations);
	saver.Add(9, &tileColumns);
	saver.Add(10, &tileRows);
	return 0;
}
} // namespace NRender
