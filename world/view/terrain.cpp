/*
 * Keeps a grid of terrain regions in step with the size of the terrain information and marks the
 * regions a change can affect. Both public marking methods call UpdateRegions first, so they work
 * on a grid that fits the current information. MarkRegions then does the marking for both, going
 * through GetRegion, which answers null outside the grid. Saving writes the grid's size before its
 * regions, since loading needs the size to make room for them.
 */
#include "world/view/terrain.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CTerrain::CLASS_ID, NWorld::CTerrain)

namespace NWorld
{
namespace
{
// A change of a cell reaches the regions whose cells lie this far before and after it.
constexpr int32_t MARK_REACH_BEFORE = 3;
constexpr int32_t MARK_REACH_AFTER = 10;
// The most regions a floor of at most 256 cells a side has along a side.
constexpr int32_t MAX_REGIONS_PER_SIDE = NVisit::TERRAIN_MAX_SIDE / TERRAIN_REGION_CELLS;

} // namespace

void ITerrain::GetGridSize(int32_t *width, int32_t *height)
{
	// A terrain without information reports a grid of 0 by 0, so callers need no separate check.
	const NVisit::STerrainInfo *info = GetTerrainInfo();
	*width = info != nullptr ? info->nColumns : 0;
	*height = info != nullptr ? info->nRows : 0;
}

CTerrain::CTerrain(IWorld *world, IAdvMapFloor *floor, NVisit::CCTerrainInfo *info)
	: CRMBase(world != nullptr ? world->GetVersionTracker() : nullptr), pInfo(info), pWorld(world), pFloor(floor)
{
	if (CRMVersionTracker *tracker = GetVersionTracker(); tracker != nullptr && info != nullptr)
		tracker->AddForeignObject(info);
}

bool CTerrain::UpdateRegions()
{
	if (!IsValid(pInfo))
		return false;
	// The node is refreshed before its version and value are read, so that both belong to its
	// current state.
	pInfo->Refresh();
	nInfoVersion = pInfo->GetVersion();
	const NVisit::STerrainInfo &info = pInfo->GetValue();
	// Whole regions count: with 8 cells a region, 20 columns give 2 regions and the last 4 cells
	// belong to none.
	int32_t columns = std::max(0, info.nColumns / TERRAIN_REGION_CELLS);
	int32_t rows = std::max(0, info.nRows / TERRAIN_REGION_CELLS);
	// A grid without a row or a column is no grid.
	if (columns == 0 || rows == 0)
		columns = rows = 0;
	// Compares sizes alone. When the contents changed but the size did not, the regions are kept,
	// false is returned, and marking them is left to the caller.
	if (columns == regions.GetSizeX() && rows == regions.GetSizeY())
		return false;
	MarkChanged();
	CArray2D<CObj<CTerrainRegion>> fresh(columns, rows);
	for (int32_t row = 0; row < rows; ++row)
		for (int32_t column = 0; column < columns; ++column)
			fresh[row][column] = new CTerrainRegion(pWorld, pFloor, pInfo, column, row);
	regions = fresh;
	return true;
}

CTerrainRegion *CTerrain::GetRegion(int32_t column, int32_t row) const
{
	return regions.IsInside(column, row) ? regions.Get(column, row).GetPtr() : nullptr;
}

// Both ends are included. An empty grid gives a last index of -1, so the loops do not run.
void CTerrain::MarkRegions(int64_t firstColumn, int64_t firstRow, int64_t lastColumn, int64_t lastRow)
{
	for (int64_t row = firstRow; row <= lastRow; ++row)
		for (int64_t column = firstColumn; column <= lastColumn; ++column)
			if (CTerrainRegion *region = GetRegion(int32_t(column), int32_t(row)); IsValid(region))
				region->MarkChanged();
}

void CTerrain::MarkRegionsChanged(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
	// After a rebuild all regions are new, so the given rectangle no longer limits what has to be
	// marked.
	if (UpdateRegions())
	{
		MarkRegions(0, 0, GetRegionColumns() - 1, GetRegionRows() - 1);
		return;
	}
	const int32_t columns = GetRegionColumns();
	const int32_t rows = GetRegionRows();
	// Divisions toward zero, in 64 bits so that no cell number overflows.
	const int64_t firstColumn = std::max<int64_t>(0, (int64_t(x0) - MARK_REACH_BEFORE) / TERRAIN_REGION_CELLS);
	// For cells 10 to 12 this gives (10 - 3) / 8 = 0 and (12 + 10) / 8 = 2, so regions 0 to 2 are
	// marked as far as the grid has them.
	const int64_t firstRow = std::max<int64_t>(0, (int64_t(y0) - MARK_REACH_BEFORE) / TERRAIN_REGION_CELLS);
	const int64_t lastColumn = std::min<int64_t>((int64_t(x1) + MARK_REACH_AFTER) / TERRAIN_REGION_CELLS, columns - 1);
	const int64_t lastRow = std::min<int64_t>((int64_t(y1) + MARK_REACH_AFTER) / TERRAIN_REGION_CELLS, rows - 1);
	MarkRegions(firstColumn, firstRow, lastColumn, lastRow);
}

void CTerrain::MarkAllRegionsChanged()
{
	// The result does not matter here, as every region is marked either way.
	UpdateRegions();
	MarkRegions(0, 0, GetRegionColumns() - 1, GetRegionRows() - 1);
}

const NVisit::STerrainInfo *CTerrain::GetTerrainInfo() { return IsValid(pInfo) ? &pInfo->GetValue() : nullptr; }

void CTerrain::GetGridSize(int32_t *width, int32_t *height) { ITerrain::GetGridSize(width, height); }

void CTerrain::SerializeRegions(IBinSaver &saver)
{
	if (!saver.StartChunk(3, 1))
		return;
	// When writing, these are the real sizes; when reading, the stored ones replace them and are
	// checked before anything is sized by them. At 256 cells a side the limit is 32, so a stored
	// 33 gives an empty grid.
	int32_t columns = regions.GetSizeX();
	int32_t rows = regions.GetSizeY();
	saver.Add(1, &columns);
	saver.Add(2, &rows);
	if (saver.IsReading())
	{
		// Damaged data gives no regions; the next mark builds them anew.
		if (columns <= 0 || rows <= 0 || columns > MAX_REGIONS_PER_SIDE || rows > MAX_REGIONS_PER_SIDE)
			columns = rows = 0;
		regions.Clear();
		regions.SetSizes(columns, rows);
	}
	CObj<CTerrainRegion> *cells = regions.GetData();
	for (int32_t index = 0; index < columns * rows; ++index)
		saver.AddObj(3, &cells[index], index + 1);
	saver.FinishChunk();
}

int CTerrain::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &pInfo);
	SerializeRegions(saver);
	saver.AddPtr(4, &pWorld);
	saver.AddPtr(5, &pFloor);
	return 0;
}
} // namespace NWorld
