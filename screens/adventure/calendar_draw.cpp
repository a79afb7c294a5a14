/*
 * Turns a calendar state into textured rectangles for the visitor: one pip for each day counted,
 * then one cell of the cycle texture for each indicator. Places and source cells come from the
 * layout functions in virtual units, and each rectangle is converted to screen units just before
 * it is drawn.
 */
#include "screens/adventure/calendar_draw.h"

#include "scene2d/rect_list.h"
#include "screens/adventure/calendar_layout.h"
#include "widgets/background.h"

namespace NUI
{
namespace
{
// The visitor's blend of textured rectangles.
constexpr int32_t CALENDAR_BLEND = 3;

// A rectangle in virtual units from the same-sized texels at (u, v), opaque white.
void DrawCell(IUIVisitor *visitor, NDb::STexture *texture, float x, float y, float w, float h, float u, float v)
{
	SRectList list;
	list.Add(x, y, w, h, u, v, u + w, v + h, 0xFFFFFFFFu);
	NWidgets::VirtualToScreenRects(&list);
	visitor->DrawElement(texture, CALENDAR_BLEND, list);
}
} // namespace

void DrawCalendarOn(IUIVisitor *visitor, const CTRect<float> &button, bool pressed, NDb::STexture *pip, NDb::STexture *cycle, const SCalendarState &state)
{
	if (visitor == nullptr)
		return;
	if (pip != nullptr)
	{
		// The pip is drawn at its texture's own size from texel (0, 0), so the whole picture
		// shows.
		const CVec2 size = NWidgets::GetTextureSize(pip);
		for (int32_t i = 0; i < GetDayPipCount(state.day); ++i)
		{
			const CVec2 at = GetDayPipPosition(i, pressed);
			DrawCell(visitor, pip, at.x, at.y, size.x, size.y, 0, 0);
		}
	}
	// Tested after the pips, so a missing cycle texture still leaves the days drawn.
	if (cycle == nullptr)
		return;
	const CVec2 size = NWidgets::GetTextureSize(cycle);
	for (int32_t indicator = 0; indicator < CALENDAR_INDICATORS; ++indicator)
	{
		const SCalendarCell cell =
			GetCalendarIndicator(button, static_cast<int32_t>(size.x), static_cast<int32_t>(size.y), indicator, state.cyclePositions[indicator]);
		DrawCell(visitor, cycle, static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.width), static_cast<float>(cell.height),
			static_cast<float>(cell.sourceLeft), static_cast<float>(cell.sourceTop));
	}
}
} // namespace NUI
