/*
 * Turns a player's town state into the pointers, texts, prices and picture numbers that screens
 * display. The functions keep no state and change nothing in the world, so call order is free.
 * Missing data yields null, empty text, a key or a zero price instead of an error.
 */
#include "screens/town/town_texts.h"

#include <string>

#include "misc/string_utils.h"

namespace NUI
{
NWorld::IAdvMapTown *GetOpenMapTown(NWorld::IPlayer *player)
{
	if (!IsValid(player))
		return nullptr;
	NWorld::ITown *town = player->GetTown();
	if (!IsValid(town))
		return nullptr;
	NWorld::IAdvMapTown *mapTown = town->GetAdvMapTown();
	return IsValid(mapTown) ? mapTown : nullptr;
}

const NWorld::STownBuilding *FindBuilding(const NWorld::TTownBuildings &buildings, const nstl::string &key)
{
	const auto found = buildings.find(key);
	// Points into the caller's table, so it must not outlive that entry.
	return found == buildings.end() ? nullptr : &found->second;
}

nstl::wstring GetNextLevelName(const NWorld::STownBuilding &building)
{
	const int32_t count = static_cast<int32_t>(building.levelNames.size());
	if (count == 0)
		return nstl::wstring();
	// Names are zero-based, so nLevel already indexes the next one: level 1 gives index 1, the
	// second name. An unbuilt building that cannot rise gives -1, raised to 0 below.
	int32_t index = building.CanRaise() ? building.nLevel : building.nLevel - 1;
	if (index < 0)
		index = 0;
	if (index >= count)
		index = count - 1;
	return building.levelNames[static_cast<size_t>(index)];
}

nstl::wstring GetBuildingName(const NWorld::TTownBuildings &buildings, const nstl::string &key)
{
	const NWorld::STownBuilding *building = FindBuilding(buildings, key);
	if (building == nullptr || building->levelNames.empty())
		return NStr::ToWideString(key);
	const size_t built = building->nLevel > 0 ? static_cast<size_t>(building->nLevel) - 1 : 0;
	return building->levelNames[built < building->levelNames.size() ? built : building->levelNames.size() - 1];
}

NWorld::SResources GetNextLevelCost(const NWorld::STownBuilding &building)
{
	// A null price also ends up as zero.
	const NWorld::SResources *cost = building.CanRaise() ? building.GetNextLevelCost() : nullptr;
	return cost != nullptr ? *cost : NWorld::SResources::Zero;
}

nstl::wstring ToWideNumber(int64_t value)
{
	return NStr::ToWideString(nstl::string(std::to_string(value).c_str()));
}

nstl::wstring FormatGameDate(int32_t day)
{
	if (day < 0)
		day = 0;
	// Day 30 gives month 30 / 28 + 1 = 2, week 2 / 7 + 1 = 1 and weekday 30 % 7 + 1 = 3; day 336
	// is month 1 again.
	const int32_t month = day / 28 % 12 + 1;
	const int32_t week = day % 28 / 7 + 1;
	const int32_t weekDay = day % 7 + 1;
	nstl::wstring text = u"m:";
	text += ToWideNumber(month);
	text += u"/w:";
	text += ToWideNumber(week);
	text += u"/d:";
	text += ToWideNumber(weekDay);
	return text;
}

int32_t GetHallStatusPicture(int32_t status)
{
	switch (status)
	{
	case NWorld::IAdvMapTown::TOWN_BUILD_OK:
		return 0;
	case NWorld::IAdvMapTown::TOWN_BUILD_NO_BUILDING:
		return HALL_PICTURE_COMPLETE;
	case NWorld::IAdvMapTown::TOWN_BUILD_REQUIREMENTS:
		return HALL_PICTURE_REQUIREMENTS;
	case NWorld::IAdvMapTown::TOWN_BUILD_RESOURCES:
		return HALL_PICTURE_RESOURCES;
	// Any status not listed above counts as refused.
	default:
		return HALL_PICTURE_REFUSED;
	}
}
} // namespace NUI
