#pragma once
// The logic terrain of a floor: a world object that holds the floor's terrain
// information node (world/terrain_info.h), which the movement rules and the
// views read. The node is a foreign object of the tracker, so snapshots name
// it by its index there.
//
// Seam: the terrain regions (8 x 8 cells each, mirrored to the render world
// and the AI map through the floor's synchronisation source) come with the
// terrain's render synchronisation; until then there are none, so marking
// regions changed does nothing and the saved region grid is 0 x 0.
#include <cstdint>

#include "world/rm_base.h"
#include "world/terrain_info.h"
#include "world/world_interface.h"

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

	void MarkRegionsChanged(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
	void MarkAllRegionsChanged() override;
	const NVisit::STerrainInfo *GetTerrainInfo() override;
	void GetGridSize(int32_t *width, int32_t *height) override;
	NVisit::CCTerrainInfo *GetInfoNode() const { return pInfo; }

	// Chunk 1 the world-object part, 2 the node, 3 the region grid (1 columns,
	// 2 rows, then the regions row by row), 4 the world, 5 the floor.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<NVisit::CCTerrainInfo> pInfo;
	CPtr<IWorld> pWorld;
	CPtr<IAdvMapFloor> pFloor;
};
} // namespace NWorld
