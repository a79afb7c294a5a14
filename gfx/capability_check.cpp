/*
 * Finds out what the adapter can do before the real device is made. It reads the reported
 * capabilities, narrows them by vendor and console variables, then creates a short-lived 640x480
 * device to probe locking and memory. The results stay in the shared module, where the device's
 * getters read them. The order of steps matters: shader versions are zeroed before the flags are
 * derived from them, and the hardware vertex processing flag is final only once the test device
 * exists, so it overrides earlier flags afterwards.
 */
#include <cmath>

#include "gfx/device_module.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr uint32_t VENDOR_NVIDIA = 0x10DE;
constexpr uint32_t VENDOR_ATI = 0x1002;
constexpr uint32_t MIN_TEXTURE_SIZE = 1024;
// Below this much texture memory the device runs without hardware vertex processing.
constexpr uint32_t MIN_HARDWARE_TEXTURE_MEMORY = 45000000;
constexpr uint32_t SMALL_INDEX_RANGE_LIMIT = 1000000;
constexpr uint32_t PROBE_TARGET_SIZE = 512;
constexpr uint32_t NO_OVERWRITE_PROBE_BYTES = 1024;

// Merges the adapter's modes of one format into the shared list, one entry for each width, height
// and format, keeping the highest refresh rate. If the desktop mode cannot be read, nothing is
// added.
void AddModes(uint32_t format, int32_t bits)
{
	IGfxSystem *system = GetSystem();
	nstl::vector<SModeListEntry> &modes = GetModule().modes;
	SDisplayModeDesc desktop;
	if (system->GetAdapterDisplayMode(0, &desktop) != GFX_OK)
		return;
	const uint32_t count = system->GetAdapterModeCount(0, format);
	for (uint32_t i = 0; i < count; ++i)
	{
		SDisplayModeDesc display;
		if (system->EnumAdapterModes(0, format, i, &display) != GFX_OK)
			continue;
		// Refresh rates are kept only where the desktop's is known to work.
		if (display.height > desktop.height || display.refreshRate != desktop.refreshRate)
			display.refreshRate = 0;
		SModeListEntry *existing = nullptr;
		for (SModeListEntry &entry : modes)
		{
			if (entry.display.width == display.width && entry.display.height == display.height && entry.display.format == display.format)
			{
				existing = &entry;
				break;
			}
		}
		SModeListEntry entry;
		entry.display = display;
		entry.mode = SVideoMode{int32_t(display.width), int32_t(display.height), bits, int32_t(display.refreshRate), 1};
		// On an 85 Hz desktop, 800x600 at 60 Hz is first stored with rate 0 and then replaced by
		// the 85 Hz mode. In the other order the 0 does not displace the 85.
		if (existing == nullptr)
			modes.push_back(entry);
		else if (display.refreshRate > existing->display.refreshRate)
			*existing = entry;
	}
}
} // namespace

// Clearing first lets the list be rebuilt without stale entries. The two passes cannot merge with
// each other, because the format is part of the match.
void BuildModeList()
{
	GetModule().modes.clear();
	AddModes(FMT_X8R8G8B8, 32);
	AddModes(FMT_R5G6B5, 16);
}

