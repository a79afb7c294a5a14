#pragma once
// Entrances of towns and shipyards: each has a constant table of candidate
// steps (an outside cell and the neighbouring inside cell that belongs to the
// object, as offsets from the object's cell). An entrance is usable when the
// outside cell lies on open water, the inside cell on land, and the terrain
// lets a step pass between them (the shore where a ship lands or is built).
#include <cstdint>

#include "world/state/world_interface.h"

namespace NVisit
{
struct STerrainInfo;
}

namespace NWorld
{
// One candidate: outside x, y and inside x, y, in cells from the object's cell.
struct SEntranceStep
{
	float fOutsideX, fOutsideY, fInsideX, fInsideY;
};
constexpr int TOWN_ENTRANCE_COUNT = 44;
constexpr int SHIPYARD_ENTRANCE_COUNT = 26;
extern const SEntranceStep TOWN_ENTRANCES[TOWN_ENTRANCE_COUNT];
extern const SEntranceStep SHIPYARD_ENTRANCES[SHIPYARD_ENTRANCE_COUNT];

// Whether the step from the outside cell to the inside cell is an entrance on
// the terrain (coordinates converted toward zero).
bool CanStep(const NVisit::STerrainInfo &terrain, float outsideX, float outsideY, float insideX, float insideY);
// The same on a floor's terrain; false without terrain data.
bool CanStepOnFloor(IAdvMapFloor *floor, float outsideX, float outsideY, float insideX, float insideY);
// Whether the object (a living town, else a living shipyard) has the entrance
// whose outside offset is the given one, usable on its floor. entrance, when
// given, receives the outside cell.
bool GetEntranceCell(IWorld *world, IAdvMapObject *object, float offsetX, float offsetY, TCell *entrance = nullptr);
} // namespace NWorld
