#pragma once
// Where the calendar on the panel's moon button draws: the seven day pips on
// a ring (a pressed button shifts them with its picture), and the three
// indicators of the world's cycles, each a cell of a texture of 8 columns (the
// cycle position in steps of 10) by 3 rows (one row an indicator). All in
// virtual-screen units.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/vectors.h"

namespace NUI
{
constexpr int32_t CALENDAR_PIPS = 7;
constexpr int32_t CALENDAR_INDICATORS = 3;
constexpr int32_t CALENDAR_CYCLE_COLUMNS = 8;

// The top-left corner of pip 0 to 6.
CVec2 GetDayPipPosition(int32_t pip, bool pressed);
// How many pips a day number lights: none before the first day is read
// (negative), else the day of the week.
int32_t GetDayPipCount(int32_t day);

struct SCalendarCell
{
	int32_t x = 0, y = 0, width = 0, height = 0;
	int32_t sourceLeft = 0, sourceTop = 0;
};
// Indicator 0 to 2 on a button of the rectangle, from a cycle texture of the
// size, at the cycle's position.
SCalendarCell GetCalendarIndicator(const CTRect<float> &button, int32_t textureWidth, int32_t textureHeight, int32_t indicator, int32_t cyclePosition);

// The tooltip of a day: the format with its first three "%d" replaced by the
// month, the week and the day of the week, in this order ("%%" gives "%").
// The format comes from the resource database, so nothing else in it is read
// as a conversion: it is never handed to printf.
nstl::wstring FormatCalendarTooltip(const nstl::wstring &format, int32_t day);
} // namespace NUI
