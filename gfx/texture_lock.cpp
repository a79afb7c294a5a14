/*
 * Gives callers a pointer and a pitch for one texture level and settles the result when the lock
 * object is deleted. CTexture::Lock and CCubeTexture::Lock find the level's surface and rectangle
 * and pass them to CTextureLocker, which locks that surface itself or a free staging entry from
 * the ring of the same format. If neither can be locked, it hands out scratch memory instead.
 * CTextureLock wraps the whole path and adds row pointers, which hold only as long as the lock
 * does.
 */
#include "gfx/texture_lock.h"

#include "gfx/gfx_device.h"
#include "misc/nstl/hash_map.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
using TRingMap = nstl::hash_map<uint32_t, CPtr<CSurfaceRing>>;

TRingMap &GetRingMap()
{
	static TRingMap rings;
	return rings;
}

SGfxRect MakeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
	SGfxRect rect;
	rect.left = x0;
	rect.top = y0;
	rect.right = x1;
	rect.bottom = y1;
	return rect;
}
} // namespace

// --- The surface ring ----------------------------------------------------------

CSurfaceRing::CSurfaceRing(uint32_t format, int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
		entries.push_back(new CSysTexture(format));
}

CSysTexture *CSurfaceRing::GetNext()
{
	const int32_t count = int32_t(entries.size());
	// At most one lap: with every entry busy there is nothing to give.
	for (int32_t step = 0; step < count; ++step)
	{
		CSysTexture *entry = entries[size_t(cursor)];
		// The cursor moves past busy entries too. With 4 entries, the cursor at 3 and entry 3
		// busy, entry 0 is returned and the cursor stays at 1.
		cursor = (cursor + 1) % count;
		if (!entry->IsBusy())
			return entry;
	}
	return nullptr;
}

void SetSurfaceRing(uint32_t format, CSurfaceRing *ring)
{
	GetRingMap()[format] = ring;
}

CSurfaceRing *GetSurfaceRing(uint32_t format)
{
	TRingMap &rings = GetRingMap();
	auto it = rings.find(format);
	return it != rings.end() ? it->second.GetPtr() : nullptr;
}

void ClearSurfaceRings()
{
	GetRingMap().clear();
}

// --- The lock object -----------------------------------------------------------

CTextureLocker::CTextureLocker(IGfxSurface *surface, const SGfxRect &rect, int32_t mode, uint32_t format, IGfxTexture *dirtyTarget)
	: surface(surface), mode(mode), rect(rect), dirtyTarget(dirtyTarget)
{
	SLockedRect lockedRect;
	if (IsDirect())
	{
		// With a dirty target the device is told not to record the region itself, because the
		// destructor adds exactly this rectangle.
		uint32_t flags = mode == LOCK_READ ? uint32_t(LOCK_READONLY) : 0u;
		if (dirtyTarget != nullptr)
			flags |= LOCK_NO_DIRTY_UPDATE;
		if (surface != nullptr && surface->LockRect(&lockedRect, &rect, flags) == GFX_OK)
			locked = surface;
	}
	else
	{
		// A format without a ring gets no staging entry and ends in scratch memory.
		CSurfaceRing *ring = GetSurfaceRing(format);
		CSysTexture *entry = ring != nullptr ? ring->GetNext() : nullptr;
		if (entry != nullptr)
		{
			staging = entry;
			// Marked before the lock is tried, so the entry stays taken even if the lock fails;
			// the destructor frees it in both cases.
			entry->SetBusy(true);
			// Staging texels start at the corner, wherever the target lies: 256, 128, 320, 160
			// becomes 0, 0, 64, 32.
			const SGfxRect origin = MakeRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
			IGfxSurface *stagingSurface = entry->GetSurface();
			if (stagingSurface != nullptr && stagingSurface->LockRect(&lockedRect, &origin, 0) == GFX_OK)
				locked = stagingSurface;
		}
	}
	if (locked != nullptr)
	{
		data = lockedRect.bits;
		pitch = lockedRect.pitch;
	}
	else
		UseScratch(format);
}

void CTextureLocker::UseScratch(uint32_t format)
{
	// A lock that locked nothing still gives a writable rectangle of the right
	// size, so callers writing rows stay inside memory; the texels are dropped.
	const uint32_t width = uint32_t(rect.right > rect.left ? rect.right - rect.left : 1);
	// An empty side counts as 1, since small levels shift down to nothing: a height of 4 at level
	// 3 is 0.
	const uint32_t height = uint32_t(rect.bottom > rect.top ? rect.bottom - rect.top : 1);
	uint32_t rowPitch = GetRowPitch(format, width);
	if (rowPitch == 0)
		rowPitch = width * 16; // unknown formats: room for the widest texel
	const uint32_t rowCount = GetRowCount(format, height) > 0 ? GetRowCount(format, height) : height;
	scratch.resize(size_t(rowPitch) * rowCount);
	data = scratch.data();
	pitch = int32_t(rowPitch);
}

