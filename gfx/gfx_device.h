#pragma once
// Device start-up, capabilities and display modes. The graphics device is
// module-level state (one device-creation object, one device, one window)
// behind free functions on the main thread. Init checks the adapter once;
// SetMode turns the graphics console variables into a display mode and, when
// a mode cannot be set, lowers one setting at a time until one works. Every
// other part of the graphics code reads the capability flags kept here.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "platform/gfxdevice/gfx_device_layer.h"

namespace NGfx
{
using NGfxDevice::TGfxResult;

struct SVideoMode
{
	int32_t width = 800;
	int32_t height = 600;
	int32_t bpp = 32;
	// 0: the adapter's default.
	int32_t refreshRate = 0;
	int32_t fullScreen = 0;
};

// A render target a display mode asks for: edge length in pixels, name and
// texture format kind (texture_format_kind.h).
struct STargetRequest
{
	int32_t size = 0;
	nstl::string name;
	int32_t formatKind = 0;

	STargetRequest() = default;
	STargetRequest(int32_t size, const char *name, int32_t formatKind) : size(size), name(name), formatKind(formatKind) {}
};

// The render targets a mode set is asked for: 2D and cube targets.
struct SDisplayMode
{
	nstl::vector<STargetRequest> targets;
	nstl::vector<STargetRequest> cubeTargets;
};

// How many targets of each (size, format kind) the mode needs.
struct STargetSet
{
	using TKey = nstl::pair<int32_t, int32_t>;
	nstl::hash_map<TKey, int32_t> targets{10};
	nstl::hash_map<TKey, int32_t> cubeTargets{10};
	int32_t registerCount = 0;
	bool floatRegister = false;
};

// What the quality presets read of the adapter.
struct SAdapterInfo
{
	// Estimated video memory and available texture memory, megabytes.
	float videoMemoryMB = 0;
	float textureMemoryMB = 0;
	int32_t desktopWidth = 0;
};

// The capability flags of the adapter and the current mode.
struct SCapabilityFlags
{
	bool no32BitFullScreen = false;
	bool fixedFunctionOnly = false;
	bool pixelShader11 = false;
	bool pixelShader14 = false;
	bool pixelShader20 = false;
	bool pixelShaderAbove20 = false;
	bool hardwareVertexProcessing = false;
	bool nvNonPow2Quirk = false;
	bool atiAdapter = false;
	bool noMipCubeMaps = false;
	bool mode16Bit = false;
	bool noOverwriteLockFails = false;
	bool smallIndexRange = true;
	bool dxtTextures = true;
	bool a8r8g8b8Textures = true;
	int32_t multisampleLevels = 0;
};

// One full-screen mode the program may use.
struct SModeListEntry
{
	NGfxDevice::SDisplayModeDesc display;
	SVideoMode mode;
};

// --- Start-up and modes ---
// Remembers the window, makes the device-creation object (releasing an old
// one) and checks the adapter; false when there is no usable adapter.
bool Init(void *window);
// Sets the display mode the console variables describe, with the extra
// render targets asked for; false only when nothing is left to lower.
bool SetMode(bool recreate, const SDisplayMode &requests);
// Releases every device object, the device and the device-creation object.
void Shutdown();
// Turns lightmap baking targets on (a new mode set); whether they are on.
bool EnableLightmapCalc();

// Prints a failed call on the console: "ERROR: <message>. CODE: <name>.
// DESCRIPTION: <description>" (nothing for result 0).
void ReportResult(TGfxResult result, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Creates the device (into the module's slot) or resets it, then restores
// every device object; the first failing code, or 0.
TGfxResult ResetDevice();
TGfxResult CreateDevice(bool softwareRequested, NGfxDevice::SPresentParameters *parameters);

// Which backend the device-creation object comes from (GFX_BACKEND_AUTO by
// default); tests pick the recording device, the program lets AUTO choose.
void SetBackend(NGfxDevice::EGfxBackend backend);
// Tests hand in a device-creation object of their own (one reference taken);
// null goes back to the backend factory.
void SetSystemOverride(NGfxDevice::IGfxSystem *system);

// --- Accessors ---
void *GetWindow();
NGfxDevice::IGfxSystem *GetSystem();
NGfxDevice::IGfxDevice *GetDevice();
bool IsDeviceCreated();
int32_t GetDeviceGeneration();
const SAdapterInfo &GetAdapterInfo();
const SCapabilityFlags &GetCapabilities();
// The adapter's capabilities as read at start, with the shader versions
// lowered by the adapter quirks.
const NGfxDevice::SGfxCaps &GetCaps();
int32_t GetShaderLevel();
bool IsFixedFunctionOnly();
bool IsTexture16BitAllowed();
// Static vertex buffers may be locked with no-overwrite.
bool CanLockStaticNoOverwrite();
int32_t GetVertexCacheSize();
bool DidLastPresentSucceed();
void SetLastPresentSucceeded(bool succeeded);
// Bits per pixel of a display format (0 for depth and unknown formats).
int32_t GetDisplayFormatBits(uint32_t format);
// Back-buffer width and height.
void GetScreenSize(float *width, float *height);
int32_t GetDepthTextureSize();
const SVideoMode &GetCurrentMode();
const NGfxDevice::SPresentParameters &GetPresentParameters();
// The module's present parameters (the frame code updates the window size).
NGfxDevice::SPresentParameters &GetPresentParametersForUpdate();
const nstl::vector<SModeListEntry> &GetModeList();
const STargetSet &GetTargetSet();
const SDisplayMode &GetKeptRequests();
// The depth-stencil surface made for a target size (null when none).
NGfxDevice::IGfxSurface *GetTargetDepthSurface(int32_t size);
// The back buffer and its depth surface as fetched after the last reset.
NGfxDevice::IGfxSurface *GetBackBufferSurface();
NGfxDevice::IGfxSurface *GetBackBufferDepthSurface();
// Whether every resource creation of the last restoration succeeded; the
// resource code clears it when one of its creations fails.
bool IsResourceCreationSucceeding();
void MarkResourceCreationFailed();

// --- Parts of a mode set, public for the console and for tests ---
// "%dx%d" with the single-number shorthand ("1280" is 1280x960; unknown
// widths give 1024x768).
void ParseResolution(const nstl::wstring &text, int32_t *width, int32_t *height);
// gfx_depth_tex_resolution rounded, clamped to 32..8192, up to a power of two.
int32_t ComputeDepthTextureSize(float value);
// The next gfx_fsaa value when the mode set falls back: 8 → 2, 4 → 1, 3 → 0.
int32_t LowerFsaa(int32_t fsaa);
// Fills present parameters for a mode; false when the adapter cannot run it.
bool FillPresentParameters(const SVideoMode &mode, NGfxDevice::SPresentParameters *parameters);
} // namespace NGfx
