/*
 * Supplies the names that bind lines use for controls, together with where each control sits in
 * its device's state and what kind it is. Keyboard and mouse controls come from a fixed table,
 * which input_devices.cpp walks when it adds a system device, taking the rows of that device's
 * type. Controller controls are composed instead: a prefix format chosen by device type and a
 * suffix chosen by object kind are joined by the caller into names such as JOYSTICK0_AXIS_X. No
 * state is kept here; the counters that number the controllers belong to the caller.
 */
#include "main/input_control_names.h"

#include "main/game_message.h"

namespace NInput
{
namespace
{
constexpr int32_t KEY = NPlatform::IDT_KEYBOARD;
constexpr int32_t MOUSE = NPlatform::IDT_MOUSE;

// The offset becomes the low 16 bits of the control id and also indexes the device's state bytes,
// so it must agree with the state layout: the mouse axes take four bytes each at 0, 4 and 8, the
// eight buttons one byte each from 12 to 19. Names have to be unique, because registering a name
// again replaces its earlier id. Row order carries no meaning, so the backslash and backquote keys
// can stand after higher key codes.
const SStandardControlRow STANDARD_ROWS[] = {
	{"ESC", KEY, 1, GMK_BUTTON},
	{"1", KEY, 2, GMK_BUTTON},
	{"2", KEY, 3, GMK_BUTTON},
	{"3", KEY, 4, GMK_BUTTON},
	{"4", KEY, 5, GMK_BUTTON},
	{"5", KEY, 6, GMK_BUTTON},
	{"6", KEY, 7, GMK_BUTTON},
	{"7", KEY, 8, GMK_BUTTON},
	{"8", KEY, 9, GMK_BUTTON},
	{"9", KEY, 10, GMK_BUTTON},
	{"0", KEY, 11, GMK_BUTTON},
	{"-", KEY, 12, GMK_BUTTON},
	{"=", KEY, 13, GMK_BUTTON},
	{"BACKSPACE", KEY, 14, GMK_BUTTON},
	{"TAB", KEY, 15, GMK_BUTTON},
	{"Q", KEY, 16, GMK_BUTTON},
	{"W", KEY, 17, GMK_BUTTON},
	{"E", KEY, 18, GMK_BUTTON},
	{"R", KEY, 19, GMK_BUTTON},
	{"T", KEY, 20, GMK_BUTTON},
	{"Y", KEY, 21, GMK_BUTTON},
	{"U", KEY, 22, GMK_BUTTON},
	{"I", KEY, 23, GMK_BUTTON},
	{"O", KEY, 24, GMK_BUTTON},
	{"P", KEY, 25, GMK_BUTTON},
	{"[", KEY, 26, GMK_BUTTON},
	{"]", KEY, 27, GMK_BUTTON},
	{"ENTER", KEY, 28, GMK_BUTTON},
	{"LCTRL", KEY, 29, GMK_BUTTON},
	{"A", KEY, 30, GMK_BUTTON},
	{"S", KEY, 31, GMK_BUTTON},
	{"D", KEY, 32, GMK_BUTTON},
	{"F", KEY, 33, GMK_BUTTON},
	{"G", KEY, 34, GMK_BUTTON},
	{"H", KEY, 35, GMK_BUTTON},
	{"J", KEY, 36, GMK_BUTTON},
	{"K", KEY, 37, GMK_BUTTON},
	{"L", KEY, 38, GMK_BUTTON},
	{";", KEY, 39, GMK_BUTTON},
	{"'", KEY, 40, GMK_BUTTON},
	{"LSHIFT", KEY, 42, GMK_BUTTON},
	{"Z", KEY, 44, GMK_BUTTON},
	{"X", KEY, 45, GMK_BUTTON},
	{"C", KEY, 46, GMK_BUTTON},
	{"V", KEY, 47, GMK_BUTTON},
	{"B", KEY, 48, GMK_BUTTON},
	{"N", KEY, 49, GMK_BUTTON},
	{"M", KEY, 50, GMK_BUTTON},
	{",", KEY, 51, GMK_BUTTON},
	{".", KEY, 52, GMK_BUTTON},
	{"/", KEY, 53, GMK_BUTTON},
	{"RSHIFT", KEY, 54, GMK_BUTTON},
	{"NUM_MULTIPLY", KEY, 55, GMK_BUTTON},
	{"LALT", KEY, 56, GMK_BUTTON},
	{"SPACE", KEY, 57, GMK_BUTTON},
	{"CAPITAL", KEY, 58, GMK_BUTTON},
	{"F1", KEY, 59, GMK_BUTTON},
	{"F2", KEY, 60, GMK_BUTTON},
	{"F3", KEY, 61, GMK_BUTTON},
	{"F4", KEY, 62, GMK_BUTTON},
	{"F5", KEY, 63, GMK_BUTTON},
	{"F6", KEY, 64, GMK_BUTTON},
	{"F7", KEY, 65, GMK_BUTTON},
	{"F8", KEY, 66, GMK_BUTTON},
	{"F9", KEY, 67, GMK_BUTTON},
	{"F10", KEY, 68, GMK_BUTTON},
	{"NUM", KEY, 69, GMK_BUTTON},
	{"SCROLL", KEY, 70, GMK_BUTTON},
	{"NUM_7", KEY, 71, GMK_BUTTON},
	{"NUM_8", KEY, 72, GMK_BUTTON},
	{"NUM_9", KEY, 73, GMK_BUTTON},
	{"NUM_MINUS", KEY, 74, GMK_BUTTON},
	{"NUM_4", KEY, 75, GMK_BUTTON},
	{"NUM_5", KEY, 76, GMK_BUTTON},
	{"NUM_6", KEY, 77, GMK_BUTTON},
	{"NUM_PLUS", KEY, 78, GMK_BUTTON},
	{"NUM_1", KEY, 79, GMK_BUTTON},
	{"NUM_2", KEY, 80, GMK_BUTTON},
	{"NUM_3", KEY, 81, GMK_BUTTON},
	{"NUM_0", KEY, 82, GMK_BUTTON},
	{"NUM_PERIOD", KEY, 83, GMK_BUTTON},
	{"OEM_102", KEY, 86, GMK_BUTTON},
	{"F11", KEY, 87, GMK_BUTTON},
	{"F12", KEY, 88, GMK_BUTTON},
	{"F13", KEY, 100, GMK_BUTTON},
	{"F14", KEY, 101, GMK_BUTTON},
	{"F15", KEY, 102, GMK_BUTTON},
	{"KANA", KEY, 112, GMK_BUTTON},
	{"ABNT_C1", KEY, 115, GMK_BUTTON},
	{"CONVERT", KEY, 121, GMK_BUTTON},
	{"NOCONVERT", KEY, 123, GMK_BUTTON},
	{"YEN", KEY, 125, GMK_BUTTON},
	{"ABNT_C2", KEY, 126, GMK_BUTTON},
	{"NUM_EQUALS", KEY, 141, GMK_BUTTON},
	{"PREV_TRACK", KEY, 144, GMK_BUTTON},
	{"AT", KEY, 145, GMK_BUTTON},
	{"COLON", KEY, 146, GMK_BUTTON},
	{"UNDERLINE", KEY, 147, GMK_BUTTON},
	{"KANJI", KEY, 148, GMK_BUTTON},
	{"STOP", KEY, 149, GMK_BUTTON},
	{"AX", KEY, 150, GMK_BUTTON},
	{"UNLABELED", KEY, 151, GMK_BUTTON},
	{"NEXT_TRACK", KEY, 153, GMK_BUTTON},
	{"NUM_ENTER", KEY, 156, GMK_BUTTON},
	{"RCTRL", KEY, 157, GMK_BUTTON},
	{"MUTE", KEY, 160, GMK_BUTTON},
	{"CALCULATOR", KEY, 161, GMK_BUTTON},
	{"PLAY", KEY, 162, GMK_BUTTON},
	{"MEDIA_STOP", KEY, 164, GMK_BUTTON},
	{"VOL_DOWN", KEY, 174, GMK_BUTTON},
	{"VOL_UP", KEY, 176, GMK_BUTTON},
	{"WEB_HOME", KEY, 178, GMK_BUTTON},
	{"NUM_COMMA", KEY, 179, GMK_BUTTON},
	{"NUM_DIVIDE", KEY, 181, GMK_BUTTON},
	{"SYSRQ", KEY, 183, GMK_BUTTON},
	{"RALT", KEY, 184, GMK_BUTTON},
	{"PAUSE", KEY, 197, GMK_BUTTON},
	{"HOME", KEY, 199, GMK_BUTTON},
	{"UP", KEY, 200, GMK_BUTTON},
	{"PG_UP", KEY, 201, GMK_BUTTON},
	{"LEFT", KEY, 203, GMK_BUTTON},
	{"RIGHT", KEY, 205, GMK_BUTTON},
	{"END", KEY, 207, GMK_BUTTON},
	{"DOWN", KEY, 208, GMK_BUTTON},
	{"PG_DOWN", KEY, 209, GMK_BUTTON},
	{"INSERT", KEY, 210, GMK_BUTTON},
	{"DELETE", KEY, 211, GMK_BUTTON},
	{"LWIN", KEY, 219, GMK_BUTTON},
	{"RWIN", KEY, 220, GMK_BUTTON},
	{"APP_MENU", KEY, 221, GMK_BUTTON},
	{"POWER", KEY, 222, GMK_BUTTON},
	{"SLEEP", KEY, 223, GMK_BUTTON},
	{"WAKE", KEY, 227, GMK_BUTTON},
	{"WEB_SEARCH", KEY, 229, GMK_BUTTON},
	{"WEB_FAVOR", KEY, 230, GMK_BUTTON},
	{"WEB_REFRESH", KEY, 231, GMK_BUTTON},
	{"WEB_STOP", KEY, 232, GMK_BUTTON},
	{"WEB_FORWARD", KEY, 233, GMK_BUTTON},
	{"WEB_BACK", KEY, 234, GMK_BUTTON},
	{"MYCOMPUTER", KEY, 235, GMK_BUTTON},
	{"MAIL", KEY, 236, GMK_BUTTON},
	{"MEDIA_SELECT", KEY, 237, GMK_BUTTON},
	{"\\", KEY, 43, GMK_BUTTON},
	{"`", KEY, 41, GMK_BUTTON},
	{"MOUSE_AXIS_X", MOUSE, 0, GMK_RELATIVE_AXIS},
	{"MOUSE_AXIS_Y", MOUSE, 4, GMK_RELATIVE_AXIS},
	{"MOUSE_AXIS_Z", MOUSE, 8, GMK_RELATIVE_AXIS},
	{"MOUSE_BUTTON0", MOUSE, 12, GMK_BUTTON},
	{"MOUSE_BUTTON1", MOUSE, 13, GMK_BUTTON},
	{"MOUSE_BUTTON2", MOUSE, 14, GMK_BUTTON},
	{"MOUSE_BUTTON3", MOUSE, 15, GMK_BUTTON},
	{"MOUSE_BUTTON4", MOUSE, 16, GMK_BUTTON},
	{"MOUSE_BUTTON5", MOUSE, 17, GMK_BUTTON},
	{"MOUSE_BUTTON6", MOUSE, 18, GMK_BUTTON},
	{"MOUSE_BUTTON7", MOUSE, 19, GMK_BUTTON},
};
} // namespace

// Hands out the static table itself, so the pointer stays valid for the whole run and must not be
// freed. The count is computed from the array and follows when rows are added or removed.
const SStandardControlRow *GetStandardControlRows(int *count)
{
	*count = static_cast<int>(sizeof(STANDARD_ROWS) / sizeof(STANDARD_ROWS[0]));
	return STANDARD_ROWS;
}

// The format holds one %d, which the caller fills from the counter at the returned index. Each
// family is therefore numbered on its own: with fresh counters the first joystick is JOYSTICK0 and
// the first gamepad GAMEPAD0.
const char *GetControllerPrefixFormat(int32_t deviceType, int *counterIndex)
{
	// The type is in the low byte; higher bits would keep the cases from matching.
	switch (deviceType & 0xff)
	{
	case NPlatform::IDT_JOYSTICK:
		*counterIndex = 0;
		return "JOYSTICK%d";
	case NPlatform::IDT_GAMEPAD:
		*counterIndex = 1;
		return "GAMEPAD%d";
	case NPlatform::IDT_DRIVING:
		*counterIndex = 2;
		return "DRIVING%d";
	// An unfamiliar type still gets a prefix, so such a controller is named rather than refused.
	// Index 3 is the last of the caller's four counters.
	default:
		*counterIndex = 3;
		return "GAMECTRL%d";
	}
}

// Lays a controller out in 60 bytes: six axes of four bytes from 0 to 23, the hat from 24 to 27
// and 32 one-byte buttons from 28 to 59. The slot is written only when the result is true.
bool GetControllerSlot(NPlatform::EInputObjectKind objectKind, uint32_t instance, SControllerSlot *slot)
{
	using namespace NPlatform;
	switch (objectKind)
	{
	case IOK_X_AXIS:
		*slot = {"_AXIS_X", 0, GMK_ABSOLUTE_AXIS};
		return true;
	case IOK_Y_AXIS:
		*slot = {"_AXIS_Y", 4, GMK_ABSOLUTE_AXIS};
		return true;
	case IOK_Z_AXIS:
		*slot = {"_AXIS_Z", 8, GMK_ABSOLUTE_AXIS};
		return true;
	case IOK_RX_AXIS:
		*slot = {"_AXIS_RX", 12, GMK_ABSOLUTE_AXIS};
		return true;
	case IOK_RY_AXIS:
		*slot = {"_AXIS_RY", 16, GMK_ABSOLUTE_AXIS};
		return true;
	case IOK_RZ_AXIS:
		*slot = {"_AXIS_RZ", 20, GMK_ABSOLUTE_AXIS};
		return true;
	// The instance does not enter the offset, so a second hat would land on the same four bytes;
	// the caller has to take just one.
	case IOK_HAT:
		*slot = {"_POV", CONTROLLER_HAT_OFFSET, GMK_HAT_SWITCH};
		return true;
	case IOK_BUTTON:
		// Instance 31 gets offset 28 + 31 = 59, the last byte of the state; instance 32 would fall
		// at 60, past its end.
		if (instance >= CONTROLLER_MAX_BUTTONS)
			return false;
		*slot = {"_BUTTON", CONTROLLER_FIRST_BUTTON_OFFSET + instance, GMK_BUTTON};
		return true;
	default:
		return false;
	}
}
} // namespace NInput
