#pragma once
// The full-screen picture shown while a screen is slow to build: put on the
// display at once, so that it stays there during the long operation after.
#include "fileio/value_nodes.h"
#include "gfx/texture.h"

namespace NUI
{
// The record of the picture shown when the caller gives none.
constexpr int32_t LOADING_PICTURE_RECORD = 1558;

// Clears the screen to black and draws the picture (the given texture when it
// is alive, else the loading picture's record) over the whole screen, then
// presents the frame. Without either the black frame is still presented.
void ShowLoadingPicture(CPtrFuncBase<NGfx::CTexture> *picture);
} // namespace NUI
