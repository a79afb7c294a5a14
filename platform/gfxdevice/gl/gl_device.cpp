/*
 * Runs a device with render states, memory pools and a Present call on top of one OpenGL context.
 * Initialise makes the GL objects that last as long as the device; then, like Reset, it checks the
 * parameters, builds the back buffer and restores the default states. A picture goes from the back
 * buffer to a front texture, through the gamma ramp into a shown texture when the ramp changes
 * anything, and on to the window. Steps that disturb GL bindings or states raise targetsDirty,
 * statesDirty or samplersDirty to mark them as out of date. GL resources register as children,
 * which lets Reset refuse while default-pool ones are held and lets the destructor detach those
 * that outlive the device.
 */
#include "platform/gfxdevice/gl/gl_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gl/gl_system.h"

namespace NGfxDevice::NGl
{
namespace
{
// Without a driver that tells its memory, default-pool resources may take this much.
constexpr uint64_t DEFAULT_VIDEO_MEMORY = 256ull << 20;
// Headless windowed devices without a size take this one.
constexpr uint32_t HEADLESS_WIDTH = 640;
constexpr uint32_t HEADLESS_HEIGHT = 480;

void Report(const std::string &text)
{
	NPlatform::OutputDebugText(("OpenGL device: " + text + "\n").c_str());
}

// A surface kept in a renderbuffer: a depth surface or a multisampled target.
CGlSurface *NewRenderbufferSurface(CGlDevice *device, uint32_t format, uint32_t usage, uint32_t width, uint32_t height, uint32_t multiSample,
	uint32_t multiSampleQuality, const SGlFormat &glFormat, uint32_t samples)
{
	SSurfaceDesc desc;
	desc.format = format;
	desc.usage = usage;
	desc.width = width;
	desc.height = height;
	desc.multiSampleType = multiSample;
	desc.multiSampleQuality = multiSampleQuality;
	return new CGlSurface(std::make_unique<CGlRenderbuffer>(device, width, height, glFormat, samples, POOL_DEFAULT, false), desc);
}

template <class T> T *As(void *object)
{
	return static_cast<T *>(object);
}
} // namespace

// Needs a current context, because the version, the extensions and the limits are all asked of the
// driver behind it.
SGlFeatures ReadGlFeatures()
{
	SGlFeatures features;
	// epoxy gives the version as ten times the major number plus the minor one, so OpenGL 4.2 is
	// 42 and 3.3 is 33.
	const int version = epoxy_gl_version();
	features.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
	const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
	// Mesa's software rasterisers are known by their renderer name alone. A null name counts as
	// hardware.
	const bool onProcessor = renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr);
	features.decodeBlocks = onProcessor;
	features.textureStorage = version >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
	// A rasteriser on the processor walks a texel footprint that grows without
	// bound as a surface turns edge-on (a few thousand texels a pixel on a
	// steep wall, whatever the maximum anisotropy): the adapter offers none.
	features.anisotropic = !onProcessor && (version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
		epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"));
	features.bufferStorage = version >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage");
	glGetIntegerv(GL_MAX_SAMPLES, &features.maxSamples);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &features.maxTextureSize);
	// Without one of the extensions or OpenGL 4.6 the query is a GL error, so maxAnisotropy then
	// keeps the value the struct began with.
	if (features.anisotropic)
		glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &features.maxAnisotropy);
	features.videoMemoryBytes = DEFAULT_VIDEO_MEMORY;
	// Four values because the ATI query writes four, of which the first is the total free memory.
	// Both queries answer in kilobytes. The widening comes before the shift: 8388608 kB is 8 GiB,
	// or 2 to the power of 33 bytes, which 32 bits cannot hold.
	GLint kilobytes[4] = {};
	if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
	{
		glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, kilobytes);
		features.videoMemoryBytes = uint64_t(kilobytes[0]) << 10;
	}
	else if (epoxy_has_gl_extension("GL_ATI_meminfo"))
	{
		glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kilobytes);
		features.videoMemoryBytes = uint64_t(kilobytes[0]) << 10;
	}
	// A driver may list the extension and still answer 0. Kept as the limit, that would make the
	// default-pool budget tests refuse every texture and buffer.
	if (features.videoMemoryBytes == 0)
		features.videoMemoryBytes = DEFAULT_VIDEO_MEMORY;
	return features;
}

// --- Life cycle ------------------------------------------------------------------------

CGlDevice::CGlDevice(CGlSystem *owner, std::unique_ptr<CGlContext> glContext, void *deviceWindow, uint32_t behaviorFlags)
	: system(owner), context(std::move(glContext)), window(deviceWindow), behavior(behaviorFlags),
	  vertexConstants(VERTEX_CONSTANT_LIMIT * 4, 0.0f), pixelConstants(PIXEL_CONSTANT_LIMIT * 4, 0.0f)
{
	// Starts with a ramp that changes nothing. Multiplying by 257 spreads 8 bits over 16 exactly:
	// 0 stays 0, 128 becomes 32896 (0x8080) and 255 becomes 65535. FinishPresentImage compares
	// against the same formula to detect this case.
	for (uint32_t i = 0; i < 256; ++i)
	{
		gammaRamp.red[i] = uint16_t(i * 257);
		gammaRamp.green[i] = uint16_t(i * 257);
		gammaRamp.blue[i] = uint16_t(i * 257);
	}
}

