#pragma once
// The walk-path markers of the selected hero: an arrow on every step of the
// path after the first point and a marker of its own on the destination,
// from one pair of models for what the hero reaches this turn and another
// for the rest. The markers are made again only when the path, the
// reachable count or the selection changes.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "screens/cursor/map_display_view.h"
#include "world/state/world_interface.h"

namespace NUI
{
// Marker model records.
struct SPathMarkerModels
{
	static constexpr int32_t STEP_REACHABLE = 2275;
	static constexpr int32_t STEP_UNREACHABLE = 2276;
	static constexpr int32_t DIAGONAL_REACHABLE = 4693;
	static constexpr int32_t DIAGONAL_UNREACHABLE = 4694;
	static constexpr int32_t DESTINATION_REACHABLE = 2273;
	static constexpr int32_t DESTINATION_UNREACHABLE = 2274;
};

// The heading (quarter turns counter-clockwise from +y) and the diagonal
// flag of a step along d; a step of zero length is straight, heading 0.
void GetStepHeading(const CVec2 &d, int32_t *heading, bool *diagonal);

struct SPathDisplay
{
	nstl::vector<CObj<CObjectBase>> markers;
	NWorld::TCellPath path;
	int32_t nReachableCount = -1;
	bool bShown = false;

	// The selected hero (or null), the shown floor and the view; answers
	// whether a marker stands on a point the hero reaches this turn.
	bool Update(CObjectBase *object, NWorld::IAdvMapFloor *floor, IMapDisplayView *view);

	int Serialize(IBinSaver &saver);

private:
	void Clear();
	void RebuildMarkers(NWorld::IAdvMapHero *hero, NWorld::IAdvMapFloor *floor, IMapDisplayView *view);
};
} // namespace NUI
