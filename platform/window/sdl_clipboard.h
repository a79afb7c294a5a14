#pragma once
// The clipboard of SDL's video subsystem (the X11 selection under a desktop
// or Xvfb), in UTF-8 on SDL's side. Usable while SDL video runs; the window
// system installs it when it starts.
#include "platform/clipboard.h"

namespace NPlatform
{
IClipboard *GetSdlClipboard();
} // namespace NPlatform
