/*
 * Implements the part of a device that does not depend on its kind: acquisition, cooperative
 * level, buffering and the checks before a state read. Derived classes receive events and call
 * Queue, which keeps items only while acquired. Once a device is lost, reads answer IR_INPUT_LOST
 * until Acquire succeeds; after unplugging it no longer can.
 */
#include "platform/input/sdl/sdl_device_base.h"

#include "platform/clock.h"

#include <SDL2/SDL_video.h>
#include <cstring>
#include <vector>

namespace NPlatform
{
CSdlDeviceBase::CSdlDeviceBase(std::shared_ptr<CSdlInputHub> hubIn, const SInputDeviceInstance &instance)
	: hub(std::move(hubIn)), instance(instance)
{
	// The hub stores a plain pointer, so the destructor has to withdraw it; the shared reference
	// keeps the hub alive until then.
	hub->Register(this);
}

CSdlDeviceBase::~CSdlDeviceBase()
{
	hub->Unregister(this);
}

// Background devices and those without a window keep their acquisition.
void CSdlDeviceBase::OnFocusLost(uint32_t windowId)
{
	if (!acquired || (cooperativeFlags & ICL_FOREGROUND) == 0 || window == nullptr)
		return;
	if (SDL_GetWindowID(static_cast<SDL_Window *>(window)) != windowId)
		return;
	acquired = false;
	lost = true;
}

SInputDeviceCaps CSdlDeviceBase::GetCaps() const
{
	SInputDeviceCaps caps;
	for (const SInputObjectInfo &object : EnumObjects())
	{
		if ((object.objectType & IOT_AXIS) != 0)
			++caps.axes;
		else if ((object.objectType & IOT_BUTTON) != 0)
			++caps.buttons;
		else if ((object.objectType & IOT_HAT) != 0)
			++caps.hats;
	}
	return caps;
}

EInputResult CSdlDeviceBase::SetBufferSize(uint32_t items)
{
	if (acquired)
		return IR_ACQUIRED;
	buffer.SetCapacity(items);
	return IR_OK;
}

EInputResult CSdlDeviceBase::SetAxisMode(bool absolute)
{
	if (acquired)
		return IR_ACQUIRED;
	absoluteAxes = absolute;
	return IR_OK;
}

EInputResult CSdlDeviceBase::SetAxisRange(uint32_t, int32_t, int32_t)
{
	return IR_UNSUPPORTED;
}

EInputResult CSdlDeviceBase::GetGranularity(uint32_t, int32_t &) const
{
	return IR_UNSUPPORTED;
}

EInputResult CSdlDeviceBase::SetCooperativeLevel(void *newWindow, uint32_t flags)
{
	if (acquired)
		return IR_ACQUIRED;
	// Exactly one flag of each pair must be set: foreground with non-exclusive (0x06) passes,
	// non-exclusive alone (0x02) does not.
	const bool oneScope = ((flags & ICL_FOREGROUND) != 0) != ((flags & ICL_BACKGROUND) != 0);
	const bool oneSharing = ((flags & ICL_EXCLUSIVE) != 0) != ((flags & ICL_NON_EXCLUSIVE) != 0);
	if (!oneScope || !oneSharing)
		return IR_INVALID_PARAM;
	window = newWindow;
	cooperativeFlags = flags;
	return IR_OK;
}

EInputResult CSdlDeviceBase::Acquire()
{
	if (unplugged)
		return IR_INPUT_LOST;
	if (acquired)
		return IR_NO_EFFECT;
	// Failing here leaves the lost flag set, so reads keep answering IR_INPUT_LOST.
	if ((cooperativeFlags & ICL_FOREGROUND) != 0 && !CSdlInputHub::IsWindowInFront(window))
		return IR_NOT_IN_FOREGROUND;
	acquired = true;
	lost = false;
	return IR_OK;
}

EInputResult CSdlDeviceBase::Unacquire()
{
	if (!acquired)
		return IR_NO_EFFECT;
	acquired = false;
	return IR_OK;
}

EInputResult CSdlDeviceBase::Poll()
{
	if (!acquired)
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	// SDL delivers events; there is nothing to ask the hardware for.
	return IR_NO_EFFECT;
}

EInputResult CSdlDeviceBase::GetDeviceData(SInputObjectDatum *items, uint32_t &count)
{
	if (!acquired)
	{
		count = 0;
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	}
	return buffer.Read(items, count);
}

EInputResult CSdlDeviceBase::GetDeviceState(void *state, uint32_t size)
{
	if (!acquired)
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	if (state == nullptr || size != GetStateSize())
		return IR_INVALID_PARAM;
	// Starts zeroed so that bytes the format assigns to no object read as 0.
	std::vector<uint8_t> filled(size, 0);
	FillState(filled.data());
	std::memcpy(state, filled.data(), size);
	return IR_OK;
}

void CSdlDeviceBase::Queue(uint32_t offset, uint32_t data, uint32_t sequence)
{
	if (acquired)
		buffer.Add(SInputObjectDatum{offset, data, GetTickCountMs(), sequence, 0});
}

void CSdlDeviceBase::MarkUnplugged()
{
	unplugged = true;
	// Has to run before acquired is cleared, or a device unplugged while in use would answer
	// IR_NOT_ACQUIRED.
	lost = acquired || lost;
	acquired = false;
	buffer.Clear();
}
} // namespace NPlatform
