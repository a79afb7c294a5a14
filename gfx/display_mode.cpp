/*
 * Turns the display settings into a working device mode. Init opens a graphics system and checks
 * the adapter; SetMode reads the settings, adds the targets the shader level calls for, and passes
 * the mode to ResetDevice through the device module. When that fails, SetMode lowers one setting
 * and calls itself with a fresh system until a mode works or nothing is left to lower. Two console
 * commands repeat the process with the requests kept from the last call.
 */
#include <cmath>
#include <cwchar>
#include <string>

#include "console/console_registry.h"
#include "gfx/device_module.h"
#include "gfx/device_objects.h"
#include "gfx/programs.h"
#include "gfx/texture_format_kind.h"
#include "platform/debug_output.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr int32_t DEFAULT_WIDTH = 1024;
constexpr int32_t DEFAULT_HEIGHT = 768;
constexpr int32_t MIN_DEPTH_TEXTURE = 32;
constexpr int32_t MAX_DEPTH_TEXTURE = 8192;
constexpr int32_t PARTICLE_LIGHT_SIZE = 512;
constexpr int32_t LIGHTMAP_TARGET_SIZE = 1024;
constexpr int32_t LIGHTMAP_CUBE_SIZE = 512;

// The mode set proper: present parameters for the mode, then a device
// created or reset with them.
bool SetModeInternal(SVideoMode mode, const STargetSet &targetSet)
{
	SDeviceModule &module = GetModule();
	// The repeated call has 16 bits and so passes this test, which limits the recursion to one
	// step. The mode is taken by value, so the caller's copy keeps the depth it asked for.
	if (module.flags.no32BitFullScreen && mode.bpp != 16)
	{
		mode.bpp = 16;
		return SetModeInternal(mode, targetSet);
	}
	SPresentParameters parameters;
	if (!FillPresentParameters(mode, &parameters))
		return false;
	// Stored before ResetDevice, which reads the parameters and targets from the module. If the
	// parameters cannot be filled in, the module keeps the former mode.
	module.present = parameters;
	module.targetSet = targetSet;
	module.mode = mode;
	module.flags.mode16Bit = mode.bpp == 16;
	return ResetDevice() == GFX_OK;
}

// Lowers the first setting that can still be lowered; false when none is left.
bool LowerOneSetting(int32_t width, int32_t depthTextureSize)
{
	// The order decides what is given up first: antialiasing, then target sizes, then resolution
	// and vertex processing. A 1280-wide mode drops to 1024x768, then gets gfx_tnl_mode 1, and
	// only then goes to 800x600. Each step moves its setting toward the value at which its test
	// stops matching.
	const int32_t fsaa = int32_t(GetVarFloat("gfx_fsaa", 0)); // toward zero
	if (fsaa > 0)
	{
		SetVarKeepLevel("gfx_fsaa", NGlobal::CValue(LowerFsaa(fsaa)));
		return true;
	}
	const float registerResolution = GetVarFloat("gfx_register_resolution", 1.0f);
	if (registerResolution > 1.0f)
	{
		SetVarKeepLevel("gfx_register_resolution", NGlobal::CValue(registerResolution / 2));
		return true;
	}
	// A size of 2048 goes to 1024 and then 512, where this step stops applying.
	if (depthTextureSize > 512)
	{
		SetVarKeepLevel("gfx_depth_tex_resolution", NGlobal::CValue(depthTextureSize / 2));
		return true;
	}
	if (width > 1024)
	{
		SetVarKeepLevel("gfx_resolution", NGlobal::CValue("1024x768"));
		return true;
	}
	if (GetVarFloat("gfx_tnl_mode", 0) != 1.0f)
	{
		SetVarKeepLevel("gfx_tnl_mode", NGlobal::CValue(1));
		return true;
	}
	if (width > 800)
	{
		SetVarKeepLevel("gfx_resolution", NGlobal::CValue("800x600"));
		return true;
	}
	if (GetVarFloat("gfx_swvertexprocess", 0) != 1.0f)
	{
		SetVarKeepLevel("gfx_swvertexprocess", NGlobal::CValue(1));
		return true;
	}
	// The last resort is full screen, tried only when the failing mode was a window.
	if (GetVarFloat("gfx_fullscreen", 1) != 1.0f)
	{
		SetVarKeepLevel("gfx_fullscreen", NGlobal::CValue(1));
		return true;
	}
	return false;
}

void UpdateCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	// Applies changed settings on the present system, while RecreateCommand has SetMode shut it
	// down and open a new one first.
	const SDisplayMode requests = GetKeptRequests();
	SetMode(false, requests);
}

void RecreateCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	const SDisplayMode requests = GetKeptRequests();
	SetMode(true, requests);
}

struct SModeCommandsRegistration
{
	SModeCommandsRegistration()
	{
		NGlobal::RegisterCommand("gfx_update", &UpdateCommand, nullptr);
		NGlobal::RegisterCommand("gfx_recreate", &RecreateCommand, nullptr);
	}
};
// Its constructor registers the commands during static initialisation, so nothing needs to call
// for it.
SModeCommandsRegistration modeCommandsRegistration;
} // namespace

// Accepts a full size, or a width alone that is looked up in the table: "1366x768" is taken as it
// is, "1280" gives 1280x960, and "1000", which is not listed, gives 1024x768. Text without a
// leading number leaves the width at its default.
void ParseResolution(const nstl::wstring &text, int32_t *width, int32_t *height)
{
	// The text is wide; the pattern is "%dx%d" with the height optional.
	int w = DEFAULT_WIDTH;
	int h = 0;
	// Copied unit by unit because swscanf needs wchar_t, whose size differs from char16_t on some
	// platforms.
	std::wstring wide;
	for (char16_t c : text)
		wide.push_back(wchar_t(c));
	const int read = std::swscanf(wide.c_str(), L"%dx%d", &w, &h);
	// Sizes that are not positive come from a damaged configuration: the default mode.
	if (read >= 2 && (w <= 0 || h <= 0))
	{
		*width = DEFAULT_WIDTH;
		*height = DEFAULT_HEIGHT;
		return;
	}
	if (read >= 2)
	{
		*width = w;
		*height = h;
		return;
	}
	static const int32_t SHORTHANDS[][2] = {{320, 200}, {400, 300}, {640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1600, 1200}};
	for (const auto &shorthand : SHORTHANDS)
	{
		if (shorthand[0] == w)
		{
			*width = shorthand[0];
			*height = shorthand[1];
			return;
		}
	}
	*width = DEFAULT_WIDTH;
	*height = DEFAULT_HEIGHT;
}

// Clamps first, then rounds up to a power of two: 600 gives 1024, 10 gives 32 and 10000 gives
// 8192. The upper limit is itself a power of two, so rounding cannot pass it.
int32_t ComputeDepthTextureSize(float value)
{
	long size = std::lround(value);
	if (size < MIN_DEPTH_TEXTURE)
		size = MIN_DEPTH_TEXTURE;
	if (size > MAX_DEPTH_TEXTURE)
		size = MAX_DEPTH_TEXTURE;
	int32_t power = 1;
	while (power < size)
		power *= 2;
	return power;
}

// Falls by about a quarter step at a time: 8 gives 2, 4 gives 1, and 3 or less gives 0. The result
// is smaller than any positive input, so repeated lowering reaches 0.
int32_t LowerFsaa(int32_t fsaa)
{
	const int32_t half = fsaa / 2;
	return (half == 1 ? 0 : half) / 2;
}

bool Init(void *window)
{
	SDeviceModule &module = GetModule();
	if (module.device)
		Shutdown();
	module.window = window;
	// Covers a system that was opened but never got a device, which the shutdown above does not
	// reach.
	module.system.Reset();
	if (module.systemOverride)
		module.system = module.systemOverride;
	else
		module.system.Attach(CreateGfxSystem(module.backend));
	if (!module.system)
		return false;
	if (CheckCapabilities())
		return true;
	// A backend picked on its own that starts but cannot make a device here
	// gives way to the recording device, which always can.
	if (module.systemOverride || module.backend != GFX_BACKEND_AUTO || GetCreatedBackend() == GFX_BACKEND_RECORDING)
		return false;
	NPlatform::OutputDebugText("The graphics device cannot start here; it records without drawing\n");
	// Kept in the module, so a later Init opens the recording device directly and does not try the
	// fallback again.
	module.backend = GFX_BACKEND_RECORDING;
	module.system.Attach(CreateGfxSystem(GFX_BACKEND_RECORDING));
	return module.system && CheckCapabilities();
}

