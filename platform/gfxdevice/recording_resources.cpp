/*
 * Implements resources whose contents live in main memory and whose use can be inspected
 * afterwards: locks, dirty rectangles, query polls. Pixel work ends up in CRecordingImage;
 * surfaces and texture levels only check arguments and forward to an image they share, so a lock
 * taken through one is seen by the other. Textures create their level surfaces on request, and
 * those surfaces borrow the texture's reference count. Accounts and queries hold the shared core,
 * which carries the counters and a device pointer that turns null when the device goes. A query
 * needs Issue with ISSUE_END before GetData can deliver a result.
 */
#include "platform/gfxdevice/recording_resources.h"

#include <algorithm>
#include <cstring>

#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/recording_device.h"

namespace NGfxDevice
{
// --- Accounting ---------------------------------------------------------------

CResourceAccount::CResourceAccount(TRecordingCore core, uint32_t pool, uint64_t videoBytes, bool countAsProgramResource)
	: core(std::move(core)), videoBytes(videoBytes), counted(countAsProgramResource && pool == POOL_DEFAULT)
{
	// The parameter has been moved from and hides the member of the same name, so without this->
	// these lines would dereference an empty pointer.
	this->core->videoBytesUsed += videoBytes;
	++this->core->liveResources;
	if (counted)
		++this->core->defaultPoolResources;
}

// Takes back exactly what the constructor added, using the stored amount and flag. The core is
// held by shared pointer, so the counters still exist when a resource dies after its device.
CResourceAccount::~CResourceAccount()
{
	core->videoBytesUsed -= videoBytes;
	--core->liveResources;
	if (counted)
		--core->defaultPoolResources;
}

// On success the caller receives a reference of its own and has to release it. Once the device is
// gone the call fails, with *device set to null.
TGfxResult CResourceAccount::GetDevice(IGfxDevice **device) const
{
	if (device == nullptr)
		return GFXERR_INVALIDCALL;
	*device = core->device;
	if (*device == nullptr)
		return GFXERR_INVALIDCALL;
	(*device)->AddRef();
	return GFX_OK;
}

// The account constructor adds its byte count whatever the pool is, so the pool rule has to be
// applied here, before an account is made.
uint64_t ChargedBytes(uint32_t pool, uint64_t bytes)
{
	return pool == POOL_DEFAULT ? bytes : 0;
}

// --- Images ---------------------------------------------------------------------

CRecordingImage::CRecordingImage(uint32_t format, uint32_t width, uint32_t height)
	: format(format), width(width), height(height), pitch(GetRowPitch(format, width)), rows(GetRowCount(format, height))
{
	if (pitch == 0)
		pitch = width * 4; // formats of unknown size get 32 bits a texel
}

// The vector is filled once and never resized afterwards, so pointers handed out by Lock stay
// valid as long as the image lives. An image of zero bytes stays unallocated.
uint8_t *CRecordingImage::GetBits()
{
	if (bits.empty())
		bits.assign(size_t(pitch) * rows, 0);
	return bits.data();
}

// Right and bottom are exclusive. A rectangle that sticks out is refused, not cut down: on a 64 x
// 64 image {0, 0, 64, 64} passes and {60, 0, 68, 4} fails. On such a refusal *out is left
// untouched.
bool CRecordingImage::ResolveRect(const SGfxRect *rect, SGfxRect *out) const
{
	if (rect == nullptr)
	{
		*out = SGfxRect{0, 0, int32_t(width), int32_t(height)};
		return width > 0 && height > 0;
	}
	if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(width) || rect->bottom > int32_t(height) || rect->left >= rect->right || rect->top >= rect->bottom)
		return false;
	*out = *rect;
	return true;
}

