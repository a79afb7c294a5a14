/*
 * Answers what the OpenGL backend can do and creates devices on it. CreateGlSystem opens a
 * short-lived context, reads the driver's features and name strings, and builds a CGlSystem whose
 * capabilities and identifier are worked out once from them. The format, multisample and
 * capability checks answer from those stored features, while display modes are asked of SDL afresh
 * on each call. CreateDevice opens a new context of its own, preferring the caller's window and
 * falling back to a headless one. The window helpers at the end work on SDL windows passed as void
 * pointers.
 */
#include "platform/gfxdevice/gl/gl_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/gl_formats.h"
#include "platform/gfxdevice/gl/gl_programs.h"

namespace NGfxDevice::NGl
{
namespace
{
// The usual full-screen sizes; without SDL's video (headless) the desktop is 1920x1080.
constexpr uint32_t FIXED_MODES[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
// Used only when SDL cannot describe the desktop; otherwise the fixed sizes take the desktop's own
// refresh rate.
constexpr uint32_t FIXED_REFRESH = 60;

// Known makers by the words of GL_VENDOR; 0 for others (software renderers).
uint32_t VendorIdOf(const std::string &vendor, const std::string &renderer)
{
	// Both strings are searched because a driver may name the maker in either one. The search must
	// stay case sensitive: ignoring case, "ATI" would be found inside "Corporation", which other
	// makers' strings contain.
	const std::string text = vendor + " " + renderer;
	if (text.find("NVIDIA") != std::string::npos || text.find("nouveau") != std::string::npos)
		return 0x10DE;
	if (text.find("ATI") != std::string::npos || text.find("AMD") != std::string::npos || text.find("Radeon") != std::string::npos)
		return 0x1002;
	if (text.find("Intel") != std::string::npos)
		return 0x8086;
	return 0;
}

// Cuts the text to fit and still ends it with a zero, so a long renderer name cannot overrun the
// fixed arrays of the identifier. Going through "%s" keeps a percent sign in driver text from
// being read as a format.
void CopyText(char *dest, size_t size, const std::string &text)
{
	std::snprintf(dest, size, "%s", text.c_str());
}

// Capabilities of an OpenGL 3.3 context as the layer names them.
SGfxCaps MakeCaps(const SGlFeatures &features)
{
	// textureOpCaps is filled below with |=, operation op taking bit op - 1, so this counts on
	// SGfxCaps starting that field at zero.
	SGfxCaps caps;
	caps.deviceType = DEVTYPE_HAL;
	caps.caps2 = CAPS2_FULLSCREENGAMMA | CAPS2_CANMANAGERESOURCE | CAPS2_DYNAMICTEXTURES;
	caps.presentationIntervals = PRESENT_INTERVAL_IMMEDIATE | PRESENT_INTERVAL_ONE;
	caps.devCaps = DEVCAPS_EXECUTESYSTEMMEMORY | DEVCAPS_TLVERTEXSYSTEMMEMORY | DEVCAPS_TEXTUREVIDEOMEMORY | DEVCAPS_DRAWPRIMTLVERTEX |
		DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_PUREDEVICE | DEVCAPS_HWRASTERIZATION;
	// Mask z, the three cull modes, colour-write masks, blend operations, separate alpha blending.
	caps.primitiveMiscCaps = 0x2 | 0x10 | 0x20 | 0x40 | 0x80 | 0x800 | 0x20000;
	// Z test, LOD bias, anisotropy, scissor, depth bias and slope-scaled depth bias.
	// Vertex, table and w-based fog (0x80, 0x100, 0x100000).
	caps.rasterCaps = 0x10 | 0x80 | 0x100 | 0x2000 | 0x100000 | (features.anisotropic ? 0x20000u : 0u) | 0x1000000 | 0x2000000 | 0x4000000;
	caps.zCmpCaps = 0xff;
	caps.alphaCmpCaps = 0xff;
	caps.srcBlendCaps = 0x1fff;
	caps.destBlendCaps = 0x1fff;
	caps.shadeCaps = 0x8 | 0x4000;
	caps.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_MIPMAP |
		PTEXTURECAPS_MIPCUBEMAP;
	uint32_t filters = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MIPFPOINT | PTFILTERCAPS_MIPFLINEAR |
		PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
	// The same feature flag sets the anisotropy bit of rasterCaps above, so the two fields agree.
	// Mip filtering has no anisotropic kind and stays at point and linear.
	if (features.anisotropic)
		filters |= PTFILTERCAPS_MINFANISOTROPIC | PTFILTERCAPS_MAGFANISOTROPIC;
	caps.textureFilterCaps = filters;
	caps.cubeTextureFilterCaps = filters;
	caps.textureAddressCaps = 0x3f;
	caps.maxTextureWidth = uint32_t(features.maxTextureSize);
	caps.maxTextureHeight = uint32_t(features.maxTextureSize);
	caps.maxTextureRepeat = 8192;
	// A strip one texel high and of the greatest width has exactly this ratio, so the aspect ratio
	// adds no limit beyond the size itself.
	caps.maxTextureAspectRatio = uint32_t(features.maxTextureSize);
	caps.maxAnisotropy = uint32_t(features.maxAnisotropy);
	caps.stencilCaps = 0x1ff;
	caps.fvfCaps = 8;
	// Every texture operation, the bump-map ones included.
	for (uint32_t op = TOP_DISABLE; op <= TOP_LERP; ++op)
		caps.textureOpCaps |= 1u << (op - 1);
	caps.maxTextureBlendStages = 8;
	caps.maxSimultaneousTextures = 8;
	caps.maxPointSize = 64;
	caps.maxUserClipPlanes = 6;
	caps.maxVertexBlendMatrices = 4;
	caps.maxPrimitiveCount = 0xffffff;
	caps.maxVertexIndex = 0xffffff;
	caps.maxStreams = 16;
	caps.maxStreamStride = 2048;
	// The numbered programs (gl_programs.h): vertex programs 1.1, pixel
	// programs up to 2.0.
	caps.vertexShaderVersion = GL_VERTEX_SHADER_VERSION;
	caps.pixelShaderVersion = GL_PIXEL_SHADER_VERSION;
	caps.maxVertexShaderConst = 256;
	caps.numSimultaneousRTs = 1;
	return caps;
}

// Takes the context over, so it is destroyed once the call is finished and the results must be
// copies. The context has to be current before any feature or string is read. On false, which a
// null context also gives, the outputs are left untouched.
bool ReadFeaturesWith(std::unique_ptr<CGlContext> context, SGlFeatures *features, std::string *vendor, std::string *renderer, std::string *version)
{
	if (context == nullptr || !context->Use())
		return false;
	*features = ReadGlFeatures();
	auto text = [](GLenum name) {
		// glGetString returns null on an error, and a std::string must not be built from null.
		const GLubyte *value = glGetString(name);
		return std::string(value != nullptr ? reinterpret_cast<const char *>(value) : "");
	};
	*vendor = text(GL_VENDOR);
	*renderer = text(GL_RENDERER);
	*version = text(GL_VERSION);
	return true;
}
} // namespace

// The capabilities are made from the parameter, not from the member `features`, so the result does
// not depend on the order in which the members are declared.
CGlSystem::CGlSystem(const SGlFeatures &glFeatures, const std::string &vendor, const std::string &renderer, const std::string &version)
	: features(glFeatures), caps(MakeCaps(glFeatures))
{
	CopyText(identifier.driver, sizeof(identifier.driver), "OpenGL " + version);
	CopyText(identifier.description, sizeof(identifier.description), renderer + " (" + vendor + ")");
	CopyText(identifier.deviceName, sizeof(identifier.deviceName), "DISPLAY1");
	identifier.vendorId = VendorIdOf(vendor, renderer);
	int major = 0;
	int minor = 0;
	// Major goes in the high 16 bits and minor in the low: "4.6 (Core Profile)" gives 4 << 16 | 6
	// = 262150. Text that does not begin with two numbers leaves the field as it was.
	if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) == 2)
		identifier.driverVersionHigh = uint32_t(major) << 16 | uint32_t(minor);
}

