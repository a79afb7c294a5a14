/*
 * Answers a device-creation interface from the data of one profile, so each query compares its
 * arguments with lists and capability bits instead of asking hardware. Adapter 0 is the one
 * adapter accepted. Calls that return a result code, apart from mode enumeration, first ask
 * TakeFailure, so a result planted with FailCall wins over the profile's answer. CreateDevice
 * checks the behaviour flags, hands the presentation parameters to the new device and remembers it
 * as the live one until OnDeviceDestroyed clears it. The profile is changeable state:
 * SetWindowPosition writes the window's size and visibility into it, and later window queries read
 * them back.
 */
#include "platform/gfxdevice/recording_system.h"

#include <algorithm>
#include <cstdio>

#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/recording_device.h"

namespace NGfxDevice
{
// --- Profiles ------------------------------------------------------------------

void SRecordingProfile::AddModes(uint32_t format, const std::vector<std::pair<uint32_t, uint32_t>> &sizes, const std::vector<uint32_t> &refreshRates)
{
	// Appends to what is there, grouped by size and then by rate. The order matters because
	// EnumAdapterModes indexes modes in list order.
	for (const auto &size : sizes)
	{
		for (uint32_t refresh : refreshRates)
			modes.push_back(SDisplayModeDesc{size.first, size.second, refresh, format});
	}
}

// Fields not assigned here, such as the video memory size, the query poll counts and the window,
// keep the initialisers of the struct.
SRecordingProfile SRecordingProfile::Default()
{
	SRecordingProfile profile;
	std::snprintf(profile.identifier.driver, sizeof(profile.identifier.driver), "recording.drv");
	std::snprintf(profile.identifier.description, sizeof(profile.identifier.description), "Recording device (simulated adapter)");
	std::snprintf(profile.identifier.deviceName, sizeof(profile.identifier.deviceName), "\\\\.\\DISPLAY1");
	profile.identifier.vendorId = 0x0DEF;
	profile.identifier.deviceId = 0x0001;

	SGfxCaps &caps = profile.caps;
	// CheckDeviceFormat refuses dynamic textures when CAPS2_DYNAMICTEXTURES is missing.
	caps.caps2 = CAPS2_DYNAMICTEXTURES | CAPS2_FULLSCREENGAMMA | CAPS2_CANMANAGERESOURCE;
	// CreateDevice reads two of these bits: without DEVCAPS_HWTRANSFORMANDLIGHT only software
	// vertex processing is accepted, and without DEVCAPS_PUREDEVICE a pure device is refused.
	caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_PUREDEVICE | DEVCAPS_HWRASTERIZATION | DEVCAPS_TEXTUREVIDEOMEMORY | DEVCAPS_DRAWPRIMTLVERTEX;
	caps.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_MIPMAP | PTEXTURECAPS_MIPCUBEMAP;
	caps.textureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MINFANISOTROPIC | PTFILTERCAPS_MIPFPOINT | PTFILTERCAPS_MIPFLINEAR | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR | PTFILTERCAPS_MAGFANISOTROPIC;
	caps.cubeTextureFilterCaps = caps.textureFilterCaps;
	caps.maxTextureWidth = 4096;
	caps.maxTextureHeight = 4096;
	caps.maxTextureRepeat = 8192;
	caps.maxTextureAspectRatio = 4096;
	caps.maxAnisotropy = 8;
	caps.maxTextureBlendStages = 8;
	caps.maxSimultaneousTextures = 8;
	caps.maxActiveLights = 8;
	caps.maxUserClipPlanes = 6;
	caps.maxPointSize = 64;
	caps.maxPrimitiveCount = 0xFFFFF;
	// Any value above 0xFFFF also makes CheckDeviceFormat accept 32-bit index buffers.
	caps.maxVertexIndex = 0xFFFFFF;
	caps.maxStreams = 16;
	caps.maxStreamStride = 255;
	caps.vertexShaderVersion = VertexShaderVersion(2, 0);
	caps.maxVertexShaderConst = 256;
	caps.pixelShaderVersion = PixelShaderVersion(2, 0);
	caps.pixelShader1xMaxValue = 8;
	caps.numSimultaneousRTs = 4;

	profile.desktop = SDisplayModeDesc{1280, 1024, 60, FMT_X8R8G8B8};
	const std::vector<std::pair<uint32_t, uint32_t>> sizes = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 1200}};
	// Seven sizes at three rates give 21 modes for each of the two formats, 42 in the list.
	profile.AddModes(FMT_X8R8G8B8, sizes, {60, 75, 85});
	profile.AddModes(FMT_R5G6B5, sizes, {60, 75, 85});
	profile.fullScreenFormats = {FMT_X8R8G8B8, FMT_R5G6B5};
	profile.textureFormats = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_X4R4G4B4, FMT_A8, FMT_L8, FMT_A8L8,
		FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5, FMT_R16F, FMT_A16B16G16R16F, FMT_R32F, FMT_A32B32G32R32F};
	// A cube render target needs its format both here and in renderTargetFormats: FMT_R32F passes,
	// FMT_A4R4G4B4 fails for lack of the second.
	profile.cubeTextureFormats = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_DXT1, FMT_DXT3, FMT_DXT5, FMT_R32F};
	profile.renderTargetFormats = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_R16F, FMT_A16B16G16R16F, FMT_R32F, FMT_A32B32G32R32F};
	profile.depthFormats = {FMT_D16, FMT_D24X8, FMT_D24S8};
	// Depth formats are listed beside colour formats because the multisample check looks up
	// whichever format it is given. Four levels mean qualities 0 to 3.
	profile.multiSamples = {{FMT_X8R8G8B8, 4}, {FMT_A8R8G8B8, 4}, {FMT_R5G6B5, 4}, {FMT_D16, 4}, {FMT_D24X8, 4}, {FMT_D24S8, 4}};
	return profile;
}

