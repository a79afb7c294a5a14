/*
 * Creates, resets and releases the graphics device held in the shared device module. ResetDevice
 * is the main path: it makes a device when there is none, else lets go of the objects tied to the
 * old one and resets it, then rebuilds depth surfaces, resources and states. The rebuild reads the
 * present parameters and target set from the module, so both must be stored there before the call.
 * Shutdown uses the same release step, then drops the device and after it the system.
 */
#include <thread>

#include "gfx/device_module.h"
#include "gfx/device_objects.h"
#include "gfx/frame.h"
#include "gfx/gfx_query.h"
#include "gfx/render_context.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr uint32_t DEVICE_TYPE_REPORTED = 1;

// Makes a device with hardware vertex processing when the adapter can and it
// was not refused, else with software processing.
TGfxResult CreateDeviceInto(TGfxPtr<IGfxDevice> &slot, bool softwareRequested, SPresentParameters *parameters)
{
	// The module's hardware flag is written before each attempt, so it ends up describing the last
	// kind tried. ResetDevice reads it back, so after a fallback to software the next creation
	// asks for software at once.
	SDeviceModule &module = GetModule();
	slot.Reset();
	// Only the low 16 bits of the shader version count: 0xFFFE0200 leaves 0x0200 and passes, while
	// 0xFFFE0000 leaves 0 and needs fixedFunctionOnly to get hardware processing.
	const bool tryHardware = (module.caps.devCaps & DEVCAPS_HWTRANSFORMANDLIGHT) != 0 && !softwareRequested &&
		(module.flags.fixedFunctionOnly || (module.caps.vertexShaderVersion & 0xFFFF) != 0);
	TGfxResult result = GFXERR_FAIL;
	if (tryHardware)
	{
		module.flags.hardwareVertexProcessing = true;
		const uint32_t behaviour = CREATE_HARDWARE_VERTEXPROCESSING | CREATE_PUREDEVICE;
		result = module.system->CreateDevice(0, DEVTYPE_HAL, module.window, behaviour, parameters, slot.GetAddressForWrite());
		if (result == GFX_OK)
			return result;
		ReportResult(result, "CreateDevice DEVICE_TYPE: %d VERTEXPROCESSING: %d", DEVICE_TYPE_REPORTED, behaviour);
	}
	module.flags.hardwareVertexProcessing = false;
	result = module.system->CreateDevice(0, DEVTYPE_HAL, module.window, CREATE_SOFTWARE_VERTEXPROCESSING, parameters, slot.GetAddressForWrite());
	ReportResult(result, "CreateDevice DEVICE_TYPE: %d VERTEXPROCESSING: %d", DEVICE_TYPE_REPORTED, CREATE_SOFTWARE_VERTEXPROCESSING);
	return result;
}

// Asks the driver for its vertex cache size. A device that does not offer the query leaves the
// stored size as it was.
void QueryVertexCache(IGfxDevice *device)
{
	TGfxPtr<IGfxQuery> query;
	if (device->CreateQuery(QUERYTYPE_VCACHE, query.GetAddressForWrite()) != GFX_OK || !query)
		return;
	query->Issue(ISSUE_END);
	SVertexCacheInfo info;
	// GFX_FALSE means the answer is not ready yet. Any other result, errors included, ends the
	// wait, and the thread gives up its time slice between tries.
	while (query->GetData(&info, sizeof(info), GETDATA_FLUSH) == GFX_FALSE)
		std::this_thread::yield();
	query.Reset();
	if (info.pattern == VERTEX_CACHE_PATTERN)
		GetModule().vertexCacheSize = int32_t(info.cacheSize);
}

uint32_t GetAdapterFormat()
{
	const SDeviceModule &module = GetModule();
	// A full-screen display mode has no alpha channel, so an A8R8G8B8 back buffer is matched with
	// X8R8G8B8. In a window the desktop decides the format, with the back buffer's format used if
	// it cannot be read.
	if (module.present.windowed == 0)
		return module.present.backBufferFormat == FMT_A8R8G8B8 ? uint32_t(FMT_X8R8G8B8) : module.present.backBufferFormat;
	SDisplayModeDesc desktop;
	if (module.system->GetAdapterDisplayMode(0, &desktop) != GFX_OK)
		return module.present.backBufferFormat;
	return desktop.format;
}

void AddDepthSize(nstl::vector<int32_t> *sizes, int32_t size)
{
	for (int32_t known : *sizes)
	{
		if (known == size)
			return;
	}
	sizes->push_back(size);
}

