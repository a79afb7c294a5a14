#pragma once
// The graphics device opened over the headless OpenGL system at a resolution,
// its front buffer read back as opaque pixels, and the device closed again:
// the frame of every picture test drawn through the device.
#include <cstdint>
#include <vector>

#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_system.h"

namespace NGfxTest
{
// Which programs the device may use: vertex and pixel shaders, or the fixed
// pixel pipeline (the 2D pictures).
enum class EShaders
{
	PROGRAMMABLE,
	NO_PIXEL_SHADERS,
};

enum class EDeviceOpen
{
	OPENED,
	NO_CONTEXT,
	FAILED,
};

// Opens the device windowed at a resolution such as "320x240"; *system must
// live while the device is used. NO_CONTEXT where no EGL context can be made
// (the test then skips).
inline EDeviceOpen OpenHeadlessGlDevice(NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> *system, const char *resolution, EShaders shaders)
{
	*system = OpenHeadlessGlSystem(resolution);
	if (!*system)
		return EDeviceOpen::NO_CONTEXT;
	if (shaders == EShaders::PROGRAMMABLE)
	{
		NGlobal::SetVar("gfx_tnl_mode", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	}
	else
		NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	if (!NGfx::Init(nullptr) || !NGfx::SetMode(true, NGfx::SDisplayMode()))
		return EDeviceOpen::FAILED;
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();
	return EDeviceOpen::OPENED;
}

// Releases what the device holds and shuts it down; the system may go after.
inline void CloseHeadlessGlDevice()
{
	NGfx::ReleaseContextTargets();
	NGfx::ReleasePrograms();
	NGfx::ReleaseLayerResources();
	NGfx::ReleaseLayerManagedList();
	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}

// The front buffer as opaque A8R8G8B8 pixels, rows from the top; empty when
// the frame is not width x height.
inline std::vector<uint32_t> CaptureFrame(int width, int height)
{
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	std::vector<uint32_t> pixels;
	if (image.GetSizeX() != width || image.GetSizeY() != height)
		return pixels;
	pixels.reserve(size_t(width) * size_t(height));
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			pixels.push_back(image[y][x] | 0xFF000000u);
	return pixels;
}
} // namespace NGfxTest