SRecordingProfile SRecordingProfile::Adapter(uint32_t vendorId, uint32_t deviceId, uint32_t vertexShaderVersion, uint32_t pixelShaderVersion, uint32_t videoMegabytes)
{
	// Modes, format lists and the remaining capabilities stay those of Default(), even for an
	// adapter given shader version 0.
	SRecordingProfile profile = Default();
	profile.identifier.vendorId = vendorId;
	profile.identifier.deviceId = deviceId;
	std::snprintf(profile.identifier.description, sizeof(profile.identifier.description), "Simulated adapter %04X:%04X", vendorId, deviceId);
	// The high word marks the shader kind, so 0x200 becomes 0xFFFE0200 here and 0xFFFF0200 for
	// pixel shaders. Zero stays plain zero, meaning no shaders, and must not gain the marker.
	profile.caps.vertexShaderVersion = vertexShaderVersion != 0 ? 0xFFFE0000u | vertexShaderVersion : 0;
	profile.caps.pixelShaderVersion = pixelShaderVersion != 0 ? 0xFFFF0000u | pixelShaderVersion : 0;
	// Widened before the shift, since 4096 megabytes shifted in 32 bits would wrap to 0.
	profile.videoMemoryBytes = uint64_t(videoMegabytes) << 20;
	return profile;
}

// --- The system ------------------------------------------------------------------

CRecordingSystem *CreateRecordingSystem(const SRecordingProfile &profile)
{
	return new CRecordingSystem(profile);
}

// The cast gives null for a null pointer as well as for a system of another class.
CRecordingSystem *AsRecordingSystem(IGfxSystem *system)
{
	return dynamic_cast<CRecordingSystem *>(system);
}

// The system keeps its own copy, so later changes have to go through GetProfile() and not through
// the caller's object.
CRecordingSystem::CRecordingSystem(const SRecordingProfile &profile) : profile(profile)
{
}

// Holds one entry per name, so a second call for the same name replaces the result and the
// remaining count. The name is not checked: a misspelt one is stored and never matches.
void CRecordingSystem::FailCall(const std::string &call, TGfxResult result, int count)
{
	if (result == GFX_OK || count == 0)
		failures.erase(call);
	else
		failures[call] = SFailure{result, count};
}

// Each query that asks uses up one of a counted failure. With a count of 1, the first call gets
// the result and removes the entry, and the next gets GFX_OK.
TGfxResult CRecordingSystem::TakeFailure(const char *call)
{
	// Leaves early in the usual case, before the lookup has to build a std::string key.
	if (failures.empty())
		return GFX_OK;
	const auto found = failures.find(call);
	if (found == failures.end())
		return GFX_OK;
	// Copied out first because erasing the entry invalidates the iterator.
	const TGfxResult result = found->second.result;
	// A negative count fails the first test, so it is not decremented and the failure stays until
	// FailCall removes it.
	if (found->second.count > 0 && --found->second.count == 0)
		failures.erase(found);
	return result;
}