TGfxResult CRecordingImage::Lock(SLockedRect *out, const SGfxRect *rect, uint32_t flags)
{
	// An image takes one lock at a time, even for rectangles that do not touch; the next one has
	// to wait for Unlock.
	if (out == nullptr || locked)
		return GFXERR_INVALIDCALL;
	SGfxRect area;
	if (!ResolveRect(rect, &area))
		return GFXERR_INVALIDCALL;
	size_t offset;
	if (IsCompressedFormat(format))
	{
		// Whole blocks only; a rectangle ending at a level edge smaller than a block is fine.
		if (area.left % 4 != 0 || area.top % 4 != 0)
			return GFXERR_INVALIDCALL;
		// The pitch spans a row of 4 x 4 blocks here, so both coordinates are divided by 4. With
		// 16-byte blocks, left 8 and top 4 give one pitch plus 2 * 16 = 32 bytes.
		offset = size_t(area.top / 4) * pitch + size_t(area.left / 4) * GetCompressedBlockBytes(format);
	}
	else
	{
		// Formats below 8 bits a texel, or of unknown size, would otherwise give a step of 0 and
		// make every column address the start of the row.
		const uint32_t bytesPerTexel = std::max<uint32_t>(1, GetFormatBitsPerTexel(format) / 8);
		offset = size_t(area.top) * pitch + size_t(area.left) * bytesPerTexel;
	}
	// State changes only from here on, after the checks, so a refused lock leaves the counters and
	// the last rectangle alone.
	out->bits = GetBits() + offset;
	out->pitch = int32_t(pitch);
	locked = true;
	// The resolved rectangle is kept, so a null request is remembered as the full image.
	// CRecordingTexture::LockRect copies it into its dirty list.
	lastLockRect = area;
	lastLockFlags = flags;
	++lockCount;
	return GFX_OK;
}

TGfxResult CRecordingImage::Unlock()
{
	if (!locked)
		return GFXERR_INVALIDCALL;
	locked = false;
	return GFX_OK;
}

namespace
{
// One repetition fills the low bits only when bits is at least 4. With 5 bits, 31 becomes 248 | 7
// = 255 and 16 becomes 128 | 4 = 132.
uint32_t Expand(uint32_t value, uint32_t bits)
{
	// Replicates the high bits into the low ones so that full scale stays full.
	const uint32_t shifted = value << (8 - bits);
	return shifted | (shifted >> bits);
}

// The bytes of a texel of the formats WritePixel encodes, 0 for the others.
size_t WrittenTexelBytes(uint32_t format)
{
	// Keep this list in step with the cases of WritePixel. A format listed only here would make
	// Fill copy a first row that was never written; one listed only there would be skipped by
	// Fill.
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
		return 4;
	case FMT_R5G6B5:
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
	case FMT_A4R4G4B4:
	case FMT_X4R4G4B4:
		return 2;
	default:
		return 0;
	}
}
} // namespace

// Coordinates outside the image and formats without a case give 0, which cannot be told from a
// transparent black texel. Reading allocates the bytes if nothing has touched the image yet.
uint32_t CRecordingImage::ReadPixel(uint32_t x, uint32_t y) const
{
	if (x >= width || y >= height || IsCompressedFormat(format))
		return 0;
	const uint8_t *row = GetBits() + size_t(y) * pitch;
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
	{
		uint32_t value;
		// Copying the bytes avoids an unaligned or wrongly typed access to the byte array.
		std::memcpy(&value, row + x * 4, 4);
		// WritePixel stores the top byte as given even for the X format, so it has to be forced to
		// opaque when read.
		return format == FMT_X8R8G8B8 ? value | 0xFF000000u : value;
	}
	case FMT_R5G6B5:
	{
		uint16_t v;
		std::memcpy(&v, row + x * 2, 2);
		// Green has 6 bits, the others 5. The value 0xF800 has red 31 and the rest 0, so it reads
		// as 0xFFFF0000.
		return 0xFF000000u | Expand(v >> 11, 5) << 16 | Expand((v >> 5) & 63, 6) << 8 | Expand(v & 31, 5);
	}
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
	{
		uint16_t v;
		std::memcpy(&v, row + x * 2, 2);
		const uint32_t alpha = format == FMT_X1R5G5B5 || (v & 0x8000) != 0 ? 0xFF : 0;
		return alpha << 24 | Expand((v >> 10) & 31, 5) << 16 | Expand((v >> 5) & 31, 5) << 8 | Expand(v & 31, 5);
	}
	case FMT_A4R4G4B4:
	case FMT_X4R4G4B4:
	{
		uint16_t v;
		std::memcpy(&v, row + x * 2, 2);
		// Multiplying a 4-bit value by 17 repeats it in both halves of the byte: 8 becomes 136
		// (0x88) and 15 becomes 255.
		const uint32_t alpha = format == FMT_X4R4G4B4 ? 0xFF : (v >> 12) * 17;
		return alpha << 24 | ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17;
	}
	default:
		return 0;
	}
}

