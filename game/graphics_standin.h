#pragma once
// What the program's entry needs of the graphics device until the device
// layer exists: the device "opens" on the game window, the mode set brings
// the window to the desktop's size, and a presented frame is the window
// filled with one colour, shown at most 60 times a second. "gfx_autodetect"
// names the video driver. Gamma and device resets have nothing to act on.
#include "main/program_entry.h"

namespace NGfxStandIn
{
bool Init(void *window);
bool SetMode(bool apply, SDisplayMode *mode);
void CheckWindowSize();
void UpdateGamma(bool active);
void Shutdown();
// Ends the frame and shows it.
void PresentFrame();
// Registers "gfx_autodetect".
void RegisterCommands();
} // namespace NGfxStandIn
