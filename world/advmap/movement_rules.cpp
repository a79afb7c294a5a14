/*
 * Works out where a hero can walk and what it costs. BuildPassabilityMap marks the blocked cells
 * of a floor from objects, terrain, unexplored ground and the zones around monsters; FindHeroPath
 * searches that map, and TrimPathAtBlockedCell tests a finished path against a fresh one. The
 * lookups by cell tell what stands at or near a place. GetStepCost prices a single step, and
 * GetReachablePathEnd adds up those prices until the hero's points run out.
 */
#include "world/advmap/movement_rules.h"

#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/hero_rules.h"
#include "world/rules/terrain_info.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// Null when the floor or its terrain is missing; callers then leave out the terrain rules instead
// of failing.
const NVisit::STerrainInfo *GetFloorTerrain(IAdvMapFloor *floor)
{
	if (!IsValid(floor))
		return nullptr;
	ITerrain *terrain = floor->GetTerrain();
	return IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
}

// The size stays 0 by 0 without a living floor and terrain, which BuildPassabilityMap takes as
// nothing to mark.
void GetFloorSize(IAdvMapFloor *floor, int32_t *width, int32_t *height)
{
	*width = *height = 0;
	if (!IsValid(floor))
		return;
	ITerrain *terrain = floor->GetTerrain();
	if (IsValid(terrain))
		terrain->GetGridSize(width, height);
}

// A covered cell: the offset added to the object's cell, truncated toward zero.
TCell CoveredCell(const TCell &cell, const CVec2 &offset)
{
	// Truncation matters at the map's edge: cell 0 with offset -0.5 gives 0, not -1, while cell 5
	// with the same offset gives 4.
	return TCell(int32_t(offset.x + float(cell.x)), int32_t(offset.y + float(cell.y)));
}

void MarkCells(SPassabilityMap *map, IAdvMapObject *object, const nstl::vector<CVec2> &offsets)
{
	const TCell cell = GetObjectCell(object);
	for (const CVec2 &offset : offsets)
		MarkBlocked(map, CoveredCell(cell, offset));
}

bool IsMonster(CObjectBase *object) { return dynamic_cast<IAdvMapMonster *>(object) != nullptr; }
bool IsHero(CObjectBase *object) { return dynamic_cast<IAdvMapHero *>(object) != nullptr; }

bool IsNeighbour(const TCell &a, const TCell &b)
{
	for (const TCell &offset : NEIGHBOUR_OFFSETS)
		if (a + offset == b)
			return true;
	return false;
}

// Land a walking hero could enter: not open water and not steep.
bool IsWalkableLand(const NVisit::STerrainInfo *terrain, const TCell &cell)
{
	// Without terrain data every cell counts as walkable.
	if (terrain == nullptr)
		return true;
	return !IsCellBlockEmpty(*terrain, cell.x, cell.y) && !NVisit::IsCellSteep(*terrain, cell.x, cell.y);
}

// The cell of a hero's map object (its cell is what the town-steps skill measures from).
bool GetHeroCell(CHero *hero, IWorld *world, TCell *cell)
{
	if (world == nullptr)
		return false;
	IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(world->FindHero(hero));
	if (!IsValid(object))
		return false;
	*cell = GetObjectCell(object);
	return true;
}

bool IsNearOwnTown(CHero *hero, IWorld *world)
{
	TCell heroCell;
	IPlayer *player = hero->GetPlayer();
	if (player == nullptr || !GetHeroCell(hero, world, &heroCell))
		return false;
	for (const CPtr<IAdvMapTown> &town : player->GetTowns())
	{
		IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(town.GetPtr());
		if (!IsValid(object))
			continue;
		const TCell townCell = GetObjectCell(object);
		// Widened to 64 bits so that the squares cannot overflow. A town 3 cells across and 4 down
		// has a squared distance of 25, compared with the squared radius, so no root is needed.
		const int64_t dx = int64_t(townCell.x) - heroCell.x;
		const int64_t dy = int64_t(townCell.y) - heroCell.y;
		if (dx * dx + dy * dy <= TOWN_STEP_RADIUS_SQUARED)
			return true;
	}
	return false;
}
} // namespace

