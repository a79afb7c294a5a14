#pragma once
// What the town's screens show of a town and its buildings: the open town's
// map object, the name of a building's next level, the game date, and the
// picture the town hall lays over a building that cannot rise now.
#include <cstdint>

#include "misc/nstl/string.h"
#include "world/state/player_interface.h"
#include "world/state/town_buildings.h"
#include "world/state/world_interface.h"

namespace NUI
{
// The map town of the player's open town; null without one.
NWorld::IAdvMapTown *GetOpenMapTown(NWorld::IPlayer *player);
// The building of the key in the table, null when the table has none.
const NWorld::STownBuilding *FindBuilding(const NWorld::TTownBuildings &buildings, const nstl::string &key);
// The name of the level that would be built next; the last level's name for
// a complete building; empty when the table names none.
nstl::wstring GetNextLevelName(const NWorld::STownBuilding &building);
// The name the player knows the building by: its built level's name, the
// first level's before it is built; the key when the table names no level.
nstl::wstring GetBuildingName(const NWorld::TTownBuildings &buildings, const nstl::string &key);
// The price of the next level; zero for a complete building.
NWorld::SResources GetNextLevelCost(const NWorld::STownBuilding &building);
// "m:<month>/w:<week>/d:<day>": months of four seven-day weeks, the month
// count starting again after the twelfth. Day 0 is the first day.
nstl::wstring FormatGameDate(int32_t day);
// A decimal number as wide text.
nstl::wstring ToWideNumber(int64_t value);

// The texture records of the town hall's status pictures.
constexpr int32_t HALL_PICTURE_REFUSED = 491;
constexpr int32_t HALL_PICTURE_RESOURCES = 492;
constexpr int32_t HALL_PICTURE_REQUIREMENTS = 493;
constexpr int32_t HALL_PICTURE_COMPLETE = 494;
// The picture for an answer of CanUpgradeBuilding; 0 for a building that can rise.
int32_t GetHallStatusPicture(int32_t status);
} // namespace NUI
