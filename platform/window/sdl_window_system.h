#pragma once
// The game window over SDL2. Starting the window system starts SDL's video
// subsystem with the driver SDL picks (X11 under a desktop or Xvfb; the
// SDL_VIDEODRIVER variable can ask for "offscreen" or "dummy" where there is
// no display). The window's handle is its SDL_Window.
#include <memory>

#include "platform/window_system.h"

namespace NPlatform
{
// Null when SDL's video cannot start; the reason goes to the debugger output.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem();
} // namespace NPlatform
