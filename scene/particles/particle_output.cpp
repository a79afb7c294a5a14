#include "scene/particles/particle_output.h"

namespace NGScene
{
void SetupLightCursors(float a, float b, int32_t w, int32_t h, bool stepping, SParticleLightCursor *running, SParticleLightCursor *fixed)
{
	const int32_t cx = 65536 / (w > 0 ? w : 1);
	const int32_t cy = 65536 / (h > 0 ? h : 1);
	SParticleLightCursor c;
	c.blockWidth = a;
	c.blockHeight = b;
	// The first corner lies 4 units before the first texel centre.
	c.x = static_cast<int16_t>(cx / 2 + 32764);
	c.y = static_cast<int16_t>(cy / 2 + 32764);
	c.du = static_cast<int16_t>(cx * static_cast<int32_t>(a - 1) + 8);
	c.dv = static_cast<int16_t>(cy * static_cast<int32_t>(b - 1) + 8);
	c.blockStepX = static_cast<int16_t>(static_cast<int32_t>(a) * cx);
	c.blockStepY = static_cast<int16_t>(static_cast<int32_t>(b) * cy);
	c.wrapX = c.x;
	c.stepX = stepping ? c.blockStepX : 0;
	c.stepY = stepping ? c.blockStepY : 0;
	// The fixed cursor keeps block 0.
	*fixed = c;
	fixed->stepX = 0;
	fixed->stepY = 0;
	// The running cursor starts one block on.
	c.x = static_cast<int16_t>(c.x + c.blockStepX);
	if (c.x == c.wrapX)
		c.y = static_cast<int16_t>(c.y + c.blockStepY);
	*running = c;
}
} // namespace NGScene
