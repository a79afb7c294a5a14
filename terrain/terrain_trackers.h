#pragma once
// The terrain side of a render visitor: the world's terrain regions report
// through NVisit::IRenderVisitor::UpdateTerrain which patch of which terrain
// changed; the list keeps one tracker per terrain information node, made on
// its first report, marks the reported patch dirty, and rebuilds the dirty
// patches of every tracker once per frame.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "terrain/terrain_tracker.h"
#include "world/rules/terrain_info.h"

namespace NRender
{
class CTerrainTrackers
{
public:
	explicit CTerrainTrackers(ITerrainObjectMaker *maker) : maker(maker) {}

	// Marks the patch (column, row) of the node dirty; the node's tracker is
	// made on its first report.
	void UpdateTerrain(int32_t column, int32_t row, NVisit::CCTerrainInfo *info);
	// Rebuilds the dirty patches of every tracker, in the order they were
	// made; answers how many patches were rebuilt.
	int Update();

	// The tracker of the node, or null before its first report.
	CTerrainTracker *Find(NVisit::CCTerrainInfo *info) const;
	int GetTrackerCount() const { return int(trackers.size()); }

private:
	ITerrainObjectMaker *maker = nullptr;
	nstl::vector<CObj<CTerrainTracker>> trackers;
};
} // namespace NRender