// The order matters: references the device holds go first, then the children are orphaned, then
// the device's own GL names are deleted, all while the context is current. The context member
// itself is destroyed after this body has run.
CGlDevice::~CGlDevice()
{
	if (!MakeCurrent())
	{
		// Without the context its names cannot be deleted; what is left only forgets the device.
		const std::set<CGlDeviceChild *> left = children;
		// Walks a copy of the set, so a child that takes itself out through RemoveChild cannot
		// invalidate the iteration.
		for (CGlDeviceChild *child : left)
			child->Orphan(false);
		return;
	}
	// Drop the bindings first: objects only the device held go now, with the context current.
	for (TGfxPtr<IGfxBaseTexture> &texture : textures)
		texture.Reset();
	for (SStream &stream : streams)
		stream.buffer.Reset();
	indices.Reset();
	declaration.Reset();
	renderTarget.Reset();
	depthStencil.Reset();
	backBuffer.Reset();
	autoDepth.Reset();
	// A samples-passed query still running is ended while the context is current and before its
	// owner is orphaned below.
	if (activeOcclusion != nullptr)
		glEndQuery(GL_SAMPLES_PASSED);
	activeOcclusion = nullptr;
	// What the program still holds stays as an empty shell.
	const std::set<CGlDeviceChild *> left = children;
	for (CGlDeviceChild *child : left)
		child->Orphan(true);
	children.clear();
	programs.reset();
	DeleteFrameObjects();
	glDeleteVertexArrays(1, &vertexArray);
	glDeleteFramebuffers(1, &drawFramebuffer);
	glDeleteFramebuffers(1, &readFramebuffer);
	glDeleteFramebuffers(1, &scratchFramebuffer);
	glDeleteSamplers(TEXTURE_STAGE_COUNT, samplers);
	glDeleteBuffers(1, &streamingVertices);
	glDeleteBuffers(1, &streamingIndices);
	if (countQuery != 0)
		glDeleteQueries(1, &countQuery);
	countQuery = 0;
	if (timingQuery != 0)
		glDeleteQueries(1, &timingQuery);
	timingQuery = 0;
	glDeleteTextures(1, &gammaTexture);
}

// Costs a pointer comparison when this thread already uses the context, so methods that issue GL
// calls can simply start with it.
bool CGlDevice::MakeCurrent()
{
	return context->Use();
}

// The set holds plain pointers and no references, so a child must be removed before its memory
// goes. Inserting a child twice or removing an unknown one changes nothing.
void CGlDevice::AddChild(CGlDeviceChild *child)
{
	children.insert(child);
}

void CGlDevice::RemoveChild(CGlDeviceChild *child)
{
	children.erase(child);
}