void CRecordingSystem::OnDeviceDestroyed(CRecordingDevice *device)
{
	// Devices other than the latest leave the pointer alone, among them one released by
	// CreateDevice after a failed Initialise.
	if (liveDevice == device)
		liveDevice = nullptr;
}

bool CRecordingSystem::IsFormatIn(const std::vector<uint32_t> &formats, uint32_t format) const
{
	return std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool CRecordingSystem::IsModeListed(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshRate) const
{
	// A refresh rate of 0 accepts any rate. With the default profile 1024x768 matches at 0 or 85,
	// but not at 100.
	return std::any_of(profile.modes.begin(), profile.modes.end(), [&](const SDisplayModeDesc &mode) {
		return mode.width == width && mode.height == height && mode.format == format && (refreshRate == 0 || mode.refreshRate == refreshRate);
	});
}

uint32_t CRecordingSystem::GetMultiSampleQualities(uint32_t format) const
{
	// The first entry for a format decides. A format that is not listed gives the same 0 as one
	// listed with no levels.
	for (const SMultiSampleSupport &support : profile.multiSamples)
	{
		if (support.format == format)
			return support.qualityLevels;
	}
	return 0;
}

TGfxResult CRecordingSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, SAdapterIdentifier *identifier)
{
	// A planted failure is consumed before the arguments are checked, so even a call with bad
	// arguments uses one up.
	if (const TGfxResult failure = TakeFailure("GetAdapterIdentifier"))
		return failure;
	if (adapter != 0 || identifier == nullptr)
		return GFXERR_INVALIDCALL;
	*identifier = profile.identifier;
	return GFX_OK;
}

uint32_t CRecordingSystem::GetAdapterModeCount(uint32_t adapter, uint32_t format)
{
	// There is no result code to return here, so an unknown adapter simply has no modes.
	if (adapter != 0)
		return 0;
	return uint32_t(std::count_if(profile.modes.begin(), profile.modes.end(), [&](const SDisplayModeDesc &mode) { return mode.format == format; }));
}

TGfxResult CRecordingSystem::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, SDisplayModeDesc *mode)
{
	if (adapter != 0 || mode == nullptr)
		return GFXERR_INVALIDCALL;
	// The index counts modes of the requested format, not positions in the whole list. In the
	// default profile index 3 of FMT_X8R8G8B8 is 800x600 at 60 Hz, after the three rates of
	// 640x480.
	uint32_t seen = 0;
	for (const SDisplayModeDesc &candidate : profile.modes)
	{
		if (candidate.format != format)
			continue;
		if (seen++ == index)
		{
			*mode = candidate;
			return GFX_OK;
		}
	}
	// Reached when the index is at or past GetAdapterModeCount for the format, which is how a
	// caller that counts upwards finds the end.
	return GFXERR_INVALIDCALL;
}

TGfxResult CRecordingSystem::GetAdapterDisplayMode(uint32_t adapter, SDisplayModeDesc *mode)
{
	if (const TGfxResult failure = TakeFailure("GetAdapterDisplayMode"))
		return failure;
	if (adapter != 0 || mode == nullptr)
		return GFXERR_INVALIDCALL;
	*mode = profile.desktop;
	return GFX_OK;
}

TGfxResult CRecordingSystem::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SGfxCaps *caps)
{
	if (const TGfxResult failure = TakeFailure("GetDeviceCaps"))
		return failure;
	if (adapter != 0 || caps == nullptr)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL)
		return GFXERR_NOTAVAILABLE;
	*caps = profile.caps;
	return GFX_OK;
}

TGfxResult CRecordingSystem::CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat, bool windowed)
{
	if (const TGfxResult failure = TakeFailure("CheckDeviceType"))
		return failure;
	if (adapter != 0)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL)
		return GFXERR_NOTAVAILABLE;
	// A window shares the desktop, so its display format must be the desktop's; full screen may
	// pick from the list.
	const bool displayOk = windowed ? displayFormat == profile.desktop.format : IsFormatIn(profile.fullScreenFormats, displayFormat);
	// The back buffer may add alpha to a 32-bit display, but not the reverse. FMT_UNKNOWN is not
	// replaced by the display format here and is refused.
	const bool backOk = backBufferFormat == displayFormat || (displayFormat == FMT_X8R8G8B8 && backBufferFormat == FMT_A8R8G8B8);
	return displayOk && backOk ? GFX_OK : GFXERR_NOTAVAILABLE;
}

