/*
 * Works out places, source cells and text for the calendar without drawing anything. The pips come
 * from two fixed tables, the indicators are computed from the button's rectangle and the texture's
 * size, and the tooltip is filled in from the day number.
 */
#include "screens/adventure/calendar_layout.h"

#include <cmath>
#include <numbers>
#include <string>

#include "world/state/calendar_date.h"

namespace NUI
{
namespace
{
struct SPipPlace
{
	int16_t x, y;
};
constexpr SPipPlace PIPS_UP[CALENDAR_PIPS] = {{945, 650}, {974, 664}, {981, 697}, {961, 722}, {928, 722}, {908, 697}, {915, 664}};
// Each place lies up to 3 units nearer the middle of the ring than its raised twin: pip 0 moves
// from y 650 to 653.
constexpr SPipPlace PIPS_PRESSED[CALENDAR_PIPS] = {{945, 653}, {972, 666}, {979, 696}, {960, 720}, {929, 720}, {910, 696}, {917, 666}};

void AppendNumber(nstl::wstring *text, int32_t value)
{
	const std::string digits = std::to_string(value);
	for (char c : digits)
		text->push_back(static_cast<char16_t>(c));
}
} // namespace

CVec2 GetDayPipPosition(int32_t pip, bool pressed)
{
	if (pip < 0 || pip >= CALENDAR_PIPS)
		return CVec2(0, 0);
	const SPipPlace &place = (pressed ? PIPS_PRESSED : PIPS_UP)[pip];
	return CVec2(place.x, place.y);
}

int32_t GetDayPipCount(int32_t day) { return day < 0 ? 0 : NWorld::GetDayOfWeek(day); }

SCalendarCell GetCalendarIndicator(const CTRect<float> &button, int32_t textureWidth, int32_t textureHeight, int32_t indicator, int32_t cyclePosition)
{
	SCalendarCell cell;
	cell.width = textureWidth / CALENDAR_CYCLE_COLUMNS;
	cell.height = textureHeight / CALENDAR_INDICATORS;
	const int32_t left = static_cast<int32_t>(button.left), top = static_cast<int32_t>(button.top);
	const int32_t right = static_cast<int32_t>(button.right), bottom = static_cast<int32_t>(button.bottom);
	const float radius = static_cast<float>(right - left) * 0.1f;
	const int32_t cx = (left + right) / 2 - cell.width / 2;
	const int32_t cy = (top + bottom) / 2 - cell.height / 2;
	// The indicators sit at -30, 90 and 210 degrees, a third of a turn apart. On a button from 0
	// to 100 with cells 32 wide the radius is 10 and cx is 34, so indicator 0 lands at x 42 (8.66
	// + 34, cut).
	const double angle = indicator * 2 * std::numbers::pi / 3 - std::numbers::pi / 6;
	cell.x = static_cast<int32_t>(std::cos(angle) * radius + cx);
	cell.y = static_cast<int32_t>(std::sin(angle) * radius + cy);
	// Whole division: positions 30 to 39 share column 3, and 0 to 79 stay within the 8 columns.
	cell.sourceLeft = cell.width * (cyclePosition / 10);
	cell.sourceTop = indicator * cell.height;
	return cell;
}

nstl::wstring FormatCalendarTooltip(const nstl::wstring &format, int32_t day)
{
	const int32_t values[3] = {NWorld::GetMonthOfDay(day), NWorld::GetWeekOfDay(day), NWorld::GetDayOfWeek(day)};
	int used = 0;
	nstl::wstring text;
	for (size_t i = 0; i < format.size(); ++i)
	{
		if (format[i] == u'%' && i + 1 < format.size())
		{
			if (format[i + 1] == u'%')
			{
				text.push_back(u'%');
				++i;
				continue;
			}
			// A fourth "%d" finds used at 3 and is copied as it stands.
			if (format[i + 1] == u'd' && used < 3)
			{
				AppendNumber(&text, values[used++]);
				++i;
				continue;
			}
		}
		text.push_back(format[i]);
	}
	return text;
}
} // namespace NUI
