#pragma once
// The fill-rate view's overlay: after the overdraw pass the stencil holds,
// per pixel, how many elements were drawn there; the overlay paints every
// pixel in the colour of its count (dark blue for none, through cyan, green
// and yellow to red, magenta from 19 on).
#include <cstdint>

#include "gfx/render_context.h"
#include "misc/vectors.h"

namespace NGScene
{
constexpr int32_t FILL_RATE_COLOURS = 20;
// The colour of a count (19 and more share the last), alpha 1.
CVec4 GetFillRateColour(int32_t count);
void DrawFillRateOverlay(NGfx::SRenderContext &context);
} // namespace NGScene
