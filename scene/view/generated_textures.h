#pragma once
// Small textures the passes make for themselves on first use and make again
// after a device reset destroyed them: a 1 x 1 black map for drawing without
// shadows, a 1 x 1 white texture, a normalisation cube (each texel holds the
// unit direction it stands for) and the fog table, a 256 x 256 lookup of
// the fog by height (columns) and distance (rows).
#include <cstdint>
#include <vector>

#include "gfx/texture.h"

namespace NGScene
{
// The fog's sixteen floats: 0 the distance over which the distance fog
// halves what is left, 1-3 its colour, 4 the top of the height fog, 5 the
// height fog's density scale, 6-8 its colour, 9 the eye height, 10-13
// unused, 14 the distance where the distance fog starts, 15 the height below
// which the height fog has full density.
struct SFogParameters
{
	float f[16] = {};
};
// Whether a table made from one record serves the other (10 to 13 are not
// compared, 9 with a tolerance of 0.1).
bool IsSameFogTable(const SFogParameters &a, const SFogParameters &b);
// The table's ARGB texels, row by row (256 x 256).
std::vector<uint32_t> BuildFogTable(const SFogParameters &fog);

constexpr int32_t NORMALISATION_CUBE_SIZE = 128;
// One face's ARGB texels; the dither generator state runs on through *state.
std::vector<uint32_t> BuildNormalisationFace(int32_t face, uint32_t *state);
constexpr uint32_t NORMALISATION_DITHER_START = 0x0165DEF1u;

NGfx::CTexture *GetNoShadowTexture();
// 1 x 1: nothing nearer the sun (alpha 0) and full cloud light (white); the
// lit particles read it when shadows are off.
NGfx::CTexture *GetNoCasterTexture();
NGfx::CTexture *GetWhiteTexture();
NGfx::CCubeTexture *GetNormalisationCube();
// The table of the record, rebuilt only when the record differs.
NGfx::CTexture *GetFogTable(const SFogParameters &fog);
} // namespace NGScene
