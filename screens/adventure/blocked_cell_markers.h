#pragma once
// The developer's display of blocked cells: a light blue sphere over the
// centre of every cell the passability map of a floor marks,
// as scene objects of a game view.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

namespace NGScene
{
class CGameView;
}

namespace NUI
{
// Mode 0 marks what the short map marks (the frame, the objects' active
// cells, the monsters' zones), mode 1 the full map (footprints, terrain and
// the cells the player has not explored too); ship marks for a hero at sea.
// Appends the markers to the list.
void AddBlockedCellMarkers(NGScene::CGameView *view, NWorld::IWorld *world, int32_t floorIndex,
	NWorld::IPlayer *player, bool ship, int32_t mode, nstl::vector<CObj<CObjectBase>> *markers);
} // namespace NUI
