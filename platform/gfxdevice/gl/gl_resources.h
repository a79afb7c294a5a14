#pragma once
// The OpenGL backend's resources. Textures, cube textures and standalone
// surfaces keep their texels in a CGlImageStore: lockable pools (managed,
// system memory, scratch, dynamic) hold a copy in main memory that locks
// hand out and unlocks send to the card; OpenGL storage is made on first use,
// so a creation that is never drawn costs no video memory. Multisampled
// targets and depth-stencil surfaces are renderbuffers. Buffers keep a copy
// in main memory too, sent on unlock.
//
// Every object that owns OpenGL names is a device child: the device lists
// them, counts the default-pool ones before a reset, and when the device
// goes first it deletes their names and leaves them orphaned (their calls
// then fail cleanly).
#include <memory>
#include <vector>

#include "platform/gfxdevice/gfx_resources.h"
#include "platform/gfxdevice/gl/gl_formats.h"

namespace NGfxDevice::NGl
{
class CGlDevice;

class CGlDeviceChild
{
public:
	CGlDeviceChild(CGlDevice *device, uint32_t pool, bool internal);
	virtual ~CGlDeviceChild();
	CGlDeviceChild(const CGlDeviceChild &) = delete;
	CGlDeviceChild &operator=(const CGlDeviceChild &) = delete;

	CGlDevice *GetOwner() const { return owner; }
	uint32_t GetChildPool() const { return childPool; }
	// The device's own back buffer and depth surface do not block a reset.
	bool IsInternal() const { return internal; }
	// The device is going away: delete the OpenGL names when its context is
	// still current (deleteGl), and forget the device.
	void Orphan(bool deleteGl);

protected:
	virtual void DeleteGlObjects() = 0;
	// Makes the owner's context current; false when orphaned.
	bool Bind() const;
	void AccountBytes(int64_t bytes);

private:
	CGlDevice *owner;
	uint32_t childPool;
	bool internal;
	int64_t accountedBytes = 0;
};

// Faces x levels of images of one format: a 2D texture (one face), a cube
// texture (six) or the one image of a standalone surface.
class CGlImageStore : public CGlDeviceChild
{
public:
	// lockable: the store keeps its images in main memory for locks.
	CGlImageStore(CGlDevice *device, GLenum target, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces,
		uint32_t format, const SGlFormat &glFormat, uint32_t usage, uint32_t pool, bool lockable, bool internal);
	~CGlImageStore() override;

	uint32_t GetFormat() const { return format; }
	uint32_t GetUsage() const { return usage; }
	uint32_t GetPool() const { return GetChildPool(); }
	uint32_t GetLevels() const { return levels; }
	uint32_t GetLevelWidth(uint32_t level) const;
	uint32_t GetLevelHeight(uint32_t level) const;
	const SGlFormat &GetGlFormat() const { return glFormat; }
	GLenum GetTarget() const { return target; }
	bool IsLockable() const { return !shadow.empty(); }
	// Whether the store lives on the card (not only in main memory).
	bool HasGlSide() const { return GetPool() == POOL_DEFAULT || GetPool() == POOL_MANAGED; }
	void FillDesc(uint32_t level, SSurfaceDesc *desc) const;

	// The OpenGL texture, made (and filled from the main-memory copy) on first use; 0 when orphaned.
	GLuint GetGlName();
	// The face's target for framebuffer attachment and uploads.
	GLenum GetImageTarget(uint32_t face) const;

	TGfxResult LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags);
	TGfxResult UnlockRect(uint32_t face, uint32_t level);
	// Sends a region of a main-memory image to the card (rect null: all of it).
	void Upload(uint32_t face, uint32_t level, const SGfxRect *rect);
	// The blocks of the area (rows `pitch` bytes apart) decoded into the image.
	void UploadDecoded(GLenum image, uint32_t level, const SGfxRect &area, const uint8_t *blocks, uint32_t pitch);
	// The main-memory image (null when the store keeps none).
	uint8_t *GetImageBytes(uint32_t face, uint32_t level);
	uint32_t GetPitch(uint32_t level) const;
	// Writes texels of the store's format into a region of an image (main
	// memory and card); x and y on block boundaries for compressed formats.
	void WriteRegion(uint32_t face, uint32_t level, const SGfxRect &area, const uint8_t *bytes, uint32_t pitch);

protected:
	void DeleteGlObjects() override;

private:
	struct SLock
	{
		bool active = false;
		bool readOnly = false;
		SGfxRect rect;
	};