// Writes outside the image or to a format without a case are dropped silently.
void CRecordingImage::WritePixel(uint32_t x, uint32_t y, uint32_t argb)
{
	if (x >= width || y >= height || IsCompressedFormat(format))
		return;
	uint8_t *row = GetBits() + size_t(y) * pitch;
	const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
	uint16_t v = 0;
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
		std::memcpy(row + x * 4, &argb, 4);
		return;
	case FMT_R5G6B5:
		// Low bits are cut off, not rounded, so a colour may read back changed: red 128 is stored
		// as 16 and ReadPixel returns 132.
		v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
		break;
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
		// A single alpha bit remains, set from 128 upwards. It is also stored for the X format,
		// where ReadPixel ignores it.
		v = uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
		break;
	case FMT_A4R4G4B4:
	case FMT_X4R4G4B4:
		v = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
		break;
	default:
		// Leaving here keeps the 2-byte copy below from overwriting texels of a format that was
		// not encoded.
		return;
	}
	std::memcpy(row + x * 2, &v, 2);
}

void CRecordingImage::Fill(const SGfxRect *rect, uint32_t argb)
{
	SGfxRect area;
	if (rect == nullptr)
		area = SGfxRect{0, 0, int32_t(width), int32_t(height)};
	else
	{
		// Here the rectangle is clipped, where ResolveRect would refuse it: columns -10 to 50
		// become 0 to 50. One lying wholly outside ends up with its edges crossed and is caught by
		// the test below; columns 120 to 150 on a width of 100 become 120 to 100.
		area.left = std::max(rect->left, 0);
		area.top = std::max(rect->top, 0);
		area.right = std::min(rect->right, int32_t(width));
		area.bottom = std::min(rect->bottom, int32_t(height));
	}
	if (area.left >= area.right || area.top >= area.bottom)
		return;
	if (IsDepthFormat(format) || IsCompressedFormat(format))
		return; // depth and compressed contents are not simulated
	const size_t texelBytes = WrittenTexelBytes(format);
	if (texelBytes == 0)
		return; // WritePixel leaves such formats alone
	// The first row is encoded texel by texel, the others are copies of it: a
	// clear of the back buffer every frame was most of what many screen tests
	// spent.
	for (int32_t x = area.left; x < area.right; ++x)
		WritePixel(uint32_t(x), uint32_t(area.top), argb);
	const size_t offset = size_t(area.left) * texelBytes;
	const size_t bytes = size_t(area.right - area.left) * texelBytes;
	// This pointer stays good through the loop because GetBits does not reallocate once the bytes
	// exist.
	const uint8_t *first = GetBits() + size_t(area.top) * pitch + offset;
	for (int32_t y = area.top + 1; y < area.bottom; ++y)
		std::memcpy(GetBits() + size_t(y) * pitch + offset, first, bytes);
}

bool CopyImageRect(const CRecordingImage &source, const SGfxRect &sourceRect, CRecordingImage &dest, int32_t destX, int32_t destY)
{
	// The two 32-bit formats share one layout, so their bytes can be copied as they are, the alpha
	// byte included. Other pairs would need a conversion, which is not done.
	const bool sameRgb32 = (source.GetFormat() == FMT_A8R8G8B8 || source.GetFormat() == FMT_X8R8G8B8) && (dest.GetFormat() == FMT_A8R8G8B8 || dest.GetFormat() == FMT_X8R8G8B8);
	if (source.GetFormat() != dest.GetFormat() && !sameRgb32)
		return false;
	const int32_t width = sourceRect.right - sourceRect.left;
	const int32_t height = sourceRect.bottom - sourceRect.top;
	// Nothing is clipped: either the whole rectangle fits both images or the copy is refused
	// before a byte is written.
	if (width <= 0 || height <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || sourceRect.right > int32_t(source.GetWidth()) || sourceRect.bottom > int32_t(source.GetHeight()))
		return false;
	if (destX < 0 || destY < 0 || destX + width > int32_t(dest.GetWidth()) || destY + height > int32_t(dest.GetHeight()))
		return false;
	const uint32_t format = source.GetFormat();
	if (IsCompressedFormat(format))
	{
		// Only the corners have to lie on block boundaries; width and height may be any size that
		// fits.
		if (sourceRect.left % 4 != 0 || sourceRect.top % 4 != 0 || destX % 4 != 0 || destY % 4 != 0)
			return false;
		const uint32_t blockBytes = GetCompressedBlockBytes(format);
		// Sizes are rounded up to whole blocks: 6 x 2 texels copy 2 blocks in 1 block row. Texels
		// of the last block beyond the rectangle are copied with it.
		const uint32_t blockRows = uint32_t(height + 3) / 4;
		const uint32_t rowBytes = uint32_t(width + 3) / 4 * blockBytes;
		for (uint32_t row = 0; row < blockRows; ++row)
		{
			const uint8_t *from = source.GetBits() + size_t(sourceRect.top / 4 + row) * source.GetPitch() + size_t(sourceRect.left / 4) * blockBytes;
			uint8_t *to = dest.GetBits() + size_t(destY / 4 + row) * dest.GetPitch() + size_t(destX / 4) * blockBytes;
			std::memcpy(to, from, rowBytes);
		}
		return true;
	}
	const uint32_t bytesPerTexel = std::max<uint32_t>(1, GetFormatBitsPerTexel(format) / 8);
	for (int32_t row = 0; row < height; ++row)
	{
		const uint8_t *from = source.GetBits() + size_t(sourceRect.top + row) * source.GetPitch() + size_t(sourceRect.left) * bytesPerTexel;
		uint8_t *to = dest.GetBits() + size_t(destY + row) * dest.GetPitch() + size_t(destX) * bytesPerTexel;
		std::memcpy(to, from, size_t(width) * bytesPerTexel);
	}
	return true;
}

