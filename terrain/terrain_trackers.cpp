/*
 * Matches terrain information nodes to trackers by a linear search on node identity; a report just
 * marks a patch, and the building waits for Update.
 */
#include "terrain/terrain_trackers.h"

namespace NRender
{
void CTerrainTrackers::UpdateTerrain(int32_t column, int32_t row, NVisit::CCTerrainInfo *info)
{
	if (!IsValidObject(info))
		return;
	CTerrainTracker *tracker = Find(info);
	if (tracker == nullptr)
	{
		trackers.push_back(new CTerrainTracker(info, maker));
		tracker = trackers.back().GetPtr();
	}
	// Needed on the first report too, since a new tracker starts with no dirty patch.
	tracker->MarkPatchDirty(column, row);
}

int CTerrainTrackers::Update()
{
	int rebuilt = 0;
	for (const CObj<CTerrainTracker> &tracker : trackers)
		rebuilt += tracker->Update();
	return rebuilt;
}

CTerrainTracker *CTerrainTrackers::Find(NVisit::CCTerrainInfo *info) const
{
	for (const CObj<CTerrainTracker> &tracker : trackers)
		if (tracker->GetInfo() == info)
			return tracker.GetPtr();
	return nullptr;
}
} // namespace NRender
