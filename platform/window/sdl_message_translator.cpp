/*
 * Turns one SDL event into zero or more window messages appended to the caller's list. Quit,
 * motion and wheel are answered in place; key, text, button and window events go to their own
 * methods. The mask of held buttons is the one state kept between events: TranslateButton updates
 * it and GetKeyState joins it with SDL's current Shift and Ctrl, so button events must arrive in
 * order.
 */
#include "platform/window/sdl_message_translator.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/input/sdl/sdl_key_codes.h"
#include "platform/window/sdl_virtual_keys.h"

namespace NPlatform
{
namespace
{
// Key codes of extended keys carry this bit; the rest is the scan code.
constexpr uint8_t EXTENDED_KEY_CODE_BIT = 0x80;

// Puts a repeat count of 1 in the low word and the seven-bit scan code from bit 16 up. Key code
// 0x9C, for example, gives 0x001C0001 plus the extended flag.
uint32_t MakeKeyFlags(SDL_Scancode scancode, bool altHeld)
{
	const uint8_t keyCode = KeyCodeFromScancode(scancode);
	uint32_t flags = 1 | (static_cast<uint32_t>(keyCode & ~EXTENDED_KEY_CODE_BIT) << 16);
	if (keyCode & EXTENDED_KEY_CODE_BIT)
		flags |= KEY_FLAG_EXTENDED;
	if (altHeld)
		flags |= KEY_FLAG_ALT;
	return flags;
}

// The character a key types by itself where SDL reports no text for it.
uint32_t GetControlCharacter(uint32_t virtualKey, bool ctrlHeld)
{
	switch (virtualKey)
	{
	case VIRTUAL_KEY_BACK:
	case VIRTUAL_KEY_TAB:
	case VIRTUAL_KEY_RETURN:
	case VIRTUAL_KEY_ESCAPE:
		return virtualKey;
	default:
		break;
	}
	// Letters have their upper-case codes here whatever Shift does, so Ctrl+A gives 1 and Ctrl+Z
	// gives 26.
	if (ctrlHeld && virtualKey >= 'A' && virtualKey <= 'Z')
		return virtualKey - 'A' + 1;
	return 0;
}

// A button without a flag gives 0, which leaves the mask of held buttons unchanged.
uint32_t ButtonFlag(uint8_t button)
{
	switch (button)
	{
	case SDL_BUTTON_LEFT:
		return KEY_STATE_LBUTTON;
	case SDL_BUTTON_RIGHT:
		return KEY_STATE_RBUTTON;
	case SDL_BUTTON_MIDDLE:
		return KEY_STATE_MBUTTON;
	default:
		return 0;
	}
}
} // namespace

void CSdlMessageTranslator::Translate(const SDL_Event &event, std::vector<SWindowMessage> *out)
{
	switch (event.type)
	{
	case SDL_QUIT:
		out->push_back({WINDOW_MSG_QUIT, 0, 0});
		break;
	case SDL_WINDOWEVENT:
		TranslateWindowEvent(event.window, out);
		break;
	case SDL_KEYDOWN:
		TranslateKey(event.key, true, out);
		break;
	case SDL_KEYUP:
		TranslateKey(event.key, false, out);
		break;
	case SDL_TEXTINPUT:
		TranslateText(event.text.text, out);
		break;
	case SDL_MOUSEMOTION:
		out->push_back({WINDOW_MSG_MOUSEMOVE, GetKeyState(), PackWords(event.motion.x, event.motion.y)});
		break;
	case SDL_MOUSEBUTTONDOWN:
		TranslateButton(event.button, true, out);
		break;
	case SDL_MOUSEBUTTONUP:
		TranslateButton(event.button, false, out);
		break;
	case SDL_MOUSEWHEEL:
	{
		int32_t notches = event.wheel.y;
		if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
			notches = -notches;
		// A purely sideways scroll has no vertical notches and adds no message.
		if (notches == 0)
			break;
		int x = 0;
		int y = 0;
		// The wheel message carries a point on the display, while move and button messages carry
		// points in the window.
		SDL_GetGlobalMouseState(&x, &y);
		// One notch down is -120, which wraps to 0xFFFFFF88; its low 16 bits, 0xFF88, read as -120
		// again when taken as signed.
		const uint32_t delta = static_cast<uint32_t>(notches * WHEEL_NOTCH);
		out->push_back({WINDOW_MSG_MOUSEWHEEL, PackWords(GetKeyState(), delta), PackWords(x, y)});
		break;
	}
	default:
		break;
	}
}

void CSdlMessageTranslator::TranslateKey(const SDL_KeyboardEvent &key, bool down, std::vector<SWindowMessage> *out) const
{
	const uint32_t virtualKey = VirtualKeyFromScancode(key.keysym.scancode);
	if (virtualKey == 0)
		return;
	const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
	const bool ctrlHeld = (key.keysym.mod & KMOD_CTRL) != 0;
	// Alt is tested by its own key too, because its release arrives with the modifier already
	// cleared.
	const bool system = altHeld || virtualKey == VIRTUAL_KEY_F10 || virtualKey == VIRTUAL_KEY_MENU;
	uint32_t flags = MakeKeyFlags(key.keysym.scancode, altHeld);
	if (!down)
	{
		flags |= KEY_FLAG_WAS_DOWN | KEY_FLAG_RELEASED;
		out->push_back({system ? WINDOW_MSG_SYSKEYUP : WINDOW_MSG_KEYUP, virtualKey, flags});
		return;
	}
	if (key.repeat != 0)
		flags |= KEY_FLAG_WAS_DOWN;
	out->push_back({system ? WINDOW_MSG_SYSKEYDOWN : WINDOW_MSG_KEYDOWN, virtualKey, flags});
	// A system key stops here, so Alt+Return adds no carriage return character.
	if (system)
		return;
	const uint32_t character = GetControlCharacter(virtualKey, ctrlHeld);
	if (character != 0)
		out->push_back({WINDOW_MSG_CHAR, character, flags});
}

void CSdlMessageTranslator::TranslateText(const char *utf8, std::vector<SWindowMessage> *out) const
{
	const size_t length = strnlen(utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE);
	// UTF-8 never needs more UTF-16 units than it has bytes (three bytes make one unit, four make
	// two), so one pass is enough.
	std::u16string wide(length, u'\0');
	wide.resize(NarrowToWide(CODE_PAGE_UTF8, utf8, length, wide.data(), wide.size()));
	// Two bytes for each UTF-16 unit, as a double-byte code page needs; the extra one keeps the
	// buffer from being empty.
	std::string narrow(wide.size() * 2 + 1, '\0');
	narrow.resize(WideToNarrow(GetSystemCodePage(), wide.data(), wide.size(), narrow.data(), narrow.size()));
	// Without the cast a byte such as 0xE9 would be sign-extended to 0xFFFFFFE9 where char is
	// signed.
	for (char c : narrow)
		out->push_back({WINDOW_MSG_CHAR, static_cast<uint8_t>(c), 1});
}

void CSdlMessageTranslator::TranslateButton(const SDL_MouseButtonEvent &button, bool down, std::vector<SWindowMessage> *out)
{
	// The mask changes before the message is built, so a press already shows its own button and a
	// release no longer does. The middle button only changes the mask.
	const uint32_t flag = ButtonFlag(button.button);
	if (down)
		buttonsHeld |= flag;
	else
		buttonsHeld &= ~flag;
	EWindowMessage id;
	// A double click replaces the second press of a pair, as a window class
	// that asks for double clicks receives them.
	const bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
	if (button.button == SDL_BUTTON_LEFT)
		id = !down ? WINDOW_MSG_LBUTTONUP : doubleClick ? WINDOW_MSG_LBUTTONDBLCLK : WINDOW_MSG_LBUTTONDOWN;
	else if (button.button == SDL_BUTTON_RIGHT)
		id = !down ? WINDOW_MSG_RBUTTONUP : doubleClick ? WINDOW_MSG_RBUTTONDBLCLK : WINDOW_MSG_RBUTTONDOWN;
	else
		return;
	out->push_back({id, GetKeyState(), PackWords(button.x, button.y)});
}

void CSdlMessageTranslator::TranslateWindowEvent(const SDL_WindowEvent &window, std::vector<SWindowMessage> *out) const
{
	switch (window.event)
	{
	// Gaining the focus activates the application first and then the window; losing it runs in the
	// reverse order.
	case SDL_WINDOWEVENT_FOCUS_GAINED:
		out->push_back({WINDOW_MSG_ACTIVATEAPP, 1, 0});
		out->push_back({WINDOW_MSG_ACTIVATE, ACTIVATION_ACTIVE, 0});
		break;
	case SDL_WINDOWEVENT_FOCUS_LOST:
		out->push_back({WINDOW_MSG_ACTIVATE, ACTIVATION_INACTIVE, 0});
		out->push_back({WINDOW_MSG_ACTIVATEAPP, 0, 0});
		break;
	case SDL_WINDOWEVENT_SIZE_CHANGED:
		out->push_back({WINDOW_MSG_SIZE, 0, PackWords(window.data1, window.data2)});
		break;
	case SDL_WINDOWEVENT_CLOSE:
		out->push_back({WINDOW_MSG_CLOSE, 0, 0});
		break;
	case SDL_WINDOWEVENT_ENTER:
		out->push_back({WINDOW_MSG_SETCURSOR, 0, 0});
		break;
	default:
		break;
	}
}

uint32_t CSdlMessageTranslator::GetKeyState() const
{
	const SDL_Keymod mods = SDL_GetModState();
	uint32_t state = buttonsHeld;
	if (mods & KMOD_SHIFT)
		state |= KEY_STATE_SHIFT;
	if (mods & KMOD_CTRL)
		state |= KEY_STATE_CONTROL;
	return state;
}
} // namespace NPlatform
