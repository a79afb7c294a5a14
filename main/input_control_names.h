#pragma once
// Names of the keyboard and mouse controls, as bind lines write them, and
// the naming of game-controller controls from a device prefix and an object
// suffix.
#include <cstdint>

#include "platform/input/input_types.h"

namespace NInput
{
struct SStandardControlRow
{
	const char *name;
	int32_t deviceType;
	uint32_t offset;
	int32_t kind;
};

// The 155 rows: 144 keys (by key code), then the mouse's three axes and
// eight buttons at their offsets in the extended mouse state.
const SStandardControlRow *GetStandardControlRows(int *count);

// Appended to a button's name for its double-click twin.
constexpr const char *DOUBLE_CLICK_SUFFIX = "_DBLCLK";

// Name prefix of a controller by device type ("JOYSTICK%d", "GAMEPAD%d",
// "DRIVING%d", "GAMECTRL%d") and the index of the counter that numbers it.
const char *GetControllerPrefixFormat(int32_t deviceType, int *counterIndex);

// Where a controller object lands in the controllers' 60-byte state: false
// for objects that get no control (sliders, keys, unknown objects, buttons
// from instance 32 on).
struct SControllerSlot
{
	const char *suffix; // "_BUTTON" takes the instance number after it
	uint32_t offset;
	int32_t kind;
};
bool GetControllerSlot(NPlatform::EInputObjectKind objectKind, uint32_t instance, SControllerSlot *slot);
constexpr uint32_t CONTROLLER_STATE_SIZE = 60;
constexpr uint32_t CONTROLLER_HAT_OFFSET = 24;
constexpr uint32_t CONTROLLER_FIRST_BUTTON_OFFSET = 28;
constexpr uint32_t CONTROLLER_MAX_BUTTONS = 32;
} // namespace NInput
