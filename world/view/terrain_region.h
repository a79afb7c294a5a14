#pragma once
// A terrain region: a block of 8 x 8 cells of a floor's terrain, the visual
// object through which the views build the terrain. The render world makes
// the terrain patch of its block, the AI map a height mesh for picking and
// visibility. The floor's logic terrain (world/terrain.h) cuts the floor into
// regions and marks only the regions a change touches, so the views rebuild
// only those.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/rules/terrain_info.h"
#include "world/state/world_interface.h"
#include "world/view/mem_mesh.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
// The side of a region in cells.
constexpr int32_t TERRAIN_REGION_CELLS = 8;
// The height of a height-mesh point over open water.
constexpr float TERRAIN_WATER_MESH_HEIGHT = 1.5f;

class CTerrainRegion : public CRMSyncBase
{
	OBJECT_BASIC_METHODS(CTerrainRegion);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C0D;

	CTerrainRegion() = default;
	// On the floor's source and the world's tracker: region column x, row y.
	CTerrainRegion(IWorld *world, IAdvMapFloor *floor, NVisit::CCTerrainInfo *info, int32_t x, int32_t y);

	int32_t GetX() const { return nX; }
	int32_t GetY() const { return nY; }
	NVisit::CCTerrainInfo *GetInfo() const { return pInfo.GetPtr(); }

	// The height mesh of the block, to the AI map.
	void Visit(NVisit::IAIVisitor *visitor) override;
	// The block, to the render world's terrain patch.
	void Visit(NVisit::IRenderVisitor *visitor) override;

	// The height mesh: the 9 x 9 cell corners of the block (x, y in world
	// units, height 1.5 over open water) and two triangles per cell.
	void BuildHeightMesh(nstl::vector<CVec3> *points, nstl::vector<SMeshTriangle> *triangles);

	// Chunk 1 the synchronised part, 2 x, 3 y, 4 the information.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nX = 0;
	int32_t nY = 0;
	CObj<NVisit::CCTerrainInfo> pInfo;
	// The version of the information the last height mesh was built from; not saved.
	int32_t nInfoVersion = 0;
};
} // namespace NWorld
