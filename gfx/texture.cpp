// Texture handles, the texture factory, binding and the layer's texture lists.
#include "gfx/texture.h"

#include <cstring>

#include "console/console_registry.h"
#include "gfx/device_module.h"
#include "gfx/render_target_sets.h"
#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"
#include "gfx/texture_registry.h"
#include "misc/nstl/hash_map.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// Starts at 1: frame 0 marks free blocks in the page caches.
uint32_t resourceFrame = 1;

// While true, BindTexture swaps a valid texture for one of the same size and level count whose
// levels are flat colours. noTexture takes precedence over it, and cube textures are not affected.
bool drawMip = false;

// The constructor registers the console variable during static initialisation, through the single
// object defined below.
struct STextureVarsRegistration
{
	STextureVarsRegistration()
	{
		NGlobal::RegisterVar("gfx_draw_mip", &NGlobal::FloatIsOne, &drawMip, NGlobal::CValue(0), NGlobal::STORE_NONE);
	}
};
STextureVarsRegistration textureVarsRegistration;

struct STextureLists
{
	TResourceList dynamicList;
	// Holds both plain and cube textures, as well as dynamic ones made on a device without that
	// capability, so a reader has to cast each entry before using it.
	TResourceList managedList;
	// Page holder -> a texture over the whole holder.
	nstl::hash_map<CTB *, CObj<CTexture>> standalone;
	CObj<CTexture> placeholder;
	CObj<CCubeTexture> cubePlaceholder;
	// (width, height, levels) -> a texture whose levels are single colours.
	nstl::hash_map<uint64_t, CObj<CTexture>> mipColors;
	// Plain pointers, not owned: a receiver has to be removed before it is destroyed.
	nstl::vector<INew2DTexAllocCallback *> allocCallbacks;
};

STextureLists &GetLists()
{
	// Built on the first call, so code running in another file's static initialiser can already
	// use the lists.
	static STextureLists lists;
	return lists;
}

// Read as A8R8G8B8, levels 0 to 5 are blue, green, red, yellow, magenta and cyan; every deeper
// level is opaque black.
constexpr uint32_t MIP_COLORS[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
constexpr uint32_t MIP_COLOR_DEEP = 0xFF000000;

CTexture *GetPlaceholder()
{
	STextureLists &lists = GetLists();
	// Made on first need and again whenever the kept one is no longer valid. Its texels are not
	// written here.
	if (!IsValid(lists.placeholder))
		lists.placeholder = MakeTexture(1, 1, 1, TFK_A4R4G4B4, TEXTURE_MANAGED, 0);
	return lists.placeholder.GetPtr();
}

CCubeTexture *GetCubePlaceholder()
{
	STextureLists &lists = GetLists();
	if (!IsValid(lists.cubePlaceholder))
		lists.cubePlaceholder = MakeCubeTexture(2, 1, TFK_A8R8G8B8, false);
	return lists.cubePlaceholder.GetPtr();
}

// Gives the texture a holder of its own instead of a region of a shared page. With a null list
// nothing is registered, and the returned pointer is the only reference this function leaves
// behind.
CObj<CTexture> MakeOwnTexture(int32_t width, int32_t height, int32_t levels, int32_t formatKind, int32_t holderKind, int32_t clamp,
	TResourceList *list)
{
	CObj<CTexture> texture = new CTexture(new CTB(width, height, levels, ToD3DFormat(formatKind), holderKind), clamp);
	if (list != nullptr)
		list->push_back(CHeldObj<CObjectBase>(texture.GetPtr()));
	return texture;
}

bool HasDynamicTextures()
{
	return (GetCaps().caps2 & CAPS2_DYNAMICTEXTURES) != 0;
}
} // namespace

uint32_t GetResourceFrame()
{
	return resourceFrame;
}

void AdvanceResourceFrame()
{
	++resourceFrame;
}

TResourceList &GetDynamicTextureList()
{
	return GetLists().dynamicList;
}

TResourceList &GetManagedTextureList()
{
	return GetLists().managedList;
}

void ClearStandaloneTextures()
{
	GetLists().standalone.clear();
}

// --- Texture handles -------------------------------------------------------------

CTexture::CTexture(CTB *holder, int32_t clamp) : holder(holder), clamp(clamp)
{
	// The rectangle's far corner starts at the holder's size, so a new handle spans the whole
	// holder until SetRect narrows it.
	if (holder != nullptr)
	{
		x1 = holder->GetWidth();
		y1 = holder->GetHeight();
	}
}

int32_t CTexture::GetFormat()
{
	return holder.GetPtr() != nullptr ? GetFormatKind(holder->GetD3DFormat()) : -1;
}