// --- Surfaces -------------------------------------------------------------------

CRecordingSurface::CRecordingSurface(const SSurfaceDesc &desc, TRecordingImage image, std::unique_ptr<CResourceAccount> account, IGfxResource *container)
	: desc(desc), image(std::move(image)), account(std::move(account)), container(container)
{
}

// A reference to a level surface is really a reference to its texture, so holding the surface
// keeps the texture and its other levels alive.
uint32_t CRecordingSurface::AddRef()
{
	return container != nullptr ? container->AddRef() : IGfxSurface::AddRef();
}

// If this call ends the container's life, the container's destructor deletes this surface too, so
// no member may be touched after it.
uint32_t CRecordingSurface::Release()
{
	return container != nullptr ? container->Release() : IGfxSurface::Release();
}

TGfxResult CRecordingSurface::GetDevice(IGfxDevice **device)
{
	// Surfaces made by the textures here have no account, so the container has to be asked first.
	if (container != nullptr)
		return container->GetDevice(device);
	return account->GetDevice(device);
}

TGfxResult CRecordingSurface::GetDesc(SSurfaceDesc *out)
{
	if (out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = desc;
	return GFX_OK;
}

TGfxResult CRecordingSurface::LockRect(SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	if (!lockable)
		return GFXERR_INVALIDCALL;
	// The lock belongs to the image shared with the texture level, so while it is held
	// CRecordingTexture::LockRect on that level fails.
	return image->Lock(locked, rect, flags);
}

TGfxResult CRecordingSurface::UnlockRect()
{
	return image->Unlock();
}

// --- Textures -------------------------------------------------------------------

namespace
{
// Default-pool textures other than dynamic ones cannot be locked.
bool IsLockableTexture(uint32_t pool, uint32_t usage)
{
	return pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC) != 0;
}
} // namespace

// Being static, this gives the size before a texture exists, when its account has to be built. The
// sum is kept in 64 bits.
uint64_t CRecordingTexture::ByteSize(uint32_t width, uint32_t height, uint32_t levels, uint32_t format)
{
	uint64_t total = 0;
	for (uint32_t level = 0; level < levels; ++level)
		total += GetLevelBytes(format, GetLevelSize(width, level), GetLevelSize(height, level));
	return total;
}

