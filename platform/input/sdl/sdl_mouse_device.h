#pragma once
// The system mouse: X and Y summed from motion, the wheel summed in units of
// 120 per notch, eight buttons. In relative mode the axes report changes and
// the state holds the movement since the previous state read.
#include "platform/input/sdl/sdl_device_base.h"

#include <array>

namespace NPlatform
{
class CSdlMouseDevice : public CSdlDeviceBase
{
public:
	explicit CSdlMouseDevice(std::shared_ptr<CSdlInputHub> hub);

	void OnEvent(const SDL_Event &event) override;
	std::vector<SInputObjectInfo> EnumObjects() const override;
	EInputResult SetStandardFormat(EInputStandardFormat format) override;
	EInputResult SetDataFormat(const SInputDataFormat &format) override;
	EInputResult GetGranularity(uint32_t offset, int32_t &granularity) const override;

	// The game's button number of an SDL button (1 left, 2 middle, 3 right,
	// 4 and 5 the side buttons); -1 for buttons beyond the eighth.
	static int ButtonIndexFromSdl(uint8_t sdlButton);

protected:
	void FillState(uint8_t *state) override;
	uint32_t GetStateSize() const override { return MOUSE_STATE_SIZE; }

private:
	void Move(uint32_t offset, int32_t &sum, int32_t &sinceState, int32_t change, uint32_t sequence);

	std::array<int32_t, 3> axes{};
	std::array<int32_t, 3> sinceStateRead{};
	std::array<uint8_t, MOUSE_BUTTON_COUNT> buttons{};
};
} // namespace NPlatform