// There is one adapter, number 0, and one device type. Methods that take no device type, or ignore
// it, compare the adapter themselves.
bool CGlSystem::CheckAdapter(uint32_t adapter, uint32_t deviceType) const
{
	return adapter == 0 && deviceType == DEVTYPE_HAL;
}

bool CGlSystem::IsDisplayFormat(uint32_t format)
{
	return format == FMT_X8R8G8B8 || format == FMT_R5G6B5;
}

// Wider than the display formats: a back buffer may also carry alpha or use 15-bit colour, since
// it is not scanned out directly.
bool CGlSystem::IsBackBufferFormat(uint32_t format)
{
	return format == FMT_X8R8G8B8 || format == FMT_A8R8G8B8 || format == FMT_R5G6B5 || format == FMT_X1R5G5B5 || format == FMT_A1R5G5B5;
}

TGfxResult CGlSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, SAdapterIdentifier *out)
{
	if (adapter != 0 || out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = identifier;
	return GFX_OK;
}

// Built anew on each call, so a change of display shows up at once; an index is meaningful only
// while the display stays the same.
std::vector<SDisplayModeDesc> CGlSystem::ListModes() const
{
	std::vector<SDisplayModeDesc> modes;
	auto add = [&modes](const SDisplayModeDesc &desc) {
		// SDL may list one size and rate several times with different pixel formats. Here they all
		// become X8R8G8B8, so they would be duplicates. The rate counts: 1920x1080 at 60 and at
		// 144 stay two entries.
		const bool known = std::any_of(modes.begin(), modes.end(), [&](const SDisplayModeDesc &m) {
			return m.width == desc.width && m.height == desc.height && m.refreshRate == desc.refreshRate;
		});
		if (!known)
			modes.push_back(desc);
	};
	const SDisplayModeDesc desktop = DesktopMode();
	if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() > 0)
	{
		const int count = SDL_GetNumDisplayModes(0);
		for (int i = 0; i < count; ++i)
		{
			SDL_DisplayMode mode;
			// SDL gives a refresh rate of 0 when it is unknown; the clamp also keeps a negative
			// one from turning into a huge unsigned number.
			if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
				add(SDisplayModeDesc{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(0, mode.refresh_rate)), FMT_X8R8G8B8});
		}
	}
	// Full screen covers the desktop and scales the back buffer to it, so the
	// usual sizes that fit are offered even where the display has no such mode.
	for (const auto &size : FIXED_MODES)
	{
		// Compares the size only, so a size the display already offers at some rate is not added
		// again at the desktop's rate. With the 1920x1080 fallback desktop, 1600x1200 is dropped
		// because 1200 > 1080, leaving seven modes.
		const bool listed = std::any_of(modes.begin(), modes.end(), [&](const SDisplayModeDesc &m) { return m.width == size[0] && m.height == size[1]; });
		if (!listed && size[0] <= desktop.width && size[1] <= desktop.height)
			add(SDisplayModeDesc{size[0], size[1], desktop.refreshRate, FMT_X8R8G8B8});
	}
	// Every entry went through add, so no two are equal in all three keys and the order comes out
	// the same each time, although std::sort is not stable.
	std::sort(modes.begin(), modes.end(), [](const SDisplayModeDesc &a, const SDisplayModeDesc &b) {
		return a.width != b.width ? a.width < b.width : a.height != b.height ? a.height < b.height : a.refreshRate < b.refreshRate;
	});
	return modes;
}

