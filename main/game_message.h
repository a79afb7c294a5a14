#pragma once
// The input message the frame step hands to the screens: a device event
// translated against the key bindings, a window event posted by name
// ("win_key", "win_mouse_move"...), a message any other code posted by name,
// or the idle message that ends every frame's input.
#include <cstdint>

#include "misc/nstl/vector.h"

// The kind of a control and of a message; the same numbers serve both.
enum EInputKind : int32_t
{
	// Keys, mouse and controller buttons, double-click twins.
	GMK_BUTTON = 0,
	// A hat switch and its X and Y parts.
	GMK_HAT_SWITCH = 1,
	// Mouse axes and wheel.
	GMK_RELATIVE_AXIS = 2,
	// One per frame, after the real messages: no event was waiting.
	GMK_IDLE = 3,
	// Controller axes.
	GMK_ABSOLUTE_AXIS = 4,
	// Mouse window events posted by name (packed position, button state).
	GMK_MOUSE_WINDOW_EVENT = 5,
	// Keys and typed characters posted by name; offered to every screen down
	// the stack. Also the kind of a control that no device registered.
	GMK_KEY_WINDOW_EVENT = 6,
};
using EGameMessageKind = EInputKind;

namespace NInput
{
class CCommand;
}

struct SGameMessage
{
	// The device control that produced the message; -1 when posted by name.
	int32_t controlId = -1;
	// 0; 1 or 2 for the X or Y part of a hat switch.
	int32_t subAxis = 0;
	EInputKind kind = GMK_IDLE;
	// New raw value minus the last one; a hat part's direction times 1000.
	int32_t delta = 0;
	// Buttons: held after this event.
	bool pressed = false;
	// Milliseconds: the device's time stamp, or the tick count when posted.
	uint32_t time = 0;
	// The input commands this message may trigger (not owned; commands live
	// as long as the program). A command appears once per binding that fired.
	nstl::vector<NInput::CCommand *> targets;
	// Posted by name: virtual key, character code or packed mouse position.
	int32_t value = 0;
	// Posted by name: mouse button and modifier state of the window event.
	int32_t parameter = 0;
};
