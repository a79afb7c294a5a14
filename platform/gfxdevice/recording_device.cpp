/*
 * Implements a graphics device that has no hardware behind it: it checks each request, keeps the
 * state a program sets, and notes calls in counters, a text log and a list of draws. Clears and
 * copies do write pixels, into images in memory, while draws only leave a record. Initialise has
 * to succeed before other use, as it makes the implicit surfaces and sizes the state tables. Most
 * calls that can fail pass through Fail first, which lets the system impose a failure. Memory use
 * and the lost flag live in a core shared with resources and queries, and Reset brings everything
 * back to defaults.
 */
#include "platform/gfxdevice/recording_device.h"

#include <algorithm>
#include <cstring>

#include "platform/gfxdevice/gfx_formats.h"

namespace NGfxDevice
{
namespace
{
// Builds one log line from the call's name and its values, each after a space: Join("Clear", {0,
// 1, 255}) gives "Clear 0 1 255". Values are unsigned, so a negative number cast to uint64_t
// prints as its large two's complement value.
std::string Join(const char *call, std::initializer_list<uint64_t> values)
{
	std::string line = call;
	for (uint64_t value : values)
		line += " " + std::to_string(value);
	return line;
}

// Turns a primitive count into the number of vertices, or of indices for an indexed draw, that it
// consumes. Ten triangles take 30 as a list and 12 as a strip or fan. A type outside the switch
// gives 0.
uint32_t PrimitiveVertices(uint32_t type, uint32_t primitives)
{
	switch (type)
	{
	case PT_POINTLIST:
		return primitives;
	case PT_LINELIST:
		return primitives * 2;
	case PT_LINESTRIP:
		return primitives + 1;
	case PT_TRIANGLELIST:
		return primitives * 3;
	// The first triangle takes three vertices and each later one adds a single vertex, hence two
	// more than the number of triangles.
	case PT_TRIANGLESTRIP:
	case PT_TRIANGLEFAN:
		return primitives + 2;
	default:
		return 0;
	}
}
} // namespace

// Gives null both for a null device and for a device of another class, so callers have to test the
// result.
CRecordingDevice *AsRecordingDevice(IGfxDevice *device)
{
	return dynamic_cast<CRecordingDevice *>(device);
}

// Sets up only the bookkeeping. The back buffer, the state tables and the default bindings don't
// exist until Initialise has succeeded.
CRecordingDevice::CRecordingDevice(CRecordingSystem *system, void *window, uint32_t behaviorFlags)
	: system(system), core(std::make_shared<SRecordingCore>()), window(window), behaviorFlags(behaviorFlags)
{
	// The core is shared with the resource accounts and the queries, which can outlive the device.
	// This back pointer is therefore cleared in the destructor.
	core->device = this;
	core->videoMemoryBytes = system->GetProfile().videoMemoryBytes;
	core->staticNoOverwriteFails = system->GetProfile().staticNoOverwriteLockFails;
	softwareVertexProcessing = (behaviorFlags & CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
	// Fills an identity ramp. Multiplying by 257 spreads 0 to 255 evenly over the full 16-bit
	// range: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
	for (uint32_t i = 0; i < 256; ++i)
	{
		const uint16_t value = uint16_t(i * 257);
		gammaRamp.red[i] = gammaRamp.green[i] = gammaRamp.blue[i] = value;
	}
}

CRecordingDevice::~CRecordingDevice()
{
	// Bindings and implicit surfaces go while core->device still points here, so whatever these
	// releases destroy finds the device in place. Only then is the pointer cleared and the system
	// told.
	DropBindings();
	backBuffer.Reset();
	autoDepthStencil.Reset();
	core->device = nullptr;
	system->OnDeviceDestroyed(this);
}

// --- Bookkeeping ------------------------------------------------------------------

void CRecordingDevice::Count(const char *call)
{
	// A name seen for the first time starts from zero in the map, so its first call counts as 1.
	++callCounts[call];
}

// Keeps the line only while recording is on. The call counters don't depend on that flag.
void CRecordingDevice::Log(const std::string &line)
{
	if (recording)
		log.push_back(line);
}

// Counts the call, then asks the system whether this call is to fail. Callers return a non-zero
// result at once. A method that uses Fail must not also call Count, or the call would be counted
// twice, and failed calls are counted like successful ones.
TGfxResult CRecordingDevice::Fail(const char *call)
{
	Count(call);
	return system->TakeFailure(call);
}

// Looks the name up without inserting it, so asking about a call that was never made gives 0 and
// leaves the map unchanged.
int CRecordingDevice::GetCallCount(const std::string &call) const
{
	const auto found = callCounts.find(call);
	return found != callCounts.end() ? found->second : 0;
}

// Makes the memory charge that a resource owns from its creation. Resources the program creates
// pass true for counted and the implicit surfaces pass false; Reset examines those by their
// reference counts instead.
std::unique_ptr<CResourceAccount> CRecordingDevice::Account(uint32_t pool, uint64_t bytes, bool counted)
{
	return std::make_unique<CResourceAccount>(core, pool, ChargedBytes(pool, bytes), counted);
}

// openQueries holds plain pointers without references, so a query has to be taken out when it
// dies, or the next RecordDraw would call into freed memory. A query that isn't in the list
// changes nothing.
void CRecordingDevice::OnQueryDestroyed(CRecordingQuery *query)
{
	openQueries.erase(std::remove(openQueries.begin(), openQueries.end(), query), openQueries.end());
}

// Sets the loss in two places: state steers the device's own answers, and core->lost shows it to
// holders of the shared core. In this code a successful Reset is what clears both.
void CRecordingDevice::LoseDevice()
{
	state = RDS_LOST;
	core->lost = true;
}

// Moves a lost device on to the stage where Reset is accepted. An operational device, or one
// already waiting for a reset, stays as it is.
void CRecordingDevice::MakeResettable()
{
	if (state == RDS_LOST)
		state = RDS_NOT_RESET;
}

// --- Presentation parameters ----------------------------------------------------------

TGfxResult CRecordingDevice::CheckParameters(SPresentParameters *candidate) const
{
	// Defaults are filled into the candidate itself, so Initialise and Reset pass a copy and write
	// the caller's structure only after everything has succeeded.
	const SRecordingProfile &profile = system->GetProfile();
	// Zero is let through here and counts as one back buffer in MakeImplicitSurfaces.
	if (candidate->backBufferCount > 3)
		return GFXERR_INVALIDCALL;
	// This branch comes before the multisample and depth checks because it may fill in the back
	// buffer format that they test.
	if (candidate->windowed != 0)
	{
		SGfxRect client;
		if (candidate->backBufferWidth == 0 || candidate->backBufferHeight == 0)
		{
			// The window is consulted only when a dimension is missing. The device's own window
			// stands in when the parameters name none.
			if (!system->GetWindowClientRect(candidate->deviceWindow != nullptr ? candidate->deviceWindow : window, &client))
				return GFXERR_INVALIDCALL;
			// Each dimension is filled on its own: a request of 800 by 0 in a client area of 1024
			// by 768 becomes 800 by 768. An empty client area gives 1, so the size never ends up
			// zero.
			if (candidate->backBufferWidth == 0)
				candidate->backBufferWidth = uint32_t(std::max(client.right, 1));
			if (candidate->backBufferHeight == 0)
				candidate->backBufferHeight = uint32_t(std::max(client.bottom, 1));
		}
		if (candidate->backBufferFormat == FMT_UNKNOWN)
			candidate->backBufferFormat = profile.desktop.format;
		// A window shows the desktop's format; the alpha variant of it is accepted.
		const bool matches = candidate->backBufferFormat == profile.desktop.format || (profile.desktop.format == FMT_X8R8G8B8 && candidate->backBufferFormat == FMT_A8R8G8B8);
		if (!matches)
			return GFXERR_NOTAVAILABLE;
		if (candidate->fullScreenRefreshRate != 0)
			return GFXERR_INVALIDCALL;
	}
	else
	{
		// A display mode has no alpha, so an A8R8G8B8 back buffer is looked up as X8R8G8B8, both
		// in the format list and in the mode list.
		const uint32_t displayFormat = candidate->backBufferFormat == FMT_A8R8G8B8 ? uint32_t(FMT_X8R8G8B8) : candidate->backBufferFormat;
		if (!system->IsFormatIn(profile.fullScreenFormats, displayFormat))
			return GFXERR_NOTAVAILABLE;
		// Size and refresh rate are looked up as requested; unlike the windowed case, nothing is
		// filled in for zeros.
		if (!system->IsModeListed(candidate->backBufferWidth, candidate->backBufferHeight, displayFormat, candidate->fullScreenRefreshRate))
			return GFXERR_INVALIDCALL;
	}
	if (candidate->multiSampleType != MULTISAMPLE_NONE)
	{
		// Multisampling needs at least one quality level for the format and the discard swap
		// effect.
		const uint32_t levels = system->GetMultiSampleQualities(candidate->backBufferFormat);
		if (levels == 0 || candidate->swapEffect != SWAPEFFECT_DISCARD)
			return GFXERR_INVALIDCALL;
		// The non-maskable kind picks a quality from 0 to levels - 1, so with 4 levels 3 passes
		// and 4 fails. The counted kinds accept only quality 0.
		if (candidate->multiSampleType == MULTISAMPLE_NONMASKABLE ? candidate->multiSampleQuality >= levels : candidate->multiSampleQuality != 0)
			return GFXERR_INVALIDCALL;
	}
	if (candidate->enableAutoDepthStencil != 0)
	{
		// The depth format has to be supported in itself and also pair with the back buffer
		// format, which is final by this point.
		if (!system->IsFormatIn(profile.depthFormats, candidate->autoDepthStencilFormat))
			return GFXERR_INVALIDCALL;
		if (system->CheckDepthStencilMatch(0, DEVTYPE_HAL, profile.desktop.format, candidate->backBufferFormat, candidate->autoDepthStencilFormat) != GFX_OK)
			return GFXERR_INVALIDCALL;
	}
	return GFX_OK;
}

// Builds the back buffer and the optional depth surface from the member parameters, so these must
// be set first. On failure the device is left with neither surface, which is why GetBackBuffer and
// Present test for one.
TGfxResult CRecordingDevice::MakeImplicitSurfaces()
{
	// The old surfaces are let go before memory is checked, so the device doesn't hold on to the
	// previous size while asking for the new one.
	backBuffer.Reset();
	autoDepthStencil.Reset();
	const uint32_t width = parameters.backBufferWidth;
	const uint32_t height = parameters.backBufferHeight;
	// Zero back buffers in the parameters still means one.
	const uint32_t count = std::max<uint32_t>(parameters.backBufferCount, 1);
	// Multisampled back buffers and depth surfaces hold every sample: the
	// non-maskable kind two per quality level, the counted kinds their count.
	uint64_t samples = 1;
	// Quality 0 counts as 2 samples, quality 1 as 4 and quality 3 as 8.
	if (parameters.multiSampleType == MULTISAMPLE_NONMASKABLE)
		samples = 2 * (uint64_t(parameters.multiSampleQuality) + 1);
	else if (parameters.multiSampleType != MULTISAMPLE_NONE)
		samples = parameters.multiSampleType;
	// The front buffer and every back buffer take video memory.
	const uint64_t frameBytes = GetLevelBytes(parameters.backBufferFormat, width, height);
	// The front buffer holds one sample per pixel, the back buffers all of them. At 640 by 480
	// with 4 bytes a pixel a frame is 1,228,800 bytes; two back buffers of 4 samples make 1 + 8 =
	// 9 frames, 11,059,200 bytes.
	const uint64_t colourBytes = frameBytes + frameBytes * count * samples;
	// The depth surface uses the back buffer's sample count. The cast comes before the
	// multiplication to keep it in 64 bits.
	const uint64_t depthBytes = parameters.enableAutoDepthStencil != 0 ? uint64_t(GetLevelBytes(parameters.autoDepthStencilFormat, width, height)) * samples : 0;
	// Colour and depth are tested as one sum, so the back buffer is never made when the depth
	// surface wouldn't fit beside it.
	if (!core->CanReserve(colourBytes + depthBytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	SSurfaceDesc desc;
	desc.format = parameters.backBufferFormat;
	desc.usage = USAGE_RENDERTARGET;
	desc.pool = POOL_DEFAULT;
	desc.multiSampleType = parameters.multiSampleType;
	desc.multiSampleQuality = parameters.multiSampleQuality;
	desc.width = width;
	desc.height = height;
	// One surface object carries the charge for the front buffer and all the back buffers,
	// although its image holds a single frame of one sample per pixel.
	backBuffer.Attach(new CRecordingSurface(desc, std::make_shared<CRecordingImage>(desc.format, width, height), Account(POOL_DEFAULT, colourBytes, false), nullptr));
	backBuffer->SetLockable(false);
	if (parameters.enableAutoDepthStencil != 0)
	{
		// Size, pool and multisampling carry over from the back buffer's description; only format
		// and usage differ.
		desc.format = parameters.autoDepthStencilFormat;
		desc.usage = USAGE_DEPTHSTENCIL;
		autoDepthStencil.Attach(new CRecordingSurface(desc, std::make_shared<CRecordingImage>(desc.format, width, height), Account(POOL_DEFAULT, depthBytes, false), nullptr));
		autoDepthStencil->SetLockable(false);
	}
	return GFX_OK;
}

// Puts state and bindings back to their starting values. It reads the parameters and the implicit
// surfaces, so it has to run after MakeImplicitSurfaces. The gamma ramp, the log and the counters
// are not touched.
void CRecordingDevice::ResetStateToDefaults()
{
	// This also gives the table its size, on which the range checks in SetRenderState and
	// GetRenderState rely. States not named below start at zero.
	renderStates.assign(RENDER_STATE_COUNT, 0);
	// Depth testing starts switched on only when the device has a depth surface of its own.
	renderStates[RS_ZENABLE] = parameters.enableAutoDepthStencil != 0 ? ZB_TRUE : ZB_FALSE;
	renderStates[RS_FILLMODE] = FILL_SOLID;
	renderStates[RS_SHADEMODE] = SHADE_GOURAUD;
	renderStates[RS_ZWRITEENABLE] = 1;
	renderStates[RS_LASTPIXEL] = 1;
	renderStates[RS_SRCBLEND] = BLEND_ONE;
	renderStates[RS_DESTBLEND] = BLEND_ZERO;
	renderStates[RS_CULLMODE] = CULL_CCW;
	renderStates[RS_ZFUNC] = CMP_LESSEQUAL;
	renderStates[RS_ALPHAFUNC] = CMP_ALWAYS;
	renderStates[RS_STENCILFAIL] = STENCILOP_KEEP;
	renderStates[RS_STENCILZFAIL] = STENCILOP_KEEP;
	renderStates[RS_STENCILPASS] = STENCILOP_KEEP;
	renderStates[RS_STENCILFUNC] = CMP_ALWAYS;
	renderStates[RS_STENCILMASK] = 0xFFFFFFFFu;
	renderStates[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
	renderStates[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
	renderStates[RS_CLIPPING] = 1;
	renderStates[RS_LIGHTING] = 1;
	renderStates[RS_COLORVERTEX] = 1;
	renderStates[RS_LOCALVIEWER] = 1;
	renderStates[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
	renderStates[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
	renderStates[RS_MULTISAMPLEANTIALIAS] = 1;
	renderStates[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
	renderStates[RS_COLORWRITEENABLE] = 15;
	renderStates[RS_BLENDOP] = BLENDOP_ADD;

	// One flat table holds every stage: the value of a state is at stage *
	// TEXTURE_STAGE_STATE_COUNT + type, the same sum that the setter and getter use.
	stageStates.assign(TEXTURE_STAGE_COUNT * TEXTURE_STAGE_STATE_COUNT, 0);
	for (int stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
	{
		uint32_t *s = &stageStates[stage * TEXTURE_STAGE_STATE_COUNT];
		// Only stage 0 starts active, multiplying the texture with the current colour. The later
		// stages are disabled.
		s[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
		s[TSS_COLORARG1] = TA_TEXTURE;
		s[TSS_COLORARG2] = TA_CURRENT;
		s[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
		s[TSS_ALPHAARG1] = TA_TEXTURE;
		s[TSS_ALPHAARG2] = TA_CURRENT;
		// Stage 0 reads texture coordinate set 0, stage 1 reads set 1, and so on.
		s[TSS_TEXCOORDINDEX] = uint32_t(stage);
		s[TSS_RESULTARG] = TA_CURRENT;
	}
	// Laid out like the stage table, with SAMPLER_STATE_COUNT values for each sampler.
	samplerStates.assign(TEXTURE_STAGE_COUNT * SAMPLER_STATE_COUNT, 0);
	for (int sampler = 0; sampler < TEXTURE_STAGE_COUNT; ++sampler)
	{
		uint32_t *s = &samplerStates[sampler * SAMPLER_STATE_COUNT];
		s[SAMP_ADDRESSU] = s[SAMP_ADDRESSV] = s[SAMP_ADDRESSW] = TADDRESS_WRAP;
		s[SAMP_MAGFILTER] = s[SAMP_MINFILTER] = TEXF_POINT;
		s[SAMP_MIPFILTER] = TEXF_NONE;
		s[SAMP_MAXANISOTROPY] = 1;
	}
	// An empty map is enough as the default, because GetTransform answers a default SGfxMatrix for
	// a transform that isn't in it.
	transforms.clear();
	material = SGfxMaterial();
	std::memset(vsConstants, 0, sizeof(vsConstants));
	std::memset(psConstants, 0, sizeof(psConstants));
	// The viewport and the scissor rectangle both cover the whole back buffer, and depth runs from
	// 0 to 1.
	viewport = SGfxViewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0, 1};
	scissor = SGfxRect{0, 0, int32_t(parameters.backBufferWidth), int32_t(parameters.backBufferHeight)};
	textures.assign(TEXTURE_STAGE_COUNT, nullptr);
	renderTargets.assign(MAX_RENDER_TARGETS, nullptr);
	// These bindings refer to the implicit surfaces as well as the members do, so Reset has to
	// drop them before it counts references.
	renderTargets[0] = backBuffer.Get();
	depthStencil = autoDepthStencil.Get();
	streams.assign(MAX_STREAMS, SStream());
	indices.Reset();
	declaration.Reset();
	fvf = 0;
	vertexShader.Reset();
	pixelShader.Reset();
	inScene = false;
}

// Releases everything the device has bound while keeping its own two implicit surfaces. The tables
// keep their full length with empty entries, so indexing stays valid, but target 0 stays empty
// until ResetStateToDefaults or SetRenderTarget fills it.
void CRecordingDevice::DropBindings()
{
	textures.assign(TEXTURE_STAGE_COUNT, nullptr);
	renderTargets.assign(MAX_RENDER_TARGETS, nullptr);
	depthStencil.Reset();
	streams.assign(MAX_STREAMS, SStream());
	indices.Reset();
	declaration.Reset();
	vertexShader.Reset();
	pixelShader.Reset();
}

// Completes construction. The caller's structure receives the filled-in size and format only on
// success, and is left unchanged otherwise.
TGfxResult CRecordingDevice::Initialise(SPresentParameters *requested)
{
	SPresentParameters candidate = *requested;
	TGfxResult result = CheckParameters(&candidate);
	if (result != GFX_OK)
		return result;
	parameters = candidate;
	result = MakeImplicitSurfaces();
	if (result != GFX_OK)
		return result;
	*requested = parameters;
	ResetStateToDefaults();
	return GFX_OK;
}

// --- Device and presentation -------------------------------------------------------------

TGfxResult CRecordingDevice::TestCooperativeLevel()
{
	// Answers from the state alone. DEVICELOST means that Reset would be refused for now,
	// DEVICENOTRESET that it may be tried.
	Count("TestCooperativeLevel");
	switch (state)
	{
	case RDS_LOST:
		return GFXERR_DEVICELOST;
	case RDS_NOT_RESET:
		return GFXERR_DEVICENOTRESET;
	default:
		return GFX_OK;
	}
}

uint32_t CRecordingDevice::GetAvailableTextureMem()
{
	Count("GetAvailableTextureMem");
	const SRecordingProfile &profile = system->GetProfile();
	// The comparison guards the unsigned subtraction: when use has reached or passed the capacity,
	// free is 0 and doesn't wrap to a huge number.
	const uint64_t free = core->videoBytesUsed < core->videoMemoryBytes ? core->videoMemoryBytes - core->videoBytesUsed : 0;
	// The sum is made in 64 bits and capped at 4,294,967,295, the largest value the 32-bit result
	// can carry.
	return uint32_t(std::min<uint64_t>(free + profile.extraTextureMemoryBytes, 0xFFFFFFFFull));
}

TGfxResult CRecordingDevice::EvictManagedResources()
{
	// Nothing is moved or released here; a successful call only raises the eviction count and adds
	// a log line.
	if (const TGfxResult failure = Fail("EvictManagedResources"))
		return failure;
	++evictions;
	Log("EvictManagedResources");
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetSystem(IGfxSystem **out)
{
	if (out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = system.Get();
	// The caller receives a reference of its own and has to release it.
	system->AddRef();
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetDeviceCaps(SGfxCaps *caps)
{
	return system->GetDeviceCaps(0, DEVTYPE_HAL, caps);
}

TGfxResult CRecordingDevice::GetDisplayMode(uint32_t swapChain, SDisplayModeDesc *mode)
{
	if (const TGfxResult failure = Fail("GetDisplayMode"))
		return failure;
	if (mode == nullptr || swapChain != 0)
		return GFXERR_INVALIDCALL;
	// A windowed device reports the desktop's mode. A full-screen one reports its own parameters,
	// with the alpha format given as X8R8G8B8, just as CheckParameters treats it.
	if (parameters.windowed != 0)
		return system->GetAdapterDisplayMode(0, mode);
	mode->width = parameters.backBufferWidth;
	mode->height = parameters.backBufferHeight;
	mode->refreshRate = parameters.fullScreenRefreshRate;
	mode->format = parameters.backBufferFormat == FMT_A8R8G8B8 ? uint32_t(FMT_X8R8G8B8) : parameters.backBufferFormat;
	return GFX_OK;
}

// Rebuilds the device after a loss or for new parameters. Once past the null and lost checks,
// every failure leaves the state at RDS_NOT_RESET, and success is the only way back to
// RDS_OPERATIONAL.
TGfxResult CRecordingDevice::Reset(SPresentParameters *requested)
{
	if (const TGfxResult failure = Fail("Reset"))
	{
		// An imposed failure takes a working device out of service, but a lost one stays lost
		// rather than becoming resettable.
		if (state == RDS_OPERATIONAL)
			state = RDS_NOT_RESET;
		return failure;
	}
	if (requested == nullptr)
		return GFXERR_INVALIDCALL;
	// A lost device can't be reset until MakeResettable has moved it on.
	if (state == RDS_LOST)
		return GFXERR_DEVICELOST;
	// Logged before the resource and parameter checks, so refused attempts appear too, with the
	// values as requested and not as filled in.
	Log(Join("Reset", {requested->backBufferWidth, requested->backBufferHeight, requested->backBufferFormat, uint64_t(requested->windowed)}));
	// The device's own bindings go first; what is left is held by the program.
	DropBindings();
	// The device holds one reference to each implicit surface, so a count above one means that
	// somebody else still holds it. This is reliable only after DropBindings, since target 0 and
	// the bound depth surface refer to them too.
	const bool implicitHeld = (backBuffer && backBuffer->GetRefCount() > 1) || (autoDepthStencil && autoDepthStencil->GetRefCount() > 1);
	if (core->defaultPoolResources > 0 || implicitHeld)
	{
		state = RDS_NOT_RESET;
		return GFXERR_INVALIDCALL;
	}
	SPresentParameters candidate = *requested;
	TGfxResult result = CheckParameters(&candidate);
	if (result == GFX_OK)
	{
		// MakeImplicitSurfaces reads the member, so the new parameters go in first. The old ones
		// return if it fails, though the old surfaces are already gone by then.
		const SPresentParameters previous = parameters;
		parameters = candidate;
		result = MakeImplicitSurfaces();
		if (result != GFX_OK)
			parameters = previous;
	}
	if (result != GFX_OK)
	{
		state = RDS_NOT_RESET;
		return result;
	}
	*requested = parameters;
	// The defaults depend on the new size and surfaces, so they come last, before the device is
	// declared operational.
	ResetStateToDefaults();
	state = RDS_OPERATIONAL;
	core->lost = false;
	++resets;
	return GFX_OK;
}

// The rectangles, window and region are ignored: the whole back buffer is copied to frontImage,
// which GetFrontBufferData reads later.
TGfxResult CRecordingDevice::Present(const SGfxRect *, const SGfxRect *, void *, const void *)
{
	if (const TGfxResult failure = Fail("Present"))
		return failure;
	// A device waiting for a reset also gets DEVICELOST here; TestCooperativeLevel tells the two
	// apart.
	if (state != RDS_OPERATIONAL)
		return GFXERR_DEVICELOST;
	// EndScene has to come before Present.
	if (inScene)
		return GFXERR_INVALIDCALL;
	// Counts accepted presents only, whereas the call counter from Fail includes the refused ones.
	++presents;
	Log("Present");
	if (backBuffer)
	{
		const CRecordingImage &image = backBuffer->Image();
		// The last front image takes the copy when it is of the same kind: a
		// new one every frame cost an allocation, a clear and page faults of
		// the back buffer's size, most of what a long screen test spent.
		const bool reuse = frontImage && image.IsAllocated() && frontImage.use_count() == 1 &&
			frontImage->GetFormat() == image.GetFormat() && frontImage->GetWidth() == image.GetWidth() &&
			frontImage->GetHeight() == image.GetHeight();
		// A use count above one means someone still holds the previous frame, so a new image keeps
		// that copy intact. A back buffer without storage also gets a new image, so that no old
		// pixels are shown as the current frame.
		if (!reuse)
			frontImage = std::make_shared<CRecordingImage>(image.GetFormat(), image.GetWidth(), image.GetHeight());
		// Copying all bytes at once works because both images have the same format and size,
		// either by the test above or by construction.
		if (image.IsAllocated())
			std::memcpy(frontImage->GetBits(), image.GetBits(), size_t(image.GetByteSize()));
	}
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, IGfxSurface **surface)
{
	// Only buffer 0 of chain 0 can be fetched, whatever the back buffer count. The reference
	// handed out must be released before Reset, which otherwise refuses.
	Count("GetBackBuffer");
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (swapChain != 0 || index != 0 || !backBuffer)
		return GFXERR_INVALIDCALL;
	backBuffer->AddRef();
	*surface = backBuffer.Get();
	return GFX_OK;
}

void CRecordingDevice::SetGammaRamp(uint32_t, uint32_t flags, const SGammaRamp *ramp)
{
	Count("SetGammaRamp");
	if (ramp == nullptr)
		return;
	// The whole ramp is kept for GetGammaRamp, while the log notes just the flags and the two ends
	// of the red curve. A null ramp is counted as a call and otherwise ignored.
	gammaRamp = *ramp;
	++gammaSets;
	Log(Join("SetGammaRamp", {flags, ramp->red[0], ramp->red[255]}));
}

void CRecordingDevice::GetGammaRamp(uint32_t, SGammaRamp *ramp)
{
	Count("GetGammaRamp");
	if (ramp != nullptr)
		*ramp = gammaRamp;
}

TGfxResult CRecordingDevice::SetSoftwareVertexProcessing(bool software)
{
	Count("SetSoftwareVertexProcessing");
	// Only a device made for mixed processing may switch.
	if ((behaviorFlags & CREATE_MIXED_VERTEXPROCESSING) == 0 && software != ((behaviorFlags & CREATE_SOFTWARE_VERTEXPROCESSING) != 0))
		return GFXERR_INVALIDCALL;
	// CreateVertexShader reads this flag when it decides which shader versions to accept.
	softwareVertexProcessing = software;
	return GFX_OK;
}

// --- Resources --------------------------------------------------------------------------

TGfxResult CRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxTexture **texture)
{
	// A null out-pointer returns before Fail, so it is neither counted nor able to use up an
	// imposed failure. The other creation methods do the same, except CreateQuery, where null has
	// a meaning.
	if (texture == nullptr)
		return GFXERR_INVALIDCALL;
	*texture = nullptr;
	if (const TGfxResult failure = Fail("CreateTexture"))
		return failure;
	const SRecordingProfile &profile = system->GetProfile();
	if (width == 0 || height == 0 || width > profile.caps.maxTextureWidth || height > profile.caps.maxTextureHeight)
		return GFXERR_INVALIDCALL;
	// Render targets and depth textures can live only in the default pool.
	if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) != 0 && pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	// Dynamic textures need the device capability and can't be managed.
	if ((usage & USAGE_DYNAMIC) != 0 && (pool == POOL_MANAGED || (profile.caps.caps2 & CAPS2_DYNAMICTEXTURES) == 0))
		return GFXERR_INVALIDCALL;
	// Scratch textures need only a format of known size, since the device doesn't have to support
	// them. For other pools the system is asked, with just the target and depth bits of the usage.
	if (pool == POOL_SCRATCH ? GetFormatBitsPerTexel(format) == 0 : system->CheckDeviceFormat(0, DEVTYPE_HAL, profile.desktop.format, usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL), RTYPE_TEXTURE, format) != GFX_OK)
		return GFXERR_INVALIDCALL;
	// With a single level requested, a compressed texture may have sides that aren't multiples of
	// 4 only if neither exceeds 4: 2 by 2 passes, 6 by 8 doesn't.
	if (IsCompressedFormat(format) && (width % 4 != 0 || height % 4 != 0) && levels == 1 && (width > 4 || height > 4))
		return GFXERR_INVALIDCALL;
	// Zero asks for the full chain and larger requests are cut to it: with 9 possible levels, 0
	// and 12 both give 9, while 3 stays 3.
	const uint32_t fullLevels = GetFullLevelCount(width, height);
	levels = levels == 0 ? fullLevels : std::min(levels, fullLevels);
	const uint64_t bytes = CRecordingTexture::ByteSize(width, height, levels, format);
	// Only the default pool is held to the video memory limit.
	if (pool == POOL_DEFAULT && !core->CanReserve(bytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	*texture = new CRecordingTexture(Account(pool, bytes, true), width, height, levels, usage, format, pool);
	// The log shows the level count after it was resolved, not the one requested.
	Log(Join("CreateTexture", {width, height, levels, usage, format, pool}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, IGfxCubeTexture **texture)
{
	if (texture == nullptr)
		return GFXERR_INVALIDCALL;
	*texture = nullptr;
	if (const TGfxResult failure = Fail("CreateCubeTexture"))
		return failure;
	const SRecordingProfile &profile = system->GetProfile();
	// Faces are square, so the one edge is checked against the maximum texture width.
	if (edgeLength == 0 || edgeLength > profile.caps.maxTextureWidth || (profile.caps.textureCaps & PTEXTURECAPS_CUBEMAP) == 0)
		return GFXERR_INVALIDCALL;
	if ((usage & USAGE_RENDERTARGET) != 0 && pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	if (system->CheckDeviceFormat(0, DEVTYPE_HAL, profile.desktop.format, usage & USAGE_RENDERTARGET, RTYPE_CUBETEXTURE, format) != GFX_OK)
		return GFXERR_INVALIDCALL;
	// Without mipmapped cube support the chain is one level long, whatever number was requested.
	const uint32_t fullLevels = (profile.caps.textureCaps & PTEXTURECAPS_MIPCUBEMAP) != 0 ? GetFullLevelCount(edgeLength, edgeLength) : 1;
	levels = levels == 0 ? fullLevels : std::min(levels, fullLevels);
	// Each of the six faces has its own full chain of levels.
	const uint64_t bytes = CRecordingTexture::ByteSize(edgeLength, edgeLength, levels, format) * 6;
	if (pool == POOL_DEFAULT && !core->CanReserve(bytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	*texture = new CRecordingCubeTexture(Account(pool, bytes, true), edgeLength, levels, usage, format, pool);
	Log(Join("CreateCubeTexture", {edgeLength, levels, usage, format, pool}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvfCode, uint32_t pool, IGfxVertexBuffer **buffer)
{
	if (buffer == nullptr)
		return GFXERR_INVALIDCALL;
	*buffer = nullptr;
	if (const TGfxResult failure = Fail("CreateVertexBuffer"))
		return failure;
	if (length == 0 || pool == POOL_SCRATCH)
		return GFXERR_INVALIDCALL;
	if (pool == POOL_DEFAULT && !core->CanReserve(length))
		return GFXERR_OUTOFVIDEOMEMORY;
	SBufferDesc desc;
	desc.format = FMT_VERTEXDATA;
	desc.type = RTYPE_VERTEXBUFFER;
	desc.usage = usage;
	desc.pool = pool;
	desc.size = length;
	desc.fvf = fvfCode;
	*buffer = new CRecordingVertexBuffer(Account(pool, length, true), desc);
	Log(Join("CreateVertexBuffer", {length, usage, fvfCode, pool}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IGfxIndexBuffer **buffer)
{
	if (buffer == nullptr)
		return GFXERR_INVALIDCALL;
	*buffer = nullptr;
	if (const TGfxResult failure = Fail("CreateIndexBuffer"))
		return failure;
	if (length == 0 || pool == POOL_SCRATCH || (format != FMT_INDEX16 && format != FMT_INDEX32))
		return GFXERR_INVALIDCALL;
	// 32-bit indices need a device that can address vertices beyond 65535.
	if (format == FMT_INDEX32 && system->GetProfile().caps.maxVertexIndex <= 0xFFFF)
		return GFXERR_INVALIDCALL;
	if (pool == POOL_DEFAULT && !core->CanReserve(length))
		return GFXERR_OUTOFVIDEOMEMORY;
	SBufferDesc desc;
	desc.format = format;
	desc.type = RTYPE_INDEXBUFFER;
	desc.usage = usage;
	desc.pool = pool;
	desc.size = length;
	*buffer = new CRecordingIndexBuffer(Account(pool, length, true), desc);
	Log(Join("CreateIndexBuffer", {length, usage, format, pool}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool lockable, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (const TGfxResult failure = Fail("CreateRenderTarget"))
		return failure;
	if (width == 0 || height == 0 || system->CheckDeviceFormat(0, DEVTYPE_HAL, system->GetProfile().desktop.format, USAGE_RENDERTARGET, RTYPE_SURFACE, format) != GFX_OK)
		return GFXERR_INVALIDCALL;
	const uint64_t bytes = GetLevelBytes(format, width, height);
	if (!core->CanReserve(bytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	SSurfaceDesc desc;
	desc.format = format;
	desc.usage = USAGE_RENDERTARGET;
	desc.pool = POOL_DEFAULT;
	desc.multiSampleType = multiSample;
	desc.multiSampleQuality = multiSampleQuality;
	desc.width = width;
	desc.height = height;
	// The concrete type is kept in a local because SetLockable has to be called before the surface
	// goes out through its interface.
	CRecordingSurface *made = new CRecordingSurface(desc, std::make_shared<CRecordingImage>(format, width, height), Account(POOL_DEFAULT, bytes, true), nullptr);
	made->SetLockable(lockable);
	*surface = made;
	Log(Join("CreateRenderTarget", {width, height, format}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (const TGfxResult failure = Fail("CreateDepthStencilSurface"))
		return failure;
	// Depth formats are checked against the profile's list instead of through CheckDeviceFormat.
	if (width == 0 || height == 0 || !system->IsFormatIn(system->GetProfile().depthFormats, format))
		return GFXERR_INVALIDCALL;
	const uint64_t bytes = GetLevelBytes(format, width, height);
	if (!core->CanReserve(bytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	SSurfaceDesc desc;
	desc.format = format;
	desc.usage = USAGE_DEPTHSTENCIL;
	desc.pool = POOL_DEFAULT;
	desc.multiSampleType = multiSample;
	desc.multiSampleQuality = multiSampleQuality;
	desc.width = width;
	desc.height = height;
	CRecordingSurface *made = new CRecordingSurface(desc, std::make_shared<CRecordingImage>(format, width, height), Account(POOL_DEFAULT, bytes, true), nullptr);
	// The caller's lockable argument is unnamed and ignored, and the surface is always made
	// unlockable.
	made->SetLockable(false);
	*surface = made;
	Log(Join("CreateDepthStencilSurface", {width, height, format}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (const TGfxResult failure = Fail("CreateOffscreenPlainSurface"))
		return failure;
	// Plain surfaces can't be managed or have a depth format, and the format needs a known size
	// for the byte count below.
	if (width == 0 || height == 0 || pool == POOL_MANAGED || GetFormatBitsPerTexel(format) == 0 || IsDepthFormat(format))
		return GFXERR_INVALIDCALL;
	const uint64_t bytes = GetLevelBytes(format, width, height);
	if (pool == POOL_DEFAULT && !core->CanReserve(bytes))
		return GFXERR_OUTOFVIDEOMEMORY;
	SSurfaceDesc desc;
	desc.format = format;
	desc.pool = pool;
	desc.width = width;
	desc.height = height;
	*surface = new CRecordingSurface(desc, std::make_shared<CRecordingImage>(format, width, height), Account(pool, bytes, true), nullptr);
	Log(Join("CreateOffscreenPlainSurface", {width, height, format, pool}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateVertexDeclaration(const SVertexElement *elements, IGfxVertexDeclaration **out)
{
	if (out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = nullptr;
	if (const TGfxResult failure = Fail("CreateVertexDeclaration"))
		return failure;
	if (elements == nullptr)
		return GFXERR_INVALIDCALL;
	std::vector<SVertexElement> list;
	// Reads up to the end marker. The bound is tested before each addition, so 64 elements are
	// accepted and a 65th is refused, which also stops the walk when no marker turns up.
	for (const SVertexElement *element = elements; !IsDeclEnd(*element); ++element)
	{
		if (element->type >= DECLTYPE_UNUSED || list.size() >= 64)
			return GFXERR_INVALIDCALL;
		list.push_back(*element);
	}
	// The loop stops before the marker, so it is added again to keep the stored list terminated.
	list.push_back(DeclEnd());
	*out = new CRecordingVertexDeclaration(std::move(list));
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateVertexShader(uint32_t number, uint32_t version, IGfxVertexShader **shader)
{
	if (shader == nullptr)
		return GFXERR_INVALIDCALL;
	*shader = nullptr;
	if (const TGfxResult failure = Fail("CreateVertexShader"))
		return failure;
	// Software vertex processing runs every vertex program up to 3.0.
	const uint32_t supported = softwareVertexProcessing ? 0x300u : (system->GetProfile().caps.vertexShaderVersion & 0xFFFF);
	// The upper half of a version marks the kind, FFFE for vertex programs, and the lower half
	// holds the number: 0xFFFE0200 passes where 0x300 is supported. Number 0 is refused because
	// logs and draw records use it for no shader.
	if (number == 0 || (version & 0xFFFF0000u) != 0xFFFE0000u || (version & 0xFFFF) > supported)
		return GFXERR_INVALIDCALL;
	*shader = new CRecordingVertexShader(number, version);
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreatePixelShader(uint32_t number, uint32_t version, IGfxPixelShader **shader)
{
	if (shader == nullptr)
		return GFXERR_INVALIDCALL;
	*shader = nullptr;
	if (const TGfxResult failure = Fail("CreatePixelShader"))
		return failure;
	// Pixel programs have no software fallback, so the device's capability alone sets the limit.
	// Their version marker is FFFF in the upper half.
	const uint32_t supported = system->GetProfile().caps.pixelShaderVersion & 0xFFFF;
	if (number == 0 || (version & 0xFFFF0000u) != 0xFFFF0000u || (version & 0xFFFF) > supported)
		return GFXERR_INVALIDCALL;
	*shader = new CRecordingPixelShader(number, version);
	return GFX_OK;
}

TGfxResult CRecordingDevice::CreateQuery(uint32_t type, IGfxQuery **query)
{
	// Null is a valid out-pointer here, so Fail comes first and every write through the pointer is
	// guarded.
	if (const TGfxResult failure = Fail("CreateQuery"))
	{
		if (query != nullptr)
			*query = nullptr;
		return failure;
	}
	const SRecordingProfile &profile = system->GetProfile();
	// A type that the switch doesn't know stays unavailable.
	bool available = false;
	switch (type)
	{
	case QUERYTYPE_VCACHE:
		available = profile.vertexCacheSize != 0;
		break;
	case QUERYTYPE_EVENT:
		available = profile.eventQueries;
		break;
	case QUERYTYPE_OCCLUSION:
		available = profile.occlusionQueries;
		break;
	}
	if (!available)
	{
		if (query != nullptr)
			*query = nullptr;
		return GFXERR_NOTAVAILABLE;
	}
	// A null out-pointer asks only whether the type is supported.
	if (query == nullptr)
		return GFX_OK;
	// Vertex cache queries have their own poll count in the profile; the other two types share
	// one.
	const uint32_t polls = type == QUERYTYPE_VCACHE ? profile.vertexCachePollsBeforeReady : profile.queryPollsBeforeReady;
	CRecordingQuery *made = new CRecordingQuery(core, type, polls, profile.vertexCacheSize);
	// The list takes no reference. The entry has to be removed through OnQueryDestroyed when the
	// query goes away.
	openQueries.push_back(made);
	*query = made;
	return GFX_OK;
}

// --- Copies ---------------------------------------------------------------------------

namespace
{
// Null and surfaces of another class both come out as null, so callers refuse the two with a
// single test.
CRecordingSurface *AsSurface(IGfxSurface *surface)
{
	return dynamic_cast<CRecordingSurface *>(surface);
}
} // namespace

TGfxResult CRecordingDevice::UpdateSurface(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxPoint *destPoint)
{
	if (const TGfxResult failure = Fail("UpdateSurface"))
		return failure;
	CRecordingSurface *from = AsSurface(source);
	CRecordingSurface *to = AsSurface(dest);
	// Uploads go one way, from system memory to the default pool.
	if (from == nullptr || to == nullptr || from->Desc().pool != POOL_SYSTEMMEM || to->Desc().pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	SGfxRect area;
	if (!from->Image().ResolveRect(sourceRect, &area))
		return GFXERR_INVALIDCALL;
	const SGfxPoint at = destPoint != nullptr ? *destPoint : SGfxPoint();
	// The source area isn't scaled; destPoint gives just its top-left corner in the destination.
	if (!CopyImageRect(from->Image(), area, to->Image(), at.x, at.y))
		return GFXERR_INVALIDCALL;
	Log(Join("UpdateSurface", {uint64_t(area.left), uint64_t(area.top), uint64_t(area.right), uint64_t(area.bottom), uint64_t(at.x), uint64_t(at.y)}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::UpdateTexture(IGfxBaseTexture *source, IGfxBaseTexture *dest)
{
	if (const TGfxResult failure = Fail("UpdateTexture"))
		return failure;
	CRecordingTexture *from = dynamic_cast<CRecordingTexture *>(source);
	CRecordingTexture *to = dynamic_cast<CRecordingTexture *>(dest);
	if (from == nullptr || to == nullptr || from->GetPool() != POOL_SYSTEMMEM || to->GetPool() != POOL_DEFAULT || from->GetFormat() != to->GetFormat())
		return GFXERR_INVALIDCALL;
	// Only the levels both textures have are copied, counted from the largest.
	const uint32_t levels = std::min(from->GetLevelCount(), to->GetLevelCount());
	for (uint32_t level = 0; level < levels; ++level)
	{
		CRecordingImage &a = from->Level(level);
		CRecordingImage &b = to->Level(level);
		// Level 0 is compared before anything is copied, so textures with different top sizes
		// leave the destination untouched.
		if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
			return GFXERR_INVALIDCALL;
		CopyImageRect(a, SGfxRect{0, 0, int32_t(a.GetWidth()), int32_t(a.GetHeight())}, b, 0, 0);
	}
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetRenderTargetData(IGfxSurface *renderTarget, IGfxSurface *dest)
{
	if (const TGfxResult failure = Fail("GetRenderTargetData"))
		return failure;
	CRecordingSurface *from = AsSurface(renderTarget);
	CRecordingSurface *to = AsSurface(dest);
	if (from == nullptr || to == nullptr || (from->Desc().usage & USAGE_RENDERTARGET) == 0 || to->Desc().pool != POOL_SYSTEMMEM)
		return GFXERR_INVALIDCALL;
	// Size and format have to match exactly, as this readback neither scales nor converts.
	if (from->Desc().width != to->Desc().width || from->Desc().height != to->Desc().height || from->Desc().format != to->Desc().format)
		return GFXERR_INVALIDCALL;
	CopyImageRect(from->Image(), SGfxRect{0, 0, int32_t(from->Desc().width), int32_t(from->Desc().height)}, to->Image(), 0, 0);
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetFrontBufferData(uint32_t swapChain, IGfxSurface *dest)
{
	if (const TGfxResult failure = Fail("GetFrontBufferData"))
		return failure;
	CRecordingSurface *to = AsSurface(dest);
	SDisplayModeDesc mode;
	// This goes through the public GetDisplayMode, so it also raises that call's count, and a
	// failure imposed on it fails this call too.
	if (swapChain != 0 || to == nullptr || GetDisplayMode(0, &mode) != GFX_OK)
		return GFXERR_INVALIDCALL;
	// The copy is of the whole display: a surface of the display's size.
	if (to->Desc().format != FMT_A8R8G8B8 || to->Desc().pool == POOL_DEFAULT || to->Desc().width != mode.width || to->Desc().height != mode.height)
		return GFXERR_INVALIDCALL;
	if (state != RDS_OPERATIONAL)
		return GFXERR_DEVICELOST;
	// The window's client area sits at the display's top-left corner; the rest is black.
	CRecordingImage &image = to->Image();
	image.Fill(nullptr, 0xFF000000u);
	if (frontImage)
	{
		// A front image larger than the display is cut off: 1280 columns on a display 1024 wide
		// give 1024.
		const uint32_t width = std::min(frontImage->GetWidth(), mode.width);
		const uint32_t height = std::min(frontImage->GetHeight(), mode.height);
		for (uint32_t y = 0; y < height; ++y)
		{
			// Alpha is forced to opaque in every copied pixel, whatever the back buffer held
			// there.
			for (uint32_t x = 0; x < width; ++x)
				image.WritePixel(x, y, frontImage->ReadPixel(x, y) | 0xFF000000u);
		}
	}
	return GFX_OK;
}

TGfxResult CRecordingDevice::StretchRect(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxRect *destRect, uint32_t)
{
	if (const TGfxResult failure = Fail("StretchRect"))
		return failure;
	CRecordingSurface *from = AsSurface(source);
	CRecordingSurface *to = AsSurface(dest);
	if (from == nullptr || to == nullptr || to->Desc().pool != POOL_DEFAULT || from->Desc().pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	SGfxRect a, b;
	if (!from->Image().ResolveRect(sourceRect, &a) || !to->Image().ResolveRect(destRect, &b))
		return GFXERR_INVALIDCALL;
	// Point sampling.
	const int32_t dw = b.right - b.left, dh = b.bottom - b.top, sw = a.right - a.left, sh = a.bottom - a.top;
	// Each destination pixel takes one source pixel by integer division: 2 columns stretched to 4
	// read columns 0, 0, 1, 1. An empty destination skips the loops, so there is no division by
	// zero. The filter argument is ignored.
	for (int32_t y = 0; y < dh; ++y)
	{
		for (int32_t x = 0; x < dw; ++x)
			to->Image().WritePixel(uint32_t(b.left + x), uint32_t(b.top + y), from->Image().ReadPixel(uint32_t(a.left + x * sw / dw), uint32_t(a.top + y * sh / dh)));
	}
	return GFX_OK;
}

TGfxResult CRecordingDevice::ColorFill(IGfxSurface *surface, const SGfxRect *rect, uint32_t color)
{
	if (const TGfxResult failure = Fail("ColorFill"))
		return failure;
	CRecordingSurface *target = AsSurface(surface);
	if (target == nullptr || target->Desc().pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	target->Image().Fill(rect, color);
	return GFX_OK;
}

// --- Targets and scene ------------------------------------------------------------------

TGfxResult CRecordingDevice::SetRenderTarget(uint32_t index, IGfxSurface *surface)
{
	if (const TGfxResult failure = Fail("SetRenderTarget"))
		return failure;
	// Target 0 can be replaced but not removed; the other slots accept null to unbind.
	if (index >= MAX_RENDER_TARGETS || (index == 0 && surface == nullptr))
		return GFXERR_INVALIDCALL;
	CRecordingSurface *target = AsSurface(surface);
	// A surface of another class gives a null target beside a non-null surface and is refused, so
	// target can be used below whenever surface isn't null.
	if (surface != nullptr && (target == nullptr || (target->Desc().usage & USAGE_RENDERTARGET) == 0))
		return GFXERR_INVALIDCALL;
	renderTargets[index] = surface;
	if (index == 0)
	{
		// Setting target 0 sets the viewport to the whole target.
		viewport = SGfxViewport{0, 0, target->Desc().width, target->Desc().height, 0, 1};
	}
	Log(Join("SetRenderTarget", {index, surface != nullptr ? target->Desc().width : 0, surface != nullptr ? target->Desc().height : 0}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetRenderTarget(uint32_t index, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (const TGfxResult failure = Fail("GetRenderTarget"))
		return failure;
	// An empty slot within the range answers NOTFOUND, and an index outside it INVALIDCALL.
	if (index >= renderTargets.size() || !renderTargets[index])
		return index < MAX_RENDER_TARGETS ? GFXERR_NOTFOUND : GFXERR_INVALIDCALL;
	*surface = renderTargets[index].Get();
	(*surface)->AddRef();
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetDepthStencilSurface(IGfxSurface *surface)
{
	if (const TGfxResult failure = Fail("SetDepthStencilSurface"))
		return failure;
	CRecordingSurface *target = AsSurface(surface);
	if (surface != nullptr && (target == nullptr || (target->Desc().usage & USAGE_DEPTHSTENCIL) == 0))
		return GFXERR_INVALIDCALL;
	// Null is allowed and leaves the device without a depth surface, after which Clear refuses the
	// depth and stencil flags.
	depthStencil = surface;
	Log(Join("SetDepthStencilSurface", {surface != nullptr ? target->Desc().width : 0}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetDepthStencilSurface(IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (const TGfxResult failure = Fail("GetDepthStencilSurface"))
		return failure;
	if (!depthStencil)
		return GFXERR_NOTFOUND;
	*surface = depthStencil.Get();
	(*surface)->AddRef();
	return GFX_OK;
}

TGfxResult CRecordingDevice::BeginScene()
{
	if (const TGfxResult failure = Fail("BeginScene"))
		return failure;
	// Scenes don't nest. The flag set here is what the draw calls require and what Present
	// refuses.
	if (inScene)
		return GFXERR_INVALIDCALL;
	inScene = true;
	Log("BeginScene");
	return GFX_OK;
}

TGfxResult CRecordingDevice::EndScene()
{
	if (const TGfxResult failure = Fail("EndScene"))
		return failure;
	if (!inScene)
		return GFXERR_INVALIDCALL;
	inScene = false;
	Log("EndScene");
	return GFX_OK;
}

TGfxResult CRecordingDevice::Clear(uint32_t rectCount, const SGfxRect *rects, uint32_t flags, uint32_t color, float, uint32_t)
{
	if (const TGfxResult failure = Fail("Clear"))
		return failure;
	// Clearing stencil needs a bound depth surface whose format has stencil bits. Both checks come
	// before the log line, so a refused clear is counted but not logged.
	if ((flags & CLEAR_STENCIL) != 0 && (!depthStencil || GetStencilBits(AsSurface(depthStencil.Get())->Desc().format) == 0))
		return GFXERR_INVALIDCALL;
	if ((flags & CLEAR_ZBUFFER) != 0 && !depthStencil)
		return GFXERR_INVALIDCALL;
	Log(Join("Clear", {rectCount, flags, color}));
	// Depth and stencil values aren't stored anywhere, so a clear without the colour flag ends
	// here with success, having changed no pixels.
	if ((flags & CLEAR_TARGET) == 0 || !renderTargets[0])
		return GFX_OK;
	CRecordingImage &image = AsSurface(renderTargets[0].Get())->Image();
	// Colour clears stay within the viewport, even when no rectangles are given.
	const SGfxRect view{int32_t(viewport.x), int32_t(viewport.y), int32_t(viewport.x + viewport.width), int32_t(viewport.y + viewport.height)};
	if (rects == nullptr || rectCount == 0)
	{
		image.Fill(&view, color);
		return GFX_OK;
	}
	for (uint32_t i = 0; i < rectCount; ++i)
	{
		// Cuts the rectangle to the viewport: columns 250 to 400 in a viewport from 100 to 300
		// leave 250 to 300.
		SGfxRect area{std::max(rects[i].left, view.left), std::max(rects[i].top, view.top), std::min(rects[i].right, view.right), std::min(rects[i].bottom, view.bottom)};
		image.Fill(&area, color);
	}
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetViewport(const SGfxViewport *value)
{
	Count("SetViewport");
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	viewport = *value;
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetViewport(SGfxViewport *value)
{
	// Most plain state getters, this one included, are neither counted nor logged.
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = viewport;
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetScissorRect(const SGfxRect *rect)
{
	Count("SetScissorRect");
	if (rect == nullptr)
		return GFXERR_INVALIDCALL;
	scissor = *rect;
	return GFX_OK;
}

// --- Fixed-function state ---------------------------------------------------------------

TGfxResult CRecordingDevice::SetTransform(uint32_t which, const SGfxMatrix *matrix)
{
	Count("SetTransform");
	if (matrix == nullptr)
		return GFXERR_INVALIDCALL;
	// The map is keyed by the raw number with no range check. The log line names the transform but
	// not its values.
	transforms[which] = *matrix;
	Log(Join("SetTransform", {which}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetClipPlane(uint32_t index, const float *plane)
{
	Count("SetClipPlane");
	// Six planes of four floats each can be stored.
	if (plane == nullptr || index >= 6)
		return GFXERR_INVALIDCALL;
	std::copy(plane, plane + 4, clipPlanes[index]);
	Log(Join("SetClipPlane", {index}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetTransform(uint32_t which, SGfxMatrix *matrix)
{
	if (matrix == nullptr)
		return GFXERR_INVALIDCALL;
	// A transform that was never set reads as a default SGfxMatrix, and the lookup adds no entry.
	const auto found = transforms.find(which);
	*matrix = found != transforms.end() ? found->second : SGfxMatrix();
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetMaterial(const SGfxMaterial *value)
{
	Count("SetMaterial");
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	material = *value;
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetMaterial(SGfxMaterial *value)
{
	if (value == nullptr)
		return GFXERR_INVALIDCALL;
	*value = material;
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetRenderState(uint32_t which, uint32_t value)
{
	Count("SetRenderState");
	if (which >= RENDER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	// The old value isn't compared, so setting a state to what it already holds still shows up in
	// the count and the log.
	renderStates[which] = value;
	Log(Join("SetRenderState", {which, value}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetRenderState(uint32_t which, uint32_t *value)
{
	if (value == nullptr || which >= RENDER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	*value = renderStates[which];
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetTexture(uint32_t stage, IGfxBaseTexture *texture)
{
	Count("SetTexture");
	if (stage >= TEXTURE_STAGE_COUNT)
		return GFXERR_INVALIDCALL;
	textures[stage] = texture;
	// Notes only whether a texture was bound, since an address would differ from run to run.
	Log(Join("SetTexture", {stage, texture != nullptr ? 1u : 0u}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetTexture(uint32_t stage, IGfxBaseTexture **texture)
{
	if (texture == nullptr || stage >= TEXTURE_STAGE_COUNT)
		return GFXERR_INVALIDCALL;
	*texture = textures[stage].Get();
	// An empty stage is a success with a null result, unlike GetRenderTarget. A texture that is
	// returned carries a reference for the caller to release.
	if (*texture != nullptr)
		(*texture)->AddRef();
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
	Count("SetTextureStageState");
	if (stage >= TEXTURE_STAGE_COUNT || type >= TEXTURE_STAGE_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	// With 3 as the stage, the value lies past the three full blocks of stages 0 to 2, at offset
	// type in the fourth.
	stageStates[stage * TEXTURE_STAGE_STATE_COUNT + type] = value;
	Log(Join("SetTextureStageState", {stage, type, value}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value)
{
	if (value == nullptr || stage >= TEXTURE_STAGE_COUNT || type >= TEXTURE_STAGE_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	*value = stageStates[stage * TEXTURE_STAGE_STATE_COUNT + type];
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
	Count("SetSamplerState");
	if (sampler >= TEXTURE_STAGE_COUNT || type >= SAMPLER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	samplerStates[sampler * SAMPLER_STATE_COUNT + type] = value;
	Log(Join("SetSamplerState", {sampler, type, value}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t *value)
{
	if (value == nullptr || sampler >= TEXTURE_STAGE_COUNT || type >= SAMPLER_STATE_COUNT)
		return GFXERR_INVALIDCALL;
	*value = samplerStates[sampler * SAMPLER_STATE_COUNT + type];
	return GFX_OK;
}

TGfxResult CRecordingDevice::ValidateDevice(uint32_t *passes)
{
	if (const TGfxResult failure = Fail("ValidateDevice"))
		return failure;
	// Any combination of states is reported as drawable in one pass, and null is accepted.
	if (passes != nullptr)
		*passes = 1;
	return GFX_OK;
}

// --- Vertex input and programs --------------------------------------------------------------

TGfxResult CRecordingDevice::SetVertexDeclaration(IGfxVertexDeclaration *value)
{
	Count("SetVertexDeclaration");
	declaration = value;
	// A declaration and an FVF code replace each other. Setting a declaration clears the code, but
	// passing null leaves the code alone.
	if (value != nullptr)
		fvf = 0;
	Log(Join("SetVertexDeclaration", {value != nullptr ? 1u : 0u}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetFVF(uint32_t value)
{
	Count("SetFVF");
	fvf = value;
	// The declaration goes even when the new code is 0.
	declaration.Reset();
	Log(Join("SetFVF", {value}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetVertexShader(IGfxVertexShader *shader)
{
	Count("SetVertexShader");
	vertexShader = shader;
	// Programs are logged by number, with 0 for none, which creation never hands out.
	Log(Join("SetVertexShader", {shader != nullptr ? shader->GetNumber() : 0}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetPixelShader(IGfxPixelShader *shader)
{
	Count("SetPixelShader");
	pixelShader = shader;
	Log(Join("SetPixelShader", {shader != nullptr ? shader->GetNumber() : 0}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetVertexShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount)
{
	Count("SetVertexShaderConstantF");
	// Subtracting avoids the wrap that start plus count could have. With 256 registers, start 250
	// allows up to 6, and start 256 passes only with a count of 0.
	if (data == nullptr || startRegister > VS_CONSTANTS || registerCount > VS_CONSTANTS - startRegister)
		return GFXERR_INVALIDCALL;
	// A register is four floats, 16 bytes.
	std::memcpy(vsConstants[startRegister], data, size_t(registerCount) * 16);
	Log(Join("SetVertexShaderConstantF", {startRegister, registerCount}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetPixelShaderConstantF(uint32_t startRegister, const float *data, uint32_t registerCount)
{
	Count("SetPixelShaderConstantF");
	// The same range test as for vertex constants, against the pixel register count.
	if (data == nullptr || startRegister > PS_CONSTANTS || registerCount > PS_CONSTANTS - startRegister)
		return GFXERR_INVALIDCALL;
	std::memcpy(psConstants[startRegister], data, size_t(registerCount) * 16);
	Log(Join("SetPixelShaderConstantF", {startRegister, registerCount}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetStreamSource(uint32_t stream, IGfxVertexBuffer *buffer, uint32_t offset, uint32_t stride)
{
	Count("SetStreamSource");
	if (stream >= MAX_STREAMS)
		return GFXERR_INVALIDCALL;
	// Offset and stride are stored without checks, and a null buffer unbinds the stream. The draws
	// from buffers test stream 0 only.
	streams[stream].buffer = buffer;
	streams[stream].offset = offset;
	streams[stream].stride = stride;
	Log(Join("SetStreamSource", {stream, buffer != nullptr ? 1u : 0u, offset, stride}));
	return GFX_OK;
}

TGfxResult CRecordingDevice::SetIndices(IGfxIndexBuffer *buffer)
{
	Count("SetIndices");
	indices = buffer;
	Log(Join("SetIndices", {buffer != nullptr ? 1u : 0u}));
	return GFX_OK;
}

// --- Drawing ----------------------------------------------------------------------------

void CRecordingDevice::RecordDraw(uint32_t type, bool indexed, bool userPointer, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount, uint32_t indexFormat)
{
	// Queries are fed even when recording is off, so this has to stay ahead of the early return.
	// Every open query receives the number of vertices the draw uses as its samples.
	const uint32_t samples = PrimitiveVertices(type, primitiveCount);
	for (CRecordingQuery *query : openQueries)
		query->AddSamples(samples);
	if (!recording)
		return;
	SRecordedDraw draw;
	draw.primitiveType = type;
	draw.indexed = indexed;
	draw.userPointer = userPointer;
	draw.baseVertex = baseVertex;
	draw.minIndex = minIndex;
	draw.vertexCount = vertexCount;
	draw.startIndex = startIndex;
	draw.primitiveCount = primitiveCount;
	// Shaders are stored by number, so the record stays meaningful after they are released.
	draw.vertexShader = vertexShader ? vertexShader->GetNumber() : 0;
	draw.pixelShader = pixelShader ? pixelShader->GetNumber() : 0;
	draw.fvf = fvf;
	draw.hasDeclaration = static_cast<bool>(declaration);
	draw.indexFormat = indexFormat;
	// Target 0 can be empty, for example after a failed Reset; the record then keeps its default
	// size.
	if (!renderTargets.empty() && renderTargets[0])
	{
		draw.targetWidth = AsSurface(renderTargets[0].Get())->Desc().width;
		draw.targetHeight = AsSurface(renderTargets[0].Get())->Desc().height;
	}
	draws.push_back(draw);
	// Draws from user memory are logged under the same two names, so only userPointer in the
	// record tells them apart. The base vertex is sign-extended, so -1 prints as
	// 18446744073709551615.
	Log(Join(indexed ? "DrawIndexedPrimitive" : "DrawPrimitive", {type, uint64_t(int64_t(baseVertex)), minIndex, vertexCount, startIndex, primitiveCount}));
}

TGfxResult CRecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
	if (const TGfxResult failure = Fail("DrawPrimitive"))
		return failure;
	// A draw is accepted only inside a scene, with at least one primitive and a buffer on stream
	// 0.
	if (!inScene || primitiveCount == 0 || !streams[0].buffer)
		return GFXERR_INVALIDCALL;
	// A draw without indices has no base vertex, so the start vertex goes into the record's
	// minIndex field.
	RecordDraw(type, false, false, 0, startVertex, PrimitiveVertices(type, primitiveCount), 0, primitiveCount, 0);
	return GFX_OK;
}

TGfxResult CRecordingDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount)
{
	if (const TGfxResult failure = Fail("DrawIndexedPrimitive"))
		return failure;
	if (!inScene || primitiveCount == 0 || !indices || !streams[0].buffer)
		return GFXERR_INVALIDCALL;
	SBufferDesc desc;
	indices->GetDesc(&desc);
	const uint32_t indexBytes = desc.format == FMT_INDEX32 ? 4 : 2;
	// The last index read has to lie inside the buffer. A 60-byte buffer of 16-bit indices holds
	// 30, so 10 listed triangles fit from index 0 (60 bytes) but not from index 1 (62 bytes).
	if (uint64_t(startIndex + PrimitiveVertices(type, primitiveCount)) * indexBytes > desc.size)
		return GFXERR_INVALIDCALL;
	RecordDraw(type, true, false, baseVertex, minIndex, vertexCount, startIndex, primitiveCount, desc.format);
	return GFX_OK;
}

TGfxResult CRecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
	if (const TGfxResult failure = Fail("DrawPrimitiveUP"))
		return failure;
	if (!inScene || primitiveCount == 0 || vertices == nullptr || stride == 0)
		return GFXERR_INVALIDCALL;
	// Drawing from user memory unbinds stream 0.
	streams[0] = SStream();
	// Base and start are 0, because the data begins at the pointer the caller gave.
	RecordDraw(type, false, true, 0, 0, PrimitiveVertices(type, primitiveCount), 0, primitiveCount, 0);
	return GFX_OK;
}

TGfxResult CRecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount, const void *indexData, uint32_t indexFormat, const void *vertices, uint32_t stride)
{
	if (const TGfxResult failure = Fail("DrawIndexedPrimitiveUP"))
		return failure;
	if (!inScene || primitiveCount == 0 || indexData == nullptr || vertices == nullptr || stride == 0 || (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32))
		return GFXERR_INVALIDCALL;
	// Both stream 0 and the index buffer are unbound, so a later DrawIndexedPrimitive is refused
	// until they are set again.
	streams[0] = SStream();
	indices.Reset();
	RecordDraw(type, true, true, 0, minIndex, vertexCount, 0, primitiveCount, indexFormat);
	return GFX_OK;
}
} // namespace NGfxDevice