// The module's system must be set before the call. A failed capability or desktop query, textures
// limited below 1024, no test device or a missing 16-bit texture format gives false; missing DXT
// formats or multisampling only lower a flag.
bool CheckCapabilities()
{
	SDeviceModule &module = GetModule();
	const SDeviceVars &vars = GetDeviceVars();
	IGfxSystem *system = module.system.Get();
	SCapabilityFlags &flags = module.flags;
	SGfxCaps &caps = module.caps;

	// 1. Capabilities and modes.
	const TGfxResult capsResult = system->GetDeviceCaps(0, DEVTYPE_HAL, &caps);
	if (capsResult != GFX_OK)
	{
		ReportResult(capsResult, "GetDeviceCaps failed");
		return false;
	}
	BuildModeList();
	// Cleared ahead of the texture size test, so that its early return does not leave shader
	// levels from a previous run.
	flags.pixelShader11 = flags.pixelShader14 = flags.pixelShader20 = flags.pixelShaderAbove20 = false;
	flags.multisampleLevels = 0;
	flags.nvNonPow2Quirk = vars.fixNvNonPow2Hack;

	// 2.
	if (caps.maxTextureWidth < MIN_TEXTURE_SIZE || caps.maxTextureHeight < MIN_TEXTURE_SIZE)
		return false;

	// 3. Adapters that cannot run 32 bits full screen run everything at 16 bits, without shaders.
	flags.no32BitFullScreen = system->CheckDeviceType(0, DEVTYPE_HAL, FMT_X8R8G8B8, FMT_X8R8G8B8, false) != GFX_OK;
	// Zeroing the versions is enough: the shader flags and the fixed-function choice below are
	// both worked out from them.
	if (flags.no32BitFullScreen)
	{
		caps.vertexShaderVersion = 0;
		caps.pixelShaderVersion = 0;
	}

	// 4. Vendor quirks.
	SAdapterIdentifier identifier;
	if (system->GetAdapterIdentifier(0, 0, &identifier) != GFX_OK)
		identifier = SAdapterIdentifier();
	flags.atiAdapter = false;
	if (identifier.vendorId == VENDOR_NVIDIA)
	{
		// Only bits 8 to 11 pick the family: 0x0110 gives 0x100 and loses vertex shaders, 0x0250
		// gives 0x200 and may keep the quirk.
		const uint32_t family = identifier.deviceId & 0xF00;
		if (family == 0x100)
			caps.vertexShaderVersion = 0;
		if (family != 0x200)
			flags.nvNonPow2Quirk = false;
	}
	else
	{
		flags.nvNonPow2Quirk = false;
		if (identifier.vendorId == VENDOR_ATI)
			flags.atiAdapter = true;
	}
	if (vars.noPixelShaders)
		caps.pixelShaderVersion = 0;
	// The low word has the major version in its high byte and the minor in its low byte. 0x0104
	// therefore sets the 1.1 and 1.4 flags but not the 2.0 ones.
	const uint32_t pixelVersion = caps.pixelShaderVersion & 0xFFFF;
	flags.pixelShader11 = pixelVersion >= 0x101;
	flags.pixelShader14 = pixelVersion >= 0x104;
	flags.pixelShader20 = pixelVersion >= 0x200;
	flags.pixelShaderAbove20 = pixelVersion >= 0x201;
	flags.noMipCubeMaps = (caps.textureCaps & PTEXTURECAPS_MIPCUBEMAP) == 0;

	// 5.
	const bool forcedFixedFunction = std::lround(GetVarFloat("gfx_tnl_mode", 0)) == 1;
	// Either shader stage missing is enough, so gfx_nopixelshaders also switches the device to
	// fixed function.
	flags.fixedFunctionOnly = forcedFixedFunction || (caps.vertexShaderVersion & 0xFFFF) == 0 || pixelVersion == 0;

	// 6. A test mode.
	SDisplayModeDesc desktop;
	if (system->GetAdapterDisplayMode(0, &desktop) != GFX_OK)
		return false;
	// Follows the desktop's depth, 32 for an X8R8G8B8 desktop, unless the adapter was found unable
	// to run 32 bits full screen.
	SVideoMode testMode{640, 480, GetDisplayFormatBits(desktop.format), 0, 0};
	if (flags.no32BitFullScreen)
		testMode = SVideoMode{640, 480, 16, 0, 1};
	SPresentParameters testParameters;
	if (!FillPresentParameters(testMode, &testParameters))
		return false;

	// 7. A test device.
	if (CreateDevice(vars.softwareVertexProcess, &testParameters) != GFX_OK || !module.device)
		return false;
	IGfxDevice *device = module.device.Get();
	if (device->GetAvailableTextureMem() < MIN_HARDWARE_TEXTURE_MEMORY)
		flags.hardwareVertexProcessing = false;

	// 8. Whether static buffers take no-overwrite locks.
	flags.noOverwriteLockFails = false;
	// Only a refused lock sets the flag. If the buffer cannot be created, the flag stays false.
	TGfxPtr<IGfxVertexBuffer> probeBuffer;
	if (device->CreateVertexBuffer(NO_OVERWRITE_PROBE_BYTES, USAGE_WRITEONLY, 0, POOL_DEFAULT, probeBuffer.GetAddressForWrite()) == GFX_OK)
	{
		void *data = nullptr;
		if (probeBuffer->Lock(0, 0, &data, LOCK_NOOVERWRITE) != GFX_OK)
			flags.noOverwriteLockFails = true;
		else
			probeBuffer->Unlock();
	}

	// 9. Video memory: render targets of 1 MB until the card is full.
	nstl::vector<TGfxPtr<IGfxTexture>> probeTargets;
	// One target is 512 x 512 x 4 bytes, exactly 1 MB, so the count is in megabytes. The vector
	// must hold on to every target: if each were freed at the end of its pass, creation would go
	// on succeeding and the loop would not end.
	for (;;)
	{
		TGfxPtr<IGfxTexture> target;
		if (device->CreateTexture(PROBE_TARGET_SIZE, PROBE_TARGET_SIZE, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.GetAddressForWrite()) != GFX_OK)
			break;
		probeTargets.push_back(target);
	}
	const int32_t desktopBits = GetDisplayFormatBits(desktop.format);
	// Integer arithmetic: a 32-bit desktop adds 3 - 1 = 2 MB and a 16-bit one 1 - 1 = 0, so 60
	// targets on a 32-bit desktop give 62.
	module.adapter.videoMemoryMB = float(int32_t(probeTargets.size()) + desktopBits * 3 / 32 - 1);
	module.adapter.textureMemoryMB = float(device->GetAvailableTextureMem() >> 20);
	module.adapter.desktopWidth = int32_t(desktop.width);

	// 10.
	if (!flags.hardwareVertexProcessing)
	{
		// Overrides the shader flags set in step 4, which were derived before the test device's
		// memory was known.
		flags.fixedFunctionOnly = true;
		flags.pixelShader11 = flags.pixelShader14 = flags.pixelShader20 = flags.pixelShaderAbove20 = false;
		flags.nvNonPow2Quirk = false;
	}

	// 11.
	flags.smallIndexRange = caps.maxVertexIndex < SMALL_INDEX_RANGE_LIMIT || !flags.hardwareVertexProcessing;

	// 12. Texture formats.
	bool textureFormatsMissing = false;
	// A missing format is only noted here, so the remaining flags are still filled in and the test
	// objects released before the check fails.
	for (uint32_t format : {FMT_R5G6B5, FMT_A1R5G5B5, FMT_A4R4G4B4})
	{
		if (system->CheckDeviceFormat(0, DEVTYPE_HAL, desktop.format, 0, RTYPE_TEXTURE, format) != GFX_OK)
			textureFormatsMissing = true;
	}
	flags.dxtTextures = true;
	// All five formats are needed; a single missing one turns DXT off altogether.
	for (uint32_t format : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5})
	{
		if (system->CheckDeviceFormat(0, DEVTYPE_HAL, desktop.format, 0, RTYPE_TEXTURE, format) != GFX_OK)
			flags.dxtTextures = false;
	}
	flags.a8r8g8b8Textures = system->CheckDeviceFormat(0, DEVTYPE_HAL, desktop.format, 0, RTYPE_TEXTURE, FMT_A8R8G8B8) == GFX_OK;

	// 13. Multisampling.
	uint32_t colourLevels = 0;
	uint32_t depthLevels = 0;
	// Colour and depth must support the same level, so the smaller count wins: 4 and 2 give 2. If
	// either query fails, the level stays at the 0 set in step 1.
	if (system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, false, MULTISAMPLE_NONMASKABLE, &colourLevels) == GFX_OK &&
		system->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_D24S8, false, MULTISAMPLE_NONMASKABLE, &depthLevels) == GFX_OK)
		flags.multisampleLevels = int32_t(colourLevels < depthLevels ? colourLevels : depthLevels);

	// 14. The test objects go; the real device is made by the first mode set.
	probeTargets.clear();
	// The targets and the buffer are let go before the device that made them.
	probeBuffer.Reset();
	module.device.Reset();
	return !textureFormatsMissing;
}
} // namespace NGfx