	GLenum target;
	uint32_t width;
	uint32_t height;
	uint32_t levels;
	uint32_t faces;
	uint32_t format;
	SGlFormat glFormat;
	uint32_t usage;
	GLuint name = 0;
	std::vector<std::vector<uint8_t>> shadow;
	std::vector<SLock> locks;
};

// A multisampled colour target or a depth-stencil surface.
class CGlRenderbuffer : public CGlDeviceChild
{
public:
	CGlRenderbuffer(CGlDevice *device, uint32_t width, uint32_t height, const SGlFormat &glFormat, uint32_t samples, uint32_t pool, bool internal);
	~CGlRenderbuffer() override;
	GLuint GetGlName();
	uint32_t GetSamples() const { return samples; }

protected:
	void DeleteGlObjects() override;

private:
	uint32_t width;
	uint32_t height;
	SGlFormat glFormat;
	uint32_t samples;
	GLuint name = 0;
};

// A surface: a level (and face) of a texture, which shares the texture's
// reference count, or a standalone image or renderbuffer it owns.
class CGlSurface : public IGfxSurface
{
public:
	// A level of a texture: `container` counts for it.
	CGlSurface(IGfxObject *container, CGlImageStore *store, uint32_t face, uint32_t level);
	// A standalone image.
	explicit CGlSurface(std::unique_ptr<CGlImageStore> store);
	// A renderbuffer: desc gives its format, size and multisampling.
	CGlSurface(std::unique_ptr<CGlRenderbuffer> renderbuffer, const SSurfaceDesc &desc);

	uint32_t AddRef() override { return container != nullptr ? container->AddRef() : IGfxObject::AddRef(); }
	uint32_t Release() override { return container != nullptr ? container->Release() : IGfxObject::Release(); }

	uint32_t GetResourceType() const override { return RTYPE_SURFACE; }
	uint32_t GetPool() const override;
	TGfxResult GetDevice(IGfxDevice **device) override;
	TGfxResult GetDesc(SSurfaceDesc *desc) override;
	TGfxResult LockRect(SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect() override;

	CGlImageStore *GetStore() const { return store; }
	CGlRenderbuffer *GetRenderbuffer() const { return renderbuffer.get(); }
	uint32_t GetFace() const { return face; }
	uint32_t GetLevel() const { return level; }
	SSurfaceDesc Describe() const;
	CGlDevice *GetOwner() const;
	// Attaches the surface to the framebuffer bound at `framebuffer`
	// (GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER); false when it cannot be.
	bool Attach(GLenum framebuffer, GLenum attachment);

private:
	IGfxObject *container = nullptr;
	std::unique_ptr<CGlImageStore> ownStore;
	CGlImageStore *store = nullptr;
	std::unique_ptr<CGlRenderbuffer> renderbuffer;
	SSurfaceDesc renderbufferDesc;
	uint32_t face = 0;
	uint32_t level = 0;
};

class CGlTexture : public IGfxTexture
{
public:
	explicit CGlTexture(std::unique_ptr<CGlImageStore> store);
	uint32_t GetResourceType() const override { return RTYPE_TEXTURE; }
	uint32_t GetPool() const override { return store->GetPool(); }
	TGfxResult GetDevice(IGfxDevice **device) override;
	uint32_t GetLevelCount() override { return store->GetLevels(); }
	TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) override;
	TGfxResult GetSurfaceLevel(uint32_t level, IGfxSurface **surface) override;
	TGfxResult LockRect(uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect(uint32_t level) override;
	TGfxResult AddDirtyRect(const SGfxRect *rect) override;
	CGlImageStore *GetStore() const { return store.get(); }

private:
	std::unique_ptr<CGlImageStore> store;
	std::vector<std::unique_ptr<CGlSurface>> surfaces;
};

class CGlCubeTexture : public IGfxCubeTexture
{
public:
	explicit CGlCubeTexture(std::unique_ptr<CGlImageStore> store);
	uint32_t GetResourceType() const override { return RTYPE_CUBETEXTURE; }
	uint32_t GetPool() const override { return store->GetPool(); }
	TGfxResult GetDevice(IGfxDevice **device) override;
	uint32_t GetLevelCount() override { return store->GetLevels(); }
	TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) override;
	TGfxResult GetCubeMapSurface(uint32_t face, uint32_t level, IGfxSurface **surface) override;
	TGfxResult LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect(uint32_t face, uint32_t level) override;
	TGfxResult AddDirtyRect(uint32_t face, const SGfxRect *rect) override;
	CGlImageStore *GetStore() const { return store.get(); }

private:
	std::unique_ptr<CGlImageStore> store;
	std::vector<std::unique_ptr<CGlSurface>> surfaces;
};