// Call once, before anything else on the device. If a later step fails, the GL names made up to
// then stay in their members for the destructor to delete.
TGfxResult CGlDevice::Initialise(SPresentParameters *parameters)
{
	if (!MakeCurrent())
		return GFXERR_NOTAVAILABLE;
	// Has to come before CheckParameters, which measures the back buffer against
	// features.maxTextureSize.
	features = system->GetFeatures();
	softwareVertexProcessing = (behavior & CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
	glGenVertexArrays(1, &vertexArray);
	glGenFramebuffers(1, &drawFramebuffer);
	glGenFramebuffers(1, &readFramebuffer);
	glGenFramebuffers(1, &scratchFramebuffer);
	glGenSamplers(TEXTURE_STAGE_COUNT, samplers);
	glGenBuffers(1, &streamingVertices);
	glGenBuffers(1, &streamingIndices);
	glGenTextures(1, &gammaTexture);
	glBindTexture(GL_TEXTURE_2D, gammaTexture);
	// Reserves a table of 256 entries with 16 bits a channel; the null pointer uploads nothing,
	// and FinishPresentImage fills it when gammaDirty is set. Nearest filtering keeps neighbouring
	// entries from mixing.
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
	programs = std::make_unique<CFixedFunctionPrograms>();
	// A core profile context refuses to draw or to set up vertex attributes without a vertex array
	// object bound, so one serves the whole device.
	glBindVertexArray(vertexArray);
	const TGfxResult checked = CheckParameters(parameters);
	if (GfxFailed(checked))
		return checked;
	present = *parameters;
	if (!CreateBackBuffer())
		return GFXERR_OUTOFVIDEOMEMORY;
	SetDefaultStates();
	ApplyWindowMode();
	return GFX_OK;
}

uint32_t CGlDevice::SamplesOf(uint32_t multiSample, uint32_t quality) const
{
	return system->SamplesOf(multiSample, quality);
}

// Completes the parameters as well as testing them: a missing size, format or back buffer count is
// written back, so the caller sees what was chosen. It leaves the device unchanged, which is why
// both callers copy into `present` only after it succeeds.
TGfxResult CGlDevice::CheckParameters(SPresentParameters *parameters) const
{
	if (parameters == nullptr)
		return GFXERR_INVALIDCALL;
	if (parameters->windowed != 0)
	{
		// If either side is 0, both are replaced. A request for 800 x 0 in a window with a client
		// area of 1024 x 768 becomes 1024 x 768, not 800 x 768.
		if (parameters->backBufferWidth == 0 || parameters->backBufferHeight == 0)
		{
			SGfxRect client;
			if (window != nullptr && system->GetWindowClientRect(window, &client) && client.right > 0 && client.bottom > 0)
			{
				parameters->backBufferWidth = uint32_t(client.right);
				parameters->backBufferHeight = uint32_t(client.bottom);
			}
			else
			{
				parameters->backBufferWidth = HEADLESS_WIDTH;
				parameters->backBufferHeight = HEADLESS_HEIGHT;
			}
		}
		// Only a windowed device may leave the format open. In full screen FMT_UNKNOWN goes on
		// unchanged to the format test below.
		if (parameters->backBufferFormat == FMT_UNKNOWN)
		{
			SDisplayModeDesc desktop;
			system->GetAdapterDisplayMode(0, &desktop);
			parameters->backBufferFormat = desktop.format;
		}
	}
	else if (!system->IsModeListed(parameters->backBufferWidth, parameters->backBufferHeight))
	{
		Report("no full-screen mode of " + std::to_string(parameters->backBufferWidth) + "x" + std::to_string(parameters->backBufferHeight));
		return GFXERR_INVALIDCALL;
	}
	// The texture limit applies because the front and shown images are textures of the back
	// buffer's size.
	if (!CGlSystem::IsBackBufferFormat(parameters->backBufferFormat) || parameters->backBufferWidth == 0 || parameters->backBufferHeight == 0 ||
		parameters->backBufferWidth > uint32_t(features.maxTextureSize) || parameters->backBufferHeight > uint32_t(features.maxTextureSize))
		return GFXERR_INVALIDCALL;
	// A sample count of 0 means that the type and quality cannot be had; MULTISAMPLE_NONE skips
	// the test.
	if (parameters->multiSampleType != MULTISAMPLE_NONE && SamplesOf(parameters->multiSampleType, parameters->multiSampleQuality) == 0)
		return GFXERR_INVALIDCALL;
	if (parameters->enableAutoDepthStencil != 0 && !IsDepthFormat(parameters->autoDepthStencilFormat))
		return GFXERR_INVALIDCALL;
	if (parameters->backBufferCount == 0)
		parameters->backBufferCount = 1;
	return GFX_OK;
}

void CGlDevice::DeleteFrameObjects()
{
	if (frontTexture != 0)
		glDeleteTextures(1, &frontTexture);
	if (shownTexture != 0)
		glDeleteTextures(1, &shownTexture);
	frontTexture = 0;
	shownTexture = 0;
	// The textures that held the last picture are gone, so ReadPresentedImage refuses until the
	// next Present.
	presentedOnce = false;
}

// Works from `present`, which must have passed CheckParameters. It serves both the first set-up
// and Reset, so it begins by releasing what an earlier call made.
bool CGlDevice::CreateBackBuffer()
{
	DeleteFrameObjects();
	// The current target and depth surface may be further references to the back buffer and its
	// depth surface. All four go before anything new is allocated, so the device does not itself
	// keep the old pair alive beside the new one.
	backBuffer.Reset();
	autoDepth.Reset();
	renderTarget.Reset();
	depthStencil.Reset();
	const uint32_t width = present.backBufferWidth;
	const uint32_t height = present.backBufferHeight;
	const uint32_t samples = SamplesOf(present.multiSampleType, present.multiSampleQuality);
	SGlFormat color;
	FindGlFormat(present.backBufferFormat, false, &color);
	SSurfaceDesc desc;
	desc.format = present.backBufferFormat;
	desc.usage = USAGE_RENDERTARGET;
	desc.pool = POOL_DEFAULT;
	desc.width = width;
	desc.height = height;
	desc.multiSampleType = present.multiSampleType;
	desc.multiSampleQuality = present.multiSampleQuality;
	// A GL_TEXTURE_2D cannot hold several samples a pixel, so a multisampled back buffer lives in
	// a renderbuffer. The final `true` in both calls marks the storage as the device's own, which
	// Reset does not count as held by the program.
	if (samples > 1)
		backBuffer.Attach(new CGlSurface(std::make_unique<CGlRenderbuffer>(this, width, height, color, samples, POOL_DEFAULT, true), desc));
	else
		backBuffer.Attach(new CGlSurface(std::make_unique<CGlImageStore>(this, GL_TEXTURE_2D, width, height, 1, 1, present.backBufferFormat, color,
			USAGE_RENDERTARGET, POOL_DEFAULT, false, true)));
	if (present.enableAutoDepthStencil != 0)
	{
		SGlFormat depth;
		FindGlFormat(present.autoDepthStencilFormat, false, &depth);
		desc.format = present.autoDepthStencilFormat;
		desc.usage = USAGE_DEPTHSTENCIL;
		// Takes the same sample count as the back buffer, because a framebuffer whose attachments
		// differ in samples is incomplete. The size and multisample fields of `desc` carry over
		// from above.
		autoDepth.Attach(new CGlSurface(std::make_unique<CGlRenderbuffer>(this, width, height, depth, samples, POOL_DEFAULT, true), desc));
	}
	// The front image (what Present took) and the shown one (after the gamma ramp).
	GLuint images[2] = {};
	glGenTextures(2, images);
	for (GLuint image : images)
	{
		glBindTexture(GL_TEXTURE_2D, image);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
	}
	frontTexture = images[0];
	shownTexture = images[1];
	// The new back buffer and its depth surface become the current targets straight away. Without
	// automatic depth, depthStencil ends up empty.
	renderTarget = backBuffer;
	depthStencil = autoDepth;
	targetsDirty = true;
	statesDirty = true;
	return true;
}

// Fills the device's own copies of the states and issues no GL state calls itself; the flags at
// the end mark them as not yet applied. It must follow CreateBackBuffer, since the depth default
// depends on autoDepth and the viewport and scissor take the new size.
void CGlDevice::SetDefaultStates()
{
	// States are stored as 32-bit integers, so float values go in as their bit pattern: 1.0f
	// becomes 0x3f800000. memcpy does this without breaking the aliasing rules.
	auto floatBits = [](float value) {
		uint32_t bits = 0;
		std::memcpy(&bits, &value, sizeof(bits));
		return bits;
	};
	std::fill(std::begin(renderStates), std::end(renderStates), 0u);
	uint32_t *rs = renderStates;
	rs[RS_ZENABLE] = autoDepth ? ZB_TRUE : ZB_FALSE;
	rs[RS_FILLMODE] = FILL_SOLID;
	rs[RS_SHADEMODE] = SHADE_GOURAUD;
	rs[RS_ZWRITEENABLE] = 1;
	rs[RS_LASTPIXEL] = 1;
	rs[RS_SRCBLEND] = BLEND_ONE;
	rs[RS_DESTBLEND] = BLEND_ZERO;
	rs[RS_CULLMODE] = CULL_CCW;
	rs[RS_ZFUNC] = CMP_LESSEQUAL;
	rs[RS_ALPHAFUNC] = CMP_ALWAYS;
	rs[RS_FOGEND] = floatBits(1.0f);
	rs[RS_FOGDENSITY] = floatBits(1.0f);
	rs[RS_STENCILFAIL] = STENCILOP_KEEP;
	rs[RS_STENCILZFAIL] = STENCILOP_KEEP;
	rs[RS_STENCILPASS] = STENCILOP_KEEP;
	rs[RS_STENCILFUNC] = CMP_ALWAYS;
	rs[RS_STENCILMASK] = 0xffffffffu;
	rs[RS_STENCILWRITEMASK] = 0xffffffffu;
	rs[RS_TEXTUREFACTOR] = 0xffffffffu;
	rs[RS_CLIPPING] = 1;
	rs[RS_LIGHTING] = 1;
	rs[RS_COLORVERTEX] = 1;
	rs[RS_LOCALVIEWER] = 1;
	rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
	rs[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
	rs[RS_POINTSIZE] = floatBits(1.0f);
	rs[RS_POINTSIZE_MIN] = floatBits(1.0f);
	rs[RS_POINTSIZE_MAX] = floatBits(64.0f);
	rs[RS_MULTISAMPLEANTIALIAS] = 1;
	rs[RS_MULTISAMPLEMASK] = 0xffffffffu;
	rs[RS_COLORWRITEENABLE] = 0xf;
	rs[RS_COLORWRITEENABLE1] = 0xf;
	rs[RS_COLORWRITEENABLE2] = 0xf;
	rs[RS_COLORWRITEENABLE3] = 0xf;
	rs[RS_BLENDOP] = BLENDOP_ADD;
	rs[RS_CCW_STENCILFAIL] = STENCILOP_KEEP;
	rs[RS_CCW_STENCILZFAIL] = STENCILOP_KEEP;
	rs[RS_CCW_STENCILPASS] = STENCILOP_KEEP;
	rs[RS_CCW_STENCILFUNC] = CMP_ALWAYS;
	rs[RS_BLENDFACTOR] = 0xffffffffu;
	rs[RS_SRCBLENDALPHA] = BLEND_ONE;
	rs[RS_DESTBLENDALPHA] = BLEND_ZERO;
	rs[RS_BLENDOPALPHA] = BLENDOP_ADD;
	for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
	{
		uint32_t *ts = stageStates[stage];
		std::fill(ts, ts + TEXTURE_STAGE_STATE_COUNT, 0u);
		// Only stage 0 starts active: it multiplies the texture colour with the current colour and
		// takes alpha from the texture alone. The later stages are disabled until the program sets
		// them.
		ts[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
		ts[TSS_COLORARG1] = TA_TEXTURE;
		ts[TSS_COLORARG2] = TA_CURRENT;
		ts[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
		ts[TSS_ALPHAARG1] = TA_TEXTURE;
		ts[TSS_ALPHAARG2] = TA_CURRENT;
		// Each stage reads the coordinate set of its own number, so stage 2 uses set 2.
		ts[TSS_TEXCOORDINDEX] = stage;
		ts[TSS_COLORARG0] = TA_CURRENT;
		ts[TSS_ALPHAARG0] = TA_CURRENT;
		ts[TSS_RESULTARG] = TA_CURRENT;
		uint32_t *ss = samplerStates[stage];
		std::fill(ss, ss + SAMPLER_STATE_COUNT, 0u);
		ss[SAMP_ADDRESSU] = TADDRESS_WRAP;
		ss[SAMP_ADDRESSV] = TADDRESS_WRAP;
		ss[SAMP_ADDRESSW] = TADDRESS_WRAP;
		ss[SAMP_MAGFILTER] = TEXF_POINT;
		ss[SAMP_MINFILTER] = TEXF_POINT;
		ss[SAMP_MIPFILTER] = TEXF_NONE;
		ss[SAMP_MAXANISOTROPY] = 1;
		// Gives up the device's references too, so a texture that only the device still held can
		// go here.
		textures[stage].Reset();
	}
	transforms.clear();
	material = SGfxMaterial();
	viewport = SGfxViewport{0, 0, present.backBufferWidth, present.backBufferHeight, 0.0f, 1.0f};
	scissor = SGfxRect{0, 0, int32_t(present.backBufferWidth), int32_t(present.backBufferHeight)};
	for (SStream &stream : streams)
		stream = SStream();
	indices.Reset();
	declaration.Reset();
	fvf = 0;
	std::fill(vertexConstants.begin(), vertexConstants.end(), 0.0f);
	std::fill(pixelConstants.begin(), pixelConstants.end(), 0.0f);
	vertexShader.Reset();
	pixelShader.Reset();
	inScene = false;
	statesDirty = true;
	samplersDirty = true;
}

// --- Device and presentation ------------------------------------------------------------

TGfxResult CGlDevice::TestCooperativeLevel()
{
	// OpenGL contexts are not taken away while the program runs.
	return MakeCurrent() ? GFX_OK : GFXERR_DEVICELOST;
}

uint32_t CGlDevice::GetAvailableTextureMem()
{
	// Signed, so use beyond the budget is reported as 0 and not as a huge number. The upper clamp
	// fits the 32-bit result: 8 GiB left is reported as 4294967295.
	const int64_t left = int64_t(features.videoMemoryBytes) - usedBytes;
	return uint32_t(std::clamp<int64_t>(left, 0, 0xffffffffll));
}

TGfxResult CGlDevice::EvictManagedResources()
{
	return GFX_OK;
}

// The caller receives a reference of its own and has to release it.
TGfxResult CGlDevice::GetSystem(IGfxSystem **out)
{
	if (out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = system.Get();
	(*out)->AddRef();
	return GFX_OK;
}

TGfxResult CGlDevice::GetDeviceCaps(SGfxCaps *caps)
{
	if (caps == nullptr)
		return GFXERR_INVALIDCALL;
	*caps = system->GetCaps();
	return GFX_OK;
}

// In full screen this gives the mode that was asked for, such as 800 x 600, although the display
// keeps its desktop mode (see ApplyWindowMode). A windowed device reports the adapter's mode.
TGfxResult CGlDevice::GetDisplayMode(uint32_t swapChain, SDisplayModeDesc *mode)
{
	if (swapChain != 0 || mode == nullptr)
		return GFXERR_INVALIDCALL;
	if (present.windowed != 0)
		return system->GetAdapterDisplayMode(0, mode);
	*mode = SDisplayModeDesc{present.backBufferWidth, present.backBufferHeight, present.fullScreenRefreshRate, present.backBufferFormat};
	return GFX_OK;
}

// A refusal leaves the device as it was: the test for held resources and the parameter check both
// run before anything is changed.
TGfxResult CGlDevice::Reset(SPresentParameters *parameters)
{
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	int held = 0;
	for (const CGlDeviceChild *child : children)
	{
		// The back buffer and automatic depth surface are internal and CreateBackBuffer replaces
		// them, so only default-pool resources made for the program stand in the way.
		if (!child->IsInternal() && child->GetChildPool() == POOL_DEFAULT)
			++held;
	}
	if (held > 0)
	{
		Report("Reset refused: " + std::to_string(held) + " default-pool resources are still held");
		return GFXERR_INVALIDCALL;
	}
	const TGfxResult checked = CheckParameters(parameters);
	if (GfxFailed(checked))
		return checked;
	// Ended through the query object itself and before CreateBackBuffer, so that the count does
	// not run on across the change of targets.
	if (activeOcclusion != nullptr)
		activeOcclusion->Issue(ISSUE_END);
	// Copied before CreateBackBuffer, which reads its size and formats from here.
	present = *parameters;
	if (!CreateBackBuffer())
		return GFXERR_OUTOFVIDEOMEMORY;
	SetDefaultStates();
	ApplyWindowMode();
	return GFX_OK;
}

// Needs the context current, because the swap interval applies to the current one. Safe to repeat:
// Reset calls it again for the new parameters.
void CGlDevice::ApplyWindowMode()
{
	context->SetSwapInterval(present.presentationInterval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
	// Cleared first, so immediate presentation and the early return below do not keep the pacing
	// of an earlier mode.
	pacer.SetInterval(0, 0);
	if (window == nullptr || !context->HasWindowSurface())
		return;
	SDL_Window *sdlWindow = As<SDL_Window>(window);
	if (present.presentationInterval != PRESENT_INTERVAL_IMMEDIATE)
	{
		SDL_DisplayMode mode{};
		// A full-screen rate named by the program wins. A windowed device, or a rate of 0, falls
		// back to what SDL reports for the window, which may itself be 0.
		int refreshRate = int(present.windowed == 0 ? present.fullScreenRefreshRate : 0);
		if (refreshRate <= 0 && SDL_GetWindowDisplayMode(sdlWindow, &mode) == 0)
			refreshRate = mode.refresh_rate;
		// The context's swap interval is set to at most 1 above, so a wait of two blanks is passed
		// on through the pacer alone.
		pacer.SetInterval(present.presentationInterval == PRESENT_INTERVAL_TWO ? 2 : 1, refreshRate);
	}
	// Full screen covers the desktop without changing the display's mode;
	// Present scales the back buffer to it. Without a window manager (a
	// virtual X display) nobody acts on the full-screen request, so the window
	// is first given the display's place and size itself.
	if (present.windowed == 0 && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) == 0)
	{
		SDL_Rect display;
		const int index = SDL_GetWindowDisplayIndex(sdlWindow);
		if (index >= 0 && SDL_GetDisplayBounds(index, &display) == 0 && display.w > 0 && display.h > 0)
		{
			SDL_SetWindowPosition(sdlWindow, display.x, display.y);
			SDL_SetWindowSize(sdlWindow, display.w, display.h);
		}
	}
	// Also the way back: after a Reset to windowed, the 0 takes the window out of full screen.
	SDL_SetWindowFullscreen(sdlWindow, present.windowed == 0 ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Shows the whole back buffer in the device's own window; the rectangle, window and region
// arguments have no effect.
TGfxResult CGlDevice::Present(const SGfxRect *, const SGfxRect *, void *, const void *)
{
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	FinishPresentImage();
	const GLsizei width = GLsizei(present.backBufferWidth);
	const GLsizei height = GLsizei(present.backBufferHeight);
	if (context->HasWindowSurface())
	{
		// The window's rows run from the bottom: the copy turns the picture over.
		// A drawable of another size gets the picture scaled with its proportions
		// kept, centred on black.
		int drawableWidth = 0;
		int drawableHeight = 0;
		context->GetDrawableSize(&drawableWidth, &drawableHeight);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
		glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ShownImage(), 0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		const bool sameSize = drawableWidth == width && drawableHeight == height;
		GLint left = 0;
		GLint bottom = 0;
		GLint right = drawableWidth;
		GLint top = drawableHeight;
		// An empty drawable skips the fitting and gets an empty target rectangle.
		if (!sameSize && drawableWidth > 0 && drawableHeight > 0)
		{
			// Blackens the bars around the picture. It relies on FinishPresentImage having turned
			// off the scissor test and opened the colour mask, since both limit glClear.
			glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
			glClear(GL_COLOR_BUFFER_BIT);
			// The smaller ratio makes the whole picture fit. For 800 x 600 on 1920 x 1080 the
			// ratios are 2.4 and 1.8, so 1.8 gives 1440 x 1080; left is (1920 - 1440) / 2 = 240,
			// right is 1680, and the height is filled.
			const double scale = std::min(double(drawableWidth) / width, double(drawableHeight) / height);
			const GLint shownWidth = GLint(width * scale + 0.5);
			const GLint shownHeight = GLint(height * scale + 0.5);
			left = (drawableWidth - shownWidth) / 2;
			bottom = (drawableHeight - shownHeight) / 2;
			right = left + shownWidth;
			top = bottom + shownHeight;
		}
		// Equal sizes copy texel for texel, so nearest keeps the picture exact; linear filtering
		// smooths a scaled one.
		glBlitFramebuffer(0, 0, width, height, left, top, right, bottom, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
		context->SwapBuffers();
		pacer.Wait();
	}
	else
		glFlush();
	presentedOnce = true;
	// The framebuffer bindings were changed above, so the program's render target has to be bound
	// again before it draws.
	targetsDirty = true;
	return GFX_OK;
}

// Leaves the finished picture in the texture that ShownImage() names, so Present must run this
// before it asks for that texture.
void CGlDevice::FinishPresentImage()
{
	const GLsizei width = GLsizei(present.backBufferWidth);
	const GLsizei height = GLsizei(present.backBufferHeight);
	// The scissor test clips blits as well as draws, and the colour mask limits the gamma pass;
	// whatever the program had set would otherwise leave parts of the picture stale.
	glDisable(GL_SCISSOR_TEST);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	// The back buffer (resolved when multisampled) becomes the front image.
	if (BindReadSurface(backBuffer.Get()))
	{
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture, 0);
		// The scratch framebuffer is reused, and a depth attachment left from other work could
		// make it incomplete.
		glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
		// Blitting from a multisampled source resolves it, which OpenGL permits only between
		// rectangles of equal size. Scaling therefore waits until Present.
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}
	// The front image through the gamma ramp into the shown image.
	if (gammaDirty)
	{
		// Interleaves the three separate channel arrays into RGBA texels for the upload; alpha is
		// full in every entry.
		uint16_t table[256 * 4];
		for (int i = 0; i < 256; ++i)
		{
			table[i * 4 + 0] = gammaRamp.red[i];
			table[i * 4 + 1] = gammaRamp.green[i];
			table[i * 4 + 2] = gammaRamp.blue[i];
			table[i * 4 + 3] = 0xffff;
		}
		glBindTexture(GL_TEXTURE_2D, gammaTexture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, table);
		gammaDirty = false;
		// Worked out only when the ramp has changed. One entry that differs from i * 257 in any
		// channel is enough to make the gamma pass necessary.
		gammaIdentity = true;
		for (int i = 0; i < 256; ++i)
			gammaIdentity = gammaIdentity && gammaRamp.red[i] == uint16_t(i * 257) && gammaRamp.green[i] == uint16_t(i * 257) &&
				gammaRamp.blue[i] == uint16_t(i * 257);
	}
	const GLuint program = programs->GetPresentProgram();
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
	glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shownTexture, 0);
	// A ramp that changes nothing is not drawn: the front image is shown as it is.
	if (program != 0 && !gammaIdentity)
	{
		// The program may have left any of these states set, and blending, depth, stencil, culling
		// or wireframe could spoil or drop the full-picture triangle.
		glViewport(0, 0, width, height);
		glDepthRange(0.0, 1.0);
		glDisable(GL_BLEND);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_STENCIL_TEST);
		glDisable(GL_CULL_FACE);
		glDisable(GL_POLYGON_OFFSET_FILL);
		glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
		glUseProgram(program);
		glActiveTexture(GL_TEXTURE0);
		// A bound sampler object overrides the texture's own settings; unbinding it brings back
		// the nearest filtering chosen when the texture was made.
		glBindSampler(0, 0);
		glBindTexture(GL_TEXTURE_2D, frontTexture);
		glActiveTexture(GL_TEXTURE1);
		glBindSampler(1, 0);
		glBindTexture(GL_TEXTURE_2D, gammaTexture);
		glBindVertexArray(vertexArray);
		// The triangle takes no vertex data, so its corners have to come from the program. Arrays
		// left enabled would still be fetched from whatever buffers they last pointed at.
		for (GLuint attribute = 0; attribute < ATTRIB_COUNT; ++attribute)
			glDisableVertexAttribArray(attribute);
		glDrawArrays(GL_TRIANGLES, 0, 3);
	}
	else if (!gammaIdentity)
	{
		// Without the pass the picture is shown as it is.
		glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
		glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture, 0);
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}
	// A texture attached to a framebuffer that is not bound stays alive after glDeleteTextures, so
	// the attachment is not left behind for DeleteFrameObjects.
	glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
	statesDirty = true;
	samplersDirty = true;
}

// gammaIdentity describes the ramp of the last finished picture: SetGammaRamp raises only
// gammaDirty. A ramp set after Present therefore does not change which texture is read back.
GLuint CGlDevice::ShownImage() const
{
	return gammaIdentity ? frontTexture : shownTexture;
}

bool CGlDevice::ReadPresentedImage(std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height)
{
	if (!presentedOnce || !MakeCurrent())
		return false;
	*width = present.backBufferWidth;
	*height = present.backBufferHeight;
	// The cast comes first so that the product is worked out in size_t and not in 32 bits.
	pixels->assign(size_t(*width) * *height, 0);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
	glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ShownImage(), 0);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	// This format and type pack a pixel as 0xAARRGGBB in a uint32_t whatever the machine's byte
	// order: opaque red reads as 0xffff0000. A row length of 0 above means tight rows.
	glReadPixels(0, 0, GLsizei(*width), GLsizei(*height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
	return true;
}

TGfxResult CGlDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	// There is one swap chain with one reachable back buffer, so any index but 0 is refused and
	// *surface stays null. On success the caller owns a reference.
	if (swapChain != 0 || index != 0 || !backBuffer)
		return GFXERR_INVALIDCALL;
	*surface = backBuffer.Get();
	(*surface)->AddRef();
	return GFX_OK;
}

void CGlDevice::SetGammaRamp(uint32_t swapChain, uint32_t, const SGammaRamp *ramp)
{
	if (swapChain != 0 || ramp == nullptr)
		return;
	gammaRamp = *ramp;
	// Only marks the ramp as changed; the upload waits for the next Present, so no context is
	// needed here.
	gammaDirty = true;
}

void CGlDevice::GetGammaRamp(uint32_t swapChain, SGammaRamp *ramp)
{
	if (swapChain == 0 && ramp != nullptr)
		*ramp = gammaRamp;
}

TGfxResult CGlDevice::SetSoftwareVertexProcessing(bool software)
{
	// Mixed processing may switch; a device made for one kind keeps it.
	if ((behavior & CREATE_MIXED_VERTEXPROCESSING) == 0 && software != ((behavior & CREATE_SOFTWARE_VERTEXPROCESSING) != 0))
		return GFXERR_INVALIDCALL;
	softwareVertexProcessing = software;
	return GFX_OK;
}

// --- Resources ----------------------------------------------------------------------------

TGfxResult CGlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxTexture **texture)
{
	if (texture == nullptr)
		return GFXERR_INVALIDCALL;
	*texture = nullptr;
	SGlFormat glFormat;
	if (width == 0 || height == 0 || width > uint32_t(features.maxTextureSize) || height > uint32_t(features.maxTextureSize) || pool > POOL_SCRATCH)
		return GFXERR_INVALIDCALL;
	// Block-compressed formats depend on the driver's S3TC support. A format that cannot be had is
	// answered with GFXERR_NOTAVAILABLE, which callers can tell apart from wrong arguments.
	if (!FindGlFormat(format, features.s3tc, &glFormat))
		return GFXERR_NOTAVAILABLE;
	const uint32_t fullLevels = GetFullLevelCount(width, height);
	if (levels == 0)
		levels = fullLevels;
	if (levels > fullLevels)
		return GFXERR_INVALIDCALL;
	const bool target = (usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) != 0;
	// Render targets, depth textures and dynamic textures are accepted in the default pool only.
	if ((target || (usage & USAGE_DYNAMIC) != 0) && pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	// Depth usage and a depth format must come together: a depth format without the usage is
	// refused, and so is the usage with a colour format.
	if (((usage & USAGE_RENDERTARGET) != 0 && !glFormat.renderable) || ((usage & USAGE_DEPTHSTENCIL) != 0) != glFormat.depth)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	// Adds up every level in 64 bits, so the budget test sees the whole chain. The test applies to
	// the default pool alone.
	uint64_t bytes = 0;
	for (uint32_t level = 0; level < levels; ++level)
		bytes += GetLevelBytes(format, GetLevelSize(width, level), GetLevelSize(height, level));
	if (pool == POOL_DEFAULT && usedBytes + int64_t(bytes) > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	// A default-pool texture can be locked only when it is dynamic; the other pools can be locked
	// whatever the usage.
	const bool lockable = pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC) != 0;
	*texture = new CGlTexture(std::make_unique<CGlImageStore>(this, GL_TEXTURE_2D, width, height, levels, 1, format, glFormat, usage, pool, lockable, false));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxCubeTexture **texture)
{
	if (texture == nullptr)
		return GFXERR_INVALIDCALL;
	*texture = nullptr;
	SGlFormat glFormat;
	if (edgeLength == 0 || edgeLength > uint32_t(features.maxTextureSize) || pool > POOL_SCRATCH || (usage & USAGE_DEPTHSTENCIL) != 0)
		return GFXERR_INVALIDCALL;
	if (!FindGlFormat(format, features.s3tc, &glFormat) || glFormat.depth)
		return GFXERR_NOTAVAILABLE;
	const uint32_t fullLevels = GetFullLevelCount(edgeLength, edgeLength);
	if (levels == 0)
		levels = fullLevels;
	if (levels > fullLevels)
		return GFXERR_INVALIDCALL;
	if ((usage & (USAGE_RENDERTARGET | USAGE_DYNAMIC)) != 0 && pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	if ((usage & USAGE_RENDERTARGET) != 0 && !glFormat.renderable)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	uint64_t bytes = 0;
	// Six faces a level; the 6ull makes the multiplication 64-bit.
	for (uint32_t level = 0; level < levels; ++level)
		bytes += 6ull * GetLevelBytes(format, GetLevelSize(edgeLength, level), GetLevelSize(edgeLength, level));
	if (pool == POOL_DEFAULT && usedBytes + int64_t(bytes) > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	const bool lockable = pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC) != 0;
	*texture = new CGlCubeTexture(
		std::make_unique<CGlImageStore>(this, GL_TEXTURE_CUBE_MAP, edgeLength, edgeLength, levels, 6, format, glFormat, usage, pool, lockable, false));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, uint32_t pool, IGfxVertexBuffer **buffer)
{
	if (buffer == nullptr)
		return GFXERR_INVALIDCALL;
	*buffer = nullptr;
	if (length == 0 || pool > POOL_SCRATCH || pool == POOL_SCRATCH)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	// Compared in signed 64-bit, so adding a large length cannot wrap past the limit.
	if (pool == POOL_DEFAULT && usedBytes + int64_t(length) > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	const SBufferDesc desc{FMT_VERTEXDATA, RTYPE_VERTEXBUFFER, usage, pool, length, vertexFormat};
	*buffer = new CGlVertexBuffer(std::make_unique<CGlBufferStore>(this, desc));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IGfxIndexBuffer **buffer)
{
	if (buffer == nullptr)
		return GFXERR_INVALIDCALL;
	*buffer = nullptr;
	if (length == 0 || (format != FMT_INDEX16 && format != FMT_INDEX32) || pool >= POOL_SCRATCH)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	if (pool == POOL_DEFAULT && usedBytes + int64_t(length) > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	const SBufferDesc desc{format, RTYPE_INDEXBUFFER, usage, pool, length, 0};
	*buffer = new CGlIndexBuffer(std::make_unique<CGlBufferStore>(this, desc));
	return GFX_OK;
}

// Holds the tests that colour and depth targets share and fills in *glFormat and *samples for the
// caller. It also makes the context current, so callers can create their storage as soon as it
// succeeds.
TGfxResult CGlDevice::CheckTargetSurface(uint32_t width, uint32_t height, uint32_t format, bool depth, uint32_t multiSample, uint32_t multiSampleQuality,
	SGlFormat *glFormat, uint32_t *samples)
{
	if (width == 0 || height == 0 || width > uint32_t(features.maxTextureSize) || height > uint32_t(features.maxTextureSize))
		return GFXERR_INVALIDCALL;
	if (!FindGlFormat(format, features.s3tc, glFormat) || !(depth ? glFormat->depth : glFormat->renderable))
		return GFXERR_NOTAVAILABLE;
	*samples = SamplesOf(multiSample, multiSampleQuality);
	if (multiSample != MULTISAMPLE_NONE && *samples == 0)
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	return GFX_OK;
}

TGfxResult CGlDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	SGlFormat glFormat;
	uint32_t samples = 0;
	// Any nonzero result counts as failure here, which relies on GFX_OK being 0.
	if (const TGfxResult failure = CheckTargetSurface(width, height, format, false, multiSample, multiSampleQuality, &glFormat, &samples))
		return failure;
	// Every sample takes storage of its own: 1024 x 768 at 4 bytes a pixel and 4 samples needs
	// 12582912 bytes. A sample count of 0 counts as 1.
	const uint64_t bytes = uint64_t(GetLevelBytes(format, width, height)) * std::max(1u, samples);
	if (usedBytes + int64_t(bytes) > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	if (samples > 1)
		*surface = NewRenderbufferSurface(this, format, USAGE_RENDERTARGET, width, height, multiSample, multiSampleQuality, glFormat, samples);
	else
		*surface = new CGlSurface(std::make_unique<CGlImageStore>(this, GL_TEXTURE_2D, width, height, 1, 1, format, glFormat, USAGE_RENDERTARGET, POOL_DEFAULT, false, false));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	SGlFormat glFormat;
	uint32_t samples = 0;
	if (const TGfxResult failure = CheckTargetSurface(width, height, format, true, multiSample, multiSampleQuality, &glFormat, &samples))
		return failure;
	if (usedBytes + int64_t(width) * height * 4 > int64_t(features.videoMemoryBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	*surface = NewRenderbufferSurface(this, format, USAGE_DEPTHSTENCIL, width, height, multiSample, multiSampleQuality, glFormat, samples);
	return GFX_OK;
}

TGfxResult CGlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	SGlFormat glFormat;
	if (width == 0 || height == 0 || pool == POOL_MANAGED || pool > POOL_SCRATCH)
		return GFXERR_INVALIDCALL;
	if (!FindGlFormat(format, features.s3tc, &glFormat) || glFormat.depth)
		return GFXERR_NOTAVAILABLE;
	// The texture size limit is applied to the default pool only; system-memory and scratch
	// surfaces may be larger.
	if (pool == POOL_DEFAULT && (width > uint32_t(features.maxTextureSize) || height > uint32_t(features.maxTextureSize)))
		return GFXERR_INVALIDCALL;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	// Plain surfaces can always be locked, those on the card too.
	*surface = new CGlSurface(std::make_unique<CGlImageStore>(this, GL_TEXTURE_2D, width, height, 1, 1, format, glFormat, 0, pool, true, false));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateVertexDeclaration(const SVertexElement *elements, IGfxVertexDeclaration **out)
{
	if (out == nullptr || elements == nullptr)
		return GFXERR_INVALIDCALL;
	*out = nullptr;
	std::vector<SVertexElement> list;
	// The list must close with the end mark, which is not stored. The size test comes before the
	// push, so 64 elements are accepted and a 65th is refused.
	for (const SVertexElement *element = elements; !IsDeclEnd(*element); ++element)
	{
		if (element->stream >= 16 || element->type >= DECLTYPE_UNUSED || list.size() >= 64)
			return GFXERR_INVALIDCALL;
		list.push_back(*element);
	}
	*out = new CGlVertexDeclaration(std::move(list));
	return GFX_OK;
}

TGfxResult CGlDevice::CreateVertexShader(uint32_t number, uint32_t version, IGfxVertexShader **shader)
{
	if (shader == nullptr)
		return GFXERR_INVALIDCALL;
	*shader = nullptr;
	// The upper 16 bits tell the kind of shader and must match exactly; the lower 16 hold its
	// version, which may be lower than the backend's but not higher.
	if ((version & 0xFFFF0000u) != (GL_VERTEX_SHADER_VERSION & 0xFFFF0000u) || (version & 0xFFFF) > (GL_VERTEX_SHADER_VERSION & 0xFFFF))
		return GFXERR_INVALIDCALL;
	// Numbers whose program is not written yet have none.
	const SGlVertexProgram *program = FindVertexProgram(number);
	if (program == nullptr)
		return GFXERR_NOTAVAILABLE;
	*shader = new CGlVertexShader(program, version);
	return GFX_OK;
}

TGfxResult CGlDevice::CreatePixelShader(uint32_t number, uint32_t version, IGfxPixelShader **shader)
{
	if (shader == nullptr)
		return GFXERR_INVALIDCALL;
	*shader = nullptr;
	if ((version & 0xFFFF0000u) != (GL_PIXEL_SHADER_VERSION & 0xFFFF0000u) || (version & 0xFFFF) > (GL_PIXEL_SHADER_VERSION & 0xFFFF))
		return GFXERR_INVALIDCALL;
	const SGlPixelProgram *program = FindPixelProgram(number);
	if (program == nullptr)
		return GFXERR_NOTAVAILABLE;
	// A program written for a higher version than asked for is not that version's code.
	if ((version & 0xFFFF) < (program->version & 0xFFFF))
		return GFXERR_NOTAVAILABLE;
	*shader = new CGlPixelShader(program, version);
	return GFX_OK;
}

TGfxResult CGlDevice::CreateQuery(uint32_t type, IGfxQuery **query)
{
	// The kind is tested before the pointer, so a caller that only asks for support still gets
	// GFXERR_NOTAVAILABLE for an unknown kind.
	if (type != QUERYTYPE_EVENT && type != QUERYTYPE_OCCLUSION && type != QUERYTYPE_VCACHE)
	{
		if (query != nullptr)
			*query = nullptr;
		return GFXERR_NOTAVAILABLE;
	}
	// A null out-pointer asks only whether the kind is there.
	if (query == nullptr)
		return GFX_OK;
	if (!MakeCurrent())
		return GFXERR_DEVICELOST;
	*query = new CGlQuery(this, type);
	return GFX_OK;
}
} // namespace NGfxDevice::NGl
