#pragma once
// Textures of the graphics device: the holders of device textures (CTB, the
// cube holder CCubeTB, the system-memory staging texture CSysTexture), the
// texture handle CTexture that the rest of the program draws with, the cube
// texture CCubeTexture, the one texture factory MakeTexture and binding.
//
// A CTexture is a rectangle of its holder: the whole holder for a texture of
// its own, or a block of a shared 1024 x 1024 page (texture_pages.h). The
// program holds textures through CObj; the layer's lists, caches and sets hold
// them through CHeldObj. When the layer drops its reference (eviction from a
// page, a render target handed to another user, the release before a device
// reset) the texture's contents are destroyed although others still hold it:
// every holder tests IsValid() before use and asks again.
#include <cstdint>

#include "gfx/gathering_cache.h"
#include "gfx/texture_format_kind.h"
#include "misc/nstl/array2d.h"
#include "misc/object_base.h"
#include "platform/gfxdevice/gfx_device_layer.h"

namespace NGfx
{
// --- Formats ------------------------------------------------------------------

// The device format of a format kind: 1-5 DXT1-5, 7 A4R4G4B4, 8 R5G6B5,
// 9 A1R5G5B5, 10 R32F, 11 A32B32G32R32F, anything else A8R8G8B8.
uint32_t ToD3DFormat(int32_t formatKind);
// The format kind of a device format (X formats fold onto their A form);
// -1 for formats without a kind.
int32_t GetFormatKind(uint32_t format);
// Bits per texel: 32, 16, 4 (DXT1), 8 (DXT2-5); -1 for any other format.
int32_t GetFormatBits(uint32_t format);
// Index of the highest set bit; 0 for 0 and 1.
int32_t Log2Floor(uint32_t n);

// The resource frame counter: +1 at every frame step. Every last-use frame of
// the layer is a value of it.
uint32_t GetResourceFrame();

// --- Holders ---------------------------------------------------------------------

// How a holder's texture is made.
enum EHolderKind : int32_t
{
	HOLDER_MANAGED = 0,       // usage 0, managed pool
	HOLDER_RENDER_TARGET = 1, // render-target usage, default pool
	HOLDER_DYNAMIC = 4,       // dynamic usage, default pool
	// Any other value: usage 0, default pool.
};

// One device texture. A failed creation leaves it without one: textures over
// it then bind nothing.
class CTB : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTB);

public:
	CTB() = default;
	CTB(int32_t width, int32_t height, int32_t levels, uint32_t format, int32_t holderKind);

	NGfxDevice::IGfxTexture *GetTexture() const { return texture.Get(); }
	bool IsDynamic() const { return dynamic; }
	int32_t GetWidth() const { return width; }
	int32_t GetHeight() const { return height; }
	int32_t GetLevels() const { return levels; }
	uint32_t GetD3DFormat() const { return format; }
	// Bytes of all levels: sum of (width * height * bits) >> 2l, divided by 8.
	int32_t GetMemorySize() const;

private:
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxTexture> texture;
	bool dynamic = false;
	int32_t width = 0;
	int32_t height = 0;
	int32_t levels = 0;
	uint32_t format = NGfxDevice::FMT_UNKNOWN;
};

// One device cube texture: a render target (default pool) or a managed one.
class CCubeTB : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCubeTB);

public:
	CCubeTB() = default;
	// The level count is 1 on adapters without mip-mapped cube maps.
	CCubeTB(int32_t size, int32_t levels, uint32_t format, bool renderTarget);

	NGfxDevice::IGfxCubeTexture *GetTexture() const { return texture.Get(); }
	int32_t GetSize() const { return size; }
	int32_t GetLevels() const { return levels; }
	uint32_t GetD3DFormat() const { return format; }

private:
	int32_t size = 0;
	int32_t levels = 0;
	uint32_t format = NGfxDevice::FMT_UNKNOWN;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxCubeTexture> texture;
};

// A 1024 x 1024 one-level system-memory texture and its surface: a staging
// entry of the surface ring (texture_lock.h).
class CSysTexture : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CSysTexture);

public:
	static constexpr int32_t SIZE = 1024;

	CSysTexture() = default;
	explicit CSysTexture(uint32_t format);

	NGfxDevice::IGfxSurface *GetSurface() const { return surface.Get(); }
	bool IsBusy() const { return busy; }
	void SetBusy(bool value) { busy = value; }

