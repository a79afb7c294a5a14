#pragma once
// Draws the calendar onto the moon button's rectangle: the pips of the days
// of the week gone by and the three cycle indicators.
#include <cstdint>

#include "misc/vectors.h"
#include "scene/records/surface_records.h"
#include "ui/window_interfaces.h"

namespace NUI
{
struct SCalendarState
{
	// -1 before the first day is read: no pips.
	int32_t day = -1;
	int32_t cyclePositions[3] = {0, 0, 0};
};

// The button's rectangle in virtual units; either texture may be null.
void DrawCalendarOn(IUIVisitor *visitor, const CTRect<float> &button, bool pressed, NDb::STexture *pip, NDb::STexture *cycle, const SCalendarState &state);
} // namespace NUI
