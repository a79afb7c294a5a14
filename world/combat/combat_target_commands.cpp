/*
 * Turns a chosen target or cell into a combat command, or null when the action is refused. The
 * builders validate their units first, then find a path or collect points, fill the preview, and
 * create the command last, so a refusal leaves the preview untouched. Movement rests on two block
 * maps: one with obstacles and units, which decides where a unit may stop, and one for travel,
 * which ignores them for a flyer. Path costs are compared with twice the speed throughout.
 */
#include "world/combat/combat_target_commands.h"

#include <memory>

#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_attack.h"
#include "world/combat/combat_damage.h"
#include "world/kingdom/war_machine.h"

namespace NWorld
{
namespace
{
// Arena kind 1 has the hexagonal grid.
constexpr int32_t ARENA_KIND_HEX = 1;

SGridCell ToGrid(const TCombatCell &cell) { return SGridCell{cell.x, cell.y}; }
TCombatCell ToCombat(const SGridCell &cell) { return TCombatCell(cell.x, cell.y); }

// Does no range check: callers must keep both coordinates within 0 to GRID_SIDE - 1. Rows are
// GRID_SIDE apart whatever the arena's width, so the index never uses map.width.
bool IsBlocked(const SBlockMap &map, int32_t x, int32_t y) { return map.cells[x + GRID_SIDE * y] != 0; }

// Width and height are exclusive bounds: on a grid 12 wide, x = 11 is inside and x = 12 is not.
bool IsInside(ICombat *combat, const TCombatCell &cell)
{
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);
	return cell.x >= 0 && cell.x < width && cell.y >= 0 && cell.y < height;
}

// The cells of every active unit of both sides (side true first), except the one given.
void AppendUnitCells(ICombat *combat, ICombatBase *except, CGridPath *cells)
{
	for (int side : {1, 0})
	{
		ICombatArmy *army = combat->GetArmy(side);
		if (!IsValid(army))
			continue;
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetActiveUnits(&units);
		for (const CPtr<ICombatBase> &unit : units)
		{
			if (!IsValid(unit) || unit.GetPtr() == except)
				continue;
			TCombatCells unitCells;
			unit->GetCells(&unitCells);
			for (const TCombatCell &cell : unitCells)
				cells->push_back(ToGrid(cell));
		}
	}
}

bool Holds(const CGridPath &cells, const SGridCell &cell)
{
	for (const SGridCell &other : cells)
		if (other == cell)
			return true;
	return false;
}

// Hands the caller its own map, because the path routines need the stopping map and the travel map
// side by side.
std::unique_ptr<SBlockMap> NewBlockMap(ICombat *combat, bool ignoreBlockers, ICombatBase *unit)
{
	std::unique_ptr<SBlockMap> map(new SBlockMap);
	BuildBlockMap(combat, map.get(), ignoreBlockers, unit);
	return map;
}

TCombatCell UnitCell(ICombatBase *unit)
{
	TCombatCell cell;
	unit->GetCell(&cell.x, &cell.y);
	return cell;
}

// Dereferences the unit at once, so the caller must have ruled out null.
bool IsLivingMobile(ICombatBase *unit) { return !unit->IsDead() && unit->IsMobile(); }
} // namespace