// Matches the size at any refresh rate. Each call builds the whole list, so it is not meant for
// every frame.
bool CGlSystem::IsModeListed(uint32_t width, uint32_t height) const
{
	const std::vector<SDisplayModeDesc> modes = ListModes();
	return std::any_of(modes.begin(), modes.end(), [&](const SDisplayModeDesc &m) { return m.width == width && m.height == height; });
}

// The count is the same for both display formats, because EnumAdapterModes stamps the requested
// format on whichever mode it returns.
uint32_t CGlSystem::GetAdapterModeCount(uint32_t adapter, uint32_t format)
{
	if (adapter != 0 || !IsDisplayFormat(format))
		return 0;
	return uint32_t(ListModes().size());
}

TGfxResult CGlSystem::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, SDisplayModeDesc *mode)
{
	if (adapter != 0 || mode == nullptr || !IsDisplayFormat(format))
		return GFXERR_INVALIDCALL;
	const std::vector<SDisplayModeDesc> modes = ListModes();
	// The list may have shrunk since the caller asked for the count, so the index is checked
	// against the list just built.
	if (index >= modes.size())
		return GFXERR_INVALIDCALL;
	*mode = modes[index];
	// The back buffer is ours: a 16-bit display format is drawn at 16 bits and shown on the desktop's.
	mode->format = format;
	return GFX_OK;
}