// ---- Passability map -----------------------------------------------------------

void MarkMonsterZones(SPassabilityMap *map, IAdvMapFloor *floor, CObjectBase *excluded)
{
	if (!IsValid(floor))
		return;
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		// The excluded monster is the one the hero is heading for; its zone must stay open or the
		// hero could not come next to it.
		if (!IsValid(object) || !IsMonster(object) || static_cast<CObjectBase *>(object.GetPtr()) == excluded)
			continue;
		const TCell cell = GetObjectCell(object);
		for (const TCell &offset : NEIGHBOUR_OFFSETS)
			MarkBlocked(map, cell + offset);
	}
}

void BuildPassabilityMap(SPassabilityMap *map, bool full, IWorld *world, int floorIndex, IPlayer *player,
	CObjectBase *excluded, bool atSea, bool moversOnly)
{
	IAdvMapFloor *floor = world != nullptr ? world->GetFloor(floorIndex) : nullptr;
	int32_t width = 0;
	int32_t height = 0;
	GetFloorSize(floor, &width, &height);
	InitPassabilityMap(map, width, height, PASSABILITY_KIND_SQUARE);
	// The floor is not tested again below, so this return also covers a missing floor, whose size
	// is 0.
	if (map->width == 0)
		return;
	const NVisit::STerrainInfo *terrain = GetFloorTerrain(floor);
	// Without the full flag, footprints, terrain and exploration are left out, and only the
	// interactive objects and monster zones can block.
	if (full)
	{
		for (const CObj<CObjectBase> &object : floor->GetObjects())
			if (IAdvMapObject *mapObject = dynamic_cast<IAdvMapObject *>(object.GetPtr()); IsValid(mapObject))
				MarkCells(map, mapObject, mapObject->GetFootprintCells());
		// The terrain test leaves out the outermost ring: with a height of 10 it covers rows 1 to
		// 8. The exploration test below covers the whole grid.
		if (terrain != nullptr)
			for (int32_t y = 1; y <= height - 2; ++y)
				for (int32_t x = 1; x <= width - 2; ++x)
				{
					const bool water = IsCellBlockEmpty(*terrain, x, y);
					// A hero on land is blocked by water and a hero at sea by land; steep cells
					// block both.
					if (NVisit::IsCellSteep(*terrain, x, y) || water != atSea)
						MarkBlocked(map, TCell(x, y));
				}
		if (player != nullptr)
			if (const CRMBoolArray2D *explored = player->GetExploredMap(floorIndex))
				for (int32_t y = 0; y < height; ++y)
					for (int32_t x = 0; x < width; ++x)
						if (!explored->IsExplored(x, y))
							MarkBlocked(map, TCell(x, y));
	}
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		// A town's active cells stay open because a path may end inside a town.
		if (!IsValid(object) || dynamic_cast<IAdvMapTown *>(object.GetPtr()) != nullptr)
			continue;
		// In this mode heroes, objects that vanish after a visit and monster zones do not block,
		// so the path is planned as if those obstacles were out of the way.
		if (moversOnly)
		{
			if (IsHero(object))
				continue;
			IAdvMapInteractive *interactive = dynamic_cast<IAdvMapInteractive *>(object.GetPtr());
			if (interactive != nullptr && interactive->IsRemovedAfterVisit())
				continue;
		}
		MarkCells(map, object, object->GetActiveCells());
	}
	if (!moversOnly)
		MarkMonsterZones(map, floor, excluded);
}

// ---- Path finder ------------------------------------------------------------------