private:
	bool busy = false;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxTexture> texture;
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> surface;
};

// --- Locks ---------------------------------------------------------------------------

// Lock modes of a texture level.
enum ELockMode : int32_t
{
	LOCK_STAGED = 0,         // staging surface, copied to the texture on unlock
	LOCK_STAGED_ALSO = 1,    // the same as 0
	LOCK_STAGED_NO_COPY = 2, // staging surface, nothing copied
	LOCK_WRITE = 3,          // the texture's own surface (managed: dirty rectangle)
	LOCK_READ = 4,           // the texture's own surface, read-only
};

// A lock of one level; deleting it ends the lock.
class I2DBufferLock
{
public:
	virtual ~I2DBufferLock() = default;
	// The first texel of the locked rectangle.
	virtual void *GetData() = 0;
	// Bytes from one row to the next.
	virtual int32_t GetPitch() = 0;
};

// --- Texture handles -------------------------------------------------------------------

// What can be locked and drawn as a 2D texture.
class I2DBuffer : public virtual CObjectBase
{
public:
	virtual int32_t GetFormat() = 0;
	// A new lock object of the level (owned by the caller), or null.
	virtual I2DBufferLock *Lock(int32_t level, int32_t mode) = 0;
	virtual int32_t GetWidth() = 0;
	virtual int32_t GetHeight() = 0;
	virtual int32_t GetLevels() = 0;
	virtual uint32_t GetLastUse() = 0;
	// Marks the texture used in this frame; true when its page block was restamped.
	virtual bool Touch() = 0;
};

class CTexture;
using TTexturePageCache = NCache::CQuadTreeCache<CTexture>;

// The texture handle: a rectangle x0, y0, x1, y1 (texels of level 0) of a
// holder; a texture placed in a page is also an element of the page's cache.
class CTexture : public I2DBuffer, public NCache::CQuadTreeElementBase<CTexture>
{
	OBJECT_NOCOPY_METHODS(CTexture);

public:
	CTexture() = default;
	// A texture over the whole holder.
	CTexture(CTB *holder, int32_t clamp);

	// I2DBuffer
	int32_t GetFormat() override;
	I2DBufferLock *Lock(int32_t level, int32_t mode) override;
	int32_t GetWidth() override { return x1 - x0; }
	int32_t GetHeight() override { return y1 - y0; }
	int32_t GetLevels() override;
	uint32_t GetLastUse() override { return lastUse; }
	// The page block's Touch (when placed) and the last-use frame.
	bool Touch() override;

	int Serialize(IBinSaver &saver) override;

	CTB *GetHolder() const { return holder.GetPtr(); }
	void SetHolder(CTB *value) { holder = value; }
	int32_t GetX0() const { return x0; }
	int32_t GetY0() const { return y0; }
	int32_t GetX1() const { return x1; }
	int32_t GetY1() const { return y1; }
	void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
	// Whether the rectangle is the whole holder.
	bool CoversHolder() const;
	// 1 clamps texture addressing, 0 wraps.
	int32_t GetClamp() const { return clamp; }
	void SetClamp(int32_t value) { clamp = value; }
	void SetLastUse(uint32_t frame) { lastUse = frame; }
	// Whether every texel of every level is known to be fully opaque: set by
	// the loader after it wrote them, dropped by any later lock for writing.
	bool IsOpaque() const { return opaque; }
	void SetOpaque(bool value) { opaque = value; }

private:
	CPtr<CTB> holder;
	int32_t x0 = 0;
	int32_t y0 = 0;
	int32_t x1 = 0;
	int32_t y1 = 0;
	int32_t clamp = 0;
	uint32_t lastUse = 0;
	bool opaque = false;
};

// Cube faces as the layer numbers them: 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z.
uint32_t ToD3DCubeFace(int32_t face);

class ICubeBuffer : public virtual CObjectBase
{
public:
	virtual int32_t GetFormat() = 0;
	virtual I2DBufferLock *Lock(int32_t face, int32_t level, int32_t mode) = 0;
	virtual int32_t GetSize() = 0;
	virtual int32_t GetLevels() = 0;
};

class CCubeTexture : public ICubeBuffer
{
	OBJECT_NOCOPY_METHODS(CCubeTexture);

public:
	CCubeTexture() = default;
	explicit CCubeTexture(CCubeTB *holder) : holder(holder) {}