CTextureLocker::~CTextureLocker()
{
	if (IsDirect())
	{
		if (locked != nullptr)
		{
			locked->UnlockRect();
			if (mode == LOCK_WRITE && dirtyTarget)
				dirtyTarget->AddDirtyRect(&rect);
		}
		return;
	}
	if (staging.GetPtr() != nullptr)
		staging->SetBusy(false);
	// The locked pointer belongs to the staging entry, so it must not be used once that entry has
	// been destroyed.
	if (locked == nullptr || !IsValid(staging))
		return;
	// The device cannot copy from a surface that is still locked, so the unlock comes before
	// UpdateSurface.
	locked->UnlockRect();
	IGfxDevice *device = GetDevice();
	if (device != nullptr && surface && mode != LOCK_STAGED_NO_COPY)
	{
		const SGfxRect source = MakeRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
		SGfxPoint destination;
		destination.x = rect.left;
		destination.y = rect.top;
		device->UpdateSurface(locked, &source, surface.Get(), &destination);
	}
}

// --- Locking textures ------------------------------------------------------------

I2DBufferLock *CTexture::Lock(int32_t level, int32_t mode)
{
	// Any mode but reading drops the flag, even the staged mode that copies nothing back. The
	// loader therefore has to set it after its last lock for writing.
	if (mode != LOCK_READ)
		opaque = false;
	CTB *page = GetHolder();
	IGfxTexture *texture = page != nullptr ? page->GetTexture() : nullptr;
	TGfxPtr<IGfxSurface> surface;
	if (texture != nullptr)
		texture->GetSurfaceLevel(uint32_t(level), surface.GetAddressForWrite());
	// Page coordinates shrink with the level: 256, 128, 320, 160 at level 2 is 64, 32, 80, 40.
	const SGfxRect rect = MakeRect(GetX0() >> level, GetY0() >> level, GetX1() >> level, GetY1() >> level);
	IGfxTexture *dirtyTarget = page != nullptr && !page->IsDynamic() ? texture : nullptr;
	const uint32_t format = page != nullptr ? page->GetD3DFormat() : uint32_t(FMT_A8R8G8B8);
	return new CTextureLocker(surface.Get(), rect, mode, format, dirtyTarget);
}

I2DBufferLock *CCubeTexture::Lock(int32_t face, int32_t level, int32_t mode)
{
	CCubeTB *cube = GetHolder();
	IGfxCubeTexture *texture = cube != nullptr ? cube->GetTexture() : nullptr;
	TGfxPtr<IGfxSurface> surface;
	if (texture != nullptr)
		texture->GetCubeMapSurface(ToD3DCubeFace(face), uint32_t(level), surface.GetAddressForWrite());
	const int32_t size = cube != nullptr ? cube->GetSize() >> level : 0;
	const uint32_t format = cube != nullptr ? cube->GetD3DFormat() : uint32_t(FMT_A8R8G8B8);
	// Without a dirty target the lock leaves out the no-dirty flag, so the device records the
	// change itself.
	return new CTextureLocker(surface.Get(), MakeRect(0, 0, size, size), mode, format, nullptr);
}

// --- The convenience view ----------------------------------------------------------

CTextureLock::CTextureLock(I2DBuffer *buffer, int32_t level, int32_t mode)
{
	if (buffer != nullptr && IsValidObject(buffer))
	{
		lock = buffer->Lock(level, mode);
		width = buffer->GetWidth() >> level;
		height = buffer->GetHeight() >> level;
	}
	uint8_t *data = lock != nullptr ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
	pitch = lock != nullptr ? lock->GetPitch() : 0;
	// One row exists even for a null buffer or a height shifted to 0, so row 0 can be indexed; its
	// pointer is null when there is no data.
	const int32_t rowCount = height > 1 ? height : 1;
	rows.resize(size_t(rowCount));
	for (int32_t i = 0; i < rowCount; ++i)
		rows[size_t(i)] = data != nullptr ? data + ptrdiff_t(i) * pitch : nullptr;
}

CTextureLock::~CTextureLock()
{
	// The copy to the texture or the dirty rectangle happens here, so written texels do not count
	// before this point.
	delete lock;
}
} // namespace NGfx
