#pragma once
// A game controller through SDL's controller mapping: the two sticks and the
// triggers as six absolute axes (left X/Y, left trigger, right X/Y, right
// trigger), the direction pad as one hat switch in hundredths of a degree
// (-1 centred), the other buttons numbered in SDL's order. Values land where
// the caller's data format puts them.
#include "platform/input/sdl/sdl_device_base.h"

#include <SDL2/SDL_gamecontroller.h>
#include <vector>

namespace NPlatform
{
class CSdlControllerDevice : public CSdlDeviceBase
{
public:
	CSdlControllerDevice(std::shared_ptr<CSdlInputHub> hub, const SInputDeviceInstance &instance, SDL_GameController *controller);
	~CSdlControllerDevice() override;

	void OnEvent(const SDL_Event &event) override;
	std::vector<SInputObjectInfo> EnumObjects() const override;
	EInputResult SetStandardFormat(EInputStandardFormat format) override;
	EInputResult SetDataFormat(const SInputDataFormat &format) override;
	EInputResult SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum) override;

	// Hundredths of a degree clockwise from up, or HAT_CENTRED; opposite
	// directions pressed together cancel.
	static uint32_t HatAngle(bool up, bool right, bool down, bool left);

protected:
	void FillState(uint8_t *state) override;
	uint32_t GetStateSize() const override { return stateSize; }

private:
	struct SObject
	{
		SInputObjectInfo info;
		int sdlIndex = -1;             // SDL axis or button; -1 for the hat
		bool trigger = false;          // a trigger reports 0..32767 only
		int32_t minimum = 0;
		int32_t maximum = 65535;
		uint32_t value = 0;            // in the object's range
		int64_t formatOffset = -1;     // where the data format puts it; -1 when absent
	};

	uint32_t ScaleAxis(const SObject &object, int32_t raw) const;
	uint32_t ReadHat() const;
	void Change(SObject &object, uint32_t value);
	SObject *FindAxis(int sdlAxis);
	SObject *FindButton(int sdlButton);
	SObject *FindHat();

	SDL_GameController *controller;
	std::vector<SObject> objects;
	uint32_t stateSize = 0;
};
} // namespace NPlatform