CRecordingTexture::CRecordingTexture(std::unique_ptr<CResourceAccount> account, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
	: account(std::move(account)), usage(usage), format(format), pool(pool)
{
	// Each level gets its image now but no pixel memory yet. The surface slots start out null and
	// are filled by GetSurfaceLevel.
	for (uint32_t level = 0; level < levels; ++level)
		images.push_back(std::make_shared<CRecordingImage>(format, GetLevelSize(width, level), GetLevelSize(height, level)));
	surfaces.assign(levels, nullptr);
}

// The surfaces are owned through raw pointers. They cannot be let go with Release, because that
// would be forwarded to this texture, which is already being destroyed.
CRecordingTexture::~CRecordingTexture()
{
	for (CRecordingSurface *surface : surfaces)
	{
		if (surface != nullptr)
			surface->DeleteAsChild();
	}
}

// Describes the level as a surface, not as a texture. The level is not checked here, so callers
// test the range first.
SSurfaceDesc CRecordingTexture::MakeLevelDesc(uint32_t level) const
{
	SSurfaceDesc desc;
	desc.format = format;
	desc.type = RTYPE_SURFACE;
	desc.usage = usage;
	desc.pool = pool;
	desc.width = images[level]->GetWidth();
	desc.height = images[level]->GetHeight();
	return desc;
}

TGfxResult CRecordingTexture::GetLevelDesc(uint32_t level, SSurfaceDesc *desc)
{
	if (desc == nullptr || level >= images.size())
		return GFXERR_INVALIDCALL;
	*desc = MakeLevelDesc(level);
	return GFX_OK;
}

TGfxResult CRecordingTexture::GetSurfaceLevel(uint32_t level, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (level >= images.size())
		return GFXERR_INVALIDCALL;
	// The surface is made on the first request and kept, so later calls for the same level return
	// the same pointer.
	if (surfaces[level] == nullptr)
	{
		// The account is null because the texture's own account already stands for its levels;
		// another would count one more live resource.
		surfaces[level] = new CRecordingSurface(MakeLevelDesc(level), images[level], nullptr, this);
		surfaces[level]->SetLockable(IsLockableTexture(pool, usage));
	}
	// This raises the texture's count through the surface, and the caller has to give it back with
	// Release.
	surfaces[level]->AddRef();
	*surface = surfaces[level];
	return GFX_OK;
}

TGfxResult CRecordingTexture::LockRect(uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	if (level >= images.size() || !IsLockableTexture(pool, usage))
		return GFXERR_INVALIDCALL;
	// Only successful locks of level 0 are recorded below. Locking a managed 256 x 256 texture
	// with a null rectangle and no flags adds {0, 0, 256, 256}.
	const TGfxResult result = images[level]->Lock(locked, rect, flags);
	// A managed level locked without LOCK_NO_DIRTY_UPDATE marks what it locked.
	if (result == GFX_OK && level == 0 && pool == POOL_MANAGED && (flags & (LOCK_NO_DIRTY_UPDATE | LOCK_READONLY)) == 0)
		dirtyRects.push_back(images[0]->GetLastLockRect());
	return result;
}

TGfxResult CRecordingTexture::UnlockRect(uint32_t level)
{
	if (level >= images.size())
		return GFXERR_INVALIDCALL;
	return images[level]->Unlock();
}

// Rectangles are checked against level 0, whatever the pool. They are appended without merging, so
// overlapping or equal ones stay separate entries.
TGfxResult CRecordingTexture::AddDirtyRect(const SGfxRect *rect)
{
	SGfxRect area;
	if (!images.front()->ResolveRect(rect, &area))
		return GFXERR_INVALIDCALL;
	dirtyRects.push_back(area);
	return GFX_OK;
}

CRecordingCubeTexture::CRecordingCubeTexture(std::unique_ptr<CResourceAccount> account, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool)
	: account(std::move(account)), edge(edge), levelCount(levels), usage(usage), format(format), pool(pool)
{
	// The levels of a face lie next to each other, and the lookups by face * levelCount + level
	// depend on this order.
	for (uint32_t face = 0; face < 6; ++face)
	{
		for (uint32_t level = 0; level < levels; ++level)
			images.push_back(std::make_shared<CRecordingImage>(format, GetLevelSize(edge, level), GetLevelSize(edge, level)));
	}
	surfaces.assign(images.size(), nullptr);
}

// As with CRecordingTexture, child surfaces are deleted directly because their Release would come
// back to this object.
CRecordingCubeTexture::~CRecordingCubeTexture()
{
	for (CRecordingSurface *surface : surfaces)
	{
		if (surface != nullptr)
			surface->DeleteAsChild();
	}
}

// Needs no face, since the faces are squares of the same size at a given level.
SSurfaceDesc CRecordingCubeTexture::MakeLevelDesc(uint32_t level) const
{
	SSurfaceDesc desc;
	desc.format = format;
	desc.type = RTYPE_SURFACE;
	desc.usage = usage;
	desc.pool = pool;
	desc.width = GetLevelSize(edge, level);
	desc.height = desc.width;
	return desc;
}

TGfxResult CRecordingCubeTexture::GetLevelDesc(uint32_t level, SSurfaceDesc *desc)
{
	if (desc == nullptr || level >= levelCount)
		return GFXERR_INVALIDCALL;
	*desc = MakeLevelDesc(level);
	return GFX_OK;
}

TGfxResult CRecordingCubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	// Both indices need their own test. With 4 levels, face 0 and level 4 would otherwise give
	// index 4, which is face 1, level 0.
	if (face >= 6 || level >= levelCount)
		return GFXERR_INVALIDCALL;
	// With 4 levels, face 2 and level 1 give 2 * 4 + 1 = 9.
	const size_t index = face * levelCount + level;
	if (surfaces[index] == nullptr)
	{
		surfaces[index] = new CRecordingSurface(MakeLevelDesc(level), images[index], nullptr, this);
		surfaces[index]->SetLockable(IsLockableTexture(pool, usage));
	}
	surfaces[index]->AddRef();
	*surface = surfaces[index];
	return GFX_OK;
}

