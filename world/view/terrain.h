#pragma once
// The logic terrain of a floor: a world object that holds the floor's terrain
// information node (world/terrain_info.h), which the movement rules and the
// views read, and cuts the floor into regions of 8 x 8 cells
// (world/terrain_region.h), the visual objects through which the render
// world and the AI map build the terrain. A change of the terrain marks only
// the regions it touches, so the views rebuild only those. The node is a
// foreign object of the tracker, so snapshots name it by its index there.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "world/rules/terrain_info.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"
#include "world/view/terrain_region.h"

namespace NWorld
{
class CTerrain : public CRMBase, public ITerrain
{
	OBJECT_BASIC_METHODS(CTerrain);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C0C;

	CTerrain() = default;
	// Registers with the world's tracker and enters the node as a foreign object.
	CTerrain(IWorld *world, IAdvMapFloor *floor, NVisit::CCTerrainInfo *info);

	// Marks the regions within 3 cells before and 10 cells after the cell
	// rectangle; every region when the grid of regions had to be rebuilt.
	void MarkRegionsChanged(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
	void MarkAllRegionsChanged() override;
	const NVisit::STerrainInfo *GetTerrainInfo() override;
	void GetGridSize(int32_t *width, int32_t *height) override;
	NVisit::CCTerrainInfo *GetInfoNode() const { return pInfo; }

	// Brings the grid of regions to the information's size in whole regions
	// (the cells beyond the last whole region belong to none). True when it
	// made new regions.
	bool UpdateRegions();
	int32_t GetRegionColumns() const { return regions.GetSizeX(); }
	int32_t GetRegionRows() const { return regions.GetSizeY(); }
	// Null outside the grid.
	CTerrainRegion *GetRegion(int32_t column, int32_t row) const;

	// Chunk 1 the world-object part, 2 the node, 3 the region grid (1 columns,
	// 2 rows, then the regions row by row as chunks (3, index + 1)), 4 the
	// world, 5 the floor.
	int Serialize(IBinSaver &saver) override;

private:
	void MarkRegions(int64_t firstColumn, int64_t firstRow, int64_t lastColumn, int64_t lastRow);
	void SerializeRegions(IBinSaver &saver);

	CObj<NVisit::CCTerrainInfo> pInfo;
	// The node's version when the regions were last compared with it; not saved.
	int32_t nInfoVersion = 0;
	CArray2D<CObj<CTerrainRegion>> regions;
	CPtr<IWorld> pWorld;
	CPtr<IAdvMapFloor> pFloor;
};
} // namespace NWorld
