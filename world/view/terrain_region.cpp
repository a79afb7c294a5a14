/*
 * Turns one square block of a floor's terrain into what two kinds of visitor take. For the AI
 * visitor it builds a triangle mesh from the terrain information on each visit; the render visitor
 * gets just the block's coordinates and that information. No geometry is kept between visits.
 */
#include "world/view/terrain_region.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/matrix.h"
#include "world/rules/cell_geometry.h"
#include "world/state/version_tracker.h"
#include "world/view/render_visitor.h"

REGISTER_CLASS(NWorld::CTerrainRegion::CLASS_ID, NWorld::CTerrainRegion)

namespace NWorld
{
namespace
{
// Eight cells have nine corners, so neighbouring regions repeat their common edge: region 0 ends
// at corner 8, where region 1 starts.
constexpr int32_t MESH_SIDE = TERRAIN_REGION_CELLS + 1;

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }
} // namespace

CTerrainRegion::CTerrainRegion(IWorld *world, IAdvMapFloor *floor, NVisit::CCTerrainInfo *info, int32_t x, int32_t y)
	: CRMSyncBase(floor != nullptr ? floor->GetSyncSource() : nullptr, world != nullptr ? world->GetVersionTracker() : nullptr),
	  nX(x), nY(y), pInfo(info)
{
}

void CTerrainRegion::BuildHeightMesh(nstl::vector<CVec3> *points, nstl::vector<SMeshTriangle> *triangles)
{
	points->clear();
	triangles->clear();
	if (!IsValid(pInfo))
		return;
	// Refreshing comes first, so that the version noted belongs to the heights read below.
	pInfo->Refresh();
	nInfoVersion = pInfo->GetVersion();
	const NVisit::STerrainInfo &info = pInfo->GetValue();
	const CArray2D<float> &heights = info.heights;
	for (int32_t row = 0; row < MESH_SIDE; ++row)
		for (int32_t column = 0; column < MESH_SIDE; ++column)
		{
			const int32_t cellX = TERRAIN_REGION_CELLS * nX + column;
			const int32_t cellY = TERRAIN_REGION_CELLS * nY + row;
			float height = TERRAIN_WATER_MESH_HEIGHT;
			if (!IsCellBlockEmpty(info, cellX, cellY))
			{
				// A terrain without a height grid lies at height 0.
				height = 0;
				// Corners beyond the grid take the nearest edge height: with 8 columns, corner 8
				// reads column 7.
				if (heights.GetSizeX() > 0 && heights.GetSizeY() > 0)
					height = heights[Clamp(cellY, 0, heights.GetSizeY() - 1)][Clamp(cellX, 0, heights.GetSizeX() - 1)];
			}
			points->push_back(CVec3(2.0f * float(cellX), 2.0f * float(cellY), height));
		}
	for (int32_t row = 0; row < TERRAIN_REGION_CELLS; ++row)
		for (int32_t column = 0; column < TERRAIN_REGION_CELLS; ++column)
		{
			// Row 1, column 2 gives d = 11 and the triangles 11, 12, 20 and 21, 20, 12, both wound
			// the same way. The largest index, 80, fits 16 bits.
			const int32_t d = MESH_SIDE * row + column;
			const auto index = [](int32_t i) { return static_cast<uint16_t>(i); };
			triangles->push_back(SMeshTriangle{index(d), index(d + 1), index(d + MESH_SIDE)});
			triangles->push_back(SMeshTriangle{index(d + MESH_SIDE + 1), index(d + MESH_SIDE), index(d + 1)});
		}
}

void CTerrainRegion::Visit(NVisit::IAIVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	nstl::vector<CVec3> points;
	nstl::vector<SMeshTriangle> triangles;
	BuildHeightMesh(&points, &triangles);
	const CObj<CMemObject> mesh = new CMemObject;
	mesh->BuildFlatMesh(points, triangles);
	// The points are already in world units, hence the identity placement.
	visitor->AddHullFromGeometry(mesh, SHMatrix::Identity(), nullptr, 0, -1);
}

void CTerrainRegion::Visit(NVisit::IRenderVisitor *visitor)
{
	if (visitor != nullptr)
		visitor->UpdateTerrain(nX, nY, pInfo);
}

int CTerrainRegion::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.Add(2, &nX);
	saver.Add(3, &nY);
	saver.AddObj(4, &pInfo);
	return 0;
}
} // namespace NWorld
