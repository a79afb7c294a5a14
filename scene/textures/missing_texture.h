#pragma once
// The missing-texture pattern: 128 x 128 opaque texels, white where bit 2 of
// both the row and the column is clear, black elsewhere (4 x 4 white squares
// every 8 texels on black). What a texture shows when its file is missing or
// damaged.
#include <cstdint>

#include "gfx/texture.h"

namespace NGScene
{
constexpr int32_t MISSING_TEXTURE_SIZE = 128;

uint32_t GetMissingTexel(int32_t row, int32_t column);
// A 128 x 128 one-level A8R8G8B8 texture of its own (clamped) with the pattern.
CObj<NGfx::CTexture> MakeMissingTexture();
// A 128-texel one-level A8R8G8B8 cube texture with the pattern on every face.
CObj<NGfx::CCubeTexture> MakeMissingCubeTexture();
} // namespace NGScene
