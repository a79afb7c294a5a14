/*
 * Simulates input devices in memory: a test writes state bytes and queues items, and the code
 * under test reads them back through the IInputDevice calls. The devices of one system share a
 * foreground flag and a sequence counter. Losing the foreground is not pushed to the devices; each
 * notices it when Push, Poll or a read next calls FollowForeground. Formats and buffer size can be
 * set only while a device is not acquired, so they come before Acquire.
 */
#include "platform/input/fake_input.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace NPlatform
{
CFakeInputDevice::CFakeInputDevice(const SInputDeviceInstance &instance, std::shared_ptr<SFakeInputShared> shared)
	: instance(instance), shared(std::move(shared))
{
	// Injected results are compared with IR_OK, so every entry must hold it for calls to succeed
	// until FailCall changes one.
	failures.fill(IR_OK);
}

void CFakeInputDevice::AddObject(EInputObjectKind kind, uint32_t typeBits, uint32_t objectInstance, const char *name)
{
	objects.push_back(SInputObjectInfo{kind, MakeInputObjectType(typeBits, objectInstance), name});
}

void CFakeInputDevice::SetStateByte(uint32_t offset, uint8_t value)
{
	// Writing past the end grows the state with zeros, so bytes can be set before a format is
	// chosen. The grown size is then the one GetDeviceState demands.
	if (state.size() <= offset)
		state.resize(offset + 1, 0);
	state[offset] = value;
}

void CFakeInputDevice::SetStateValue(uint32_t offset, uint32_t value)
{
	// Stores the lowest byte first: 0x01020304 at offset 4 puts 04, 03, 02, 01 into bytes 4 to 7.
	for (uint32_t i = 0; i < 4; ++i)
		SetStateByte(offset + i, static_cast<uint8_t>(value >> (8 * i)));
}

void CFakeInputDevice::Push(uint32_t offset, uint32_t data, uint32_t timeStamp)
{
	// Must run before the test of acquired, or an item pushed after the window went behind would
	// still be queued.
	FollowForeground();
	if (!acquired)
		return;
	// The sequence number is drawn before Add decides, so an item dropped by a full buffer leaves
	// a gap in the numbers. An unacquired device uses none up.
	buffer.Add(SInputObjectDatum{offset, data, timeStamp, shared->sequence.Next(), 0});
}

void CFakeInputDevice::SetButton(uint32_t offset, bool down, uint32_t timeStamp)
{
	const uint8_t value = down ? 0x80 : 0;
	SetStateByte(offset, value);
	Push(offset, value, timeStamp);
}

bool CFakeInputDevice::HasStandardFormat(EInputStandardFormat &out) const
{
	// A negative value means that no format was set yet or that SetDataFormat replaced the
	// standard one; out is then left alone.
	if (standardFormat < 0)
		return false;
	out = static_cast<EInputStandardFormat>(standardFormat);
	return true;
}

bool CFakeInputDevice::GetAxisRange(uint32_t objectType, int32_t &minimum, int32_t &maximum) const
{
	const auto it = axisRanges.find(objectType);
	if (it == axisRanges.end())
		return false;
	minimum = it->second.first;
	maximum = it->second.second;
	return true;
}

EInputResult CFakeInputDevice::SetStandardFormat(EInputStandardFormat value)
{
	// An acquired device answers IR_ACQUIRED even when a failure is injected for this call.
	if (acquired)
		return IR_ACQUIRED;
	if (Injected(FIC_SET_FORMAT) != IR_OK)
		return Injected(FIC_SET_FORMAT);
	standardFormat = value;
	// Bytes already set within the new size survive the change of format; only added ones are
	// zero.
	state.resize(value == ISF_KEYBOARD ? KEYBOARD_STATE_SIZE : MOUSE_STATE_SIZE, 0);
	return IR_OK;
}

EInputResult CFakeInputDevice::SetDataFormat(const SInputDataFormat &value)
{
	if (acquired)
		return IR_ACQUIRED;
	if (Injected(FIC_SET_FORMAT) != IR_OK)
		return Injected(FIC_SET_FORMAT);
	format = value;
	standardFormat = -1;
	state.resize(value.dataSize, 0);
	return IR_OK;
}

EInputResult CFakeInputDevice::SetBufferSize(uint32_t items)
{
	if (acquired)
		return IR_ACQUIRED;
	if (Injected(FIC_SET_BUFFER_SIZE) != IR_OK)
		return Injected(FIC_SET_BUFFER_SIZE);
	buffer.SetCapacity(items);
	return IR_OK;
}

EInputResult CFakeInputDevice::SetAxisMode(bool absolute)
{
	if (Injected(FIC_SET_AXIS_MODE) != IR_OK)
		return Injected(FIC_SET_AXIS_MODE);
	absoluteAxes = absolute;
	return IR_OK;
}

EInputResult CFakeInputDevice::SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum)
{
	if (Injected(FIC_SET_AXIS_RANGE) != IR_OK)
		return Injected(FIC_SET_AXIS_RANGE);
	// Equal bounds are refused too, and a range set earlier stays in force.
	if (minimum >= maximum)
		return IR_INVALID_PARAM;
	axisRanges[objectType] = {minimum, maximum};
	return IR_OK;
}