void BuildBlockMap(ICombat *combat, SBlockMap *map, bool ignoreBlockers, ICombatBase *unit)
{
	CGridPath blocked;
	if (!IsValid(combat))
	{
		// Without a combat the map is built as an empty 0 by 0 grid, so the caller still gets an
		// initialised map.
		BuildBlockMapFromCells(map, 0, 0, blocked, GRID_KIND_HEX);
		return;
	}
	if (!ignoreBlockers)
	{
		TCombatCells obstacles;
		combat->GetObstacleCells(&obstacles);
		for (const TCombatCell &cell : obstacles)
			blocked.push_back(ToGrid(cell));
		// The unit's own cells are left out, otherwise it would block its own start and any step
		// that overlaps its present place.
		AppendUnitCells(combat, unit, &blocked);
	}
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);
	if (combat->GetArenaKind() == ARENA_KIND_HEX)
		BuildBlockMapFromCells(map, width, height, blocked, GRID_KIND_HEX);
	else
	{
		// Collected with no exception, unlike the blockers above, so the cell under the moving
		// unit itself also stays open in the closed columns. These columns are closed even when
		// blockers are ignored, so they bind flyers too.
		CGridPath standing;
		AppendUnitCells(combat, nullptr, &standing);
		for (int32_t y = 0; y < height; ++y)
		{
			// With a width of 12 the closed columns are x = 1 and x = 10.
			if (!Holds(standing, SGridCell{1, y}))
				blocked.push_back(SGridCell{1, y});
			if (!Holds(standing, SGridCell{width - 2, y}))
				blocked.push_back(SGridCell{width - 2, y});
		}
		BuildBlockMapFromCells(map, width, height, blocked, GRID_KIND_SQUARE_ARENA);
	}
	// A large body on (x, y) also covers x - 1 and y - 1, so one blocked cell closes four anchors:
	// (3, 3) closes (3, 3), (4, 3), (3, 4) and (4, 4).
	if (IsValid(unit) && unit->IsLarge() && map->width > 0)
	{
		// Reads come from a copy. Working in place, a cell closed a moment ago would close its
		// right and lower neighbours in turn, and one obstacle would spread across the grid.
		const std::unique_ptr<SBlockMap> before(new SBlockMap(*map));
		for (int32_t y = 1; y <= map->height - 2; ++y)
			for (int32_t x = 1; x <= map->width - 2; ++x)
				if (IsBlocked(*before, x, y) || IsBlocked(*before, x - 1, y) || IsBlocked(*before, x, y - 1) ||
					IsBlocked(*before, x - 1, y - 1))
					map->cells[x + GRID_SIDE * y] = 1;
	}
}

// The destination is tested with all blockers before any search, since a flyer's travel map would
// let it land on an occupied cell. A speed of 5 allows a path cost of up to 10.
bool CanMoveTo(ICombat *combat, ICombatBase *unit, const TCombatCell &cell, int32_t speed)
{
	if (!IsValid(combat) || !IsValid(unit) || !IsInside(combat, cell))
		return false;
	// IsInside has already accepted the cell, which the unchecked lookup below relies on.
	const std::unique_ptr<SBlockMap> map = NewBlockMap(combat, false, unit);
	if (IsBlocked(*map, cell.x, cell.y))
		return false;
	const std::unique_ptr<SBlockMap> walk = NewBlockMap(combat, unit->CanFly(), unit);
	CGridPath path;
	FindGridPath(&path, *walk, ToGrid(UnitCell(unit)), ToGrid(cell));
	if (path.empty())
		return false;
	TCombatCells cells;
	for (const SGridCell &step : path)
		cells.push_back(ToCombat(step));
	return combat->GetPathCost(cells) <= 2 * speed;
}

void RemoveDuplicateCells(CGridPath *cells)
{
	for (size_t i = 0; i < cells->size(); ++i)
		for (size_t j = i + 1; j < cells->size(); ++j)
			if ((*cells)[j] == (*cells)[i])
			{
				(*cells)[j] = cells->back();
				cells->pop_back();
			}
}

void AttackCellsAround(const TCombatCells &targetCells, const SBlockMap &map, CGridPath *candidates, bool large)
{
	for (const TCombatCell &cell : targetCells)
		GetNeighbourCells(candidates, map, ToGrid(cell));
	if (large)
	{
		// A 2x2 body reaches back from its anchor, so to cover neighbour (4, 4) it may be anchored
		// at (4, 4), (5, 4), (4, 5) or (5, 5). Some of these can lie off the grid or be blocked;
		// ComputeMovePath filters them.
		CGridPath anchors;
		for (const SGridCell &cell : *candidates)
		{
			anchors.push_back(SGridCell{cell.x, cell.y});
			anchors.push_back(SGridCell{cell.x + 1, cell.y});
			anchors.push_back(SGridCell{cell.x, cell.y + 1});
			anchors.push_back(SGridCell{cell.x + 1, cell.y + 1});
		}
		*candidates = anchors;
	}
	RemoveDuplicateCells(candidates);
}

