// The calendar's layout on the moon button: how many pips a day lights,
// where they stand, where the three cycle indicators go and which cell of
// the cycle texture they show, and the date of the tooltip.
#include <gtest/gtest.h>

#include "screens/adventure/calendar_layout.h"
#include "world/state/calendar_date.h"

namespace
{
nstl::wstring Wide(const char *text)
{
	nstl::wstring result;
	for (; *text; ++text)
		result.push_back(static_cast<char16_t>(*text));
	return result;
}

TEST(CalendarLayout, PipsLitByTheDayOfTheWeek)
{
	const struct
	{
		int32_t day, pips;
	} cases[] = {{-1, 0}, {-100, 0}, {0, 1}, {3, 4}, {6, 7}, {7, 1}, {13, 7}, {365, 2}};
	for (const auto &c : cases)
		EXPECT_EQ(NUI::GetDayPipCount(c.day), c.pips) << "day " << c.day;
}

TEST(CalendarLayout, PipsStandOnTheRingAndMoveWhenPressed)
{
	const int up[7][2] = {{945, 650}, {974, 664}, {981, 697}, {961, 722}, {928, 722}, {908, 697}, {915, 664}};
	const int pressed[7][2] = {{945, 653}, {972, 666}, {979, 696}, {960, 720}, {929, 720}, {910, 696}, {917, 666}};
	for (int i = 0; i < 7; ++i)
	{
		EXPECT_EQ(NUI::GetDayPipPosition(i, false), CVec2(up[i][0], up[i][1])) << "pip " << i;
		EXPECT_EQ(NUI::GetDayPipPosition(i, true), CVec2(pressed[i][0], pressed[i][1])) << "pip " << i;
	}
}

// The demo's moon button (900, 642)-(1000, 742) and its 96 x 36 cycle texture:
// cells of 12 x 12 on a ring of radius 10 round (944, 686), at -30, 90 and
// 210 degrees.
TEST(CalendarLayout, IndicatorsOnTheirRingShowTheirCycleColumn)
{
	const CTRect<float> button(900, 642, 1000, 742);
	const struct
	{
		int32_t indicator, position;
		int32_t x, y, sourceLeft, sourceTop;
	} cases[] = {{0, 0, 952, 681, 0, 0}, {1, 25, 944, 696, 24, 12}, {2, 79, 935, 681, 84, 24}, {0, 9, 952, 681, 0, 0}, {2, 10, 935, 681, 12, 24}};
	for (const auto &c : cases)
	{
		const NUI::SCalendarCell cell = NUI::GetCalendarIndicator(button, 96, 36, c.indicator, c.position);
		EXPECT_EQ(cell.width, 12);
		EXPECT_EQ(cell.height, 12);
		EXPECT_EQ(cell.x, c.x) << "indicator " << c.indicator;
		EXPECT_EQ(cell.y, c.y) << "indicator " << c.indicator;
		EXPECT_EQ(cell.sourceLeft, c.sourceLeft) << "position " << c.position;
		EXPECT_EQ(cell.sourceTop, c.sourceTop) << "indicator " << c.indicator;
	}
}

TEST(CalendarLayout, TooltipGivesMonthWeekAndDay)
{
	const nstl::wstring format = Wide("Month %d, week %d, day %d");
	const struct
	{
		int32_t day;
		const char *text;
	} cases[] = {{0, "Month 1, week 1, day 1"}, {365, "Month 2, week 1, day 2"}, {27, "Month 1, week 4, day 7"}, {28 * 12, "Month 1, week 1, day 1"},
		{28 * 11 + 20, "Month 12, week 3, day 7"}};
	for (const auto &c : cases)
		EXPECT_EQ(NUI::FormatCalendarTooltip(format, c.day), Wide(c.text)) << "day " << c.day;
}

// The format is data: only the first three "%d" are filled, "%%" is a
// percent sign, and anything else stays as written.
TEST(CalendarLayout, TooltipFormatIsNeverReadBeyondItsNumbers)
{
	const struct
	{
		const char *format, *text;
	} cases[] = {{"%d/%d/%d %d", "2/1/2 %d"}, {"%s %n %d%%", "%s %n 2%"}, {"no numbers", "no numbers"}, {"%", "%"}, {"%d%", "2%"}};
	for (const auto &c : cases)
		EXPECT_EQ(NUI::FormatCalendarTooltip(Wide(c.format), 365), Wide(c.text)) << c.format;
}

TEST(CalendarDate, MonthAndWeekTruncateTowardZero)
{
	static_assert(NWorld::GetMonthOfDay(365) == 2 && NWorld::GetWeekOfDay(365) == 1 && NWorld::GetDayOfWeek(365) == 2);
	const struct
	{
		int32_t day, month, week;
	} cases[] = {{0, 1, 1}, {6, 1, 1}, {7, 1, 2}, {27, 1, 4}, {28, 2, 1}, {335, 12, 4}, {336, 1, 1}, {-1, 1, 1}, {-29, 0, 1}};
	for (const auto &c : cases)
	{
		EXPECT_EQ(NWorld::GetMonthOfDay(c.day), c.month) << "day " << c.day;
		EXPECT_EQ(NWorld::GetWeekOfDay(c.day), c.week) << "day " << c.day;
	}
}
} // namespace
