#pragma once
// Locking one level of a texture (or of a cube face) for writing or reading
// texels. The lock object hides which of three paths it takes:
//  - mode 3 locks the texture's own surface; a managed holder gets the locked
//    rectangle as a dirty region when the lock ends;
//  - mode 4 locks the texture's own surface read-only;
//  - modes 0, 1 and 2 lock a system-memory staging surface from the surface
//    ring; modes 0 and 1 copy it into the texture when the lock ends.
// Staging surfaces come from a ring that is reused in turn.
#include <cstdint>

#include "gfx/texture.h"
#include "misc/nstl/vector.h"

namespace NGfx
{
// A ring of staging textures of one format.
class CSurfaceRing : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CSurfaceRing);

public:
	CSurfaceRing() = default;
	CSurfaceRing(uint32_t format, int32_t count);

	// The next entry that is not busy, starting at the cursor; the cursor is
	// left just past it. Null when every entry is busy.
	CSysTexture *GetNext();
	int32_t GetCursor() const { return cursor; }
	int32_t GetCount() const { return int32_t(entries.size()); }
	CSysTexture *GetEntry(int32_t index) const { return entries[size_t(index)]; }

private:
	nstl::vector<CObj<CSysTexture>> entries;
	int32_t cursor = 0;
};

// The staging rings by device format (one, A8R8G8B8, made at each restoration).
void SetSurfaceRing(uint32_t format, CSurfaceRing *ring);
CSurfaceRing *GetSurfaceRing(uint32_t format);
void ClearSurfaceRings();

// The lock object of every path.
class CTextureLocker : public I2DBufferLock
{
public:
	// rect: x0, y0, x1, y1 in texels of the locked level. dirtyTarget: the
	// managed texture that gets the rectangle as a dirty region (may be null).
	CTextureLocker(NGfxDevice::IGfxSurface *surface, const NGfxDevice::SGfxRect &rect, int32_t mode, uint32_t format,
		NGfxDevice::IGfxTexture *dirtyTarget);
	~CTextureLocker() override;

	void *GetData() override { return data; }
	int32_t GetPitch() override { return pitch; }

private:
	CTextureLocker(const CTextureLocker &) = delete;
	CTextureLocker &operator=(const CTextureLocker &) = delete;

	bool IsDirect() const { return mode == LOCK_WRITE || mode == LOCK_READ; }
	// Texels that go nowhere: what a lock gives when it cannot lock anything.
	void UseScratch(uint32_t format);

	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> surface;
	int32_t mode = LOCK_WRITE;
	CPtr<CSysTexture> staging;
	NGfxDevice::SGfxRect rect;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxTexture> dirtyTarget;
	// Which surface was locked (the texture's or the staging one), if any.
	NGfxDevice::IGfxSurface *locked = nullptr;
	void *data = nullptr;
	int32_t pitch = 0;
	nstl::vector<uint8_t> scratch;
};

// The convenience view most callers use: the lock, the level's size and a
// row table (at least one row).
class CTextureLock
{
public:
	CTextureLock(I2DBuffer *buffer, int32_t level, int32_t mode);
	~CTextureLock();

	int32_t GetWidth() const { return width; }
	int32_t GetHeight() const { return height; }
	int32_t GetPitch() const { return pitch; }
	void *GetData() const { return lock != nullptr ? lock->GetData() : nullptr; }
	int32_t GetRowCount() const { return int32_t(rows.size()); }
	uint8_t *operator[](int32_t row) const { return rows[size_t(row)]; }
	template <class T> T *GetRow(int32_t row) const { return reinterpret_cast<T *>(rows[size_t(row)]); }

private:
	CTextureLock(const CTextureLock &) = delete;
	CTextureLock &operator=(const CTextureLock &) = delete;

	I2DBufferLock *lock = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	int32_t pitch = 0;
	nstl::vector<uint8_t *> rows;
};
} // namespace NGfx
