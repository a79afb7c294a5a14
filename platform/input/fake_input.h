#pragma once
// An input system whose devices are filled by hand: tests queue items and set
// immediate states, take the window out of the foreground and make single
// calls fail, then watch what the game's input code does with it.
#include "platform/input/input_data_buffer.h"
#include "platform/input/input_device.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace NPlatform
{
// Device calls that a test can make fail.
enum EFakeInputCall : int32_t
{
	FIC_SET_FORMAT,
	FIC_SET_BUFFER_SIZE,
	FIC_SET_AXIS_MODE,
	FIC_SET_AXIS_RANGE,
	FIC_SET_COOPERATIVE_LEVEL,
	FIC_ACQUIRE,
	FIC_UNACQUIRE,
	FIC_POLL,
	FIC_GET_DATA,
	FIC_GET_STATE,
	FIC_COUNT,
};

// What every device of one fake system shares.
struct SFakeInputShared
{
	CInputSequence sequence;
	bool foreground = true;
};

class CFakeInputDevice : public IInputDevice
{
public:
	CFakeInputDevice(const SInputDeviceInstance &instance, std::shared_ptr<SFakeInputShared> shared);

	// Building the device.
	void SetCaps(const SInputDeviceCaps &value) { caps = value; }
	void AddObject(EInputObjectKind kind, uint32_t typeBits, uint32_t instance, const char *name = "");
	void SetGranularity(uint32_t offset, int32_t value) { granularities[offset] = value; }

	// Driving it. A change reaches the buffer only while the device is
	// acquired, as on real hardware; the immediate state always follows.
	void SetStateByte(uint32_t offset, uint8_t value);
	void SetStateValue(uint32_t offset, uint32_t value);
	// Queues an item with the next sequence number of the system.
	void Push(uint32_t offset, uint32_t data, uint32_t timeStamp);
	// A button going down (0x80) or up (0): state and item together.
	void SetButton(uint32_t offset, bool down, uint32_t timeStamp);
	void FailCall(EFakeInputCall call, EInputResult result = IR_FAILED) { failures[call] = result; }

	// Watching it.
	bool IsAcquired() const { return acquired; }
	uint32_t GetCooperativeFlags() const { return cooperativeFlags; }
	uint32_t GetBufferSize() const { return buffer.GetCapacity(); }
	size_t GetQueuedItems() const { return buffer.GetSize(); }
	bool IsAxisModeAbsolute() const { return absoluteAxes; }
	const SInputDataFormat &GetDataFormat() const { return format; }
	bool HasStandardFormat(EInputStandardFormat &out) const;
	// Range set for an axis, by object type; false when none was set.
	bool GetAxisRange(uint32_t objectType, int32_t &minimum, int32_t &maximum) const;
	int GetPollCount() const { return polls; }
	int GetAcquireCount() const { return acquires; }

	SInputDeviceInstance GetInstance() const override { return instance; }
	SInputDeviceCaps GetCaps() const override { return caps; }
	std::vector<SInputObjectInfo> EnumObjects() const override { return objects; }
	EInputResult SetStandardFormat(EInputStandardFormat format) override;
	EInputResult SetDataFormat(const SInputDataFormat &format) override;
	EInputResult SetBufferSize(uint32_t items) override;
	EInputResult SetAxisMode(bool absolute) override;
	EInputResult SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum) override;
	EInputResult GetGranularity(uint32_t offset, int32_t &granularity) const override;
	EInputResult SetCooperativeLevel(void *window, uint32_t flags) override;
	EInputResult Acquire() override;
	EInputResult Unacquire() override;
	EInputResult Poll() override;
	EInputResult GetDeviceData(SInputObjectDatum *items, uint32_t &count) override;
	EInputResult GetDeviceState(void *state, uint32_t size) override;

private:
	EInputResult Injected(EFakeInputCall call) const { return failures[call]; }
	// Drops the acquisition when a foreground device finds its window behind.
	void FollowForeground();

	SInputDeviceInstance instance;
	std::shared_ptr<SFakeInputShared> shared;
	SInputDeviceCaps caps;
	std::vector<SInputObjectInfo> objects;
	std::map<uint32_t, int32_t> granularities;
	std::map<uint32_t, std::pair<int32_t, int32_t>> axisRanges;
	std::vector<uint8_t> state;
	CInputDataBuffer buffer;
	SInputDataFormat format;
	int standardFormat = -1;
	bool absoluteAxes = false;
	uint32_t cooperativeFlags = 0;
	bool acquired = false;
	bool lost = false;
	int polls = 0;
	int acquires = 0;
	std::array<EInputResult, FIC_COUNT> failures{};
};

class CFakeInputSystem : public IInputSystem
{
public:
	CFakeInputSystem();

	// A keyboard and a mouse with the standard objects; null removes one.
	std::shared_ptr<CFakeInputDevice> AddKeyboard();
	std::shared_ptr<CFakeInputDevice> AddMouse();
	void RemoveSystemDevice(EInputDeviceType type);
	// A controller with up to six axes (X, Y, Z, RX, RY, RZ in that order),
	// the given number of buttons and hat switches.
	std::shared_ptr<CFakeInputDevice> AddController(
		EInputDeviceType type, const char *productName, int axes, int buttons, int hats);
	// Moving the window behind others takes foreground devices away.
	void SetForeground(bool inFront) { shared->foreground = inFront; }
	void SetLastSequence(uint32_t value) { shared->sequence.SetLast(value); }
	// Every CreateDevice / CreateSystemDevice of a type answers null.
	void FailCreate(EInputDeviceType type) { failedTypes.push_back(type); }

	std::shared_ptr<IInputDevice> CreateSystemDevice(EInputDeviceType type) override;
	std::vector<SInputDeviceInstance> EnumAttachedControllers() override;
	std::shared_ptr<IInputDevice> CreateDevice(const SInputDeviceInstance &instance) override;

private:
	bool Fails(EInputDeviceType type) const;

	std::shared_ptr<SFakeInputShared> shared;
	std::shared_ptr<CFakeInputDevice> keyboard;
	std::shared_ptr<CFakeInputDevice> mouse;
	std::vector<std::shared_ptr<CFakeInputDevice>> controllers;
	std::vector<EInputDeviceType> failedTypes;
};
} // namespace NPlatform
