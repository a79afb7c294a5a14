#pragma once
// The OpenGL backend's device-creation object: one adapter, described from
// a probe context made when the object is created (renderer, version,
// formats, multisampling, memory), with the display modes of SDL's first
// display, or a fixed list when SDL's video is not running.
#include <string>
#include <vector>

#include "platform/gfxdevice/gfx_system.h"
#include "platform/gfxdevice/gl/gl_device.h"

namespace NGfxDevice::NGl
{
class CGlSystem : public IGfxSystem
{
public:
	CGlSystem(const SGlFeatures &features, const std::string &vendor, const std::string &renderer, const std::string &version);

	uint32_t GetAdapterCount() override { return 1; }
	TGfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, SAdapterIdentifier *identifier) override;
	uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
	TGfxResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, SDisplayModeDesc *mode) override;
	TGfxResult GetAdapterDisplayMode(uint32_t adapter, SDisplayModeDesc *mode) override;
	TGfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SGfxCaps *caps) override;
	TGfxResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat, uint32_t backBufferFormat, bool windowed) override;
	TGfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t checkFormat) override;
	TGfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat, bool windowed, uint32_t multiSampleType, uint32_t *qualityLevels) override;
	TGfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
	TGfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, void *window, uint32_t behaviorFlags, SPresentParameters *parameters, IGfxDevice **device) override;
	bool GetWindowClientRect(void *window, SGfxRect *rect) override;
	bool IsWindowVisible(void *window) override;
	bool SetWindowPosition(void *window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) override;

	const SGlFeatures &GetFeatures() const { return features; }
	const SGfxCaps &GetCaps() const { return caps; }
	// The full-screen modes (display format X8R8G8B8; R5G6B5 lists the same sizes).
	std::vector<SDisplayModeDesc> ListModes() const;
	bool IsModeListed(uint32_t width, uint32_t height) const;
	// SDL's desktop mode, or 1920x1080 at 60 Hz headless.
	SDisplayModeDesc DesktopMode() const;
	// Samples of a multisample setting; 0 when the driver cannot.
	uint32_t SamplesOf(uint32_t multiSampleType, uint32_t quality) const;
	// Display and back-buffer formats the backend presents.
	static bool IsDisplayFormat(uint32_t format);
	static bool IsBackBufferFormat(uint32_t format);

private:
	bool CheckAdapter(uint32_t adapter, uint32_t deviceType) const;

	SGlFeatures features;
	SAdapterIdentifier identifier;
	SGfxCaps caps;
};
} // namespace NGfxDevice::NGl
