#pragma once
// Showing one of the device's screen-sized textures over a rectangle of the
// screen: as it is (mode 0 and any mode but 1 and 2), alpha blended (mode 1),
// or its alpha channel as grey (mode 2).
#include <cstdint>

#include "misc/vectors.h"

namespace NGScene
{
enum EScreenTextureMode : int32_t
{
	SCREEN_TEXTURE_OPAQUE = 0,
	SCREEN_TEXTURE_BLENDED = 1,
	SCREEN_TEXTURE_ALPHA = 2,
};

// Draws the whole screen texture of that number over the rectangle (screen
// units of the current mode), stencil off; a number the device has no
// texture for draws nothing.
void ShowScreenTexture(const CTRect<float> &rect, int32_t mode, int32_t number);
} // namespace NGScene