TGfxResult CRecordingCubeTexture::LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	if (face >= 6 || level >= levelCount || !IsLockableTexture(pool, usage))
		return GFXERR_INVALIDCALL;
	return images[face * levelCount + level]->Lock(locked, rect, flags);
}

TGfxResult CRecordingCubeTexture::UnlockRect(uint32_t face, uint32_t level)
{
	if (face >= 6 || level >= levelCount)
		return GFXERR_INVALIDCALL;
	return images[face * levelCount + level]->Unlock();
}

// Only the face number is checked. The rectangle is ignored and nothing is recorded, unlike for 2D
// textures.
TGfxResult CRecordingCubeTexture::AddDirtyRect(uint32_t face, const SGfxRect *)
{
	return face < 6 ? GFX_OK : GFXERR_INVALIDCALL;
}

// --- Buffers ----------------------------------------------------------------------

uint8_t *CBufferStorage::GetBytes()
{
	// The size is fixed by the description, so the bytes are allocated once and locked pointers
	// stay valid through later locks.
	if (bytes.empty())
		bytes.assign(desc.size, 0);
	return bytes.data();
}

TGfxResult CBufferStorage::Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags)
{
	if (data == nullptr)
		return GFXERR_INVALIDCALL;
	*data = nullptr;
	// Subtracting avoids the wrap that offset + size could have in 32 bits. In a buffer of 1000
	// bytes, offset 900 leaves 100, so size 200 is refused. Size 0 passes at any offset up to the
	// end.
	if (offset > desc.size || (size != 0 && size > desc.size - offset))
		return GFXERR_INVALIDCALL;
	// Discarding is for dynamic buffers only.
	if ((flags & LOCK_DISCARD) != 0 && (desc.usage & USAGE_DYNAMIC) == 0)
		return GFXERR_INVALIDCALL;
	*data = GetBytes() + offset;
	// Unlike images, buffers accept nested locks, and each needs its own Unlock. Flags are only
	// noted: a discarding lock keeps the old bytes.
	++lockDepth;
	++lockCount;
	lastLockFlags = flags;
	return GFX_OK;
}

TGfxResult CBufferStorage::Unlock()
{
	if (lockDepth == 0)
		return GFXERR_INVALIDCALL;
	--lockDepth;
	return GFX_OK;
}

// Imitates drivers that refuse this flag on static buffers, when the core asks for it. The output
// is nulled here because storage.Lock, which otherwise does so, is not reached.
TGfxResult CRecordingVertexBuffer::Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags)
{
	if ((flags & LOCK_NOOVERWRITE) != 0 && (storage.Desc().usage & USAGE_DYNAMIC) == 0 && account->GetCore()->staticNoOverwriteFails)
	{
		if (data != nullptr)
			*data = nullptr;
		return GFXERR_INVALIDCALL;
	}
	return storage.Lock(offset, size, data, flags);
}

TGfxResult CRecordingVertexBuffer::GetDesc(SBufferDesc *desc)
{
	if (desc == nullptr)
		return GFXERR_INVALIDCALL;
	*desc = storage.Desc();
	return GFX_OK;
}

TGfxResult CRecordingIndexBuffer::GetDesc(SBufferDesc *desc)
{
	if (desc == nullptr)
		return GFXERR_INVALIDCALL;
	*desc = storage.Desc();
	return GFX_OK;
}

