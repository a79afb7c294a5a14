#pragma once
// What runs once per frame or on request from the shell's main loop and the
// screens: ending a frame (present, per-frame bookkeeping, and a limit on how
// far the processor runs ahead of the card), device loss and reset, the
// window's client size, the gamma ramp, and copies of the screen.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "platform/gfxdevice/gfx_device_layer.h"

namespace NGfx
{
using NGfxDevice::TGfxResult;

// Ends the scene, presents, steps the resources, limits the frame lag and
// begins the next scene; the result of BeginScene.
TGfxResult EndFrame();
// Whether the device can draw this frame; resets it when it can be reset.
bool IsDeviceReady();
// Follows a change of the window's client size with a reset.
void CheckWindowSize();
// The frame lag in force: gfx_lag clamped to 1..3 (stored back), or 3
// without event queries.
int32_t GetLag();
// The event queries of the frames in flight (for tests).
int32_t GetFrameLagQueryCount();
// Drops them (at shutdown).
void ReleaseFrameLagQueries();

// Applies the gfx_gamma ramp while the application is active and gives the
// desktop its own ramp back while it is not.
void UpdateGamma(bool active);
// The next UpdateGamma applies the ramp again (after every reset).
void ForceGammaUpdate();
// Entry i is the high byte of the game ramp's value i.
const uint8_t *GetGammaByteTable();

// Copies the displayed image (the back buffer's size from the top-left of the
// display) into image, 32-bit A8R8G8B8 pixels; 1 x 1 without a back buffer.
// applyGamma maps blue, green and red through the gamma byte table.
void CaptureFrontBuffer(CArray2D<uint32_t> *image, bool applyGamma);
// The back buffer on adapters that read it back best that way (ATI),
// otherwise CaptureFrontBuffer.
void CaptureScreen(CArray2D<uint32_t> *image, bool applyGamma);
} // namespace NGfx