// Depth-stencil surfaces for every target size, then the back buffer's pair.
bool CreateRenderTargets()
{
	SDeviceModule &module = GetModule();
	IGfxDevice *device = module.device.Get();
	// Depth surfaces are square and shared by size: targets of 512, 1024 and 512 give the list
	// 512, 1024 and so two surfaces.
	nstl::vector<int32_t> sizes;
	for (auto it = module.targetSet.targets.begin(); it != module.targetSet.targets.end(); ++it)
		AddDepthSize(&sizes, it->first.first);
	for (auto it = module.targetSet.cubeTargets.begin(); it != module.targetSet.cubeTargets.end(); ++it)
		AddDepthSize(&sizes, it->first.first);
	bool succeeded = true;
	for (int32_t size : sizes)
	{
		if (GetTargetDepthSurface(size) != nullptr)
			continue;
		TGfxPtr<IGfxSurface> surface;
		const TGfxResult result = device->CreateDepthStencilSurface(uint32_t(size), uint32_t(size), module.depthFormat, MULTISAMPLE_NONE, 0, true, surface.GetAddressForWrite());
		if (result != GFX_OK)
		{
			ReportResult(result, "CreateDepthStencilSurface failed with SIZE: %d", size);
			// A failure is remembered but the loop goes on, so the other sizes still get their
			// surfaces and each failing size is reported.
			succeeded = false;
			continue;
		}
		module.depthSurfaces.push_back(nstl::pair<int32_t, TGfxPtr<IGfxSurface>>(size, surface));
	}
	TGfxResult result = device->GetRenderTarget(0, module.backBuffer.GetAddressForWrite());
	ReportResult(result, "GetRenderTarget failed");
	succeeded = succeeded && result == GFX_OK;
	result = device->GetDepthStencilSurface(module.backBufferDepth.GetAddressForWrite());
	ReportResult(result, "GetDepthStencilSurface failed");
	return succeeded && result == GFX_OK;
}

// Runs only after a successful creation or reset. The depth format must be chosen before
// CreateRenderTargets, which makes its surfaces with it, and the fixed states go out before
// ReapplyStates puts the current ones on top.
TGfxResult RestoreDeviceObjects()
{
	SDeviceModule &module = GetModule();
	module.deviceCreated = true;
	++module.generation;
	// Set to true before anything is made, so that a failure in this round can clear it; the
	// result is read from it at the end.
	module.resourceCreationSucceeded = true;
	module.depthFormat = ChooseDepthFormat(GetAdapterFormat(), module.present.backBufferFormat);
	if (!CreateRenderTargets())
		module.resourceCreationSucceeded = false;
	RestoreResources();
	InitDeviceStates();
	ReapplyStates();
	return module.resourceCreationSucceeded ? GFX_OK : GFXERR_NOTAVAILABLE;
}
} // namespace

TGfxResult CreateDevice(bool softwareRequested, SPresentParameters *parameters)
{
	return CreateDeviceInto(GetModule().device, softwareRequested, parameters);
}

// Lets go of what hangs on the device but keeps the device itself. Does nothing without a device,
// so the scene is ended only when there is one.
void ReleaseDeviceObjects()
{
	SDeviceModule &module = GetModule();
	IGfxDevice *device = module.device.Get();
	if (device == nullptr)
		return;
	ReportResult(device->EndScene(), "EndScene failed");
	ReleaseRenderTargets();
	module.backBuffer.Reset();
	module.backBufferDepth.Reset();
	ReleaseShaders();
	ReleaseResources();
	module.depthSurfaces.clear();
	ReleaseQueries();
}

TGfxResult ResetDevice()
{
	SDeviceModule &module = GetModule();
	if (!module.system)
		return GFXERR_INVALIDCALL;
	TGfxResult result;
	if (!module.device)
		result = CreateDevice(!module.flags.hardwareVertexProcessing, &module.present);
	else
	{
		// The objects must be released before Reset is called, and RestoreDeviceObjects makes them
		// again only if it succeeds.
		ReleaseDeviceObjects();
		ReportResult(module.device->EvictManagedResources(), "EvictManagedResources failed.");
		result = module.device->Reset(&module.present);
		ReportResult(result, "Device reset failed.");
	}
	if (module.device)
		QueryVertexCache(module.device.Get());
	ForceGammaUpdate();
	// The window is sized to the back buffer even when the creation or reset failed; the failure
	// is returned just after.
	module.system->SetWindowPosition(module.window, WINDOW_NOTOPMOST, 0, 0, int32_t(module.present.backBufferWidth), int32_t(module.present.backBufferHeight), WINDOWPOS_SHOWWINDOW);
	if (result != GFX_OK)
		return result;
	return RestoreDeviceObjects();
}

void Shutdown()
{
	SDeviceModule &module = GetModule();
	if (module.device)
	{
		ReleaseDeviceObjects();
		// A device made after this one starts from a program that has drawn nothing.
		ResetRenderContextState();
		ReleaseManagedList();
		ReleaseFrameLagQueries();
		module.device.Reset();
	}
	// Dropped after the device it created, and also when no device exists. The window handle stays
	// in the module, because SetMode hands it to Init after a shutdown.
	module.system.Reset();
	module.deviceCreated = false;
}
} // namespace NGfx