int32_t CTexture::GetLevels()
{
	return holder.GetPtr() != nullptr ? holder->GetLevels() : 0;
}

bool CTexture::Touch()
{
	// Two records are kept: the base class's own, whose result is returned, and the frame number
	// that GetRecentTextureBytes compares.
	const bool restamped = NCache::CQuadTreeElementBase<CTexture>::Touch();
	lastUse = GetResourceFrame();
	return restamped;
}

int CTexture::Serialize(IBinSaver &saver)
{
	return NCache::CQuadTreeElementBase<CTexture>::Serialize(saver);
}

void CTexture::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	// Right and bottom are exclusive: a rectangle over a whole 256 by 256 holder is 0, 0, 256,
	// 256. Nothing is checked against the holder's size.
	x0 = left;
	y0 = top;
	x1 = right;
	y1 = bottom;
}

bool CTexture::CoversHolder() const
{
	return holder.GetPtr() != nullptr && x0 == 0 && y0 == 0 && x1 == holder->GetWidth() && y1 == holder->GetHeight();
}

int32_t CCubeTexture::GetFormat()
{
	return holder.GetPtr() != nullptr ? GetFormatKind(holder->GetD3DFormat()) : -1;
}

int32_t CCubeTexture::GetSize()
{
	return holder.GetPtr() != nullptr ? holder->GetSize() : 0;
}

int32_t CCubeTexture::GetLevels()
{
	return holder.GetPtr() != nullptr ? holder->GetLevels() : 0;
}

// --- The factory ----------------------------------------------------------------------

void AddNew2DTexAllocCallback(INew2DTexAllocCallback *callback)
{
	// Duplicates are not filtered: a receiver added twice is told twice and needs two removals.
	GetLists().allocCallbacks.push_back(callback);
}

void RemoveNew2DTexAllocCallback(INew2DTexAllocCallback *callback)
{
	nstl::vector<INew2DTexAllocCallback *> &callbacks = GetLists().allocCallbacks;
	for (size_t i = 0; i < callbacks.size(); ++i)
	{
		if (callbacks[i] == callback)
		{
			callbacks.erase(callbacks.begin() + i);
			// Only the first match goes; leaving at once also means the shifted vector is not
			// walked further.
			return;
		}
	}
}

CObj<CTexture> MakeTexture(int32_t width, int32_t height, int32_t levels, int32_t formatKind, int32_t kind, int32_t clamp)
{
	switch (kind)
	{
	case TEXTURE_DYNAMIC:
		// Without the dynamic capability the request falls through and becomes a managed texture
		// in the managed list, so callers need no check of their own.
		if (HasDynamicTextures())
			return MakeOwnTexture(width, height, levels, formatKind, HOLDER_DYNAMIC, clamp, &GetLists().dynamicList);
		[[fallthrough]];
	case TEXTURE_MANAGED:
		return MakeOwnTexture(width, height, levels, formatKind, HOLDER_MANAGED, clamp, &GetLists().managedList);
	case TEXTURE_2D_PAGE:
	case TEXTURE_TRANSP_PAGE:
	{
		// Only the 2D page kind tells the receivers, and it does so before the page set is asked
		// for space. For both page kinds levels and formatKind are ignored.
		if (kind == TEXTURE_2D_PAGE)
		{
			// A copy: a receiver may remove itself while it is told.
			const nstl::vector<INew2DTexAllocCallback *> callbacks = GetLists().allocCallbacks;
			for (INew2DTexAllocCallback *callback : callbacks)
				callback->OnAlloc();
		}
		CTexturePageSet &pages = kind == TEXTURE_2D_PAGE ? Get2DPageSet() : GetTranspPageSet();
		CObj<CTexture> texture = pages.Allocate(width, height);
		// The page set can come back with nothing; the caller then receives the empty pointer and
		// must test it.
		if (texture)
			texture->SetClamp(clamp);
		return texture;
	}
	default:
		// Any other kind draws from a buffer set chosen by width and format alone; height, levels
		// and clamp play no part.
		return GetTextureBuffersSet(width, formatKind)->Get();
	}
}

CObj<CTexture> MakeRenderTargetTexture(int32_t width, int32_t height, int32_t formatKind)
{
	// A render target has one level and joins neither list, so walks over those lists do not meet
	// it.
	return MakeOwnTexture(width, height, 1, formatKind, HOLDER_RENDER_TARGET, 1, nullptr);
}

