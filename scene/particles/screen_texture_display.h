#pragma once
// Showing one of the device's screen-sized textures over a rectangle of the
// screen: as it is (mode 0 and any mode but 1 and 2), alpha blended (mode 1),
// or its alpha channel as grey (mode 2).
#include <cstdint>

#include "misc/vectors.h"

namespace NGfx
{
class CTexture;
}

namespace NGScene
{
enum EScreenTextureMode : int32_t
{
	SCREEN_TEXTURE_OPAQUE = 0,
	SCREEN_TEXTURE_BLENDED = 1,
	SCREEN_TEXTURE_ALPHA = 2,
};

// Draws the whole texture over the rectangle (screen units of the current
// mode), stencil off; a null or dead texture draws nothing.
void ShowScreenTexture(const CTRect<float> &rect, int32_t mode, NGfx::CTexture *texture);
} // namespace NGScene
