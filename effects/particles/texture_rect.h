#pragma once
// The texture rectangle a particle quad samples: where a texture node's
// image lies in the transparent texture page, inset by half a texel, as
// int16 coordinates with 11 fractional bits in corner order (left, top),
// (right, top), (right, bottom), (left, bottom). All zero when the node has
// no texture or its texture lies outside that page.
#include "fileio/value_nodes.h"
#include "scene/particles/particle_output.h"

namespace NGScene
{
struct SParticleRect
{
	SQuadUV corners[4];
};

SParticleRect GetParticleTextureRect(CVersioningBase *textureNode, float inset = 0.5f);
} // namespace NGScene