void FindHeroPath(TCellPath *path, IWorld *world, const TCell &start, const TCell &target, int floorIndex,
	CObjectBase *targetObject, CObjectBase *movingObject, bool moversOnly)
{
	// An empty path is the answer when no way is found, so leftovers of an earlier search must go
	// first.
	path->clear();
	IAdvMapFloor *floor = world != nullptr ? world->GetFloor(floorIndex) : nullptr;
	if (!IsValid(floor))
		return;
	// The usual case for a target object: the search ends on a neighbouring cell, because the
	// object's own cells are blocked. The branches below pick out the exceptions.
	bool stopNextToTarget = true;
	IPlayer *player = nullptr;
	bool atSea = false;
	if (IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(movingObject); IsValid(hero))
	{
		player = hero->GetPlayer();
		// A computer player plans with the whole map open.
		if (player != nullptr && player->GetKind() == PLAYER_COMPUTER)
			player = nullptr;
		atSea = hero->HasShip();
	}
	if (IsValidObject(targetObject))
	{
		if (dynamic_cast<IAdvMapTown *>(targetObject) != nullptr)
			stopNextToTarget = false;
		else if (IAdvMapShip *ship = dynamic_cast<IAdvMapShip *>(targetObject); ship != nullptr && !IsHero(targetObject))
		{
			// A hero already at sea goes right onto the cell of an empty ship; a walking hero
			// stops beside it.
			if (ship->GetHero() == nullptr && atSea)
				stopNextToTarget = false;
		}
	}
	else
	{
		stopNextToTarget = false;
		IAdvMapObject *monster = FindMonsterNearCell(target, floor, movingObject);
		if (IsValid(monster))
		{
			SPassabilityMap guarded;
			// This trial map leaves out only the nearby monster's zone. If the target is still
			// blocked, something else is in the way and the path stays empty.
			BuildPassabilityMap(&guarded, true, world, floorIndex, player, monster, atSea, moversOnly);
			if (!IsPassable(guarded, target))
				return;
			stopNextToTarget = true;
		}
		// A ship stops next to the shore cell a walking hero could enter.
		if (atSea && IsWalkableLand(GetFloorTerrain(floor), target))
			stopNextToTarget = true;
	}

	SPassabilityMap map;
	// A monster that merely stands near the target is not excluded here, so its zone blocks again
	// and the search has to end beside the target.
	BuildPassabilityMap(&map, true, world, floorIndex, player, IsValidObject(targetObject) ? targetObject : nullptr, atSea,
		moversOnly);
	if (stopNextToTarget)
	{
		TCellPath candidates;
		for (const TCell &offset : NEIGHBOUR_OFFSETS)
		{
			const TCell neighbour = target + offset;
			// The hero is already beside the target, so no search is needed: from (2,2) to (3,2)
			// the path is just those two cells.
			if (neighbour == start)
			{
				candidates.clear();
				path->push_back(start);
				break;
			}
			candidates.push_back(neighbour);
		}
		if (path->empty())
			FindPassabilityPathToBest(path, map, start, candidates);
	}
	else
		FindPassabilityPath(path, map, start, target);
	// The target is added even though the search stopped beside it, so the last cell of a path
	// that was found is the place aimed at, blocked or not.
	if (!path->empty() && !(path->back() == target))
		path->push_back(target);
}

void TrimPathAtBlockedCell(TCellPath *path, IWorld *world, int floorIndex, bool atSea)
{
	if (path->empty())
		return;
	SPassabilityMap map;
	// No player and no excluded object are passed, so unexplored cells do not block but every
	// monster's zone does.
	BuildPassabilityMap(&map, true, world, floorIndex, nullptr, nullptr, atSea, false);
	// Cell 0 is where the hero stands, and it may well be marked as blocked, so the test starts at
	// 1.
	for (size_t i = 1; i < path->size(); ++i)
		if (!IsPassable(map, (*path)[i]))
		{
			// The blocked cell is kept as the new end: a path of 6 cells blocked at index 3 is cut
			// to 4.
			path->resize(i + 1);
			return;
		}
}

// ---- Objects at cells ----------------------------------------------------------------

IAdvMapObject *FindObjectAtCell(const TCell &cell, IAdvMapFloor *floor, CObjectBase *excluded)
{
	if (!IsValid(floor))
		return nullptr;
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		if (!IsValid(object) || static_cast<CObjectBase *>(object.GetPtr()) == excluded || !object->IsEnabled())
			continue;
		const TCell objectCell = GetObjectCell(object);
		for (const CVec2 &offset : object->GetActiveCells())
			if (CoveredCell(objectCell, offset) == cell)
				return object;
		// Heroes and monsters are also found at their own cell, even if their active cells do not
		// list it.
		if ((IsHero(object) || IsMonster(object)) && objectCell == cell)
			return object;
	}
	return nullptr;
}

