/*
 * Copies the picture on the screen into an A8R8G8B8 image of the back buffer's size. CaptureScreen
 * reads the back buffer on ATI adapters and hands every other adapter to CaptureFrontBuffer. Both
 * size and blacken the image before they ask the device for anything, then copy the pixels into a
 * lockable surface, decode it with CopySurface and, on request, pass the result through the gamma
 * table. The first failed call is reported and ends the capture, which leaves an opaque black
 * image.
 */
#include <cstring>

#include "gfx/device_module.h"
#include "gfx/frame.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

uint32_t Expand(uint32_t value, uint32_t bits)
{
	// Repeats the top bits in the empty low ones so that full scale stays full: 31 of 5 bits gives
	// 248 | 7 = 255, and 16 gives 128 | 4 = 132. The value must fit in its bits.
	const uint32_t shifted = value << (8 - bits);
	return shifted | (shifted >> bits);
}

// One texel of a surface row as A8R8G8B8.
uint32_t ReadTexel(const uint8_t *row, uint32_t x, uint32_t format)
{
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
	{
		uint32_t value;
		std::memcpy(&value, row + x * 4, 4);
		return value;
	}
	case FMT_R5G6B5:
	{
		uint16_t v;
		std::memcpy(&v, row + x * 2, 2);
		return OPAQUE_BLACK | Expand(v >> 11, 5) << 16 | Expand((v >> 5) & 63, 6) << 8 | Expand(v & 31, 5);
	}
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
	{
		uint16_t v;
		std::memcpy(&v, row + x * 2, 2);
		// The top bit is dropped, so A1R5G5B5 texels come out opaque whatever their alpha was.
		return OPAQUE_BLACK | Expand((v >> 10) & 31, 5) << 16 | Expand((v >> 5) & 31, 5) << 8 | Expand(v & 31, 5);
	}
	default:
		return OPAQUE_BLACK;
	}
}

// Copies the top-left part of a locked surface of size (surfaceWidth,
// surfaceHeight) into an image of the back buffer's size; what the surface
// does not cover stays black.
void CopySurface(IGfxSurface *surface, uint32_t format, uint32_t surfaceWidth, uint32_t surfaceHeight, CArray2D<uint32_t> *image)
{
	const int width = image->GetSizeX();
	const int height = image->GetSizeY();
	// Filled before the lock so that a failed lock leaves black too.
	image->FillEvery(OPAQUE_BLACK);
	SLockedRect locked;
	const TGfxResult result = surface->LockRect(&locked, nullptr, LOCK_READONLY);
	ReportResult(result, "LockRect failed");
	if (result != GFX_OK)
		return;
	const int copyWidth = width < int(surfaceWidth) ? width : int(surfaceWidth);
	const int copyHeight = height < int(surfaceHeight) ? height : int(surfaceHeight);
	for (int y = 0; y < copyHeight; ++y)
	{
		// Rows are pitch bytes apart, which may be more than the width times the texel size.
		const uint8_t *row = static_cast<const uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch);
		uint32_t *out = (*image)[y];
		for (int x = 0; x < copyWidth; ++x)
			out[x] = ReadTexel(row, uint32_t(x), format);
	}
	surface->UnlockRect();
}

void ApplyGammaTable(CArray2D<uint32_t> *image)
{
	// One table, indexed by 0 to 255, serves red, green and blue alike; alpha passes unchanged.
	const uint8_t *table = GetGammaByteTable();
	uint32_t *pixel = image->GetData();
	const size_t count = size_t(image->GetSizeX()) * size_t(image->GetSizeY());
	for (size_t i = 0; i < count; ++i)
	{
		const uint32_t value = pixel[i];
		pixel[i] = (value & 0xFF000000u) | uint32_t(table[(value >> 16) & 255]) << 16 | uint32_t(table[(value >> 8) & 255]) << 8 | table[value & 255];
	}
}

// False (with a 1 x 1 image) when there is no back buffer to copy.
bool SizeImage(CArray2D<uint32_t> *image)
{
	const SPresentParameters &present = GetPresentParameters();
	if (present.backBufferWidth == 0 || present.backBufferHeight == 0 || GetDevice() == nullptr)
	{
		image->SetSizes(1, 1);
		image->FillEvery(OPAQUE_BLACK);
		return false;
	}
	image->SetSizes(int(present.backBufferWidth), int(present.backBufferHeight));
	image->FillEvery(OPAQUE_BLACK);
	return true;
}
} // namespace

void CaptureFrontBuffer(CArray2D<uint32_t> *image, bool applyGamma)
{
	if (!SizeImage(image))
		return;
	IGfxDevice *device = GetDevice();
	// The front buffer is read at the display mode's size, which can differ from the back
	// buffer's: with a 1280x1024 display and a 1024x768 image, the top-left 1024x768 texels are
	// kept.
	SDisplayModeDesc display;
	TGfxResult result = device->GetDisplayMode(0, &display);
	ReportResult(result, "GetDisplayMode failed");
	if (result != GFX_OK)
		return;
	TGfxPtr<IGfxSurface> surface;
	result = device->CreateOffscreenPlainSurface(display.width, display.height, FMT_A8R8G8B8, POOL_SCRATCH, surface.GetAddressForWrite());
	ReportResult(result, "CreateOffscreenPlainSurface failed");
	if (result != GFX_OK)
		return;
	result = device->GetFrontBufferData(0, surface.Get());
	ReportResult(result, "GetFrontBufferData failed");
	if (result != GFX_OK)
		return;
	CopySurface(surface.Get(), FMT_A8R8G8B8, display.width, display.height, image);
	if (applyGamma)
		ApplyGammaTable(image);
}

void CaptureScreen(CArray2D<uint32_t> *image, bool applyGamma)
{
	if (!GetCapabilities().atiAdapter)
	{
		CaptureFrontBuffer(image, applyGamma);
		return;
	}
	if (!SizeImage(image))
		return;
	IGfxDevice *device = GetDevice();
	const SPresentParameters &present = GetPresentParameters();
	TGfxPtr<IGfxSurface> surface;
	// The copy surface takes the back buffer's own size and format, so CopySurface must decode
	// with that same format rather than A8R8G8B8.
	TGfxResult result = device->CreateOffscreenPlainSurface(present.backBufferWidth, present.backBufferHeight, present.backBufferFormat, POOL_SYSTEMMEM, surface.GetAddressForWrite());
	ReportResult(result, "CreateOffscreenPlainSurface failed");
	if (result != GFX_OK)
		return;
	TGfxPtr<IGfxSurface> backBuffer;
	result = device->GetBackBuffer(0, 0, backBuffer.GetAddressForWrite());
	ReportResult(result, "GetBackBuffer failed");
	if (result != GFX_OK)
		return;
	result = device->GetRenderTargetData(backBuffer.Get(), surface.Get());
	ReportResult(result, "GetRenderTargetData failed");
	if (result != GFX_OK)
		return;
	CopySurface(surface.Get(), present.backBufferFormat, present.backBufferWidth, present.backBufferHeight, image);
	if (applyGamma)
		ApplyGammaTable(image);
}
} // namespace NGfx