SDisplayModeDesc CGlSystem::DesktopMode() const
{
	SDL_DisplayMode desktop;
	// The order matters: SDL is asked about displays only once its video part is running, and
	// `desktop` is read only after SDL has filled it.
	if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() > 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0)
	{
		// Only exactly 16 bits is reported as R5G6B5. Any other depth becomes X8R8G8B8, including
		// the 24 that SDL reports for 32-bit pixels without alpha.
		const uint32_t bits = SDL_BITSPERPIXEL(desktop.format);
		return SDisplayModeDesc{uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(0, desktop.refresh_rate)),
			bits == 16 ? uint32_t(FMT_R5G6B5) : uint32_t(FMT_X8R8G8B8)};
	}
	return SDisplayModeDesc{1920, 1080, FIXED_REFRESH, FMT_X8R8G8B8};
}

TGfxResult CGlSystem::GetAdapterDisplayMode(uint32_t adapter, SDisplayModeDesc *mode)
{
	if (adapter != 0 || mode == nullptr)
		return GFXERR_INVALIDCALL;
	*mode = DesktopMode();
	return GFX_OK;
}

TGfxResult CGlSystem::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SGfxCaps *out)
{
	if (!CheckAdapter(adapter, deviceType) || out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = caps;
	return GFX_OK;
}

TGfxResult CGlSystem::CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat, bool windowed)
{
	if (!CheckAdapter(adapter, deviceType))
		return GFXERR_INVALIDCALL;
	if (!IsDisplayFormat(displayFormat))
		return GFXERR_NOTAVAILABLE;
	// A windowed caller may leave the back buffer format open; a full-screen one has to name it.
	// The display and back buffer formats are not compared with each other, so a 16-bit display
	// format may go with a 32-bit back buffer.
	if (windowed && backBufferFormat == FMT_UNKNOWN)
		return GFX_OK;
	return IsBackBufferFormat(backBufferFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
}

TGfxResult CGlSystem::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t checkFormat)
{
	if (!CheckAdapter(adapter, deviceType))
		return GFXERR_INVALIDCALL;
	if (!IsDisplayFormat(adapterFormat))
		return GFXERR_NOTAVAILABLE;
	// Buffers are settled before the texel formats are looked up, and their usage flags play no
	// part in the answer.
	if (resourceType == RTYPE_VERTEXBUFFER)
		return checkFormat == FMT_VERTEXDATA ? GFX_OK : GFXERR_NOTAVAILABLE;
	if (resourceType == RTYPE_INDEXBUFFER)
		return checkFormat == FMT_INDEX16 || checkFormat == FMT_INDEX32 ? GFX_OK : GFXERR_NOTAVAILABLE;
	if (resourceType != RTYPE_SURFACE && resourceType != RTYPE_TEXTURE && resourceType != RTYPE_CUBETEXTURE)
		return GFXERR_NOTAVAILABLE;
	SGlFormat glFormat;
	// Automatic mipmap generation is refused for every format, which tells callers to fill the
	// levels themselves.
	if (!FindGlFormat(checkFormat, features.s3tc, &glFormat) || (usage & USAGE_AUTOGENMIPMAP) != 0)
		return GFXERR_NOTAVAILABLE;
	// Depth formats and the depth-stencil usage go only together: a colour format with this usage
	// fails here, and a depth format without it fails at the next check. Cube textures cannot hold
	// depth.
	if ((usage & USAGE_DEPTHSTENCIL) != 0)
		return glFormat.depth && resourceType != RTYPE_CUBETEXTURE ? GFX_OK : GFXERR_NOTAVAILABLE;
	if (glFormat.depth)
		return GFXERR_NOTAVAILABLE;
	if ((usage & USAGE_RENDERTARGET) != 0 && !glFormat.renderable)
		return GFXERR_NOTAVAILABLE;
	return GFX_OK;
}

// Turns a multisample type into a sample count, 0 meaning none or not supported. With maxSamples
// at 8, non-maskable qualities 0, 1 and 2 give 2, 4 and 8 samples, while quality 3 gives 16 and is
// refused. Other types are the count themselves. Capping quality below 4 also keeps the shift in
// range for arbitrary input.
uint32_t CGlSystem::SamplesOf(uint32_t multiSampleType, uint32_t quality) const
{
	uint32_t samples = 0;
	if (multiSampleType == MULTISAMPLE_NONE)
		return 0;
	if (multiSampleType == MULTISAMPLE_NONMASKABLE)
		samples = quality < 4 ? 2u << quality : 0u;
	else
		samples = multiSampleType;
	return samples >= 2 && samples <= uint32_t(features.maxSamples) ? samples : 0;
}