IAdvMapObject *FindMonsterNearCell(const TCell &cell, IAdvMapFloor *floor, CObjectBase *excluded)
{
	if (!IsValid(floor))
		return nullptr;
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		if (!IsValid(object) || static_cast<CObjectBase *>(object.GetPtr()) == excluded || !IsMonster(object))
			continue;
		const TCell monsterCell = GetObjectCell(object);
		if (monsterCell == cell || IsNeighbour(monsterCell, cell))
			return object;
	}
	return nullptr;
}

IAdvMapObject *PickRandomLinkedObject(IWorld *world, IAdvMapObject *object)
{
	if (world == nullptr || !IsValid(object))
		return nullptr;
	IAdvMapFloor *floor = world->GetFloor(object->GetFloor());
	if (!IsValid(floor))
		return nullptr;
	nstl::vector<IAdvMapObject *> candidates;
	for (const CPtr<IAdvMapObject> &other : floor->GetInteractiveObjects())
		if (IsValid(other) && other.GetPtr() != object && object->IsPairedWith(other))
			candidates.push_back(other);
	CRMVersionTracker *tracker = world->GetVersionTracker();
	// Leaves before drawing, so that a call without candidates does not advance the world's random
	// sequence.
	if (candidates.empty() || tracker == nullptr)
		return nullptr;
	const uint32_t u = static_cast<uint32_t>(tracker->Random());
	return candidates[size_t(RandomIndex(u, int(candidates.size())))];
}

// ---- Step costs --------------------------------------------------------------------------

int32_t GetStepCost(CHero *hero, IWorld *world, const NVisit::STerrainInfo *terrain, const TCell &from, const TCell &to)
{
	if (from == to || hero == nullptr)
		return 0;
	int32_t cost = STEP_COST_PLAIN;
	if (hero->GetMovementMode() == CHero::MODE_LAND && terrain != nullptr)
	{
		const int32_t fromRoad = NVisit::GetRoadTypeAt(*terrain, from.x, from.y);
		const int32_t toRoad = NVisit::GetRoadTypeAt(*terrain, to.x, to.y);
		// Road prices need a road on both cells, and the road being left sets the price; types
		// other than 6 and 7 share the last one.
		if (fromRoad != NVisit::TERRAIN_TYPE_NONE && toRoad != NVisit::TERRAIN_TYPE_NONE)
			cost = fromRoad == 6 ? STEP_COST_ROAD_6 : (fromRoad == 7 ? STEP_COST_ROAD_7 : STEP_COST_ROAD_8);
	}
	// Halved before the diagonal factor is applied, with fractions dropped: 75 becomes 37. The
	// distance is measured from the hero's map object, not from the step's cells.
	if (hero->GetSkillLevel(NSkill::TOWN_STEPS) >= 1 && IsNearOwnTown(hero, world))
		cost = int32_t(float(cost) * 0.5f);
	if (from.x != to.x && from.y != to.y)
	{
		const float diagonal = float(cost) * STEP_DIAGONAL_FACTOR;
		const int32_t points = hero->GetMovementPoints();
		// A hero that can pay the straight cost but not the diagonal one still steps.
		if (!(points >= cost && float(points) < diagonal))
			cost = int32_t(diagonal);
	}
	return cost;
}

// Answers the index of the last cell the hero can pay for and puts the cost up to there in total.
// With 250 points and steps of 100 each, that is index 2 and a total of 200. Without a hero the
// whole path counts as reachable at no cost, and an empty path gives -1.
int GetReachablePathEnd(CHero *hero, int32_t *total, IWorld *world, const NVisit::STerrainInfo *terrain,
	const TCellPath &path)
{
	*total = 0;
	if (hero == nullptr)
		return int(path.size()) - 1;
	int64_t budget = hero->GetMovementPoints();
	for (size_t i = 1; i < path.size(); ++i)
	{
		const int32_t cost = GetStepCost(hero, world, terrain, path[i - 1], path[i]);
		if (budget < cost)
			return int(i) - 1;
		*total += cost;
		budget -= cost;
	}
	return int(path.size()) - 1;
}
} // namespace NWorld
