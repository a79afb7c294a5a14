/*
 * Keeps a table of the axes, direction pad and buttons a controller has, each with its latest
 * value. The constructor fills the table from SDL; SDL events then find their entry and pass the
 * new value through Change, which stores it and queues an item when the data format has a place
 * for it. SetDataFormat decides those places, and FillState copies the stored values to them. An
 * object left out of the format is still tracked but reaches neither the buffer nor the state.
 */
#include "platform/input/sdl/sdl_controller_device.h"

#include <SDL2/SDL_joystick.h>

namespace NPlatform
{
namespace
{
struct SAxisSlot
{
	SDL_GameControllerAxis axis;
	EInputObjectKind kind;
	bool trigger;
};
// The order here fixes the order of enumeration and the instance numbers of the axes.
const SAxisSlot AXIS_SLOTS[] = {
	{SDL_CONTROLLER_AXIS_LEFTX, IOK_X_AXIS, false},
	{SDL_CONTROLLER_AXIS_LEFTY, IOK_Y_AXIS, false},
	{SDL_CONTROLLER_AXIS_TRIGGERLEFT, IOK_Z_AXIS, true},
	{SDL_CONTROLLER_AXIS_RIGHTX, IOK_RX_AXIS, false},
	{SDL_CONTROLLER_AXIS_RIGHTY, IOK_RY_AXIS, false},
	{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, IOK_RZ_AXIS, true},
};

bool IsDirectionPad(int button)
{
	return button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN ||
		button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}
} // namespace

// Takes ownership of the open controller handle; the destructor closes it.
CSdlControllerDevice::CSdlControllerDevice(
	std::shared_ptr<CSdlInputHub> hub, const SInputDeviceInstance &instance, SDL_GameController *controllerIn)
	: CSdlDeviceBase(std::move(hub), instance), controller(controllerIn)
{
	uint32_t axisInstance = 0;
	for (const SAxisSlot &slot : AXIS_SLOTS)
	{
		if (!SDL_GameControllerHasAxis(controller, slot.axis))
			continue;
		SObject object;
		// The instance number advances only for axes that exist, so numbers have no gaps: without
		// a left trigger, the right stick's X axis gets instance 2 instead of 3.
		object.info = {slot.kind, MakeInputObjectType(IOT_ABSOLUTE_AXIS, axisInstance++), SDL_GameControllerGetStringForAxis(slot.axis)};
		object.sdlIndex = slot.axis;
		object.trigger = slot.trigger;
		// ScaleAxis reads the trigger flag and the range, so the flag has to be set before this.
		object.value = ScaleAxis(object, SDL_GameControllerGetAxis(controller, slot.axis));
		objects.push_back(object);
	}
	bool hasPad = false;
	for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
		hasPad = hasPad || (IsDirectionPad(button) && SDL_GameControllerHasButton(controller, static_cast<SDL_GameControllerButton>(button)));
	if (hasPad)
	{
		SObject object;
		object.info = {IOK_HAT, MakeInputObjectType(IOT_HAT, 0), "dpad"};
		object.value = ReadHat();
		objects.push_back(object);
	}
	uint32_t buttonInstance = 0;
	for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
	{
		const auto sdlButton = static_cast<SDL_GameControllerButton>(button);
		// Pad buttons are already covered by the hat and would otherwise be reported twice.
		if (IsDirectionPad(button) || !SDL_GameControllerHasButton(controller, sdlButton))
			continue;
		SObject object;
		object.info = {IOK_BUTTON, MakeInputObjectType(IOT_PUSH_BUTTON, buttonInstance++), SDL_GameControllerGetStringForButton(sdlButton)};
		object.sdlIndex = button;
		object.value = SDL_GameControllerGetButton(controller, sdlButton) ? 0x80 : 0;
		objects.push_back(object);
	}
}

CSdlControllerDevice::~CSdlControllerDevice()
{
	SDL_GameControllerClose(controller);
}

uint32_t CSdlControllerDevice::HatAngle(bool up, bool right, bool down, bool left)
{
	// Up and right give x = 1, y = -1, index 2 and so 4500; up and down together give index 4,
	// centred.
	const int x = (right ? 1 : 0) - (left ? 1 : 0);
	const int y = (down ? 1 : 0) - (up ? 1 : 0);
	// Indexed by (y + 1) * 3 + (x + 1).
	static const uint32_t angles[9] = {31500, 0, 4500, 27000, HAT_CENTRED, 9000, 22500, 18000, 13500};
	return angles[(y + 1) * 3 + (x + 1)];
}

// Asks SDL for all four pad buttons, because one button event alone does not give the angle:
// releasing right while up is held must leave 0, not centred.
uint32_t CSdlControllerDevice::ReadHat() const
{
	auto down = [this](SDL_GameControllerButton button) { return SDL_GameControllerGetButton(controller, button) != 0; };
	return HatAngle(down(SDL_CONTROLLER_BUTTON_DPAD_UP), down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
		down(SDL_CONTROLLER_BUTTON_DPAD_DOWN), down(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
}

uint32_t CSdlControllerDevice::ScaleAxis(const SObject &object, int32_t raw) const
{
	// Sticks span -32768..32767, triggers 0..32767; both map onto the whole range.
	const int64_t low = object.trigger ? 0 : -32768;
	const int64_t span = object.trigger ? 32767 : 65535;
	// Matters for triggers, where a negative reading would otherwise land below the minimum.
	int64_t clamped = raw < low ? low : raw;
	// A stick at 0 with range -1000..1000 gives -1000 + 32768 * 2000 / 65535 = 0. The product can
	// exceed 32 bits, hence the 64-bit arithmetic.
	const int64_t scaled = object.minimum + (clamped - low) * (int64_t(object.maximum) - object.minimum) / span;
	return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

CSdlControllerDevice::SObject *CSdlControllerDevice::FindAxis(int sdlAxis)
{
	// The type test is needed because SDL numbers axes and buttons separately, both from 0.
	for (SObject &object : objects)
		if ((object.info.objectType & IOT_AXIS) != 0 && object.sdlIndex == sdlAxis)
			return &object;
	return nullptr;
}

CSdlControllerDevice::SObject *CSdlControllerDevice::FindButton(int sdlButton)
{
	for (SObject &object : objects)
		if ((object.info.objectType & IOT_BUTTON) != 0 && object.sdlIndex == sdlButton)
			return &object;
	return nullptr;
}

CSdlControllerDevice::SObject *CSdlControllerDevice::FindHat()
{
	for (SObject &object : objects)
		if ((object.info.objectType & IOT_HAT) != 0)
			return &object;
	return nullptr;
}

// Stores the value whether or not the device is acquired, so the state is current later. Raw
// movements that scale to the same value produce no item.
void CSdlControllerDevice::Change(SObject &object, uint32_t value)
{
	if (object.value == value)
		return;
	object.value = value;
	if (object.formatOffset >= 0)
		Queue(static_cast<uint32_t>(object.formatOffset), value, NextSequence());
}

void CSdlControllerDevice::OnEvent(const SDL_Event &event)
{
	// SDL's axis, button and removal events carry the joystick instance id, not the device index,
	// so it is compared with the id the device was created with.
	const SDL_JoystickID self = GetInstance().instanceId;
	switch (event.type)
	{
	case SDL_CONTROLLERAXISMOTION:
		if (event.caxis.which == self)
			if (SObject *object = FindAxis(event.caxis.axis))
				Change(*object, ScaleAxis(*object, event.caxis.value));
		break;
	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP:
		if (event.cbutton.which != self)
			break;
		if (IsDirectionPad(event.cbutton.button))
		{
			if (SObject *hat = FindHat())
				Change(*hat, ReadHat());
		}
		else if (SObject *object = FindButton(event.cbutton.button))
			Change(*object, event.type == SDL_CONTROLLERBUTTONDOWN ? 0x80 : 0);
		break;
	case SDL_CONTROLLERDEVICEREMOVED:
		if (event.cdevice.which == self)
			MarkUnplugged();
		break;
	default:
		break;
	}
}

std::vector<SInputObjectInfo> CSdlControllerDevice::EnumObjects() const
{
	std::vector<SInputObjectInfo> infos;
	for (const SObject &object : objects)
		infos.push_back(object.info);
	return infos;
}

EInputResult CSdlControllerDevice::SetStandardFormat(EInputStandardFormat)
{
	return IR_UNSUPPORTED;
}

EInputResult CSdlControllerDevice::SetDataFormat(const SInputDataFormat &format)
{
	if (IsAcquired())
		return IR_ACQUIRED;
	// Offsets are gathered aside and applied only after every entry has passed, so a rejected
	// format leaves the previous one in force. Objects no entry names keep -1, and entries that
	// match no object are ignored.
	std::vector<int64_t> offsets(objects.size(), -1);
	for (const SInputDataFormatEntry &entry : format.entries)
	{
		for (size_t i = 0; i < objects.size(); ++i)
		{
			const SInputObjectInfo &info = objects[i].info;
			if (info.kind != entry.kind || GetInputObjectInstance(info.objectType) != GetInputObjectInstance(entry.objectType))
				continue;
			const uint32_t width = (info.objectType & IOT_BUTTON) != 0 ? 1 : 4;
			// A four-byte axis at offset 78 of an 80-byte state ends at 82 and is refused. The
			// 64-bit sum keeps a huge offset from wrapping past the check, on which FillState
			// relies for its bounds.
			if (uint64_t(entry.offset) + width > format.dataSize)
				return IR_INVALID_PARAM;
			offsets[i] = entry.offset;
		}
	}
	for (size_t i = 0; i < objects.size(); ++i)
		objects[i].formatOffset = offsets[i];
	stateSize = format.dataSize;
	absoluteAxes = format.absoluteAxes;
	return IR_OK;
}

EInputResult CSdlControllerDevice::SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum)
{
	if (minimum >= maximum)
		return IR_INVALID_PARAM;
	for (SObject &object : objects)
	{
		if (object.info.objectType != objectType || (objectType & IOT_AXIS) == 0)
			continue;
		object.minimum = minimum;
		object.maximum = maximum;
		// The stored value is still in the old range, so it is rescaled from a fresh reading; no
		// item is queued for this.
		object.value = ScaleAxis(object, SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(object.sdlIndex)));
		return IR_OK;
	}
	return IR_INVALID_PARAM;
}

void CSdlControllerDevice::FillState(uint8_t *state)
{
	for (const SObject &object : objects)
	{
		if (object.formatOffset < 0)
			continue;
		const uint32_t offset = static_cast<uint32_t>(object.formatOffset);
		if ((object.info.objectType & IOT_BUTTON) != 0)
			state[offset] = static_cast<uint8_t>(object.value);
		else
			WriteStateValue(state, offset, object.value);
	}
}
} // namespace NPlatform