	int32_t GetFormat() override;
	I2DBufferLock *Lock(int32_t face, int32_t level, int32_t mode) override;
	int32_t GetSize() override;
	int32_t GetLevels() override;

	CCubeTB *GetHolder() const { return holder.GetPtr(); }
	uint32_t GetLastUse() const { return lastUse; }
	void SetLastUse(uint32_t frame) { lastUse = frame; }

private:
	CPtr<CCubeTB> holder;
	uint32_t lastUse = 0;
};

// --- The factory ------------------------------------------------------------------------

// Kinds of MakeTexture.
enum ETextureKind : int32_t
{
	TEXTURE_MANAGED = 0,       // a managed texture of its own
	TEXTURE_RENDER_TARGET = 1, // a buffer of the render-target set (width, format kind); also any unknown kind
	TEXTURE_2D_PAGE = 2,       // a rectangle of the 2D page
	TEXTURE_TRANSP_PAGE = 3,   // a rectangle of the transparent page
	TEXTURE_DYNAMIC = 4,       // dynamic when the device has dynamic textures, else managed
};

// Told before every rectangle of the 2D page is handed out (the 2D quads
// renderer draws its pending batch there). Receivers remove themselves
// before they die.
class INew2DTexAllocCallback
{
public:
	virtual void OnAlloc() = 0;

protected:
	~INew2DTexAllocCallback() = default;
};
void AddNew2DTexAllocCallback(INew2DTexAllocCallback *callback);
void RemoveNew2DTexAllocCallback(INew2DTexAllocCallback *callback);

// The one factory of textures; null when a page has no room or the
// render-target set no free buffer. A holder whose device texture could not
// be made still gives a texture (which binds nothing).
CObj<CTexture> MakeTexture(int32_t width, int32_t height, int32_t levels, int32_t formatKind, int32_t kind, int32_t clamp);
// A one-level render-target texture of its own (clamped), in no list.
CObj<CTexture> MakeRenderTargetTexture(int32_t width, int32_t height, int32_t formatKind);
// A cube render target of the cube set (fromSet) or a managed cube texture.
CObj<CCubeTexture> MakeCubeTexture(int32_t size, int32_t levels, int32_t formatKind, bool fromSet);

// --- Binding -------------------------------------------------------------------------------

// Binds a texture to a stage: the 1 x 1 placeholder under gfx_notexture,
// nothing for a null or destroyed texture, the mip-colour texture under
// gfx_draw_mip; touches what it binds.
void BindTexture(int32_t stage, CTexture *texture);
void BindCubeTexture(int32_t stage, CCubeTexture *cube);
// The texture of the same size and levels whose levels are each one colour
// (blue, green, red, yellow, magenta, cyan, then black), for gfx_draw_mip.
CTexture *GetMipColorTexture(CTexture *texture);

// --- Page and holder access ---------------------------------------------------------------------

// Where a texture lies in its holder.
struct SStandaloneInfo
{
	int32_t x0 = 0;
	int32_t y0 = 0;
	int32_t x1 = 0;
	int32_t y1 = 0;
	int32_t holderWidth = 0;
	int32_t holderHeight = 0;
};
// The texture itself when it covers its holder, else one texture over the
// whole holder (the same object until the next reset); info gives the
// rectangle to draw. Null for a null or destroyed texture.
CTexture *GetStandaloneTexture(CTexture *texture, SStandaloneInfo *info);
// The whole-page textures of the 2D and the transparent page (null without a page).
CTexture *Get2DPageTexture();
CTexture *GetPageTexture();
bool Is2DPageThrashing();
bool IsTranspPageThrashing();
// Whether two textures lie in the same holder.
bool IsSamePage(CTexture *a, CTexture *b);

// A level surface of the texture's holder (a new reference), or null.
NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> GetSurfaceLevel(CTexture *texture, int32_t level);
NGfxDevice::TGfxPtr<NGfxDevice::IGfxSurface> GetCubeFaceSurface(CCubeTexture *cube, int32_t face, int32_t level);
// Copies level 0 of a render-target texture's holder into texels.
void ReadRenderTarget(CArray2D<uint32_t> *texels, CTexture *texture);
// Bytes of the managed textures used in the last 6 frames.
int32_t GetRecentTextureBytes();
} // namespace NGfx
