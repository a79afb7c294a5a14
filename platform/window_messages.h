#pragma once
// The messages the game window sends to the program's window procedure, with
// the parameter layouts the procedure decodes: a 32-bit first parameter
// (key code, key-state flags, activation state...) and a 32-bit second one
// (a position packed as two 16-bit halves, key repeat count and flags...).
// The window backend produces them from its own events.
#include <cstdint>

namespace NPlatform
{
enum EWindowMessage : uint32_t
{
	WINDOW_MSG_NONE = 0,
	WINDOW_MSG_SIZE,          // first: size kind; second: client width | height << 16
	WINDOW_MSG_ACTIVATE,      // first: activation (low word) | minimised flag (high word)
	WINDOW_MSG_CLOSE,         // the user asked to close the window
	WINDOW_MSG_QUIT,          // posted quit: the message loop is to end
	WINDOW_MSG_ACTIVATEAPP,   // first: non-zero when the application becomes active
	WINDOW_MSG_SETCURSOR,     // the cursor is over the window
	WINDOW_MSG_GETMINMAXINFO, // the window asks for its tracking limits
	WINDOW_MSG_NCHITTEST,     // which part of the window is at a point
	WINDOW_MSG_SYSCOMMAND,    // first: a SYSCOMMAND_* code
	WINDOW_MSG_POWERBROADCAST, // first: a POWER_* code
	WINDOW_MSG_KEYDOWN,       // first: virtual-key code; second: key flags (below)
	WINDOW_MSG_KEYUP,
	WINDOW_MSG_SYSKEYDOWN,    // keys pressed with Alt held, and F10
	WINDOW_MSG_SYSKEYUP,
	WINDOW_MSG_CHAR,          // first: a character byte of the system code page
	WINDOW_MSG_MOUSEMOVE,     // first: key-state flags; second: client x | y << 16
	WINDOW_MSG_RBUTTONDOWN,
	WINDOW_MSG_LBUTTONDOWN,
	WINDOW_MSG_RBUTTONUP,
	WINDOW_MSG_LBUTTONUP,
	WINDOW_MSG_RBUTTONDBLCLK,
	WINDOW_MSG_LBUTTONDBLCLK,
	WINDOW_MSG_MOUSEWHEEL,    // first: key-state flags | wheel delta << 16; second: screen x | y << 16
};

struct SWindowMessage
{
	EWindowMessage id = WINDOW_MSG_NONE;
	uint32_t first = 0;
	uint32_t second = 0;
};

// Key-state flags of mouse messages.
constexpr uint32_t KEY_STATE_LBUTTON = 0x0001;
constexpr uint32_t KEY_STATE_RBUTTON = 0x0002;
constexpr uint32_t KEY_STATE_SHIFT = 0x0004;
constexpr uint32_t KEY_STATE_CONTROL = 0x0008;
constexpr uint32_t KEY_STATE_MBUTTON = 0x0010;

// One notch of the mouse wheel.
constexpr int32_t WHEEL_NOTCH = 120;

// Activation states (low word of WINDOW_MSG_ACTIVATE).
constexpr uint32_t ACTIVATION_INACTIVE = 0;
constexpr uint32_t ACTIVATION_ACTIVE = 1;
constexpr uint32_t ACTIVATION_CLICK_ACTIVE = 2;

// System commands.
constexpr uint32_t SYSCOMMAND_SIZE = 0xF000;
constexpr uint32_t SYSCOMMAND_MOVE = 0xF010;
constexpr uint32_t SYSCOMMAND_MINIMIZE = 0xF020;
constexpr uint32_t SYSCOMMAND_MAXIMIZE = 0xF030;
constexpr uint32_t SYSCOMMAND_CLOSE = 0xF060;
constexpr uint32_t SYSCOMMAND_KEYMENU = 0xF100;
constexpr uint32_t SYSCOMMAND_SCREENSAVE = 0xF140;
constexpr uint32_t SYSCOMMAND_MONITORPOWER = 0xF170;

// Power broadcasts.
constexpr uint32_t POWER_QUERY_SUSPEND = 0;
constexpr uint32_t POWER_RESUME_SUSPEND = 7;

// Key flags (second parameter of key and character messages): repeat count in
// bits 0-15, scan code in 16-23, extended key in 24, Alt held in 29, key was
// already down in 30, key is being released in 31.
constexpr uint32_t KEY_FLAG_EXTENDED = 1u << 24;
constexpr uint32_t KEY_FLAG_ALT = 1u << 29;
constexpr uint32_t KEY_FLAG_WAS_DOWN = 1u << 30;
constexpr uint32_t KEY_FLAG_RELEASED = 1u << 31;

// Virtual-key codes the program names.
constexpr uint32_t VIRTUAL_KEY_BACK = 0x08;
constexpr uint32_t VIRTUAL_KEY_TAB = 0x09;
constexpr uint32_t VIRTUAL_KEY_RETURN = 0x0D;
constexpr uint32_t VIRTUAL_KEY_SHIFT = 0x10;
constexpr uint32_t VIRTUAL_KEY_CONTROL = 0x11;
constexpr uint32_t VIRTUAL_KEY_MENU = 0x12; // Alt
constexpr uint32_t VIRTUAL_KEY_ESCAPE = 0x1B;
constexpr uint32_t VIRTUAL_KEY_SPACE = 0x20;
constexpr uint32_t VIRTUAL_KEY_F1 = 0x70;
constexpr uint32_t VIRTUAL_KEY_F10 = 0x79;

constexpr uint32_t PackWords(uint32_t low, uint32_t high)
{
	return (low & 0xFFFF) | ((high & 0xFFFF) << 16);
}
constexpr uint32_t LowWord(uint32_t value)
{
	return value & 0xFFFF;
}
constexpr uint32_t HighWord(uint32_t value)
{
	return value >> 16;
}
} // namespace NPlatform
