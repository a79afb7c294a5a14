#pragma once
// The program's input system: the keyboard, the mouse and every attached
// game controller that SDL has a controller mapping for. SDL's event and
// controller subsystems are started here; the program's event loop keeps
// pumping and consuming the event queue.
#include "platform/input/input_device.h"

#include <memory>

namespace NPlatform
{
// Null when SDL's event subsystem cannot start (the reason goes to the
// debugger output). Without the controller subsystem the keyboard and mouse
// still work and no controller is reported.
std::shared_ptr<IInputSystem> CreateSdlInputSystem();
} // namespace NPlatform