TGfxResult CRecordingSystem::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t checkFormat)
{
	if (const TGfxResult failure = TakeFailure("CheckDeviceFormat"))
		return failure;
	if (adapter != 0)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL)
		return GFXERR_NOTAVAILABLE;
	// The desktop format is tested separately because a profile need not list it for full screen.
	if (adapterFormat != profile.desktop.format && !IsFormatIn(profile.fullScreenFormats, adapterFormat))
		return GFXERR_NOTAVAILABLE;
	// Applies to plain textures alone; dynamic vertex and index buffers do not depend on this
	// capability.
	if ((usage & USAGE_DYNAMIC) != 0 && (profile.caps.caps2 & CAPS2_DYNAMICTEXTURES) == 0 && resourceType == RTYPE_TEXTURE)
		return GFXERR_NOTAVAILABLE;
	bool supported = false;
	// Depth-stencil usage is tested first, so it decides when both usage bits are set.
	if ((usage & USAGE_DEPTHSTENCIL) != 0)
		supported = IsFormatIn(profile.depthFormats, checkFormat) && (resourceType == RTYPE_SURFACE || resourceType == RTYPE_TEXTURE);
	else if ((usage & USAGE_RENDERTARGET) != 0)
		supported = IsFormatIn(profile.renderTargetFormats, checkFormat) && (resourceType != RTYPE_CUBETEXTURE || IsFormatIn(profile.cubeTextureFormats, checkFormat));
	else
	{
		// Resource types without a case leave the answer at unsupported.
		switch (resourceType)
		{
		case RTYPE_TEXTURE:
			supported = IsFormatIn(profile.textureFormats, checkFormat);
			break;
		case RTYPE_CUBETEXTURE:
			supported = IsFormatIn(profile.cubeTextureFormats, checkFormat);
			break;
		case RTYPE_SURFACE:
			supported = IsFormatIn(profile.textureFormats, checkFormat) || IsFormatIn(profile.renderTargetFormats, checkFormat);
			break;
		case RTYPE_VERTEXBUFFER:
			supported = checkFormat == FMT_VERTEXDATA;
			break;
		case RTYPE_INDEXBUFFER:
			supported = checkFormat == FMT_INDEX16 || (checkFormat == FMT_INDEX32 && profile.caps.maxVertexIndex > 0xFFFF);
			break;
		}
	}
	return supported ? GFX_OK : GFXERR_NOTAVAILABLE;
}

TGfxResult CRecordingSystem::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat, bool, uint32_t multiSampleType, uint32_t *qualityLevels)
{
	// Cleared before the first return, so the caller reads 0 levels after any failure, planted
	// ones included.
	if (qualityLevels != nullptr)
		*qualityLevels = 0;
	if (const TGfxResult failure = TakeFailure("CheckDeviceMultiSampleType"))
		return failure;
	if (adapter != 0)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL)
		return GFXERR_NOTAVAILABLE;
	// No multisampling is accepted for any format, without a look at the profile's list.
	if (multiSampleType == MULTISAMPLE_NONE)
	{
		if (qualityLevels != nullptr)
			*qualityLevels = 1;
		return GFX_OK;
	}
	// With 4 levels, MULTISAMPLE_NONMASKABLE reports 4 qualities, and counted types pass up to the
	// value 8.
	const uint32_t levels = GetMultiSampleQualities(surfaceFormat);
	if (levels == 0)
		return GFXERR_NOTAVAILABLE;
	if (multiSampleType == MULTISAMPLE_NONMASKABLE)
	{
		if (qualityLevels != nullptr)
			*qualityLevels = levels;
		return GFX_OK;
	}
	// Counted types up to twice the non-maskable levels, one quality each.
	if (multiSampleType > MULTISAMPLE_16_SAMPLES || multiSampleType > levels * 2)
		return GFXERR_NOTAVAILABLE;
	if (qualityLevels != nullptr)
		*qualityLevels = 1;
	return GFX_OK;
}