EInputResult CFakeInputDevice::GetGranularity(uint32_t offset, int32_t &granularity) const
{
	const auto it = granularities.find(offset);
	if (it == granularities.end())
		return IR_UNSUPPORTED;
	granularity = it->second;
	return IR_OK;
}

EInputResult CFakeInputDevice::SetCooperativeLevel(void *, uint32_t flags)
{
	if (Injected(FIC_SET_COOPERATIVE_LEVEL) != IR_OK)
		return Injected(FIC_SET_COOPERATIVE_LEVEL);
	// Flags may change while the device is acquired. If ICL_FOREGROUND is added with the window
	// behind, the next FollowForeground drops the acquisition.
	cooperativeFlags = flags;
	return IR_OK;
}

EInputResult CFakeInputDevice::Acquire()
{
	// Counted before any refusal, so GetAcquireCount gives attempts, not successes.
	++acquires;
	if (Injected(FIC_ACQUIRE) != IR_OK)
		return Injected(FIC_ACQUIRE);
	// A refusal here leaves lost as it was, so a device that lost its input keeps answering
	// IR_INPUT_LOST until an Acquire or Unacquire succeeds.
	if ((cooperativeFlags & ICL_FOREGROUND) != 0 && !shared->foreground)
		return IR_NOT_IN_FOREGROUND;
	acquired = true;
	lost = false;
	return IR_OK;
}

EInputResult CFakeInputDevice::Unacquire()
{
	if (Injected(FIC_UNACQUIRE) != IR_OK)
		return Injected(FIC_UNACQUIRE);
	acquired = false;
	// After a deliberate release, reads answer IR_NOT_ACQUIRED instead of IR_INPUT_LOST. Queued
	// items stay in the buffer and can be read after the next Acquire.
	lost = false;
	return IR_OK;
}

EInputResult CFakeInputDevice::Poll()
{
	++polls;
	if (Injected(FIC_POLL) != IR_OK)
		return Injected(FIC_POLL);
	FollowForeground();
	if (!acquired)
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	return (caps.flags & (ICF_POLLED_DEVICE | ICF_POLLED_DATA_FORMAT)) != 0 ? IR_OK : IR_NO_EFFECT;
}

EInputResult CFakeInputDevice::GetDeviceData(SInputObjectDatum *items, uint32_t &count)
{
	if (Injected(FIC_GET_DATA) != IR_OK)
	{
		// Zeroed on failure so that a caller looping over count items handles none.
		count = 0;
		return Injected(FIC_GET_DATA);
	}
	FollowForeground();
	if (!acquired)
	{
		count = 0;
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	}
	return buffer.Read(items, count);
}

EInputResult CFakeInputDevice::GetDeviceState(void *out, uint32_t size)
{
	if (Injected(FIC_GET_STATE) != IR_OK)
		return Injected(FIC_GET_STATE);
	FollowForeground();
	if (!acquired)
		return lost ? IR_INPUT_LOST : IR_NOT_ACQUIRED;
	// The size must match exactly; a larger destination is refused as well.
	if (size != state.size())
		return IR_INVALID_PARAM;
	std::memcpy(out, state.data(), size);
	return IR_OK;
}

void CFakeInputDevice::FollowForeground()
{
	// The loss sticks: returning to the foreground does not restore the acquisition, the caller
	// has to Acquire again. If the window goes behind and returns between two checks, the device
	// never notices.
	if (acquired && (cooperativeFlags & ICL_FOREGROUND) != 0 && !shared->foreground)
	{
		acquired = false;
		lost = true;
	}
}

CFakeInputSystem::CFakeInputSystem() : shared(std::make_shared<SFakeInputShared>()) {}

