#pragma once
// The graphics device's system over a headless OpenGL context (llvmpipe with
// two threads), windowed at a resolution: the start every picture test over
// the OpenGL backend shares. Null where no context can be made here; the
// test then skips. The system must live while the device is used.
#include <cstdlib>

#include "console/console_registry.h"
#include "gfx/gfx_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"

namespace NGfxTest
{
inline NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> OpenHeadlessGlSystem(const char *resolution)
{
	setenv("LP_NUM_THREADS", "2", 0);
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> system;
	system.Attach(NGfxDevice::CreateGlSystem());
	if (!system)
		return system;
	NGfx::SetSystemOverride(system.Get());
	NGlobal::SetVar("gfx_fullscreen", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	NGlobal::SetVar("gfx_resolution", NGlobal::CValue(resolution), NGlobal::STORE_KEEP);
	return system;
}

constexpr const char *NO_GL_CONTEXT = "No OpenGL context can be made here (EGL without a surface is missing)";
} // namespace NGfxTest
