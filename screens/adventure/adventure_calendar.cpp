// The calendar on the panel's moon button and the date in its tooltip.
#include "screens/adventure/adventure_screen.h"

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "screens/adventure/calendar_draw.h"
#include "screens/adventure/calendar_layout.h"
#include "screens/adventure/panel_windows.h"
#include "screens/base/ui_visitor.h"
#include "widgets/button_interfaces.h"

namespace NUI
{
namespace
{
// The texts' record of the tooltip's format.
constexpr int32_t CALENDAR_TOOLTIP_TEXT = 348;
} // namespace

// Paints the calendar over the rectangle of the moon window, so it follows that window's
// placement; without the window or a visitor nothing is drawn.
void CAdventureScreen::DrawCalendar(CUIVisitor *visitor)
{
	IWindow *moon = FindPanelWindow(*this, "IconMoon");
	if (visitor == nullptr || moon == nullptr)
		return;
	const CTRect<int32_t> placement = moon->GetPlacementRect();
	const CTRect<float> rect(static_cast<float>(placement.left), static_cast<float>(placement.top), static_cast<float>(placement.right),
		static_cast<float>(placement.bottom));
	// A moon window that is no button simply counts as not pressed.
	const NWidgets::IButton *button = dynamic_cast<const NWidgets::IButton *>(moon);
	SCalendarState state;
	state.day = currentDay;
	// Without a valid world each indicator stands at 0 and the cycle texture is withheld below,
	// while the day is still passed on.
	for (int32_t indicator = 0; indicator < CALENDAR_INDICATORS; ++indicator)
		state.cyclePositions[indicator] = IsValid(world) ? world->GetCyclePosition(indicator) : 0;
	DrawCalendarOn(visitor, rect, button != nullptr && button->IsPressedState(), dayPipTexture.GetPtr(), IsValid(world) ? cycleTexture.GetPtr() : nullptr, state);
}

// The database text serves as the format into which the current day is put; if the record is
// absent, no tooltip appears.
void CAdventureScreen::ShowCalendarTooltip(const CVec2 &point)
{
	const NDb::SText *format = NDb::Get<NDb::SText>(CALENDAR_TOOLTIP_TEXT);
	if (format == nullptr)
		return;
	ShowTooltipText(FormatCalendarTooltip(format->wszText, currentDay), point);
}
} // namespace NUI