// The OpenGL store both buffer kinds share. Where the driver offers buffer
// storage, the OpenGL buffer is mapped for its whole life and locks hand out
// that memory: the callers lock whole buffers of many megabytes to write a
// few vertices, and a main-memory copy would send all of it on every unlock.
// A lock that promises not to overwrite what draws use writes straight in; a
// discarding lock of a buffer drawn from gets fresh storage (the old one
// lives on until the draws that use it are done); any other lock of a buffer
// drawn from waits for the card first. Without buffer storage, and once the
// device is gone, the buffer keeps a copy in main memory sent on unlock.
class CGlBufferStore : public CGlDeviceChild
{
public:
	CGlBufferStore(CGlDevice *device, const SBufferDesc &desc);
	~CGlBufferStore() override;
	const SBufferDesc &GetDesc() const { return desc; }
	// The interface calls of both buffer kinds.
	TGfxResult GetDevice(IGfxDevice **device) const;
	TGfxResult CopyDesc(SBufferDesc *out) const;
	TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags);
	TGfxResult Unlock();
	// The OpenGL buffer, made and filled on first use; 0 when orphaned.
	// A draw binds it: from then on the card may read the storage.
	GLuint GetGlName();
	bool IsLocked() const { return lockCount > 0; }
	// Whether locks write straight into the mapped OpenGL storage.
	bool IsMapped() const { return mapped != nullptr; }
	// The buffer's bytes as the card draws them (null when it keeps none).
	const uint8_t *ReadBytes() const { return mapped != nullptr ? mapped : bytes.size() == desc.size ? bytes.data() : nullptr; }

protected:
	void DeleteGlObjects() override;

private:
	bool CanMap() const;
	// New mapped storage with `initial` bytes (null: undefined); false
	// when the driver refuses it.
	bool MakeMappedStorage(const void *initial);
	// The main-memory copy, sized (after the mapped storage went with the device).
	uint8_t *MainMemoryBytes();

	SBufferDesc desc;
	std::vector<uint8_t> bytes;
	GLuint name = 0;
	uint8_t *mapped = nullptr;
	// A draw bound the buffer since its storage was made or the card was waited for.
	bool drawnFrom = false;
	int lockCount = 0;
	bool discardPending = false;
	// The byte range written since the last upload.
	uint32_t dirtyBegin = 0;
	uint32_t dirtyEnd = 0;
};

// A vertex or an index buffer: the interface over a buffer store.
template <class TInterface, uint32_t RESOURCE_TYPE> class CGlBuffer : public TInterface
{
public:
	explicit CGlBuffer(std::unique_ptr<CGlBufferStore> store) : store(std::move(store)) {}
	uint32_t GetResourceType() const override { return RESOURCE_TYPE; }
	uint32_t GetPool() const override { return store->GetDesc().pool; }
	TGfxResult GetDevice(IGfxDevice **device) override { return store->GetDevice(device); }
	TGfxResult GetDesc(SBufferDesc *desc) override { return store->CopyDesc(desc); }
	TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags) override { return store->Lock(offset, size, data, flags); }
	TGfxResult Unlock() override { return store->Unlock(); }
	CGlBufferStore *GetStore() const { return store.get(); }

private:
	std::unique_ptr<CGlBufferStore> store;
};

using CGlVertexBuffer = CGlBuffer<IGfxVertexBuffer, RTYPE_VERTEXBUFFER>;
using CGlIndexBuffer = CGlBuffer<IGfxIndexBuffer, RTYPE_INDEXBUFFER>;

class CGlVertexDeclaration : public IGfxVertexDeclaration
{
public:
	explicit CGlVertexDeclaration(std::vector<SVertexElement> elements) : elements(std::move(elements)) {}
	TGfxResult GetElements(SVertexElement *out, uint32_t *count) override;
	// Without the end marker.
	const std::vector<SVertexElement> &GetList() const { return elements; }

private:
	std::vector<SVertexElement> elements;
};

// Event queries are fences; occlusion queries count passed samples; the
// vertex-cache query answers at once with the size the backend assumes.
class CGlQuery : public IGfxQuery, public CGlDeviceChild
{
public:
	CGlQuery(CGlDevice *device, uint32_t type);
	~CGlQuery() override;
	uint32_t GetType() const override { return type; }
	uint32_t GetDataSize() const override;
	TGfxResult Issue(uint32_t issueFlags) override;
	TGfxResult GetData(void *data, uint32_t size, uint32_t getDataFlags) override;

protected:
	void DeleteGlObjects() override;

private:
	uint32_t type;
	GLuint query = 0;
	GLsync fence = nullptr;
	bool begun = false;
	bool ended = false;
};
} // namespace NGfxDevice::NGl
