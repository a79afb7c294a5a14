#pragma once
// The OpenGL backend of the device layer (library platform_gfxdevice_gl).
// The program registers it with
// SetBackendFactory(GFX_BACKEND_OPENGL, NGfxDevice::CreateGlSystem).
#include <cstdint>
#include <vector>

#include "platform/gfxdevice/gfx_system.h"

namespace NGfxDevice
{
// A device-creation object over OpenGL (one reference for the caller), or
// null when no OpenGL context can be made here; the reason goes to the
// debugger output. Devices draw on the SDL window given to CreateDevice, or
// headless (EGL without a surface) when the window is null or cannot carry
// an OpenGL surface.
IGfxSystem *CreateGlSystem();

// Whether a device of this system belongs to the OpenGL backend.
bool IsGlDevice(IGfxDevice *device);
// The image the last Present showed, after the gamma ramp: width x height
// A8R8G8B8 pixels, rows from the top. False for other backends' devices and
// before the first Present.
bool ReadPresentedImage(IGfxDevice *device, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height);
} // namespace NGfxDevice

namespace NGfxDevice
{
// What the OpenGL devices sent while counting was on: a measuring aid for
// the benchmarks (each draw then waits for its count of shaded pixels, so a
// counted frame is slow). Blended draws are those drawn with blending on;
// pixels are the fragment shader's runs, in whole 2 x 2 groups.
struct SGlDrawCounts
{
	uint64_t draws = 0;
	uint64_t blendedDraws = 0;
	uint64_t pixels = 0;
	uint64_t blendedPixels = 0;
	uint64_t clears = 0;
	uint64_t clearedPixels = 0;
	// Draws whose mipmapped stage 0 was magnified on every pixel and so
	// sampled without its mipmaps.
	uint64_t unmippedDraws = 0;
};
void SetGlDrawCounting(bool on);
SGlDrawCounts GetGlDrawCounts();
void ResetGlDrawCounts();

// Where a frame's drawing time goes, by program pair: while timing is on
// every draw waits for the work before it and for itself (glFinish on both
// sides), and its wall and processor time, counted draws and shaded pixels go to the row
// of its pixel and vertex program numbers (0xFFFFFFFF for the
// fixed-function half). A measuring aid for the benchmarks; not to be on
// together with counting (both count with the same kind of query).
struct SGlProgramTime
{
	uint32_t pixelProgram = 0;
	uint32_t vertexProgram = 0;
	uint64_t draws = 0;
	uint64_t pixels = 0;
	double milliseconds = 0;
	// The whole process's processor time meanwhile (Mesa's threads included).
	double cpuMilliseconds = 0;
};
void SetGlDrawTiming(bool on);
std::vector<SGlProgramTime> GetGlDrawTimes();
void ResetGlDrawTimes();
} // namespace NGfxDevice
