#pragma once
// The terrain side of the render world's visitor: the world's terrain
// regions report through NVisit::ITerrainPatchVisitor which patch of which
// terrain changed; the list keeps one tracker per terrain information node,
// made on its first report, marks the reported patch dirty, and rebuilds
// the dirty patches of every tracker once per frame. The render world's
// visitor derives from it beside NVisit::IRenderVisitor.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "terrain/terrain_tracker.h"
#include "world/view/terrain_region.h"

namespace NRender
{
class CTerrainTrackers : public NVisit::ITerrainPatchVisitor
{
public:
	explicit CTerrainTrackers(ITerrainObjectMaker *maker) : maker(maker) {}

	void AddTerrainPatch(int32_t x, int32_t y, NVisit::CCTerrainInfo *info) override;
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
