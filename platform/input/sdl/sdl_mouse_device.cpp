/*
 * Turns SDL mouse events into three axes and eight buttons at fixed offsets. Each movement feeds
 * two sums: a running one for absolute mode and one since the last state read for relative mode.
 * Buffered items and the immediate state both follow the axis mode, but reading items leaves the
 * sums alone.
 */
#include "platform/input/sdl/sdl_mouse_device.h"

#include <SDL2/SDL_mouse.h>

namespace NPlatform
{
CSdlMouseDevice::CSdlMouseDevice(std::shared_ptr<CSdlInputHub> hub)
	: CSdlDeviceBase(std::move(hub), SInputDeviceInstance{1, IDT_MOUSE, "Mouse"})
{
}

// SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle 2. Extra
// buttons shift down by one, so 4 becomes 3 and 8 becomes 7; anything else gives -1 and is
// ignored.
int CSdlMouseDevice::ButtonIndexFromSdl(uint8_t sdlButton)
{
	switch (sdlButton)
	{
	case SDL_BUTTON_LEFT:
		return 0;
	case SDL_BUTTON_RIGHT:
		return 1;
	case SDL_BUTTON_MIDDLE:
		return 2;
	default:
		return sdlButton >= 4 && sdlButton <= MOUSE_BUTTON_COUNT ? sdlButton - 1 : -1;
	}
}

void CSdlMouseDevice::Move(uint32_t offset, int32_t &sum, int32_t &sinceState, int32_t change, uint32_t sequence)
{
	if (change == 0)
		return;
	// Added as unsigned so that a long-running sum wraps instead of overflowing a signed integer.
	sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(change));
	sinceState = static_cast<int32_t>(static_cast<uint32_t>(sinceState) + static_cast<uint32_t>(change));
	// With a sum of 10 and a change of -3, absolute mode queues 7 and relative mode -3 in two's
	// complement.
	Queue(offset, static_cast<uint32_t>(absoluteAxes ? sum : change), sequence);
}

void CSdlMouseDevice::OnEvent(const SDL_Event &event)
{
	switch (event.type)
	{
	case SDL_MOUSEMOTION:
	{
		// Both axes of one motion share a sequence number, X first.
		const uint32_t sequence = NextSequence();
		Move(MOUSE_OFFSET_X, axes[0], sinceStateRead[0], event.motion.xrel, sequence);
		Move(MOUSE_OFFSET_Y, axes[1], sinceStateRead[1], event.motion.yrel, sequence);
		break;
	}
	case SDL_MOUSEWHEEL:
	{
		int32_t notches = event.wheel.y;
		// SDL reverses the values of a flipped wheel; negating them restores the usual direction,
		// so a reported 2 becomes -240 units.
		if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
			notches = -notches;
		Move(MOUSE_OFFSET_WHEEL, axes[2], sinceStateRead[2], notches * MOUSE_WHEEL_GRANULARITY, NextSequence());
		break;
	}
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		const int index = ButtonIndexFromSdl(event.button.button);
		if (index < 0)
			return;
		const uint8_t value = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
		buttons[index] = value;
		Queue(MOUSE_OFFSET_BUTTON0 + static_cast<uint32_t>(index), value, NextSequence());
		break;
	}
	default:
		break;
	}
}

std::vector<SInputObjectInfo> CSdlMouseDevice::EnumObjects() const
{
	std::vector<SInputObjectInfo> objects = {
		{IOK_X_AXIS, MakeInputObjectType(IOT_RELATIVE_AXIS, 0), "X"},
		{IOK_Y_AXIS, MakeInputObjectType(IOT_RELATIVE_AXIS, 1), "Y"},
		{IOK_Z_AXIS, MakeInputObjectType(IOT_RELATIVE_AXIS, 2), "Wheel"},
	};
	for (uint32_t button = 0; button < MOUSE_BUTTON_COUNT; ++button)
		objects.push_back({IOK_BUTTON, MakeInputObjectType(IOT_PUSH_BUTTON, button), "Button " + std::to_string(button)});
	return objects;
}

EInputResult CSdlMouseDevice::SetStandardFormat(EInputStandardFormat format)
{
	if (IsAcquired())
		return IR_ACQUIRED;
	return format == ISF_MOUSE_EXTENDED ? IR_OK : IR_INVALID_PARAM;
}

EInputResult CSdlMouseDevice::SetDataFormat(const SInputDataFormat &)
{
	return IR_UNSUPPORTED;
}

EInputResult CSdlMouseDevice::GetGranularity(uint32_t offset, int32_t &granularity) const
{
	if (offset == MOUSE_OFFSET_X || offset == MOUSE_OFFSET_Y)
		granularity = 1;
	else if (offset == MOUSE_OFFSET_WHEEL)
		granularity = MOUSE_WHEEL_GRANULARITY;
	else
		return IR_UNSUPPORTED;
	return IR_OK;
}

void CSdlMouseDevice::FillState(uint8_t *state)
{
	for (uint32_t axis = 0; axis < 3; ++axis)
	{
		const int32_t value = absoluteAxes ? axes[axis] : sinceStateRead[axis];
		WriteStateValue(state, axis * 4, static_cast<uint32_t>(value));
		// Reading uses up the relative movement: changes of 5 and -2 read as 3, and the next read
		// gives 0. This happens in absolute mode too, where the running sum is untouched.
		sinceStateRead[axis] = 0;
	}
	for (uint32_t button = 0; button < MOUSE_BUTTON_COUNT; ++button)
		state[MOUSE_OFFSET_BUTTON0 + button] = buttons[button];
}
} // namespace NPlatform