// Tries each candidate cell and keeps the cheapest path. With a valid target the destination only
// has to be inside the grid; it does not influence which attack cell wins. The points are replaced
// only on success.
bool ComputeMovePath(ICombat *combat, ICombatBase *unit, const TCombatCell &start, ICombatBase *target, const TCombatCell &destination,
	bool *overBudget, bool keepWhole, int32_t speed, nstl::vector<CVec3> *points)
{
	if (!IsValid(combat) || !IsValid(unit))
		return false;
	const bool flying = unit->CanFly();
	const std::unique_ptr<SBlockMap> map = NewBlockMap(combat, false, unit);
	if (!IsInside(combat, destination))
		return false;

	CGridPath candidates;
	if (IsValid(target))
	{
		TCombatCells targetCells;
		target->GetCells(&targetCells);
		AttackCellsAround(targetCells, *map, &candidates, unit->IsLarge());
	}
	else
		candidates.push_back(ToGrid(destination));

	const std::unique_ptr<SBlockMap> walk = NewBlockMap(combat, flying, unit);
	const SGridCell from = ToGrid(start);
	TCombatCells best;
	int32_t bestCost = 0;
	for (const SGridCell &candidate : candidates)
	{
		// Anchors made for a large unit can step past the array's edge, so the range test must
		// come before the lookup.
		if (candidate.x < 0 || candidate.y < 0 || candidate.x >= GRID_SIDE || candidate.y >= GRID_SIDE ||
			IsBlocked(*map, candidate.x, candidate.y))
			continue;
		CGridPath path;
		// The unit may already stand where it can attack; a path of just its own cell then counts
		// as a valid result.
		if (candidate == from)
			path.push_back(from);
		else
			FindGridPath(&path, *walk, from, candidate);
		if (path.empty() || !(path.back() == candidate))
			continue;
		TCombatCells cells;
		for (const SGridCell &step : path)
			cells.push_back(ToCombat(step));
		const int32_t cost = combat->GetPathCost(cells);
		// The strict comparison keeps the earlier candidate when two paths cost the same.
		if (best.empty() || cost < bestCost)
		{
			best = cells;
			bestCost = cost;
		}
	}
	if (best.empty())
		return false;
	// A single cell is enough to attack from, but without a target it would be a move to nowhere.
	if (!IsValid(target) && best.size() < 2)
		return false;

	// Written only once a path exists. After an earlier false return the flag still holds the
	// caller's old value, so check the result first.
	if (overBudget != nullptr)
		*overBudget = false;
	if (bestCost > 2 * speed)
	{
		if (overBudget == nullptr)
			return false;
		*overBudget = true;
		if (!keepWhole)
			combat->TrimPath(&best, speed);
		// A flyer's path may cross obstacles and units, so a trimmed path can end above one. It is
		// shortened back to the last cell where the unit can stand, and refused if only the start
		// is left.
		if (flying)
		{
			while (!best.empty() && IsBlocked(*map, best.back().x, best.back().y))
				best.pop_back();
			if (best.size() < 2)
				return false;
		}
	}

	points->clear();
	// A flyer that attacks from its present cell gets the same point twice, so its list has two
	// points in every case.
	if (flying)
	{
		points->push_back(combat->CellToPosition(best.front()));
		points->push_back(combat->CellToPosition(best.back()));
	}
	else
		for (const TCombatCell &cell : best)
			points->push_back(combat->CellToPosition(cell));
	return true;
}

// Appends without clearing the list. The keep is left out, which lets BuildShootCommand use an
// empty result as the sign that the keep may be hit.
void GetSiegeTargets(ICombat *combat, nstl::vector<CPtr<ICombatTownBuilding>> *list, ICombatBase *excluded)
{
	if (!IsValid(combat))
		return;
	ICombatArmy *defender = combat->GetArmy(0);
	if (!IsValid(defender))
		return;
	nstl::vector<CPtr<ICombatTownBuilding>> buildings;
	defender->GetTownBuildings(&buildings);
	for (const CPtr<ICombatTownBuilding> &building : buildings)
	{
		if (!IsValid(building) || building->IsDead() || static_cast<ICombatBase *>(building.GetPtr()) == excluded)
			continue;
		const int32_t kind = building->GetKind();
		if (kind != TOWN_BUILDING_KEEP && kind != TOWN_BUILDING_UNTOUCHABLE)
			list->push_back(building);
	}
}

