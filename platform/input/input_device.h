#pragma once
// The input layer the game reads its keyboard, mouse and game controllers
// through: an input system that creates devices, and devices that buffer
// their changes as numbered items and answer their immediate state. Two
// backends implement it: SDL events for the program (platform_input_sdl) and
// a fake device queue that tests fill by hand.
#include "platform/input/input_types.h"

#include <functional>
#include <memory>
#include <vector>

namespace NPlatform
{
class IInputDevice
{
public:
	virtual ~IInputDevice() = default;

	virtual SInputDeviceInstance GetInstance() const = 0;
	virtual SInputDeviceCaps GetCaps() const = 0;
	virtual std::vector<SInputObjectInfo> EnumObjects() const = 0;

	// Formats and properties may change only while the device is not acquired.
	virtual EInputResult SetStandardFormat(EInputStandardFormat format) = 0;
	virtual EInputResult SetDataFormat(const SInputDataFormat &format) = 0;
	// Items kept between reads; beyond that the newest are dropped and the next
	// read answers IR_BUFFER_OVERFLOW.
	virtual EInputResult SetBufferSize(uint32_t items) = 0;
	// Absolute axes report the running sum of their movement, relative ones the change.
	virtual EInputResult SetAxisMode(bool absolute) = 0;
	// Range of one axis, named by its object type.
	virtual EInputResult SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum) = 0;
	// Units of one step of the object at a data-format offset.
	virtual EInputResult GetGranularity(uint32_t offset, int32_t &granularity) const = 0;

	// window: the program's window (opaque here); null accepts any focus.
	virtual EInputResult SetCooperativeLevel(void *window, uint32_t flags) = 0;
	virtual EInputResult Acquire() = 0;
	virtual EInputResult Unacquire() = 0;
	virtual EInputResult Poll() = 0;

	// Moves up to count of the oldest buffered items to items; count becomes
	// the number moved.
	virtual EInputResult GetDeviceData(SInputObjectDatum *items, uint32_t &count) = 0;
	// Copies the immediate state, laid out by the data format, into state.
	virtual EInputResult GetDeviceState(void *state, uint32_t size) = 0;
};

class IInputSystem
{
public:
	virtual ~IInputSystem() = default;
	// The system keyboard (IDT_KEYBOARD) or mouse (IDT_MOUSE); null when absent.
	virtual std::shared_ptr<IInputDevice> CreateSystemDevice(EInputDeviceType type) = 0;
	// Game controllers attached now, in a stable order.
	virtual std::vector<SInputDeviceInstance> EnumAttachedControllers() = 0;
	virtual std::shared_ptr<IInputDevice> CreateDevice(const SInputDeviceInstance &instance) = 0;
};

// Makes the input system at start-up; returns null when input cannot start.
using TInputSystemFactory = std::function<std::shared_ptr<IInputSystem>()>;
} // namespace NPlatform
