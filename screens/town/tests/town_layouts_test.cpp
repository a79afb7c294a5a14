// What the town's screens compute without a screen: the game date, the name
// and price of a building's next level, the hall's status pictures and its
// grid, the building window's price rows and requirement line, and the mage
// guild's spells by level with the places they fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/string_utils.h"
#include "screens/town/building_info_window.h"
#include "screens/town/mage_guild.h"
#include "screens/town/town_hall.h"
#include "screens/town/town_texts.h"

namespace
{
using namespace NUI;

// Brings the wide text the town code returns down to std::string, so that the tests can compare it
// with plain literals and a failure prints readably. The result owns its characters, so it
// outlives the local narrow string it is built from.
std::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	NStr::ToNarrow(narrow, text);
	return narrow.c_str();
}

TEST(TownTexts, GameDateCountsFourWeekMonthsAndWrapsAfterTwelve)
{
	// Days count from zero. Day 27 is 3 * 7 + 6, the seventh day of week four, and day 28 opens
	// month two. Day 336 is 12 * 28, so the month starts again at 1 and the text carries no year.
	const struct
	{
		int32_t day;
		const char *text;
	} cases[] = {{0, "m:1/w:1/d:1"}, {6, "m:1/w:1/d:7"}, {7, "m:1/w:2/d:1"}, {27, "m:1/w:4/d:7"}, {28, "m:2/w:1/d:1"},
		{335, "m:12/w:4/d:7"}, {336, "m:1/w:1/d:1"}};
	for (const auto &c : cases)
		EXPECT_EQ(Narrow(FormatGameDate(c.day)), c.text) << "day " << c.day;
}

// Makes a building whose level i has the name "Level i" and costs 1000 * i gold plus i of the
// first resource. Both lists start at index 0, so the data of level i lies at i - 1, and nLevel is
// also the index of the next level.
NWorld::STownBuilding Building(int32_t level, int32_t maxLevel)
{
	NWorld::STownBuilding building;
	building.nLevel = level;
	building.nMaxLevel = maxLevel;
	for (int32_t i = 1; i <= maxLevel; ++i)
	{
		building.levelNames.push_back(NStr::ToWideString(nstl::string(("Level " + std::to_string(i)).c_str())));
		building.levelCosts.push_back(NWorld::SResources(i, 0, 0, 0, 0, 0, 1000 * i));
	}
	return building;
}

TEST(TownTexts, NextLevelNameAndPriceAndTheLastLevelOfACompleteBuilding)
{
	const NWorld::STownBuilding unbuilt = Building(0, 3);
	EXPECT_EQ(Narrow(GetNextLevelName(unbuilt)), "Level 1");
	EXPECT_EQ(GetNextLevelCost(unbuilt).nGold, 1000);
	const NWorld::STownBuilding half = Building(2, 3);
	EXPECT_EQ(Narrow(GetNextLevelName(half)), "Level 3");
	EXPECT_EQ(GetNextLevelCost(half).nGold, 3000);
	// With nothing left to build the name stays on the last level while the price drops to zero,
	// so an index of nLevel, here 3, must never reach the lists of three.
	const NWorld::STownBuilding complete = Building(3, 3);
	EXPECT_EQ(Narrow(GetNextLevelName(complete)), "Level 3");
	EXPECT_TRUE(GetNextLevelCost(complete).IsZero());
	// A building without any level names gives an empty text.
	EXPECT_TRUE(GetNextLevelName(NWorld::STownBuilding()).empty());
}

TEST(TownHallLayout, StatusPicturesByAnswer)
{
	// Indexed by status, 0 to 8; the loop bound below must match the length of this table. Status
	// 0 has no picture, and 1 and 5 to 8 share the refused one.
	const int32_t expected[] = {0, HALL_PICTURE_REFUSED, HALL_PICTURE_COMPLETE, HALL_PICTURE_REQUIREMENTS, HALL_PICTURE_RESOURCES,
		HALL_PICTURE_REFUSED, HALL_PICTURE_REFUSED, HALL_PICTURE_REFUSED, HALL_PICTURE_REFUSED};
	for (int32_t status = 0; status < 9; ++status)
		EXPECT_EQ(GetHallStatusPicture(status), expected[status]) << "status " << status;
}

TEST(TownHallLayout, ElevenEntriesMakeRowsOfFiveFiveAndOne)
{
	const float w = 150;
	const float h = 60;
	std::vector<int> perRow(3, 0);
	for (int32_t i = 0; i < 11; ++i)
	{
		const CVec2 at = GetHallEntryPosition(i, w, h);
		// Undoes the grid: rows start at 50 and lie h + 20 = 80 apart. The cast drops the
		// fraction, so this checks the row an entry falls in, not its exact height.
		const int row = static_cast<int>((at.y - 50) / (h + 20));
		// Both checks must stop the test, because row indexes the three counters next.
		ASSERT_GE(row, 0);
		ASSERT_LT(row, 3);
		++perRow[static_cast<size_t>(row)];
		// Columns are 180 apart from 60 on: entry 7 is column 2, at 420. Entry 10, alone in its
		// row, stands at 60 and is not centred.
		EXPECT_FLOAT_EQ(at.x, static_cast<float>(i % 5) * (w + 30) + 60);
	}
	EXPECT_EQ(perRow, (std::vector<int>{5, 5, 1}));
}