// The shot runs straight from the hero's position to the target's, with no path search or range
// test.
CHeroAttackCmd *BuildHeroAttackCommand(nstl::wstring *preview, ICombat *combat, ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike,
	bool flag)
{
	if (!IsValid(combat) || !IsValid(hero) || dynamic_cast<ICombatHero *>(hero) == nullptr || !IsValid(target) || !target->IsMobile())
		return nullptr;
	nstl::vector<CVec3> points;
	points.push_back(*hero->GetPosition());
	points.push_back(*target->GetPosition());
	if (preview != nullptr)
		ShowDamageValue(preview, hero, target, strike);
	return new CHeroAttackCmd(hero, points, target, strike, flag);
}

// The flag doubles as ComputeMovePath's keepWhole and is handed on to the command. When it is set,
// a path over the speed stays whole and keeps its target.
CMoveAttackCreatureCmd *BuildMoveAttackCommand(nstl::wstring *preview, bool *overBudget, ICombat *combat, ICombatBase *stack,
	ICombatBase *target, const TCombatCell &destination, bool flag)
{
	if (!IsValid(combat) || !IsValid(stack) || dynamic_cast<ICombatCreature *>(stack) == nullptr)
		return nullptr;
	const int32_t speed = stack->GetSpeed();
	// A stale target is treated as none, so the order becomes a plain move instead of a refusal.
	if (!IsValid(target))
		target = nullptr;
	if (target != nullptr && !IsLivingMobile(target))
		return nullptr;
	if (stack->OccupiesCell(destination.x, destination.y))
		return nullptr;
	nstl::vector<CVec3> points;
	if (!ComputeMovePath(combat, stack, UnitCell(stack), target, destination, overBudget, flag, speed, &points))
		return nullptr;
	// The path was cut short and may not reach the target, so the target is dropped and no damage
	// is previewed. Reading the flag is valid here because a successful path search has set it.
	if (overBudget != nullptr && *overBudget && !flag)
		return new CMoveAttackCreatureCmd(stack, points, nullptr, flag);
	if (preview != nullptr)
	{
		// The cost is worked out again from the points, so for a flyer it covers only the first
		// and last cell.
		TCombatCells cells;
		for (const CVec3 &point : points)
			cells.push_back(combat->PositionToCell(point));
		ShowDamageRange(preview, stack, target, destination.x, destination.y, combat->GetPathCost(cells), 0);
	}
	return new CMoveAttackCreatureCmd(stack, points, target, flag);
}

CShootCreatureCmd *BuildShootCommand(nstl::wstring *preview, ICombat *combat, ICombatBase *shooter, ICombatBase *target, int32_t cellX,
	int32_t cellY, bool flag)
{
	if (!IsValid(combat) || !IsValid(shooter))
		return nullptr;
	if (!IsValid(target))
		target = nullptr;
	ICombatWarMachine *machine = dynamic_cast<ICombatWarMachine *>(shooter);
	CWarMachine *machineRecord = machine != nullptr ? machine->GetWarMachine() : nullptr;
	// The catapult is handled first and needs a building as its target; the general branch at the
	// end would refuse buildings that are not mobile.
	if (IsValid(machineRecord) && machineRecord->GetKind() == CShootCreatureCmd::CATAPULT_KIND)
	{
		ICombatTownBuilding *building = dynamic_cast<ICombatTownBuilding *>(target);
		if (building == nullptr || building->GetKind() == TOWN_BUILDING_UNTOUCHABLE || !building->IsActive())
			return nullptr;
		if (building->GetKind() == TOWN_BUILDING_KEEP)
		{
			// The keep can be shot only when no other living wall, gate or tower remains as a
			// siege target.
			nstl::vector<CPtr<ICombatTownBuilding>> others;
			GetSiegeTargets(combat, &others, nullptr);
			if (!others.empty())
				return nullptr;
		}
		return new CShootCreatureCmd(shooter, target, flag);
	}
	// A shooting building must have a mobile target, while the general case below also accepts
	// none. Neither this branch nor the catapult's fills the preview.
	if (dynamic_cast<ICombatTownBuilding *>(shooter) != nullptr)
	{
		if (target == nullptr || !target->IsMobile() || !shooter->CanShoot())
			return nullptr;
		return new CShootCreatureCmd(shooter, target, flag);
	}
	if (target != nullptr && !target->IsMobile())
		return nullptr;
	if (preview != nullptr)
		ShowDamageRange(preview, shooter, target, cellX, cellY, 0, 0);
	return new CShootCreatureCmd(shooter, target, flag);
}
} // namespace NWorld