bool SetMode(bool recreate, const SDisplayMode &requestsIn)
{
	// Copied first: the caller may pass the kept lists themselves.
	const SDisplayMode requests = requestsIn;
	SDeviceModule &module = GetModule();
	// Keeps only what the caller asked for. The targets added below go into a separate copy, so a
	// repeated call does not add them twice.
	module.keptRequests = requests;
	if (recreate)
	{
		Shutdown();
		// Without a usable adapter there is nothing to set a mode on.
		if (!Init(module.window))
			return false;
	}
	if (!module.system)
		return false;
	// Settings the adapter cannot honour are switched off before the targets and the mode are
	// worked out.
	if (!module.flags.dxtTextures)
		SetVarKeepLevel("gfx_texture_usedxt", NGlobal::CValue(0));
	if (!module.flags.a8r8g8b8Textures)
		SetVarKeepLevel("gfx_16bit_textures", NGlobal::CValue(0));

	int32_t width = DEFAULT_WIDTH;
	int32_t height = DEFAULT_HEIGHT;
	ParseResolution(NGlobal::GetVar("gfx_resolution", NGlobal::CValue("1024x768")).GetString(), &width, &height);
	// Only exactly 1 means full screen; LowerOneSetting uses the same test.
	const bool fullScreen = GetVarFloat("gfx_fullscreen", 1) == 1.0f;
	module.depthTextureSize = ComputeDepthTextureSize(GetVarFloat("gfx_depth_tex_resolution", 512));

	SDisplayMode targets = requests;
	const int32_t shaderLevel = GetShaderLevel();
	if (shaderLevel > 0)
	{
		targets.targets.push_back(STargetRequest(PARTICLE_LIGHT_SIZE, "ParticleLight", TFK_A8R8G8B8));
		targets.targets.push_back(STargetRequest(module.depthTextureSize, "DepthMap", TFK_A8R8G8B8));
	}
	if (shaderLevel == 3)
	{
		if (GetDeviceVars().lightmapCalc)
		{
			targets.targets.push_back(STargetRequest(LIGHTMAP_TARGET_SIZE, "LMDest", TFK_A8R8G8B8));
			targets.targets.push_back(STargetRequest(LIGHTMAP_TARGET_SIZE, "LMFPDest1", TFK_A32B32G32R32F));
			targets.targets.push_back(STargetRequest(LIGHTMAP_TARGET_SIZE, "LMFPDest2", TFK_A32B32G32R32F));
			// The sky passes' height maps after "ParticleLight".
			for (int32_t group = 1; group < LM_SKY_GROUPS; ++group)
				targets.targets.push_back(STargetRequest(PARTICLE_LIGHT_SIZE, LM_SKY_HEIGHT_TARGETS[group], TFK_A8R8G8B8));
			targets.cubeTargets.push_back(STargetRequest(LIGHTMAP_CUBE_SIZE, "LMPointDepth", TFK_A8R8G8B8));
		}
	}
	else if (GetDeviceVars().lightmapCalc)
		SetVarKeepLevel("gfx_lm_calc", NGlobal::CValue(0));

	// Built from the extended list and handed on as a whole; it replaces the module's set only
	// once the present parameters are valid.
	STargetSet targetSet;
	SetNamedTargets(targets, &targetSet);

	const SVideoMode mode{width, height, GetDeviceVars().mode16Bit ? 16 : 32, 0, fullScreen ? 1 : 0};
	if (SetModeInternal(mode, targetSet))
		return true;

	ReportResult(GFXERR_FAIL, "NGfx::SetMode failed with X: %d Y: %d BPP: %d FULLSCREEN: %d (REG %d, F-REG %d TGTS %d)", mode.width, mode.height, mode.bpp, mode.fullScreen,
		targetSet.registerCount, targetSet.floatRegister ? 1 : 0, int(targetSet.targets.size()));
	// The size passed is the one this attempt used, so the choice fits the mode that failed. The
	// repeated call reads all settings anew and starts from the caller's own requests.
	if (!LowerOneSetting(width, module.depthTextureSize))
		return false;
	return SetMode(true, requests);
}

bool EnableLightmapCalc()
{
	if (!GetDeviceVars().lightmapCalc)
	{
		SetVarKeepLevel("gfx_lm_calc", NGlobal::CValue(1));
		const SDisplayMode requests = GetKeptRequests();
		SetMode(true, requests);
	}
	// Read again because SetMode switches the setting off when the shader level is not 3, so the
	// result tells whether it held.
	return GetDeviceVars().lightmapCalc;
}
} // namespace NGfx