// On entry *count is the room in out, on return the full number of elements. With 5 elements and
// room for 3, three are copied, *count becomes 5 and the call still succeeds, so the caller has to
// compare. A null out just asks for the number.
TGfxResult CRecordingVertexDeclaration::GetElements(SVertexElement *out, uint32_t *count)
{
	if (count == nullptr)
		return GFXERR_INVALIDCALL;
	if (out != nullptr)
		std::copy_n(elements.begin(), std::min<size_t>(*count, elements.size()), out);
	*count = uint32_t(elements.size());
	return GFX_OK;
}

// --- Queries --------------------------------------------------------------------

CRecordingQuery::CRecordingQuery(TRecordingCore core, uint32_t type, uint32_t pollsBeforeReady, uint32_t vertexCacheSize)
	: core(std::move(core)), type(type), pollsBeforeReady(pollsBeforeReady), vertexCacheSize(vertexCacheSize)
{
	// Queries have no account and are counted apart from liveResources.
	++this->core->liveQueries;
}

CRecordingQuery::~CRecordingQuery()
{
	// The device hears of the destruction only while it exists; the counter below lives in the
	// shared core and can be reached either way.
	if (core->device != nullptr)
		core->device->OnQueryDestroyed(this);
	--core->liveQueries;
}

// GetData uses this as the smallest buffer it accepts. Types not listed give 0.
uint32_t CRecordingQuery::GetDataSize() const
{
	switch (type)
	{
	case QUERYTYPE_VCACHE:
		return sizeof(SVertexCacheInfo);
	case QUERYTYPE_EVENT:
	case QUERYTYPE_OCCLUSION:
		return 4;
	default:
		return 0;
	}
}

// Calls are counted even when they fail. If both flags are set, ISSUE_BEGIN wins and the end is
// not carried out.
TGfxResult CRecordingQuery::Issue(uint32_t issueFlags)
{
	++issues;
	if ((issueFlags & ISSUE_BEGIN) != 0)
	{
		if (type != QUERYTYPE_OCCLUSION)
			return GFXERR_INVALIDCALL;
		// A new begin drops the earlier result: the sample count restarts and GetData fails until
		// the query is ended again.
		open = true;
		samples = 0;
		issued = false;
		return GFX_OK;
	}
	if ((issueFlags & ISSUE_END) != 0)
	{
		// Ending needs no begin before it, which is how event and vertex cache queries are issued.
		// Every end starts the waiting polls afresh.
		open = false;
		issued = true;
		pollsLeft = pollsBeforeReady;
		return GFX_OK;
	}
	return GFXERR_INVALIDCALL;
}

TGfxResult CRecordingQuery::GetData(void *data, uint32_t size, uint32_t)
{
	++polls;
	// Tested before anything else, so a lost device hides even a result that was ready.
	if (core->lost || core->device == nullptr)
		return GFXERR_DEVICELOST;
	if (!issued)
		return GFXERR_INVALIDCALL;
	// With pollsBeforeReady at 2, the first two calls return GFX_FALSE and the third goes on.
	// Calls without a buffer use up polls too.
	if (pollsLeft > 0)
	{
		--pollsLeft;
		return GFX_FALSE;
	}
	// Asking without a buffer is a pure readiness test and succeeds once the waiting polls are
	// used up.
	if (data == nullptr || size == 0)
		return GFX_OK;
	if (size < GetDataSize())
		return GFXERR_INVALIDCALL;
	// A larger buffer is filled only as far as the result reaches. A type without a case writes
	// nothing and still returns GFX_OK.
	switch (type)
	{
	case QUERYTYPE_VCACHE:
	{
		SVertexCacheInfo info;
		info.pattern = VERTEX_CACHE_PATTERN;
		info.optimizationMethod = 1;
		info.cacheSize = vertexCacheSize;
		info.magicNumber = 7;
		std::memcpy(data, &info, sizeof(info));
		break;
	}
	case QUERYTYPE_EVENT:
	{
		const uint32_t done = 1;
		std::memcpy(data, &done, 4);
		break;
	}
	case QUERYTYPE_OCCLUSION:
		std::memcpy(data, &samples, 4);
		break;
	}
	return GFX_OK;
}

void CRecordingQuery::AddSamples(uint32_t count)
{
	// Samples reported before the begin or after the end are dropped, so the result covers just
	// the span between them.
	if (open)
		samples += count;
}
} // namespace NGfxDevice
