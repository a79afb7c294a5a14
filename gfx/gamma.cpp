#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/device_module.h"
#include "gfx/frame.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// Below this largest value a ramp is taken for broken and the identity is used.
constexpr uint16_t MIN_USABLE_RAMP_TOP = 120;

struct SGammaState
{
	// The desktop's ramp as read when the game ramp was applied.
	SGammaRamp desktop;
	// The game ramp set last, so that it is never taken for the desktop's.
	SGammaRamp applied;
	bool hasApplied = false;
	bool active = false;
	float gamma = -1.0f;
	uint8_t byteTable[256];

	SGammaState()
	{
		// Until a game ramp is made the table changes nothing.
		for (int i = 0; i < 256; ++i)
			byteTable[i] = uint8_t(i);
	}
};

SGammaState &GetGammaState()
{
	static SGammaState state;
	return state;
}

void MakeGameRamp(float gamma, SGammaRamp *ramp, uint8_t *byteTable)
{
	// A gamma that is not positive (a damaged configuration) would blank the screen.
	if (!(gamma > 0))
		gamma = 1.0f;
	for (int i = 0; i < 256; ++i)
	{
		const double value = std::round(65535.0 * std::pow(i / 256.0, 1.0 / gamma));
		const uint16_t level = uint16_t(value < 0 ? 0 : (value > 65535 ? 65535 : value));
		ramp->red[i] = ramp->green[i] = ramp->blue[i] = level;
		byteTable[i] = uint8_t(level >> 8);
	}
}

// The desktop's ramp scaled back to 16 bits: drivers that hand out 8-bit
// ramps are restored shifted up, broken ones get the identity.
void MakeDesktopRamp(const SGammaRamp &remembered, SGammaRamp *ramp)
{
	uint16_t top = 0;
	for (int i = 0; i < 256; ++i)
	{
		top = std::max({top, remembered.red[i], remembered.green[i], remembered.blue[i]});
	}
	if (top < MIN_USABLE_RAMP_TOP)
	{
		for (int i = 0; i < 256; ++i)
			ramp->red[i] = ramp->green[i] = ramp->blue[i] = uint16_t(i * 256);
		return;
	}
	int shift = 0;
	while ((uint32_t(top) << shift) < 0x8000u)
		++shift;
	for (int i = 0; i < 256; ++i)
	{
		ramp->red[i] = uint16_t(remembered.red[i] << shift);
		ramp->green[i] = uint16_t(remembered.green[i] << shift);
		ramp->blue[i] = uint16_t(remembered.blue[i] << shift);
	}
}
} // namespace

void UpdateGamma(bool active)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	SGammaState &state = GetGammaState();
	const float gamma = GetDeviceVars().gamma;
	if (active == state.active && gamma == state.gamma)
		return;
	SGammaRamp ramp;
	if (active)
	{
		SGammaRamp current;
		device->GetGammaRamp(0, &current);
		// After a gamma change or a reset the device shows our own ramp, not the desktop's.
		if (!state.hasApplied || std::memcmp(&current, &state.applied, sizeof(current)) != 0)
			state.desktop = current;
		MakeGameRamp(gamma, &ramp, state.byteTable);
		state.applied = ramp;
		state.hasApplied = true;
	}
	else
		MakeDesktopRamp(state.desktop, &ramp);
	device->SetGammaRamp(0, SGR_NO_CALIBRATION, &ramp);
	state.active = active;
	state.gamma = gamma;
}

void ForceGammaUpdate()
{
	GetGammaState().active = false;
}

const uint8_t *GetGammaByteTable()
{
	return GetGammaState().byteTable;
}
} // namespace NGfx