std::shared_ptr<CFakeInputDevice> CFakeInputSystem::AddKeyboard()
{
	// A second call replaces the stored device; a pointer handed out earlier stays valid but
	// CreateSystemDevice no longer returns it.
	keyboard = std::make_shared<CFakeInputDevice>(SInputDeviceInstance{0, IDT_KEYBOARD, "Keyboard"}, shared);
	for (uint32_t key = 1; key < KEYBOARD_STATE_SIZE; ++key)
		keyboard->AddObject(IOK_KEY, IOT_PUSH_BUTTON, key);
	return keyboard;
}

std::shared_ptr<CFakeInputDevice> CFakeInputSystem::AddMouse()
{
	mouse = std::make_shared<CFakeInputDevice>(SInputDeviceInstance{1, IDT_MOUSE, "Mouse"}, shared);
	mouse->AddObject(IOK_X_AXIS, IOT_RELATIVE_AXIS, 0);
	mouse->AddObject(IOK_Y_AXIS, IOT_RELATIVE_AXIS, 1);
	mouse->AddObject(IOK_Z_AXIS, IOT_RELATIVE_AXIS, 2);
	for (uint32_t button = 0; button < MOUSE_BUTTON_COUNT; ++button)
		mouse->AddObject(IOK_BUTTON, IOT_PUSH_BUTTON, button);
	mouse->SetGranularity(MOUSE_OFFSET_X, 1);
	mouse->SetGranularity(MOUSE_OFFSET_Y, 1);
	mouse->SetGranularity(MOUSE_OFFSET_WHEEL, MOUSE_WHEEL_GRANULARITY);
	return mouse;
}

void CFakeInputSystem::RemoveSystemDevice(EInputDeviceType type)
{
	if (type == IDT_KEYBOARD)
		keyboard.reset();
	else if (type == IDT_MOUSE)
		mouse.reset();
}

std::shared_ptr<CFakeInputDevice> CFakeInputSystem::AddController(
	EInputDeviceType type, const char *productName, int axes, int buttons, int hats)
{
	// Controllers are never removed, so the ids 100, 101 and so on stay unique and clear of the
	// keyboard's 0 and the mouse's 1.
	const int32_t id = 100 + static_cast<int32_t>(controllers.size());
	auto device = std::make_shared<CFakeInputDevice>(SInputDeviceInstance{id, type, productName}, shared);
	static const EInputObjectKind axisKinds[] = {IOK_X_AXIS, IOK_Y_AXIS, IOK_Z_AXIS, IOK_RX_AXIS, IOK_RY_AXIS, IOK_RZ_AXIS};
	for (int i = 0; i < axes && i < 6; ++i)
		device->AddObject(axisKinds[i], IOT_ABSOLUTE_AXIS, static_cast<uint32_t>(i));
	// Instance numbers restart at 0 for each sort of object, so the first axis, hat and button
	// differ only in their type bits.
	for (int i = 0; i < hats; ++i)
		device->AddObject(IOK_HAT, IOT_HAT, static_cast<uint32_t>(i));
	for (int i = 0; i < buttons; ++i)
		device->AddObject(IOK_BUTTON, IOT_PUSH_BUTTON, static_cast<uint32_t>(i));
	device->SetCaps(SInputDeviceCaps{0, static_cast<uint32_t>(axes), static_cast<uint32_t>(buttons), static_cast<uint32_t>(hats)});
	controllers.push_back(device);
	return device;
}

bool CFakeInputSystem::Fails(EInputDeviceType type) const
{
	return std::find(failedTypes.begin(), failedTypes.end(), type) != failedTypes.end();
}

std::shared_ptr<IInputDevice> CFakeInputSystem::CreateSystemDevice(EInputDeviceType type)
{
	// Checked first, so FailCreate wins even when the device exists.
	if (Fails(type))
		return nullptr;
	if (type == IDT_KEYBOARD)
		return keyboard;
	if (type == IDT_MOUSE)
		return mouse;
	return nullptr;
}

std::vector<SInputDeviceInstance> CFakeInputSystem::EnumAttachedControllers()
{
	std::vector<SInputDeviceInstance> found;
	// Failed types are still listed here, which lets a test show a controller that CreateDevice
	// then refuses.
	for (const auto &device : controllers)
		found.push_back(device->GetInstance());
	return found;
}

std::shared_ptr<IInputDevice> CFakeInputSystem::CreateDevice(const SInputDeviceInstance &wanted)
{
	if (Fails(wanted.deviceType))
		return nullptr;
	// Only the id is compared. The caller gets the very object the test holds, so what the test
	// sets is what the caller reads, and repeated calls share one state.
	for (const auto &device : controllers)
		if (device->GetInstance().instanceId == wanted.instanceId)
			return device;
	return nullptr;
}
} // namespace NPlatform
