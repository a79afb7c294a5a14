/*
 * Answers questions about a floor's terrain from its information node and saves the object's
 * links. Callers reach the node's value through GetTerrainInfo, so without a valid node they get
 * null and a 0 x 0 grid.
 */
#include "world/terrain.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/version_tracker.h"

REGISTER_CLASS(NWorld::CTerrain::CLASS_ID, NWorld::CTerrain)

namespace NWorld
{
void ITerrain::GetGridSize(int32_t *width, int32_t *height)
{
	const NVisit::STerrainInfo *info = GetTerrainInfo();
	*width = info != nullptr ? info->nColumns : 0;
	*height = info != nullptr ? info->nRows : 0;
}

CTerrain::CTerrain(IWorld *world, IAdvMapFloor *floor, NVisit::CCTerrainInfo *info)
	: CRMBase(world != nullptr ? world->GetVersionTracker() : nullptr), pInfo(info), pWorld(world), pFloor(floor)
{
	// The base class is set up before this body runs, so its tracker can be asked for here.
	if (CRMVersionTracker *tracker = GetVersionTracker(); tracker != nullptr && info != nullptr)
		tracker->AddForeignObject(info);
}

void CTerrain::MarkRegionsChanged(int32_t, int32_t, int32_t, int32_t) {}

void CTerrain::MarkAllRegionsChanged() {}

const NVisit::STerrainInfo *CTerrain::GetTerrainInfo() { return IsValid(pInfo) ? &pInfo->GetValue() : nullptr; }

void CTerrain::GetGridSize(int32_t *width, int32_t *height) { ITerrain::GetGridSize(width, height); }

int CTerrain::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &pInfo);
	// The zeros are what saving writes; on loading, the counts read land in these locals and are
	// dropped.
	if (saver.StartChunk(3, 1))
	{
		int32_t columns = 0;
		int32_t rows = 0;
		saver.Add(1, &columns);
		saver.Add(2, &rows);
		saver.FinishChunk();
	}
	saver.AddPtr(4, &pWorld);
	saver.AddPtr(5, &pFloor);
	return 0;
}
} // namespace NWorld
