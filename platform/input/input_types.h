#pragma once
// Values shared by every input backend: call results, device and object
// types, the buffered datum a device hands out and the data formats a caller
// sets. The numbering follows what the game's input code stores in its
// control table (device types 18-22, object-type flag bits in the low byte).
#include <cstdint>
#include <string>
#include <vector>

namespace NPlatform
{
// Results of device calls: zero and positive values are success.
enum EInputResult : int32_t
{
	IR_OK = 0,
	// Success, but the buffer overflowed since the last read and data were lost.
	IR_BUFFER_OVERFLOW = 1,
	// Success of a call that had nothing to do (polling a device that needs none).
	IR_NO_EFFECT = 2,
	IR_NOT_ACQUIRED = -1,
	// The device was taken away (focus lost, unplugged); acquire it again.
	IR_INPUT_LOST = -2,
	// A foreground level was asked for and the window is not in front.
	IR_NOT_IN_FOREGROUND = -3,
	IR_INVALID_PARAM = -4,
	IR_UNSUPPORTED = -5,
	// The call needs an unacquired device.
	IR_ACQUIRED = -6,
	IR_FAILED = -7,
};
inline bool InputSucceeded(EInputResult result) { return result >= 0; }

enum EInputDeviceType : int32_t
{
	IDT_MOUSE = 18,
	IDT_KEYBOARD = 19,
	IDT_JOYSTICK = 20,
	IDT_GAMEPAD = 21,
	IDT_DRIVING = 22,
	IDT_OTHER_CONTROLLER = 23,
};

// Low byte of an object type; the instance number sits in bits 8-23.
enum EInputObjectTypeBits : uint32_t
{
	IOT_RELATIVE_AXIS = 0x01,
	IOT_ABSOLUTE_AXIS = 0x02,
	IOT_AXIS = 0x03,
	IOT_PUSH_BUTTON = 0x04,
	IOT_TOGGLE_BUTTON = 0x08,
	IOT_BUTTON = 0x0c,
	IOT_HAT = 0x10,
};
inline uint32_t MakeInputObjectType(uint32_t bits, uint32_t instance) { return bits | (instance & 0xffff) << 8; }
inline uint32_t GetInputObjectInstance(uint32_t objectType) { return (objectType >> 8) & 0xffff; }

// What an object is, independent of where it lands in a data format.
enum EInputObjectKind : int32_t
{
	IOK_X_AXIS,
	IOK_Y_AXIS,
	IOK_Z_AXIS,
	IOK_RX_AXIS,
	IOK_RY_AXIS,
	IOK_RZ_AXIS,
	IOK_SLIDER,
	IOK_BUTTON,
	IOK_KEY,
	IOK_HAT,
	IOK_UNKNOWN,
};

// Capability flags.
enum EInputCapsFlags : uint32_t
{
	ICF_POLLED_DEVICE = 0x02,
	ICF_POLLED_DATA_FORMAT = 0x08,
};

// Cooperative-level flags.
enum EInputCooperation : uint32_t
{
	ICL_EXCLUSIVE = 0x01,
	ICL_NON_EXCLUSIVE = 0x02,
	ICL_FOREGROUND = 0x04,
	ICL_BACKGROUND = 0x08,
};

// Standard data formats of the system devices.
enum EInputStandardFormat : int32_t
{
	// 256 bytes, one per key code; bit 7 set while the key is down.
	ISF_KEYBOARD,
	// 20 bytes: X, Y and wheel as int32 at 0, 4, 8, eight button bytes at 12-19.
	ISF_MOUSE_EXTENDED,
};
constexpr uint32_t KEYBOARD_STATE_SIZE = 256;
constexpr uint32_t MOUSE_STATE_SIZE = 20;
constexpr uint32_t MOUSE_OFFSET_X = 0;
constexpr uint32_t MOUSE_OFFSET_Y = 4;
constexpr uint32_t MOUSE_OFFSET_WHEEL = 8;
constexpr uint32_t MOUSE_OFFSET_BUTTON0 = 12;
constexpr uint32_t MOUSE_BUTTON_COUNT = 8;
// Wheel units of one notch; the wheel axis reports it as its granularity.
constexpr int32_t MOUSE_WHEEL_GRANULARITY = 120;
// Data value of a centred hat switch (a hat reports hundredths of a degree, 0 = up).
constexpr uint32_t HAT_CENTRED = 0xffffffffu;
// Buffered items a device keeps when nobody sets a size.
constexpr uint32_t DEFAULT_INPUT_BUFFER_SIZE = 0;

// One buffered item: where in the data format it changed, the new value, when,
// and the order among the items of every device of one input system.
struct SInputObjectDatum
{
	uint32_t offset = 0;
	uint32_t data = 0;
	uint32_t timeStamp = 0;
	uint32_t sequence = 0;
	uint32_t appData = 0;
};

struct SInputDeviceInstance
{
	// Identifies the device to its input system.
	int32_t instanceId = -1;
	EInputDeviceType deviceType = IDT_OTHER_CONTROLLER;
	std::string productName;
};

struct SInputDeviceCaps
{
	uint32_t flags = 0;
	uint32_t axes = 0;
	uint32_t buttons = 0;
	uint32_t hats = 0;
};

struct SInputObjectInfo
{
	EInputObjectKind kind = IOK_UNKNOWN;
	// Type bits and instance number (MakeInputObjectType); also the object's id.
	uint32_t objectType = 0;
	std::string name;
};

// A caller-built data format: where each object's value goes in the state and
// which offset its buffered items carry.
struct SInputDataFormatEntry
{
	EInputObjectKind kind = IOK_UNKNOWN;
	uint32_t offset = 0;
	uint32_t objectType = 0;
	uint32_t flags = 0;
};

struct SInputDataFormat
{
	bool absoluteAxes = true;
	uint32_t dataSize = 0;
	std::vector<SInputDataFormatEntry> entries;
};
} // namespace NPlatform