TGfxResult CGlSystem::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat, bool, uint32_t multiSampleType, uint32_t *qualityLevels)
{
	if (!CheckAdapter(adapter, deviceType))
		return GFXERR_INVALIDCALL;
	// Cleared before the format is examined, so a caller that gets NOTAVAILABLE reads zero levels
	// and not an old value.
	if (qualityLevels != nullptr)
		*qualityLevels = 0;
	SGlFormat glFormat;
	if (!FindGlFormat(surfaceFormat, features.s3tc, &glFormat) || glFormat.compressed || (!glFormat.depth && !glFormat.renderable))
		return GFXERR_NOTAVAILABLE;
	// For the non-maskable kind this counts qualities upwards until SamplesOf refuses one: a limit
	// of 8 samples gives 3 levels, so qualities 0 to 2 are valid. The loop ends by quality 4 at
	// the latest, where SamplesOf always returns 0.
	uint32_t levels = 0;
	if (multiSampleType == MULTISAMPLE_NONE)
		levels = 1;
	else if (multiSampleType == MULTISAMPLE_NONMASKABLE)
	{
		// Quality q of the non-maskable kind is 2 << q samples.
		while (SamplesOf(MULTISAMPLE_NONMASKABLE, levels) != 0)
			++levels;
	}
	else
		levels = SamplesOf(multiSampleType, 0) != 0 ? 1 : 0;
	if (levels == 0)
		return GFXERR_NOTAVAILABLE;
	if (qualityLevels != nullptr)
		*qualityLevels = levels;
	return GFX_OK;
}

// Each format is judged on its own: one must be a depth format, the other renderable. No rule ties
// their bit depths, so a 16-bit target may be paired with a deeper depth buffer.
TGfxResult CGlSystem::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthStencilFormat)
{
	if (!CheckAdapter(adapter, deviceType))
		return GFXERR_INVALIDCALL;
	SGlFormat depth;
	SGlFormat color;
	if (!IsDisplayFormat(adapterFormat) || !FindGlFormat(depthStencilFormat, false, &depth) || !depth.depth)
		return GFXERR_NOTAVAILABLE;
	if (!FindGlFormat(renderTargetFormat, false, &color) || !color.renderable)
		return GFXERR_NOTAVAILABLE;
	return GFX_OK;
}

// On success the caller receives the new device's reference. On any failure after the first check
// *device is null, because it is cleared before the remaining arguments are examined.
TGfxResult CGlSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, void *window, uint32_t behaviorFlags, SPresentParameters *parameters, IGfxDevice **device)
{
	if (device == nullptr)
		return GFXERR_INVALIDCALL;
	*device = nullptr;
	if (!CheckAdapter(adapter, deviceType) || parameters == nullptr)
		return GFXERR_INVALIDCALL;
	if ((behaviorFlags & (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_HARDWARE_VERTEXPROCESSING | CREATE_MIXED_VERTEXPROCESSING)) == 0)
		return GFXERR_INVALIDCALL;
	// The window in the parameters wins over the separate argument. With neither, the device goes
	// straight to a headless context.
	void *deviceWindow = parameters->deviceWindow != nullptr ? parameters->deviceWindow : window;
	std::string error;
	std::unique_ptr<CGlContext> context;
	if (deviceWindow != nullptr)
	{
		context = CreateWindowContext(deviceWindow, &error);
		if (context == nullptr)
			NPlatform::OutputDebugText(("OpenGL device draws headless: " + error + "\n").c_str());
	}
	// Reached without a window or after its context failed. A headless device can still draw and
	// be read back, so a window failure is only logged. The window is passed to the device all the
	// same.
	if (context == nullptr)
		context = CreateHeadlessContext(&error);
	if (context == nullptr || !context->Use())
	{
		NPlatform::OutputDebugText(("OpenGL device cannot start: " + error + "\n").c_str());
		return GFXERR_NOTAVAILABLE;
	}
	// The device owns the context from here on, whether or not Initialise succeeds.
	CGlDevice *created = new CGlDevice(this, std::move(context), deviceWindow, behaviorFlags);
	const TGfxResult result = created->Initialise(parameters);
	if (GfxFailed(result))
	{
		// The device is reference counted, so a failed one is given up through Release like any
		// other.
		created->Release();
		return result;
	}
	*device = created;
	return GFX_OK;
}

