/*
 * Translates a requested video mode and the device settings into the parameters for creating or
 * resetting a device. The back-buffer format is settled first, from the mode list in full screen
 * or from the desktop in a window, because the depth format and then the multisampling levels are
 * tested against it.
 */
#include "gfx/device_module.h"

#include <algorithm>

namespace NGfx
{
using namespace NGfxDevice;

// Returns the first format in order of preference that the adapter supports as a depth surface and
// that also works with the back buffer. Back buffers of 16 bits or fewer try only D16. The answer
// is FMT_UNKNOWN when nothing fits.
uint32_t ChooseDepthFormat(uint32_t adapterFormat, uint32_t backBufferFormat)
{
	IGfxSystem *system = GetSystem();
	if (system == nullptr)
		return FMT_UNKNOWN;
	static const uint32_t DEEP_FORMATS[] = {FMT_D24S8, FMT_D24X4S4, FMT_D32, FMT_D24X8, FMT_D16};
	static const uint32_t SHALLOW_FORMATS[] = {FMT_D16};
	const bool deep = GetDisplayFormatBits(backBufferFormat) > 16;
	const uint32_t *begin = deep ? std::begin(DEEP_FORMATS) : std::begin(SHALLOW_FORMATS);
	const uint32_t *end = deep ? std::end(DEEP_FORMATS) : std::end(SHALLOW_FORMATS);
	for (const uint32_t *format = begin; format != end; ++format)
	{
		if (system->CheckDeviceFormat(0, DEVTYPE_HAL, adapterFormat, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, *format) == GFX_OK &&
			system->CheckDepthStencilMatch(0, DEVTYPE_HAL, adapterFormat, backBufferFormat, *format) == GFX_OK)
			return *format;
	}
	return FMT_UNKNOWN;
}

// On false the parameters may be partly filled and must not be used.
bool FillPresentParameters(const SVideoMode &mode, SPresentParameters *parameters)
{
	*parameters = SPresentParameters();
	IGfxSystem *system = GetSystem();
	if (system == nullptr)
		return false;
	SDisplayModeDesc desktop;
	if (system->GetAdapterDisplayMode(0, &desktop) != GFX_OK)
		return false;
	const SDeviceVars &vars = GetDeviceVars();
	SDeviceModule &module = GetModule();
	parameters->swapEffect = SWAPEFFECT_DISCARD;
	parameters->multiSampleType = MULTISAMPLE_NONE;
	parameters->presentationInterval = vars.vsync ? PRESENT_INTERVAL_ONE : PRESENT_INTERVAL_IMMEDIATE;
	uint32_t adapterFormat;
	if (mode.fullScreen != 0)
	{
		const SModeListEntry *found = nullptr;
		for (const SModeListEntry &entry : module.modes)
		{
			// The first match wins, so the list's order decides the refresh rate among modes of
			// equal size and depth.
			if (entry.mode.width == mode.width && entry.mode.height == mode.height && entry.mode.bpp == mode.bpp)
			{
				found = &entry;
				break;
			}
		}
		if (found == nullptr)
			return false;
		parameters->backBufferFormat = found->display.format;
		parameters->fullScreenRefreshRate = found->display.refreshRate;
		parameters->windowed = 0;
		adapterFormat = found->display.format;
	}
	else
	{
		// A window shares the desktop's format, so a mode of another colour depth is refused.
		if (GetDisplayFormatBits(desktop.format) != mode.bpp)
			return false;
		parameters->backBufferFormat = desktop.format;
		parameters->windowed = 1;
		adapterFormat = desktop.format;
	}
	parameters->backBufferWidth = uint32_t(mode.width);
	parameters->backBufferHeight = uint32_t(mode.height);
	parameters->backBufferCount = 1;
	parameters->deviceWindow = module.window;
	parameters->enableAutoDepthStencil = 1;
	parameters->autoDepthStencilFormat = ChooseDepthFormat(adapterFormat, parameters->backBufferFormat);
	if (vars.fsaa != 0 && module.flags.multisampleLevels != 0)
	{
		uint32_t colourLevels = 0;
		uint32_t depthLevels = 0;
		const bool windowed = parameters->windowed != 0;
		// Colour and depth surfaces are used together, so both must support the type; otherwise
		// multisampling stays off.
		if (system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, parameters->backBufferFormat, windowed, MULTISAMPLE_NONMASKABLE, &colourLevels) == GFX_OK &&
			system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, parameters->autoDepthStencilFormat, windowed, MULTISAMPLE_NONMASKABLE, &depthLevels) == GFX_OK)
		{
			// Quality counts from 0, hence the minus one: 4 colour levels, 3 depth levels and a
			// setting of 2 give quality 1. The signed 64-bit type lets the unsigned levels and the
			// setting be compared without wrapping.
			const int64_t smallest = std::min<int64_t>({int64_t(colourLevels), int64_t(depthLevels), int64_t(vars.fsaa)});
			parameters->multiSampleType = MULTISAMPLE_NONMASKABLE;
			parameters->multiSampleQuality = smallest > 0 ? uint32_t(smallest - 1) : 0;
		}
	}
	return true;
}
} // namespace NGfx
