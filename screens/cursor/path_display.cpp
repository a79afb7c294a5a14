/*
 * Compares the selected hero's walk path and reachable count with the copies kept from the last
 * change, and rebuilds the markers when either differs. Anything that is not a live hero empties
 * both the markers and the copies. RebuildMarkers works from the kept copies, so Update must store
 * them before it calls.
 */
#include "screens/cursor/path_display.h"

#include "fileio/bin_saver.h"
#include "world/rules/cell_geometry.h"

namespace NUI
{
// A diagonal takes the heading of the axis it lies 45 degrees counter-clockwise from: a step of
// (-1, 1) gives 0, (-1, -1) gives 1, (1, -1) gives 2 and (1, 1) gives 3.
void GetStepHeading(const CVec2 &d, int32_t *heading, bool *diagonal)
{
	*diagonal = d.x != 0 && d.y != 0;
	if (d.x == 0)
		*heading = d.y < 0 ? 2 : 0;
	else if (d.y == 0)
		*heading = d.x < 0 ? 1 : 3;
	else if (d.x < 0)
		*heading = d.y > 0 ? 0 : 1;
	else
		*heading = d.y < 0 ? 2 : 3;
}

void SPathDisplay::Clear()
{
	markers.clear();
	bShown = false;
}

bool SPathDisplay::Update(CObjectBase *object, NWorld::IAdvMapFloor *floor, IMapDisplayView *view)
{
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(object);
	if (!IsValidObject(object) || hero == nullptr)
	{
		Clear();
		path.clear();
		nReachableCount = -1;
		return false;
	}
	const NWorld::TCellPath &walk = hero->GetWalkPath();
	const int32_t reachable = hero->GetReachableCount();
	bool changed = walk.size() != path.size() || reachable != nReachableCount;
	for (size_t i = 0; !changed && i < walk.size(); ++i)
		changed = !(walk[i] == path[i]);
	if (changed)
	{
		path = walk;
		nReachableCount = reachable;
		RebuildMarkers(hero, floor, view);
	}
	return bShown;
}

void SPathDisplay::RebuildMarkers(NWorld::IAdvMapHero *hero, NWorld::IAdvMapFloor *floor, IMapDisplayView *view)
{
	Clear();
	if (path.empty() || view == nullptr)
		return;
	NWorld::ITerrain *terrain = IsValidObject(floor) ? floor->GetTerrain() : nullptr;
	nstl::vector<CVec3> points;
	int32_t limit = nReachableCount;
	auto *mapObject = dynamic_cast<NWorld::IAdvMapObject *>(hero);
	if (mapObject != nullptr && !hero->IsMoving())
	{
		const CVec3 at = mapObject->GetPosition();
		// A hero standing off the first tile becomes point 0, which moves each tile up by one and
		// the limit with it. Three tiles and a count of 2 then make four points and a limit of 3:
		// points 1 and 2 are reachable, the destination is not.
		if (!(NWorld::WorldToTile(at.x, at.y) == path[0]))
		{
			points.push_back(at);
			limit = nReachableCount + 1;
		}
	}
	for (const NWorld::TCell &cell : path)
		points.push_back(NWorld::TileToWorldOnFloor(cell, terrain));

	const int n = static_cast<int>(points.size());
	auto place = [&](int32_t model, const CVec3 &at, int32_t heading) {
		if (CObj<CObjectBase> marker = view->CreateMarker(model, CVec3(at.x, at.y, 0), heading))
			markers.push_back(marker);
	};
	for (int i = 1; i <= n - 2; ++i)
	{
		int32_t heading = 0;
		bool diagonal = false;
		GetStepHeading(CVec2(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y), &heading, &diagonal);
		const bool reachable = i < limit;
		bShown = bShown || reachable;
		const int32_t model = diagonal ? (reachable ? SPathMarkerModels::DIAGONAL_REACHABLE : SPathMarkerModels::DIAGONAL_UNREACHABLE)
									   : (reachable ? SPathMarkerModels::STEP_REACHABLE : SPathMarkerModels::STEP_UNREACHABLE);
		place(model, points[i], heading);
	}
	// The destination has index n - 1, so this is the same test as i < limit above.
	const bool reachable = n <= limit;
	bShown = bShown || reachable;
	place(reachable ? SPathMarkerModels::DESTINATION_REACHABLE : SPathMarkerModels::DESTINATION_UNREACHABLE, points[n - 1], 0);
}

int SPathDisplay::Serialize(IBinSaver &saver)
{
	saver.Add(1, &markers);
	saver.Add(2, &path);
	saver.Add(3, &nReachableCount);
	saver.Add(4, &bShown);
	return 0;
}
} // namespace NUI