TGfxResult CRecordingSystem::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t, uint32_t renderTargetFormat, uint32_t depthStencilFormat)
{
	if (const TGfxResult failure = TakeFailure("CheckDepthStencilMatch"))
		return failure;
	if (adapter != 0)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL || !IsFormatIn(profile.depthFormats, depthStencilFormat))
		return GFXERR_NOTAVAILABLE;
	// With the flag set, FMT_R5G6B5 pairs with FMT_D16 but not with the 32-bit FMT_D24S8.
	if (profile.depthMustMatchColorBits && GetFormatBitsPerTexel(renderTargetFormat) != GetFormatBitsPerTexel(depthStencilFormat))
		return GFXERR_NOTAVAILABLE;
	return GFX_OK;
}

TGfxResult CRecordingSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, void *window, uint32_t behaviorFlags, SPresentParameters *parameters, IGfxDevice **device)
{
	// Checked before TakeFailure, so a call without an output pointer does not use up a planted
	// failure. From the next step on, the output is null on every failed return.
	if (device == nullptr)
		return GFXERR_INVALIDCALL;
	*device = nullptr;
	if (const TGfxResult failure = TakeFailure("CreateDevice"))
		return failure;
	if (adapter != 0 || parameters == nullptr)
		return GFXERR_INVALIDCALL;
	if (deviceType != DEVTYPE_HAL)
		return GFXERR_NOTAVAILABLE;
	const uint32_t processing = behaviorFlags & (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_HARDWARE_VERTEXPROCESSING | CREATE_MIXED_VERTEXPROCESSING);
	// Exactly one of the three processing flags must be set; none, or two together, matches no
	// comparison and is refused.
	if (processing != CREATE_SOFTWARE_VERTEXPROCESSING && processing != CREATE_HARDWARE_VERTEXPROCESSING && processing != CREATE_MIXED_VERTEXPROCESSING)
		return GFXERR_INVALIDCALL;
	if (processing != CREATE_SOFTWARE_VERTEXPROCESSING && (profile.caps.devCaps & DEVCAPS_HWTRANSFORMANDLIGHT) == 0)
		return GFXERR_INVALIDCALL;
	// A pure device needs hardware processing as well as the capability; mixed processing is not
	// enough.
	if ((behaviorFlags & CREATE_PUREDEVICE) != 0 && (processing != CREATE_HARDWARE_VERTEXPROCESSING || (profile.caps.devCaps & DEVCAPS_PUREDEVICE) == 0))
		return GFXERR_INVALIDCALL;
	// A window named in the parameters takes precedence over the window argument.
	CRecordingDevice *made = new CRecordingDevice(this, parameters->deviceWindow != nullptr ? parameters->deviceWindow : window, behaviorFlags);
	const TGfxResult result = made->Initialise(parameters);
	if (result != GFX_OK)
	{
		// The count and the live pointer are still untouched here, so a failed creation leaves the
		// previous live device in place.
		made->Release();
		return result;
	}
	++createdDevices;
	// Kept without a reference of its own; the caller owns the device, and OnDeviceDestroyed must
	// clear this pointer.
	liveDevice = made;
	*device = made;
	return GFX_OK;
}

bool CRecordingSystem::GetWindowClientRect(void *, SGfxRect *rect)
{
	// The window handle is ignored, so any handle gets the one simulated window's size.
	if (rect == nullptr)
		return false;
	*rect = SGfxRect{0, 0, profile.windowClientWidth, profile.windowClientHeight};
	return true;
}

bool CRecordingSystem::IsWindowVisible(void *)
{
	return profile.windowVisible;
}

bool CRecordingSystem::SetWindowPosition(void *, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
	// Stored as passed, before any clamping and even when the flags say to ignore the size, so a
	// test sees the exact request.
	lastPlacement = SWindowPlacement{insertAfter, x, y, width, height, flags};
	++placements;
	if ((flags & WINDOWPOS_NOSIZE) == 0)
	{
		// The size is taken as the client area with no allowance for a frame, and negative values
		// become 0. The position does not reach the profile: GetWindowClientRect keeps its origin
		// at 0,0.
		profile.windowClientWidth = std::max(width, 0);
		profile.windowClientHeight = std::max(height, 0);
	}
	// No flag handled here hides the window again; a test does that through the profile.
	if ((flags & WINDOWPOS_SHOWWINDOW) != 0)
		profile.windowVisible = true;
	return true;
}
} // namespace NGfxDevice
