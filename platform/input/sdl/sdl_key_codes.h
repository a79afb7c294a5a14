#pragma once
// The game numbers its keys by the classic PC keyboard codes (1 Esc, 30 A,
// 200 Up...); SDL names physical keys by USB scancode. One table maps both ways.
#include <SDL2/SDL_scancode.h>
#include <cstdint>

namespace NPlatform
{
// 0 for a scancode the game has no key code for.
uint8_t KeyCodeFromScancode(SDL_Scancode scancode);
// SDL_SCANCODE_UNKNOWN for a key code no SDL key produces.
SDL_Scancode ScancodeFromKeyCode(uint8_t keyCode);
} // namespace NPlatform
