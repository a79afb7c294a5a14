#pragma once
// The module state of the graphics device and the data bound to its console
// variables; shared by the device's own source files only.
#include "console/console_value.h"
#include "gfx/gfx_device.h"

namespace NGfx
{
// Console variables bound to data; each set through the console writes here.
struct SDeviceVars
{
	bool noPixelShaders = false;       // gfx_nopixelshaders
	bool softwareVertexProcess = false; // gfx_swvertexprocess
	bool fixNvNonPow2Hack = false;     // gfx_fix_nv_np2_hack
	float gamma = 1.0f;                // gfx_gamma
	bool validate = false;             // gfx_validate
	int32_t anisotropicFilter = 1;     // gfx_anisotropic_filter
	bool fixBanNonPow2 = false;        // gfx_fix_ban_np2
	bool staticNoOverwrite = true;     // gfx_static_nooverwrite
	bool noTexture = false;            // gfx_notexture
	bool textures16Bit = false;        // gfx_16bit_textures
	int32_t fsaa = 0;                  // gfx_fsaa
	bool vsync = false;                // gfx_vsync
	bool mode16Bit = false;            // gfx_16bit_mode
	bool lightmapCalc = false;         // gfx_lm_calc
	int32_t lag = 1;                   // gfx_lag (the resources layer's)
	float registerResolution = 1.0f;   // gfx_register_resolution (the resources layer's)
};
SDeviceVars &GetDeviceVars();

struct SDeviceModule
{
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> system;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxDevice> device;
	void *window = nullptr;
	NGfxDevice::SPresentParameters present;
	NGfxDevice::SGfxCaps caps;
	SVideoMode mode;
	nstl::vector<SModeListEntry> modes;
	SAdapterInfo adapter;
	SCapabilityFlags flags;
	// 0 before the first device: 1 at the first device, +1 at every restoration.
	int32_t generation = 0;
	int32_t vertexCacheSize = 10;
	bool lastPresentSucceeded = true;
	bool deviceCreated = false;
	bool resourceCreationSucceeded = true;
	int32_t depthTextureSize = 512;
	uint32_t depthFormat = NGfxDevice::FMT_UNKNOWN;
	SDisplayMode keptRequests;
	STargetSet targetSet;
	// Depth-stencil surfaces of the render targets, by edge size.
	nstl::vector<nstl::pair<int32_t, NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface>>> depthSurfaces;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> backBuffer;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> backBufferDepth;
	NGfxDevice::EGfxBackend backend = NGfxDevice::GFX_BACKEND_AUTO;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> systemOverride;
};
SDeviceModule &GetModule();

// Capability check of Init (capability_check.cpp).
bool CheckCapabilities();
// Rebuilds the mode list for both display formats.
void BuildModeList();
// The best depth-stencil format for a back-buffer format on the adapter
// format; FMT_UNKNOWN when none fits.
uint32_t ChooseDepthFormat(uint32_t adapterFormat, uint32_t backBufferFormat);
// Releases everything the device holds beside the device itself: the scene,
// the back-buffer surfaces, shaders, default-pool resources, render targets
// and queries (device_reset.cpp).
void ReleaseDeviceObjects();

// Registers "gfx_autodetect" and the preset variables (quality_presets.cpp);
// run with the device's own variables before the program's entry.
void RegisterQualityPresetCommands();

// The value of a console variable read by name.
float GetVarFloat(const char *name, float defaultValue);
// Sets a variable by name, keeping its store level.
void SetVarKeepLevel(const char *name, const NGlobal::CValue &value);
} // namespace NGfx
