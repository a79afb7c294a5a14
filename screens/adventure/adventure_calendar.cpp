// The calendar on the panel's moon button: a pip for each day of the week
// gone by, the three indicators of the world's cycles, and the date in the
// button's tooltip.
#include "screens/adventure/adventure_screen.h"

#include "fileio/resource_db.h"
#include "scene/records/surface_records.h"
#include "scene2d/rect_list.h"
#include "screens/adventure/calendar_layout.h"
#include "screens/adventure/panel_windows.h"
#include "screens/base/ui_visitor.h"
#include "ui/virtual_screen.h"
#include "fileio/text_records.h"
#include "widgets/background.h"
#include "widgets/button_interfaces.h"

namespace NUI
{
namespace
{
// The texts' record of the tooltip's format.
constexpr int32_t CALENDAR_TOOLTIP_TEXT = 348;
// The visitor's blend of textured rectangles.
constexpr int32_t CALENDAR_BLEND = 3;

// A rectangle in virtual units from a texture's texels, opaque white.
void DrawCell(IUIVisitor *visitor, NDb::STexture *texture, float x, float y, float w, float h, float u, float v)
{
	SRectList list;
	list.Add(x, y, w, h, u, v, u + w, v + h, 0xFFFFFFFFu);
	NWidgets::VirtualToScreenRects(&list);
	visitor->DrawElement(texture, CALENDAR_BLEND, list);
}
} // namespace

void CAdventureScreen::DrawCalendar(CUIVisitor *visitor)
{
	IWindow *moon = FindPanelWindow(*this, "IconMoon");
	if (visitor == nullptr || moon == nullptr)
		return;
	const CTRect<int32_t> placement = moon->GetPlacementRect();
	const CTRect<float> rect(static_cast<float>(placement.left), static_cast<float>(placement.top), static_cast<float>(placement.right),
		static_cast<float>(placement.bottom));
	const NWidgets::IButton *button = dynamic_cast<const NWidgets::IButton *>(moon);
	const bool pressed = button != nullptr && button->IsPressedState();

	if (dayPipTexture)
	{
		const CVec2 size = NWidgets::GetTextureSize(dayPipTexture.GetPtr());
		for (int32_t pip = 0; pip < GetDayPipCount(currentDay); ++pip)
		{
			const CVec2 at = GetDayPipPosition(pip, pressed);
			DrawCell(visitor, dayPipTexture.GetPtr(), at.x, at.y, size.x, size.y, 0, 0);
		}
	}
	if (cycleTexture && IsValid(world))
	{
		const CVec2 size = NWidgets::GetTextureSize(cycleTexture.GetPtr());
		for (int32_t indicator = 0; indicator < CALENDAR_INDICATORS; ++indicator)
		{
			const SCalendarCell cell = GetCalendarIndicator(rect, static_cast<int32_t>(size.x), static_cast<int32_t>(size.y), indicator,
				world->GetCyclePosition(indicator));
			DrawCell(visitor, cycleTexture.GetPtr(), static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.width),
				static_cast<float>(cell.height), static_cast<float>(cell.sourceLeft), static_cast<float>(cell.sourceTop));
		}
	}
}

void CAdventureScreen::ShowCalendarTooltip(const CVec2 &point)
{
	const NDb::SText *format = NDb::Get<NDb::SText>(CALENDAR_TOOLTIP_TEXT);
	if (format == nullptr)
		return;
	ShowTooltipText(FormatCalendarTooltip(format->wszText, currentDay), point);
}
} // namespace NUI
