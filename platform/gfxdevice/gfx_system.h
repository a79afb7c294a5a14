#pragma once
// The device-creation object: it describes the adapters (identity,
// capabilities, display modes, desktop mode, which formats and multisample
// counts work) and creates devices. It also answers the few questions the
// graphics code asks of the window and the machine around the device (the
// window's client area and visibility, placing the window, physical memory),
// so that a test backend can simulate them all in one place.
//
// Backends: the recording device (recording_system.h) keeps everything in
// memory and simulates capability profiles; the OpenGL backend
// (platform/gfxdevice/gl/, library platform_gfxdevice_gl) draws. The
// factory below picks one.
#include <functional>

#include "platform/gfxdevice/gfx_device.h"

namespace NGfxDevice
{
class IGfxSystem : public IGfxObject
{
public:
	// --- Adapters ---
	virtual uint32_t GetAdapterCount() = 0;
	virtual TGfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier *identifier) = 0;
	// Full-screen modes of one display format.
	virtual uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) = 0;
	virtual TGfxResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, SDisplayModeDesc *mode) = 0;
	// The desktop's current mode.
	virtual TGfxResult GetAdapterDisplayMode(uint32_t adapter, SDisplayModeDesc *mode) = 0;
	virtual TGfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SGfxCaps *caps) = 0;

	// --- Format checks (GFX_OK when supported, GFXERR_NOTAVAILABLE when not) ---
	virtual TGfxResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat, bool windowed) = 0;
	virtual TGfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
	// qualityLevels may be null; for MULTISAMPLE_NONMASKABLE it receives the
	// number of quality levels (the usable multisample settings).
	virtual TGfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat, bool windowed, uint32_t multiSampleType, uint32_t *qualityLevels) = 0;
	virtual TGfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;

	// --- Devices ---
	// window: the game window's handle (the backend's own kind of window).
	// parameters may be updated (a zero back-buffer size takes the window's).
	virtual TGfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, void *window, uint32_t behaviorFlags, SPresentParameters *parameters, IGfxDevice **device) = 0;

	// --- The window and the machine ---
	// Client area of the window, left and top 0; false when it cannot be read.
	virtual bool GetWindowClientRect(void *window, SGfxRect *rect) = 0;
	virtual bool IsWindowVisible(void *window) = 0;
	// insertAfter is an EGfxWindowInsertAfter, flags EGfxWindowPosFlags.
	virtual bool SetWindowPosition(void *window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) = 0;
	// Total physical memory of the machine in bytes (read from the system by
	// default).
	virtual uint64_t GetTotalPhysicalMemory();
};

// Total physical memory of this machine in bytes (0 when it cannot be read).
uint64_t ReadTotalPhysicalMemory();

// Which backend a device-creation object comes from.
enum EGfxBackend : int32_t
{
	// The OpenGL backend when it is linked and can start, else the recording one.
	GFX_BACKEND_AUTO = 0,
	GFX_BACKEND_RECORDING = 1,
	GFX_BACKEND_OPENGL = 2,
};

// A backend's maker: returns a new device-creation object (one reference for
// the caller) or null when the backend cannot start here.
using TGfxSystemFactory = std::function<IGfxSystem *()>;

// The OpenGL backend registers itself when the program links it (the
// program's entry calls this with the backend's maker); tests leave it out.
void SetBackendFactory(EGfxBackend backend, TGfxSystemFactory factory);
bool HasBackendFactory(EGfxBackend backend);
// Makes a device-creation object of the given backend (AUTO: OpenGL when
// registered and it starts, else the recording device with its default
// profile). Null only when an explicitly asked backend cannot start.
IGfxSystem *CreateGfxSystem(EGfxBackend backend = GFX_BACKEND_AUTO);
// The backend that the last successful CreateGfxSystem used.
EGfxBackend GetCreatedBackend();
} // namespace NGfxDevice
