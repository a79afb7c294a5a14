#pragma once
// The system keyboard: one button per key code, fed by SDL key events
// (auto-repeats are not changes and are left out).
#include "platform/input/sdl/sdl_device_base.h"

#include <array>

namespace NPlatform
{
class CSdlKeyboardDevice : public CSdlDeviceBase
{
public:
	explicit CSdlKeyboardDevice(std::shared_ptr<CSdlInputHub> hub);

	void OnEvent(const SDL_Event &event) override;
	std::vector<SInputObjectInfo> EnumObjects() const override;
	EInputResult SetStandardFormat(EInputStandardFormat format) override;
	EInputResult SetDataFormat(const SInputDataFormat &format) override;

protected:
	void FillState(uint8_t *state) override;
	uint32_t GetStateSize() const override { return KEYBOARD_STATE_SIZE; }

private:
	std::array<uint8_t, KEYBOARD_STATE_SIZE> keys{};
};
} // namespace NPlatform