bool CGlSystem::GetWindowClientRect(void *window, SGfxRect *rect)
{
	if (window == nullptr || rect == nullptr)
		return false;
	int width = 0;
	int height = 0;
	// SDL leaves the zeros in place if it rejects the window, which gives an empty rectangle. The
	// origin is 0, 0 because the rectangle is relative to the window's own client area.
	SDL_GetWindowSize(static_cast<SDL_Window *>(window), &width, &height);
	*rect = SGfxRect{0, 0, width, height};
	return true;
}

bool CGlSystem::IsWindowVisible(void *window)
{
	if (window == nullptr)
		return false;
	// SDL can keep the shown flag on a minimized window, so minimized has to be tested separately.
	const Uint32 flags = SDL_GetWindowFlags(static_cast<SDL_Window *>(window));
	return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

bool CGlSystem::SetWindowPosition(void *window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
	if (window == nullptr)
		return false;
	// Move, size and stacking happen unless their flag forbids them, while showing must be asked
	// for. Showing comes last so that a hidden window appears already in its final place.
	SDL_Window *sdlWindow = static_cast<SDL_Window *>(window);
	if ((flags & WINDOWPOS_NOMOVE) == 0)
		SDL_SetWindowPosition(sdlWindow, x, y);
	// SDL accepts only positive sizes, so zero or negative ones leave the size alone.
	if ((flags & WINDOWPOS_NOSIZE) == 0 && width > 0 && height > 0)
		SDL_SetWindowSize(sdlWindow, width, height);
	// Only the two topmost values are acted on; any other insertAfter leaves the stacking order
	// unchanged.
	if ((flags & WINDOWPOS_NOZORDER) == 0 && (insertAfter == WINDOW_TOPMOST || insertAfter == WINDOW_NOTOPMOST))
		SDL_SetWindowAlwaysOnTop(sdlWindow, insertAfter == WINDOW_TOPMOST ? SDL_TRUE : SDL_FALSE);
	if ((flags & WINDOWPOS_SHOWWINDOW) != 0)
		SDL_ShowWindow(sdlWindow);
	return true;
}
} // namespace NGfxDevice::NGl

namespace NGfxDevice
{
// Returns a new system that the caller owns, or null with a line of debug output when no usable
// OpenGL is found.
IGfxSystem *CreateGlSystem()
{
	using namespace NGl;
	SGlFeatures features;
	std::string vendor;
	std::string renderer;
	std::string version;
	std::string error;
	// The headless probe comes first because it needs neither a window nor SDL's video.
	bool probed = ReadFeaturesWith(CreateHeadlessContext(&error), &features, &vendor, &renderer, &version);
	if (!probed && SDL_WasInit(SDL_INIT_VIDEO) != 0)
	{
		// No EGL without a surface: ask a hidden OpenGL window of SDL's.
		SDL_Window *probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		if (probe != nullptr)
		{
			// The context is handed over as a temporary and is gone by the end of this statement,
			// before the window it was made for is destroyed.
			probed = ReadFeaturesWith(CreateWindowContext(probe, &error), &features, &vendor, &renderer, &version);
			SDL_DestroyWindow(probe);
		}
	}
	if (!probed)
	{
		NPlatform::OutputDebugText(("OpenGL backend unavailable: " + error + "\n").c_str());
		return nullptr;
	}
	// OpenGL 3.3 promises at least 1024, so a smaller value, such as 0 from a failed query, means
	// the driver's answers cannot be used.
	if (features.maxTextureSize < 1024)
	{
		NPlatform::OutputDebugText("OpenGL backend unavailable: textures below 1024 texels\n");
		return nullptr;
	}
	return new CGlSystem(features, vendor, renderer, version);
}

// A null device gives false, as does a device of another backend, because dynamic_cast yields null
// for both.
bool IsGlDevice(IGfxDevice *device)
{
	return dynamic_cast<NGl::CGlDevice *>(device) != nullptr;
}

bool ReadPresentedImage(IGfxDevice *device, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height)
{
	// A device of another backend, or null, gives false and leaves the outputs untouched.
	NGl::CGlDevice *glDevice = dynamic_cast<NGl::CGlDevice *>(device);
	return glDevice != nullptr && glDevice->ReadPresentedImage(pixels, width, height);
}
} // namespace NGfxDevice
