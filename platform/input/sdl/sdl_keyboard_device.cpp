/*
 * Translates SDL key events to the game's key codes, which serve as the index into the key table,
 * the item offset and the object's instance number alike.
 */
#include "platform/input/sdl/sdl_keyboard_device.h"

#include "platform/input/sdl/sdl_key_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <cstring>

namespace NPlatform
{
CSdlKeyboardDevice::CSdlKeyboardDevice(std::shared_ptr<CSdlInputHub> hub)
	: CSdlDeviceBase(std::move(hub), SInputDeviceInstance{0, IDT_KEYBOARD, "Keyboard"})
{
}

void CSdlKeyboardDevice::OnEvent(const SDL_Event &event)
{
	if ((event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) || event.key.repeat != 0)
		return;
	const uint8_t keyCode = KeyCodeFromScancode(event.key.keysym.scancode);
	if (keyCode == 0)
		return;
	const uint8_t value = event.type == SDL_KEYDOWN ? 0x80 : 0;
	// Recorded even while not acquired, when Queue drops the item, so the table stays current.
	keys[keyCode] = value;
	Queue(keyCode, value, NextSequence());
}

std::vector<SInputObjectInfo> CSdlKeyboardDevice::EnumObjects() const
{
	std::vector<SInputObjectInfo> objects;
	// Code 0 means no key, so counting starts at 1. Key code 30 becomes object type 0x1E04.
	for (uint32_t keyCode = 1; keyCode < KEYBOARD_STATE_SIZE; ++keyCode)
	{
		const SDL_Scancode scancode = ScancodeFromKeyCode(static_cast<uint8_t>(keyCode));
		if (scancode != SDL_SCANCODE_UNKNOWN)
			objects.push_back(SInputObjectInfo{IOK_KEY, MakeInputObjectType(IOT_PUSH_BUTTON, keyCode), SDL_GetScancodeName(scancode)});
	}
	return objects;
}

EInputResult CSdlKeyboardDevice::SetStandardFormat(EInputStandardFormat format)
{
	if (IsAcquired())
		return IR_ACQUIRED;
	// The layout is fixed, so the format is only checked and nothing is stored.
	return format == ISF_KEYBOARD ? IR_OK : IR_INVALID_PARAM;
}

EInputResult CSdlKeyboardDevice::SetDataFormat(const SInputDataFormat &)
{
	return IR_UNSUPPORTED;
}

void CSdlKeyboardDevice::FillState(uint8_t *state)
{
	std::memcpy(state, keys.data(), keys.size());
}
} // namespace NPlatform
