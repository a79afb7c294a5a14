#pragma once
// Reads what the minimap shows of one floor of the world: the terrain kind
// of every tile, the tiles the map objects cover and the owners of the
// ownable ones.
#include "screens/minimap/minimap_picture.h"
#include "world/state/world_interface.h"

namespace NUI
{
// The tiles of a width x height map from the floor (null: an empty map).
// Cells of objects that fall outside the map are left out.
SMinimapTiles CollectMinimapTiles(NWorld::IAdvMapFloor *floor, int32_t width, int32_t height);
// The id of the object's owner: 0 for nobody's, -1 for an object that cannot be owned.
int32_t GetMinimapOwnerId(CObjectBase *object);
} // namespace NUI
