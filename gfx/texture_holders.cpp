// The holders of device textures: one device texture each, made at once.
#include "gfx/gfx_device.h"
#include "gfx/texture.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
struct SHolderCreation
{
	uint32_t usage = 0;
	uint32_t pool = POOL_DEFAULT;
	bool dynamic = false;
};

SHolderCreation GetHolderCreation(int32_t holderKind)
{
	switch (holderKind)
	{
	case HOLDER_MANAGED:
		return {0, POOL_MANAGED, false};
	case HOLDER_RENDER_TARGET:
		return {USAGE_RENDERTARGET, POOL_DEFAULT, false};
	// Direct3D refuses dynamic usage in the managed pool, so these textures live in the default
	// pool and have to be released before a device reset.
	case HOLDER_DYNAMIC:
		return {USAGE_DYNAMIC, POOL_DEFAULT, true};
	default:
		return {0, POOL_DEFAULT, false};
	}
}
} // namespace

CTB::CTB(int32_t width, int32_t height, int32_t levels, uint32_t format, int32_t holderKind)
	: width(width), height(height), levels(levels), format(format)
{
	const SHolderCreation creation = GetHolderCreation(holderKind);
	dynamic = creation.dynamic;
	IGfxDevice *device = GetDevice();
	// Starting from an error sends a missing device or a bad size down the same path as a failed
	// creation.
	TGfxResult result = GFXERR_INVALIDCALL;
	if (device != nullptr && width > 0 && height > 0 && levels >= 0)
		result = device->CreateTexture(uint32_t(width), uint32_t(height), uint32_t(levels), creation.usage, format, creation.pool, texture.GetAddressForWrite());
	if (result != GFX_OK)
	{
		texture.Reset();
		ReportResult(result, "CreateTexture failed with X: %d Y: %d Levels: %d Usage: %d Format: %d Pool: %d", width, height, levels,
			int(creation.usage), int(format), int(creation.pool));
		MarkResourceCreationFailed();
	}
	else
		this->levels = int32_t(texture->GetLevelCount()); // levels 0 asks for the full chain
}

int32_t CTB::GetMemorySize() const
{
	// Formats without a known size count nothing rather than a negative size.
	const int64_t bits = GetFormatBits(format);
	if (bits <= 0)
		return 0;
	// Summed in 64 bits, since 8192 x 8192 at 32 bits is already 2^31. A 256 x 256 DXT1 texture
	// with 3 levels gives 262144 + 65536 + 16384 = 344064 bits, which is 43008 bytes.
	int64_t total = 0;
	for (int32_t level = 0; level < levels; ++level)
		total += (int64_t(width) * height * bits) >> (2 * level);
	return int32_t(total / 8);
}

CCubeTB::CCubeTB(int32_t size, int32_t levels, uint32_t format, bool renderTarget) : size(size), levels(levels), format(format)
{
	// Only the member is lowered; the parameter of the same name keeps the caller's count, so the
	// creation below must read this->levels.
	if (GetCapabilities().noMipCubeMaps)
		this->levels = 1;
	IGfxDevice *device = GetDevice();
	TGfxResult result = GFXERR_INVALIDCALL;
	if (device != nullptr && size > 0)
	{
		const uint32_t usage = renderTarget ? uint32_t(USAGE_RENDERTARGET) : 0u;
		const uint32_t pool = renderTarget ? uint32_t(POOL_DEFAULT) : uint32_t(POOL_MANAGED);
		result = device->CreateCubeTexture(uint32_t(size), uint32_t(this->levels), usage, format, pool, texture.GetAddressForWrite());
	}
	if (result != GFX_OK)
	{
		texture.Reset();
		MarkResourceCreationFailed();
	}
}

CSysTexture::CSysTexture(uint32_t format)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	const TGfxResult result = device->CreateTexture(SIZE, SIZE, 1, 0, format, POOL_SYSTEMMEM, texture.GetAddressForWrite());
	ReportResult(result, "CreateTexture failed with X: %d Y: %d Levels: %d Usage: %d Format: %d Pool: %d", SIZE, SIZE, 1, 0, int(format),
		int(POOL_SYSTEMMEM));
	// The texture is touched only after a successful creation. If either step fails both
	// references are dropped, so a null surface is the one sign of an unusable entry.
	if (result != GFX_OK || texture->GetSurfaceLevel(0, surface.GetAddressForWrite()) != GFX_OK)
	{
		texture.Reset();
		surface.Reset();
	}
}
} // namespace NGfx
