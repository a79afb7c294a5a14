#pragma once
// The device's screen-sized textures: render targets of the back buffer's
// depth-stencil size, found by their number. Each is made at its first
// request after the device's surfaces were made (nothing that never asks
// pays their video memory) and dropped at each release.
#include <cstdint>

namespace NGfx
{
class CTexture;

constexpr int32_t SCREEN_TEXTURE_COUNT = 2;

// The texture of that number; null outside 0 .. SCREEN_TEXTURE_COUNT - 1 or
// while the device has no surfaces.
CTexture *GetScreenTexture(int32_t number);
// Release before a reset or shutdown.
void ReleaseScreenTextures();
} // namespace NGfx
