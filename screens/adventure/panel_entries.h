#pragma once
// What the adventure panel's hero and town lists show: the player's heroes
// that stand on the map and the towns the player owns, each made into a list
// entry (pictures, their source rectangles and the caption).
#include <cstdint>

#include "misc/nstl/vector.h"
#include "widgets/object_lists/object_list_entries.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// Texture records of the town pictures: with and without a fort.
constexpr int32_t TOWN_PICTURE_FORT_LARGE = 1257;
constexpr int32_t TOWN_PICTURE_FORT_SMALL = 1258;
constexpr int32_t TOWN_PICTURE_LARGE = 1259;
constexpr int32_t TOWN_PICTURE_SMALL = 1260;
// The building whose level decides the town's picture.
constexpr int32_t TOWN_PICTURE_BUILDING = 1;
// A hero needs more movement points than this to count as ready to move.
constexpr int32_t READY_MOVEMENT_POINTS = 100;

// The world's current player is this player.
bool IsCurrentPlayer(NWorld::IWorld *world, NWorld::IPlayer *player);
// The map heroes of the player's heroes, in the order of the player's list;
// heroes without a map hero are left out.
nstl::vector<NWorld::IAdvMapHero *> GetPlayerMapHeroes(NWorld::IWorld *world, NWorld::IPlayer *player);
// The player's towns that the player owns, in the player's order.
nstl::vector<NWorld::IAdvMapTown *> GetOwnedTowns(NWorld::IPlayer *player);
// The map hero among the list that is this object, or null.
NWorld::IAdvMapHero *FindMapHero(const nstl::vector<NWorld::IAdvMapHero *> &heroes, const CObjectBase *object);
// A live map hero whose hero has more than the ready movement points.
bool IsReadyToMove(NWorld::IAdvMapHero *hero);

NWidgets::SObjectListEntry MakeHeroEntry(NWorld::IAdvMapHero *hero);
NWidgets::SObjectListEntry MakeTownEntry(NWorld::IAdvMapTown *town);
} // namespace NUI