TEST(BuildingInfoLayout, OnlyGoldIsOneIconCentredInTheFirstRow)
{
	const std::vector<SPricePlace> places = [] {
		const nstl::vector<SPricePlace> made = LayoutPrice(NWorld::SResources(0, 0, 0, 0, 0, 0, 2500), 48, 48, 420, 300);
		return std::vector<SPricePlace>(made.begin(), made.end());
	}();
	ASSERT_EQ(places.size(), 1u);
	EXPECT_EQ(places[0].nResource, 6);
	// An icon of 48 and a gap of 10 make a step of 58; the gap after the last icon does not count,
	// hence the + 10. One icon starts at 186.
	EXPECT_EQ(places[0].nX, (420 - 58 + 10) / 2);
	EXPECT_EQ(places[0].nY, 150 + 20);
}

TEST(BuildingInfoLayout, AllSevenAmountsMakeThreeThenFourInTheirOrder)
{
	const nstl::vector<SPricePlace> places = LayoutPrice(NWorld::SResources(1, 2, 3, 4, 5, 6, 7), 48, 48, 420, 300);
	ASSERT_EQ(places.size(), 7u);
	// Gold, index 6, comes first and the others keep their own order.
	const int order[] = {6, 0, 1, 2, 3, 4, 5};
	for (size_t i = 0; i < 7; ++i)
	{
		EXPECT_EQ(places[i].nResource, order[i]);
		const bool first = i < 3;
		const int32_t inRow = first ? static_cast<int32_t>(i) : static_cast<int32_t>(i) - 3;
		const int32_t count = first ? 3 : 4;
		// Each row is centred by its own count: three icons start at 128, four at 99.
		EXPECT_EQ(places[i].nX, (420 - 58 * count + 10) / 2 + inRow * 58) << i;
		EXPECT_EQ(places[i].nY, first ? 170 : 150 + 48 + 40) << i;
	}
	// Four or five amounts: two in the first row.
	const nstl::vector<SPricePlace> four = LayoutPrice(NWorld::SResources(1, 1, 0, 0, 0, 1, 1), 48, 48, 420, 300);
	// Amounts of zero take no place, so only four of the seven resources appear.
	ASSERT_EQ(four.size(), 4u);
	EXPECT_EQ(four[1].nY, 170);
	EXPECT_EQ(four[2].nY, 238);
}

TEST(BuildingInfoLayout, RequirementsNameTheBuildingsJoinedWithoutSpacesUnderTheCentreTag)
{
	NWorld::TTownBuildings buildings;
	NWorld::STownBuilding fort;
	fort.nLevel = 1;
	fort.nMaxLevel = 3;
	fort.levelNames.push_back(u"Fort");
	fort.levelNames.push_back(u"Keep");
	fort.levelNames.push_back(u"Castle");
	buildings["fort"] = fort;
	NWorld::STownBuilding pit;
	pit.nMaxLevel = 1;
	pit.levelNames.push_back(u"Cinder Pit");
	buildings["cinderpit"] = pit;
	// Without keys the opening words still stand.
	EXPECT_EQ(Narrow(FormatRequirements({}, buildings)), "<center>Requires: ");
	nstl::vector<nstl::string> keys;
	keys.push_back("cinderpit");
	keys.push_back("fort");
	// The built fort by its level's name, the pit not yet built by its first.
	EXPECT_EQ(Narrow(FormatRequirements(keys, buildings)), "<center>Requires: Cinder Pit,Fort");
	// A key the table does not know is shown as it stands, also when it looks like a format.
	keys.clear();
	// Were the key used as the format itself, %s and %n would read arguments that do not exist.
	keys.push_back("%s%n");
	EXPECT_EQ(Narrow(FormatRequirements(keys, buildings)), "<center>Requires: %s%n");
}

TEST(MageGuildSpells, SpellsByLevel)
{
	const struct
	{
		// The lists grow up to level 5, which adds spell 2; level 6 is expected to give the list
		// of level 4 again.
		int32_t level;
		std::vector<int32_t> spells;
	} cases[] = {{0, {}}, {1, {5, 7, 9}}, {2, {5, 7, 9, 4, 10}}, {3, {5, 7, 9, 4, 10, 11}}, {4, {5, 7, 9, 4, 10, 11, 6, 8}},
		{5, {5, 7, 9, 4, 10, 11, 6, 8, 2}}, {6, {5, 7, 9, 4, 10, 11, 6, 8}}};
	for (const auto &c : cases)
	{
		const nstl::vector<int32_t> spells = GetGuildSpellRecords(c.level);
		EXPECT_EQ(std::vector<int32_t>(spells.begin(), spells.end()), c.spells) << "level " << c.level;
	}
}

TEST(MageGuildSpells, TwentyPlacesInTheirOrderOfFilling)
{
	const nstl::vector<nstl::string> names = GetGuildPlaceNames();
	ASSERT_EQ(names.size(), 20u);
	// Only the places where a group begins or ends are checked, so a place added or moved shifts
	// these indices.
	EXPECT_STREQ(names[0].c_str(), "under_table1");
	EXPECT_STREQ(names[5].c_str(), "under_table6");
	EXPECT_STREQ(names[6].c_str(), "shelf1");
	EXPECT_STREQ(names[11].c_str(), "arc1");
	EXPECT_STREQ(names[14].c_str(), "case1");
	EXPECT_STREQ(names[18].c_str(), "on_table1");
	EXPECT_STREQ(names[19].c_str(), "on_table2");
}
} // namespace
