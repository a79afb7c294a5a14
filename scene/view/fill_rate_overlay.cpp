/*
 * Turns a count into a colour and paints the target with those colours. The overlay draws one
 * large rectangle per table entry and lets the stencil test choose its pixels, so the counts must
 * already stand in the stencil when it is called. The stencil goes back to mode 0 at the end.
 */
#include "scene/view/fill_rate_overlay.h"

#include <algorithm>

#include "gfx/device_state.h"
#include "gfx/quads_renderer.h"

namespace NGScene
{
namespace
{
constexpr float THIRD = 1.0f / 3.0f;
constexpr float TWO_THIRDS = 2.0f / 3.0f;
const CVec3 FILL_RATE_TABLE[FILL_RATE_COLOURS] = {
	CVec3(0, 0, THIRD), CVec3(0, 0, TWO_THIRDS), CVec3(0, 0, 1), CVec3(0, THIRD, 1), CVec3(0, TWO_THIRDS, 1),
	CVec3(0, 1, 1), CVec3(0, 1, TWO_THIRDS), CVec3(0, 1, THIRD), CVec3(0, 1, 0), CVec3(THIRD, 1, 0),
	CVec3(TWO_THIRDS, 1, 0), CVec3(1, 1, 0), CVec3(1, TWO_THIRDS, 0), CVec3(1, 127.0f / 255.0f, 0), CVec3(1, THIRD, 0),
	CVec3(1, 0, 0), CVec3(1, 0, 42.0f / 255.0f), CVec3(1, 0, THIRD), CVec3(1, 0, TWO_THIRDS), CVec3(1, 0, 1),
};
// Stencil modes: pass where the stencil equals the reference, and where the reference is less than the stencil.
constexpr int32_t STENCIL_EQUAL = 5;
constexpr int32_t STENCIL_ABOVE = 11;
constexpr float OVERLAY_SIZE = 1000.0f;
} // namespace

CVec4 GetFillRateColour(int32_t count)
{
	// Counts outside the table take its nearest end: -3 gives entry 0 and 25 gives entry 19.
	const CVec3 &c = FILL_RATE_TABLE[std::clamp(count, 0, FILL_RATE_COLOURS - 1)];
	return CVec4(c.x, c.y, c.z, 1.0f);
}

void DrawFillRateOverlay(NGfx::SRenderContext &context)
{
	context.SetBlendMode(0);
	for (int32_t i = 0; i < FILL_RATE_COLOURS; ++i)
	{
		// Entries 0 to 18 match one count each; the last tests 18 < stencil, so 19 and above share
		// it.
		if (i < FILL_RATE_COLOURS - 1)
			context.SetStencil(STENCIL_EQUAL, i, -1);
		else
			context.SetStencil(STENCIL_ABOVE, FILL_RATE_COLOURS - 2, -1);
		const CVec4 c = GetFillRateColour(i);
		NGfx::C2DQuadsRenderer renderer;
		renderer.BeginBatch(context, CVec2(OVERLAY_SIZE, OVERLAY_SIZE), 0);
		renderer.AddRect(CTRect<float>(0, 0, OVERLAY_SIZE, OVERLAY_SIZE), nullptr, CTRect<float>(0, 0, 0, 0), NGfx::PackColor(c), 1.0f);
	}
	context.SetStencil(0, 0, -1);
}
} // namespace NGScene
