#pragma once
// The rules of adventure-map movement: the passability map of a floor, the
// path finder that turns a click on a cell or an object into a path of cells,
// the cost of a hero's step, the objects and wandering monsters at a cell, and
// the random partner of a paired building. Screens call them to show paths;
// world commands call them again when they execute; the computer player and
// the weekly monster spawn use them too. Nothing here keeps state between
// calls; dead (destroyed) objects are skipped by every walk of a list.
#include <cstdint>

#include "world/rules/passability.h"
#include "world/state/world_interface.h"

namespace NVisit
{
struct STerrainInfo;
}

namespace NWorld
{
// Step costs in movement points.
constexpr int32_t STEP_COST_PLAIN = 100;
constexpr int32_t STEP_COST_ROAD_6 = 75;
constexpr int32_t STEP_COST_ROAD_7 = 64;
constexpr int32_t STEP_COST_ROAD_8 = 50;
constexpr float STEP_DIAGONAL_FACTOR = 1.4142135f;
// Towns within this squared cell distance halve the steps of a hero with the town-steps skill.
constexpr int32_t TOWN_STEP_RADIUS_SQUARED = 64;

// Fills the map of a floor: the frame blocked; with full set the footprints
// of every object, the terrain (steep cells; water for a hero on land, land
// for a hero at sea) and, with a player, the cells it has not explored; then
// the active cells of the interactive objects other than towns (with
// moversOnly, heroes and objects collected by stepping onto them are left
// out, and the map is finished there); then the zones of the living
// wandering monsters other than the excluded object. Marks never reach the
// far frame. An unknown floor gives a map of zero size.
void BuildPassabilityMap(SPassabilityMap *map, bool full, IWorld *world, int floorIndex, IPlayer *player,
	CObjectBase *excluded, bool atSea, bool moversOnly);
// Blocks the eight neighbours of every living wandering monster of the
// floor's interactive objects other than the excluded object.
void MarkMonsterZones(SPassabilityMap *map, IAdvMapFloor *floor, CObjectBase *excluded);

// The path of the moving object from start to the target cell (or to next to
// the target object or guarded cell): it begins with the start cell and ends
// with the target cell; empty when there is no way.
void FindHeroPath(TCellPath *path, IWorld *world, const TCell &start, const TCell &target, int floorIndex,
	CObjectBase *targetObject, CObjectBase *movingObject, bool moversOnly);
// Cuts the path right after its first cell (from the second on) that a full
// map without a player layer blocks.
void TrimPathAtBlockedCell(TCellPath *path, IWorld *world, int floorIndex, bool atSea);
// The first enabled interactive object of the floor whose active cells cover
// the cell, or a hero or wandering monster standing on it; null when none.
IAdvMapObject *FindObjectAtCell(const TCell &cell, IAdvMapFloor *floor, CObjectBase *excluded);
// The first living wandering monster standing on the cell or on one of its
// eight neighbours; null when none.
IAdvMapObject *FindMonsterNearCell(const TCell &cell, IAdvMapFloor *floor, CObjectBase *excluded);
// A random other object of the object's floor that the object accepts as its
// partner; null (and nothing drawn) when there is none.
IAdvMapObject *PickRandomLinkedObject(IWorld *world, IAdvMapObject *object);
inline IAdvMapObject *FindPairedObject(IWorld *world, IAdvMapObject *object) { return PickRandomLinkedObject(world, object); }

// The movement points a step of the hero from one cell to the next costs
// (0 for the same cell). terrain may be null (every step plain).
int32_t GetStepCost(CHero *hero, IWorld *world, const NVisit::STerrainInfo *terrain, const TCell &from, const TCell &to);
// How far along the path the hero's movement points reach: the index of the
// last cell paid for (the cell count - 1 when every step is paid, -1 for an
// empty path); total receives what those steps cost.
int GetReachablePathEnd(CHero *hero, int32_t *total, IWorld *world, const NVisit::STerrainInfo *terrain,
	const TCellPath &path);
} // namespace NWorld
