#pragma once
// Virtual-key codes (the codes of key messages: 'A'-'Z', '0'-'9', 0x70 F1...)
// for SDL's physical keys, laid out as on a US keyboard.
#include <SDL2/SDL_scancode.h>
#include <cstdint>

namespace NPlatform
{
// 0 for a key that has no virtual-key code.
uint32_t VirtualKeyFromScancode(SDL_Scancode scancode);
} // namespace NPlatform
