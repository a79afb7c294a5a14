#pragma once
// The resources a device makes: surfaces, textures (2D and cube, DXT formats
// included), vertex and index buffers, vertex declarations, shaders chosen by
// program number, and queries. Each belongs to the device that made it.
// Default-pool resources die with the device's contents: a device can be
// reset only after every one of them has been released. Managed and
// system-memory resources survive a reset.
#include "platform/gfxdevice/gfx_object.h"
#include "platform/gfxdevice/gfx_result.h"
#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice
{
class IGfxDevice;

class IGfxResource : public IGfxObject
{
public:
	virtual uint32_t GetResourceType() const = 0;
	virtual uint32_t GetPool() const = 0;
	// The device that made the resource (a new reference for the caller).
	virtual TGfxResult GetDevice(IGfxDevice **device) = 0;
};

// A 2D image: a level of a texture, a face level of a cube texture, a render
// target, a depth-stencil or an offscreen plain surface.
class IGfxSurface : public IGfxResource
{
public:
	virtual TGfxResult GetDesc(SSurfaceDesc *desc) = 0;
	// rect null locks the whole surface. Block-compressed formats lock whole
	// 4x4 blocks: the pitch is the bytes of one row of blocks.
	virtual TGfxResult LockRect(SLockedRect *locked, const SGfxRect *rect, uint32_t flags) = 0;
	virtual TGfxResult UnlockRect() = 0;
};

// What every texture kind has: levels; SetTexture takes any of them.
class IGfxBaseTexture : public IGfxResource
{
public:
	virtual uint32_t GetLevelCount() = 0;
};

class IGfxTexture : public IGfxBaseTexture
{
public:
	virtual TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) = 0;
	virtual TGfxResult GetSurfaceLevel(uint32_t level, IGfxSurface **surface) = 0;
	virtual TGfxResult LockRect(uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) = 0;
	virtual TGfxResult UnlockRect(uint32_t level) = 0;
	// Marks a region of level 0 (null: all) to be sent to the card again for a
	// managed texture locked with LOCK_NO_DIRTY_UPDATE.
	virtual TGfxResult AddDirtyRect(const SGfxRect *rect) = 0;
};

class IGfxCubeTexture : public IGfxBaseTexture
{
public:
	virtual TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) = 0;
	virtual TGfxResult GetCubeMapSurface(uint32_t face, uint32_t level, IGfxSurface **surface) = 0;
	virtual TGfxResult LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) = 0;
	virtual TGfxResult UnlockRect(uint32_t face, uint32_t level) = 0;
	virtual TGfxResult AddDirtyRect(uint32_t face, const SGfxRect *rect) = 0;
};

// Vertex and index buffers: offset and size in bytes, size 0 locks to the end.
class IGfxVertexBuffer : public IGfxResource
{
public:
	virtual TGfxResult GetDesc(SBufferDesc *desc) = 0;
	virtual TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags) = 0;
	virtual TGfxResult Unlock() = 0;
};

class IGfxIndexBuffer : public IGfxResource
{
public:
	// format is FMT_INDEX16 or FMT_INDEX32.
	virtual TGfxResult GetDesc(SBufferDesc *desc) = 0;
	virtual TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags) = 0;
	virtual TGfxResult Unlock() = 0;
};

class IGfxVertexDeclaration : public IGfxObject
{
public:
	// Copies up to *count elements (the end marker included) and sets *count
	// to the number the declaration has.
	virtual TGfxResult GetElements(SVertexElement *elements, uint32_t *count) = 0;
};

// Shaders are chosen by number: the drawing code names a vertex program
// (1..255) or a pixel program (1..255) and the version of it wanted; the
// backend holds what each number computes. version is a version word
// (VertexShaderVersion/PixelShaderVersion).
class IGfxVertexShader : public IGfxObject
{
public:
	virtual uint32_t GetNumber() const = 0;
	virtual uint32_t GetVersion() const = 0;
};

class IGfxPixelShader : public IGfxObject
{
public:
	virtual uint32_t GetNumber() const = 0;
	virtual uint32_t GetVersion() const = 0;
};

// Event, occlusion and vertex-cache queries. GetData answers GFX_FALSE while
// the result is not ready and GFX_OK with the data when it is; a lost device
// answers GFXERR_DEVICELOST. Event data is a 32-bit bool, occlusion data the
// 32-bit count of samples that passed, vertex-cache data an SVertexCacheInfo.
class IGfxQuery : public IGfxObject
{
public:
	virtual uint32_t GetType() const = 0;
	virtual uint32_t GetDataSize() const = 0;
	virtual TGfxResult Issue(uint32_t issueFlags) = 0;
	virtual TGfxResult GetData(void *data, uint32_t size, uint32_t getDataFlags) = 0;
};
} // namespace NGfxDevice