CObj<CCubeTexture> MakeCubeTexture(int32_t size, int32_t levels, int32_t formatKind, bool fromSet)
{
	// A cube from a set ignores levels and is not added to the managed list here.
	if (fromSet)
		return GetCubemapBufferSet(size, formatKind)->Get();
	CObj<CCubeTexture> cube = new CCubeTexture(new CCubeTB(size, levels, ToD3DFormat(formatKind), false));
	GetLists().managedList.push_back(CHeldObj<CObjectBase>(cube.GetPtr()));
	return cube;
}

// --- Binding -----------------------------------------------------------------------------

void BindTexture(int32_t stage, CTexture *texture)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	// Tested before validity, so with noTexture on even a null texture binds the placeholder
	// instead of clearing the stage.
	if (GetDeviceVars().noTexture)
		texture = GetPlaceholder();
	else if (!IsValid(texture))
	{
		device->SetTexture(uint32_t(stage), nullptr);
		return;
	}
	else if (drawMip)
		texture = GetMipColorTexture(texture);
	// Stamps the texture that is really bound: when a replacement was chosen above, the caller's
	// own texture is not marked as used.
	texture->Touch();
	CTB *holder = texture->GetHolder();
	device->SetTexture(uint32_t(stage), holder != nullptr ? holder->GetTexture() : nullptr);
}

void BindCubeTexture(int32_t stage, CCubeTexture *cube)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (GetDeviceVars().noTexture)
		cube = GetCubePlaceholder();
	else if (!IsValid(cube))
	{
		device->SetTexture(uint32_t(stage), nullptr);
		return;
	}
	// Only the frame number is recorded here, where a plain texture goes through Touch.
	cube->SetLastUse(GetResourceFrame());
	CCubeTB *holder = cube->GetHolder();
	device->SetTexture(uint32_t(stage), holder != nullptr ? holder->GetTexture() : nullptr);
}

CTexture *GetMipColorTexture(CTexture *texture)
{
	const int32_t width = texture->GetWidth();
	const int32_t height = texture->GetHeight();
	const int32_t levels = texture->GetLevels();
	// Width sits in the upper 32 bits, height in bits 8 to 31 and levels in bits 0 to 7. For 256
	// by 128 with 9 levels the key is 0x0000010000008009.
	const uint64_t key = uint64_t(uint32_t(width)) << 32 | uint64_t(uint32_t(height) & 0xFFFFFF) << 8 | uint64_t(uint32_t(levels) & 0xFF);
	// The lookup inserts an empty entry when the key is new. The reference stays usable across
	// MakeTexture because the managed path adds nothing to this map.
	CObj<CTexture> &entry = GetLists().mipColors[key];
	if (IsValid(entry))
		return entry.GetPtr();
	entry = MakeTexture(width, height, levels, TFK_A8R8G8B8, TEXTURE_MANAGED, 1);
	// Runs over the level count the new texture reports, not the one requested.
	for (int32_t level = 0; level < entry->GetLevels(); ++level)
	{
		const uint32_t color = level < 6 ? MIP_COLORS[level] : MIP_COLOR_DEEP;
		CTextureLock lock(entry.GetPtr(), level, LOCK_WRITE);
		const int32_t levelWidth = lock.GetWidth() > 0 ? lock.GetWidth() : 1;
		const int32_t levelHeight = lock.GetHeight() > 0 ? lock.GetHeight() : 1;
		for (int32_t y = 0; y < levelHeight; ++y)
		{
			uint32_t *row = lock.GetRow<uint32_t>(y);
			// A null row skips the writes, leaving that row's texels as they were.
			for (int32_t x = 0; row != nullptr && x < levelWidth; ++x)
				row[x] = color;
		}
	}
	return entry.GetPtr();
}

// --- Page and holder access --------------------------------------------------------------

CTexture *GetStandaloneTexture(CTexture *texture, SStandaloneInfo *info)
{
	// For an invalid texture info is left unwritten, so the caller must test the result before
	// reading it.
	if (!IsValid(texture))
		return nullptr;
	texture->Touch();
	CTB *holder = texture->GetHolder();
	info->x0 = texture->GetX0();
	info->y0 = texture->GetY0();
	info->x1 = texture->GetX1();
	info->y1 = texture->GetY1();
	info->holderWidth = holder != nullptr ? holder->GetWidth() : 0;
	info->holderHeight = holder != nullptr ? holder->GetHeight() : 0;
	// A texture that already spans its holder serves as its own standalone one. Otherwise one
	// shared handle per holder is returned, and info says where the region lies: x from 64 to 128
	// in a 256 wide holder is 0.25 to 0.5 of the width.
	if (holder == nullptr || texture->CoversHolder())
		return texture;
	CObj<CTexture> &whole = GetLists().standalone[holder];
	if (!IsValid(whole))
		whole = new CTexture(holder, 1);
	return whole.GetPtr();
}

