#pragma once
// One entry of the input module's table of controls, keyed by control id.
// A control id packs the device index (bits 24-31), the control's offset in
// the device's data format (bits 0-15, the key code for keys), bit 14 for the
// double-click twin of a button and bits 16 and 17 for the X and Y parts of
// a hat switch.
#include <cstdint>

#include "main/game_message.h"

namespace NInput
{
constexpr int32_t NO_CONTROL = -1;
constexpr int32_t DOUBLE_CLICK_BIT = 0x4000;
constexpr int32_t HAT_X_PART_BIT = 0x10000;
constexpr int32_t HAT_Y_PART_BIT = 0x20000;
// A value no control reports, so that the first reading always differs.
constexpr uint32_t UNSEEN_VALUE = 2989;
// Kind of an entry made for an id that no device registered.
constexpr int32_t UNREGISTERED_KIND = GMK_KEY_WINDOW_EVENT;
// Two presses of a button closer than this make a double click.
constexpr uint32_t DOUBLE_CLICK_MS = 500;
// A button's value has this bit set while it is down.
constexpr uint32_t BUTTON_DOWN_BIT = 0x80;

inline int32_t MakeControlId(int32_t deviceIndex, uint32_t offset)
{
	return static_cast<int32_t>(static_cast<uint32_t>(deviceIndex) << 24 | (offset & 0xffff));
}
inline int32_t GetControlDeviceIndex(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) >> 24); }
inline uint32_t GetControlOffset(int32_t id) { return static_cast<uint32_t>(id) & 0xffff; }

struct SControl
{
	int32_t id = 0;
	// Keyboard and mouse controls: their device's type (19, 18); controller
	// controls: the low byte of the object type.
	int32_t type = 0;
	// Last raw value seen.
	uint32_t lastValue = UNSEEN_VALUE;
	// 0; 1 for the X part and 2 for the Y part of a hat switch. Travels in
	// events as their parameter word.
	int32_t subAxis = 0;
	int32_t kind = UNREGISTERED_KIND;
	// Time of the last press that did not complete a double click; 0 after one.
	uint32_t lastPressTime = 0;
};
// The name the buffered-event code knows the entry by.
using SControlState = SControl;
} // namespace NInput
