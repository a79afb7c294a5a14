/*
 * Keeps the graphics device's shared state in two objects, the console-bound variables and the
 * module, and gives access to both. Variables are registered during static initialisation, most of
 * them with a converter and the field it writes. Start-up and reset code fills the module, and the
 * getters return its current content without checking whether a device exists. Pointers they
 * return are borrowed, so callers should fetch them again after a reset or release rather than
 * store them.
 */
#include "gfx/device_module.h"

#include <cstdarg>
#include <cstdio>

#include "console/console_registry.h"
#include "console/console_stream.h"

namespace NGfx
{
using namespace NGfxDevice;

// A function-local static is built on first use, so the registration object below gets finished
// data even though it runs before the program's entry.
SDeviceVars &GetDeviceVars()
{
	static SDeviceVars vars;
	return vars;
}

SDeviceModule &GetModule()
{
	static SDeviceModule module;
	return module;
}

namespace
{
// The device's console variables, registered before the program's entry.
struct SDeviceVarsRegistration
{
	// Rows with a null converter and target have no bound field and are read by name, as
	// gfx_tnl_mode is through GetVarFloat. The defaults of bound rows repeat the initialisers in
	// SDeviceVars, so change both together.
	SDeviceVarsRegistration()
	{
		using namespace NGlobal;
		SDeviceVars &vars = GetDeviceVars();
		RegisterVar("gfx_tnl_mode", nullptr, nullptr, CValue(0), STORE_USER);
		RegisterVar("gfx_nopixelshaders", &FloatIsOne, &vars.noPixelShaders, CValue(0), STORE_USER);
		RegisterVar("gfx_swvertexprocess", &FloatIsOne, &vars.softwareVertexProcess, CValue(0), STORE_USER);
		RegisterVar("gfx_fix_nv_np2_hack", &FloatIsOne, &vars.fixNvNonPow2Hack, CValue(0), STORE_USER);
		RegisterVar("gfx_gamma", &CopyDword, &vars.gamma, CValue(1.0f), STORE_USER);
		RegisterVar("gfx_validate", &FloatIsOne, &vars.validate, CValue(0), STORE_NONE);
		RegisterVar("gfx_anisotropic_filter", &FloatToInt, &vars.anisotropicFilter, CValue(1), STORE_USER);
		RegisterVar("gfx_fix_ban_np2", &FloatIsOne, &vars.fixBanNonPow2, CValue(0), STORE_USER);
		RegisterVar("gfx_static_nooverwrite", &FloatIsOne, &vars.staticNoOverwrite, CValue(1), STORE_USER);
		RegisterVar("gfx_notexture", &FloatIsOne, &vars.noTexture, CValue(0), STORE_NONE);
		RegisterVar("gfx_16bit_textures", &FloatIsOne, &vars.textures16Bit, CValue(0), STORE_USER);
		RegisterVar("gfx_fsaa", &FloatToInt, &vars.fsaa, CValue(0), STORE_USER);
		RegisterVar("gfx_vsync", &FloatIsOne, &vars.vsync, CValue(0), STORE_USER);
		RegisterVar("gfx_resolution", nullptr, nullptr, CValue("1024x768"), STORE_USER);
		RegisterVar("gfx_fullscreen", nullptr, nullptr, CValue(1), STORE_USER);
		RegisterVar("gfx_depth_tex_resolution", nullptr, nullptr, CValue(512), STORE_USER);
		RegisterVar("gfx_16bit_mode", &FloatIsOne, &vars.mode16Bit, CValue(0), STORE_USER);
		RegisterVar("gfx_lm_calc", &FloatIsOne, &vars.lightmapCalc, CValue(0), STORE_USER);
		// The resources layer's two variables that the device reads and lowers.
		RegisterVar("gfx_register_resolution", &CopyDword, &vars.registerResolution, CValue(1.0f), STORE_USER);
		RegisterVar("gfx_lag", &FloatToInt, &vars.lag, CValue(1), STORE_USER);
		// From here so that the presets' file is linked wherever the device is.
		RegisterQualityPresetCommands();
	}
};
// Constructing this object is what performs the registration; no call is needed.
SDeviceVarsRegistration deviceVarsRegistration;
} // namespace

float GetVarFloat(const char *name, float defaultValue)
{
	return NGlobal::GetVar(name, NGlobal::CValue(defaultValue)).GetFloat();
}

void SetVarKeepLevel(const char *name, const NGlobal::CValue &value)
{
	NGlobal::SetVar(name, value, NGlobal::STORE_KEEP);
}

// Success returns at once, so a caller can pass a result straight in without testing it. A failure
// is only printed, and the caller still has to act on it, as CheckCapabilities does by returning
// false.
void ReportResult(TGfxResult result, const char *format, ...)
{
	if (result == GFX_OK)
		return;
	char message[256];
	va_list args;
	va_start(args, format);
	// Longer text is cut to 255 characters and still ends in a terminator.
	std::vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	GetConsoleOut() << "ERROR: " << message << ". "
					<< "CODE: " << GetResultName(result) << ". "
					<< "DESCRIPTION: " << GetResultDescription(result) << CConsoleStream::EndLine;
}

void SetBackend(EGfxBackend backend)
{
	GetModule().backend = backend;
}

void SetSystemOverride(IGfxSystem *system)
{
	GetModule().systemOverride = system;
}

void *GetWindow()
{
	return GetModule().window;
}

IGfxSystem *GetSystem()
{
	return GetModule().system.Get();
}

// Null while no device is held, for example after the capability check has dropped its test
// device. ReapplyStates and ReleaseShaders test for this.
IGfxDevice *GetDevice()
{
	return GetModule().device.Get();
}

// Reads a flag of its own, not the device pointer, because the pointer is also set while the
// capability check runs its test device.
bool IsDeviceCreated()
{
	return GetModule().deviceCreated;
}

int32_t GetDeviceGeneration()
{
	return GetModule().generation;
}

const SAdapterInfo &GetAdapterInfo()
{
	return GetModule().adapter;
}

const SCapabilityFlags &GetCapabilities()
{
	return GetModule().flags;
}

const SGfxCaps &GetCaps()
{
	return GetModule().caps;
}

// Tested from the highest level down, because the flags are cumulative: a 2.0 adapter also has the
// 1.4 and 1.1 flags set and must give 3. Fixed function comes first and hides whatever pixel
// shader support was found.
int32_t GetShaderLevel()
{
	const SCapabilityFlags &flags = GetModule().flags;
	if (flags.fixedFunctionOnly)
		return 0;
	if (flags.pixelShader20)
		return 3;
	if (flags.pixelShader14)
		return 2;
	if (flags.pixelShader11)
		return 1;
	return 0;
}

bool IsFixedFunctionOnly()
{
	return GetModule().flags.fixedFunctionOnly;
}

bool IsTexture16BitAllowed()
{
	return GetDeviceVars().textures16Bit;
}

// Needs three things at once: hardware vertex processing, the user's variable left on, and a test
// buffer that did not refuse the lock.
bool CanLockStaticNoOverwrite()
{
	const SDeviceModule &module = GetModule();
	return module.flags.hardwareVertexProcessing && GetDeviceVars().staticNoOverwrite && !module.flags.noOverwriteLockFails;
}

int32_t GetVertexCacheSize()
{
	return GetModule().vertexCacheSize;
}

bool DidLastPresentSucceed()
{
	return GetModule().lastPresentSucceeded;
}

void SetLastPresentSucceeded(bool succeeded)
{
	GetModule().lastPresentSucceeded = succeeded;
}

// Bits of storage per pixel, unused ones included, so X8R8G8B8 counts 32 and X1R5G5B5 16. Formats
// not listed give 0, which callers must expect.
int32_t GetDisplayFormatBits(uint32_t format)
{
	switch (format)
	{
	case FMT_R8G8B8:
		return 24;
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
	case FMT_X8L8V8U8:
		return 32;
	case FMT_R5G6B5:
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
	case FMT_A4R4G4B4:
	case FMT_A8R3G3B2:
	case FMT_X4R4G4B4:
	case FMT_A8P8:
	case FMT_A8L8:
	case FMT_V8U8:
	case FMT_L6V5U5:
		return 16;
	case FMT_R3G3B2:
	case FMT_A8:
	case FMT_P8:
	case FMT_L8:
	case FMT_A4L4:
		return 8;
	default:
		return 0;
	}
}

void GetScreenSize(float *width, float *height)
{
	// The size comes from the back buffer's parameters, not from the window or the requested mode.
	const SPresentParameters &present = GetModule().present;
	*width = float(present.backBufferWidth);
	*height = float(present.backBufferHeight);
}

int32_t GetDepthTextureSize()
{
	return GetModule().depthTextureSize;
}

const SVideoMode &GetCurrentMode()
{
	return GetModule().mode;
}

const SPresentParameters &GetPresentParameters()
{
	return GetModule().present;
}

// Writes through this reference change the module's parameters at once, but do not by themselves
// reset the device.
SPresentParameters &GetPresentParametersForUpdate()
{
	return GetModule().present;
}

// This is the live list: BuildModeList clears and refills it, so do not keep pointers to entries
// across a rebuild.
const nstl::vector<SModeListEntry> &GetModeList()
{
	return GetModule().modes;
}

const STargetSet &GetTargetSet()
{
	return GetModule().targetSet;
}

const SDisplayMode &GetKeptRequests()
{
	return GetModule().keptRequests;
}

// Only an exact edge size matches, with no fallback to a larger surface: asking for 256 when only
// 512 exists gives null.
IGfxSurface *GetTargetDepthSurface(int32_t size)
{
	for (const auto &entry : GetModule().depthSurfaces)
	{
		if (entry.first == size)
			return entry.second.Get();
	}
	return nullptr;
}

IGfxSurface *GetBackBufferSurface()
{
	return GetModule().backBuffer.Get();
}

IGfxSurface *GetBackBufferDepthSurface()
{
	return GetModule().backBufferDepth.Get();
}

bool IsResourceCreationSucceeding()
{
	return GetModule().resourceCreationSucceeded;
}

// The failure sticks: later successes do not undo it here, so one check after a batch of creations
// covers the whole batch.
void MarkResourceCreationFailed()
{
	GetModule().resourceCreationSucceeded = false;
}
} // namespace NGfx