CTexture *Get2DPageTexture()
{
	return Get2DPageSet().GetPageTexture();
}

CTexture *GetPageTexture()
{
	return GetTranspPageSet().GetPageTexture();
}

bool Is2DPageThrashing()
{
	return Get2DPageSet().IsThrashing();
}

bool IsTranspPageThrashing()
{
	return GetTranspPageSet().IsThrashing();
}

bool IsSamePage(CTexture *a, CTexture *b)
{
	// Compares holders, not handles, so two different regions of one page match.
	return a != nullptr && b != nullptr && a->GetHolder() == b->GetHolder();
}

TGfxPtr<IGfxSurface> GetSurfaceLevel(CTexture *texture, int32_t level)
{
	TGfxPtr<IGfxSurface> surface;
	if (!IsValid(texture) || texture->GetHolder() == nullptr || texture->GetHolder()->GetTexture() == nullptr)
		return surface;
	// Handing out a surface counts as a use, just as binding does.
	texture->Touch();
	texture->GetHolder()->GetTexture()->GetSurfaceLevel(uint32_t(level), surface.GetAddressForWrite());
	return surface;
}

TGfxPtr<IGfxSurface> GetCubeFaceSurface(CCubeTexture *cube, int32_t face, int32_t level)
{
	TGfxPtr<IGfxSurface> surface;
	if (!IsValid(cube) || cube->GetHolder() == nullptr || cube->GetHolder()->GetTexture() == nullptr)
		return surface;
	cube->SetLastUse(GetResourceFrame());
	cube->GetHolder()->GetTexture()->GetCubeMapSurface(ToD3DCubeFace(face), uint32_t(level), surface.GetAddressForWrite());
	return surface;
}

void ReadRenderTarget(CArray2D<uint32_t> *texels, CTexture *texture)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr || !IsValid(texture) || texture->GetHolder() == nullptr || texture->GetHolder()->GetTexture() == nullptr)
		return;
	TGfxPtr<IGfxSurface> target;
	if (texture->GetHolder()->GetTexture()->GetSurfaceLevel(0, target.GetAddressForWrite()) != GFX_OK)
		return;
	SSurfaceDesc desc;
	target->GetDesc(&desc);
	TGfxPtr<IGfxSurface> copy;
	// The target's texels are fetched through a system memory surface of equal size that the
	// processor can lock. On any failure up to the lock, the caller's array keeps its old size and
	// contents.
	TGfxResult result = device->CreateOffscreenPlainSurface(desc.width, desc.height, FMT_A8R8G8B8, POOL_SYSTEMMEM, copy.GetAddressForWrite());
	ReportResult(result, "CreateOffscreenPlainSurface failed");
	if (result != GFX_OK)
		return;
	result = device->GetRenderTargetData(target.Get(), copy.Get());
	ReportResult(result, "GetRenderTargetData failed");
	if (result != GFX_OK)
		return;
	SLockedRect locked;
	if (copy->LockRect(&locked, nullptr, LOCK_READONLY) != GFX_OK)
		return;
	const int width = int(desc.width);
	const int height = int(desc.height);
	if (texels->GetSizeX() != width || texels->GetSizeY() != height)
		texels->SetSizes(width, height);
	// Copied row by row because the pitch may exceed the row's own bytes: a width of 100 needs 400
	// bytes, but the next row starts one pitch further on.
	for (int y = 0; y < height; ++y)
		memcpy((*texels)[y], static_cast<const uint8_t *>(locked.bits) + ptrdiff_t(y) * locked.pitch, size_t(width) * 4);
	copy->UnlockRect();
}

int32_t GetRecentTextureBytes()
{
	// The comparison below is strict, so at frame 100 the bound is 94 and uses in frames 95 to 100
	// count, six in all. Signed 64-bit arithmetic lets the bound go below zero in the first frames
	// instead of wrapping.
	const int64_t since = int64_t(GetResourceFrame()) - 6;
	int64_t total = 0;
	for (const CHeldObj<CObjectBase> &entry : GetLists().managedList)
	{
		// The cast gives null for entries that are not plain textures, which leaves them out of
		// the sum.
		CTexture *texture = dynamic_cast<CTexture *>(entry.GetPtr());
		if (IsValid(texture) && int64_t(texture->GetLastUse()) > since && texture->GetHolder() != nullptr)
			total += texture->GetHolder()->GetMemorySize();
	}
	return int32_t(total);
}
} // namespace NGfx
