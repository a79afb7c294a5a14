#pragma once
// Turns SDL's events into the game window's messages, in the order and with
// the parameters the window procedure expects: activation as an
// application-activation message and a window-activation message, keys with
// their repeat and state flags (keys with Alt held, and F10, as system keys),
// typed text as one character message per byte of the system code page
// (Return, Backspace, Tab, Escape and Ctrl+letter give their control
// characters as well), the left and right mouse buttons with every second
// click of a series as a double click, and the wheel in notches of 120.
#include <SDL2/SDL_events.h>
#include <vector>

#include "platform/window_messages.h"

namespace NPlatform
{
class CSdlMessageTranslator
{
public:
	// Appends the messages for one event; events of no interest add none.
	void Translate(const SDL_Event &event, std::vector<SWindowMessage> *out);

private:
	void TranslateKey(const SDL_KeyboardEvent &key, bool down, std::vector<SWindowMessage> *out) const;
	void TranslateText(const char *utf8, std::vector<SWindowMessage> *out) const;
	void TranslateButton(const SDL_MouseButtonEvent &button, bool down, std::vector<SWindowMessage> *out);
	void TranslateWindowEvent(const SDL_WindowEvent &window, std::vector<SWindowMessage> *out) const;
	// Mouse buttons held (as tracked from button events) and Shift and Ctrl.
	uint32_t GetKeyState() const;

	uint32_t buttonsHeld = 0;
};
} // namespace NPlatform
