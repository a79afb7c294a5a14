#pragma once
// The recording device's resources. Pixels and buffer bytes live in main
// memory, allocated on first access so that probing video memory with big
// resources costs nothing. Each resource accounts itself with the device it
// came from (pool, bytes of video memory) and outlives it safely.
#include <memory>
#include <vector>

#include "platform/gfxdevice/gfx_resources.h"

namespace NGfxDevice
{
class CRecordingDevice;

// What the resources of one device share with it.
struct SRecordingCore
{
	CRecordingDevice *device = nullptr; // null once the device is gone
	uint64_t videoMemoryBytes = 0;
	uint64_t videoBytesUsed = 0;
	// Live default-pool resources the program made (the device's own back
	// buffer and depth surface not counted).
	int defaultPoolResources = 0;
	int liveResources = 0;
	int liveQueries = 0;
	bool lost = false;
	// Locks of static vertex buffers with LOCK_NOOVERWRITE fail (some drivers).
	bool staticNoOverwriteFails = false;

	bool CanReserve(uint64_t bytes) const { return videoBytesUsed + bytes <= videoMemoryBytes; }
};
using TRecordingCore = std::shared_ptr<SRecordingCore>;

// Registers a resource with the core for its lifetime.
class CResourceAccount
{
public:
	CResourceAccount(TRecordingCore core, uint32_t pool, uint64_t videoBytes, bool countAsProgramResource);
	~CResourceAccount();
	CResourceAccount(const CResourceAccount &) = delete;
	CResourceAccount &operator=(const CResourceAccount &) = delete;

	const TRecordingCore &GetCore() const { return core; }
	TGfxResult GetDevice(IGfxDevice **device) const;

private:
	TRecordingCore core;
	uint64_t videoBytes;
	bool counted;
};

// Video memory a default-pool resource of this many bytes takes.
uint64_t ChargedBytes(uint32_t pool, uint64_t bytes);

// One 2D image: a surface, a level of a texture or a face level of a cube.
class CRecordingImage
{
public:
	CRecordingImage(uint32_t format, uint32_t width, uint32_t height);

	uint32_t GetFormat() const { return format; }
	uint32_t GetWidth() const { return width; }
	uint32_t GetHeight() const { return height; }
	uint32_t GetPitch() const { return pitch; }
	uint64_t GetByteSize() const { return uint64_t(pitch) * rows; }
	// The bytes, allocated (zero) on first use.
	uint8_t *GetBits();
	const uint8_t *GetBits() const { return const_cast<CRecordingImage *>(this)->GetBits(); }
	bool IsAllocated() const { return !bits.empty(); }

	TGfxResult Lock(SLockedRect *locked, const SGfxRect *rect, uint32_t flags);
	TGfxResult Unlock();
	bool IsLocked() const { return locked; }
	const SGfxRect &GetLastLockRect() const { return lastLockRect; }
	uint32_t GetLastLockFlags() const { return lastLockFlags; }
	int GetLockCount() const { return lockCount; }

	// The texel at (x, y) as A8R8G8B8 (formats of 16 and 32 bits); 0 elsewhere.
	uint32_t ReadPixel(uint32_t x, uint32_t y) const;
	void WritePixel(uint32_t x, uint32_t y, uint32_t argb);
	// Fills a rectangle (null: all) with an A8R8G8B8 colour converted to the format.
	void Fill(const SGfxRect *rect, uint32_t argb);
	// Clamps a rectangle (null: all) to the image; false when it is empty or
	// does not lie inside.
	bool ResolveRect(const SGfxRect *rect, SGfxRect *out) const;

private:
	uint32_t format;
	uint32_t width;
	uint32_t height;
	uint32_t pitch;
	uint32_t rows;
	std::vector<uint8_t> bits;
	bool locked = false;
	SGfxRect lastLockRect;
	uint32_t lastLockFlags = 0;
	int lockCount = 0;
};
using TRecordingImage = std::shared_ptr<CRecordingImage>;

// Copies a rectangle between images of the same format (or the two 32-bit
// RGB formats); false when the rectangles do not fit.
bool CopyImageRect(const CRecordingImage &source, const SGfxRect &sourceRect, CRecordingImage &dest, int32_t destX, int32_t destY);

class CRecordingSurface : public IGfxSurface
{
public:
	// A surface of its own (account set) or one belonging to a container
	// (container set: it shares the container's reference count).
	CRecordingSurface(const SSurfaceDesc &desc, TRecordingImage image, std::unique_ptr<CResourceAccount> account, IGfxResource *container);

	uint32_t AddRef() override;
	uint32_t Release() override;
	uint32_t GetResourceType() const override { return RTYPE_SURFACE; }
	uint32_t GetPool() const override { return desc.pool; }
	TGfxResult GetDevice(IGfxDevice **device) override;
	TGfxResult GetDesc(SSurfaceDesc *out) override;
	TGfxResult LockRect(SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect() override;

	const SSurfaceDesc &Desc() const { return desc; }
	CRecordingImage &Image() { return *image; }
	const TRecordingImage &GetImage() const { return image; }
	IGfxResource *GetContainer() const { return container; }
	// Containers delete their surfaces with this.
	void DeleteAsChild() { delete this; }
	// Lockable: offscreen plain surfaces, lockable render targets and levels
	// of lockable textures.
	void SetLockable(bool value) { lockable = value; }

private:
	SSurfaceDesc desc;
	TRecordingImage image;
	std::unique_ptr<CResourceAccount> account;
	IGfxResource *container;
	bool lockable = true;
};

class CRecordingTexture : public IGfxTexture
{
public:
	CRecordingTexture(std::unique_ptr<CResourceAccount> account, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
	~CRecordingTexture() override;

	uint32_t GetResourceType() const override { return RTYPE_TEXTURE; }
	uint32_t GetPool() const override { return pool; }
	TGfxResult GetDevice(IGfxDevice **device) override { return account->GetDevice(device); }
	uint32_t GetLevelCount() override { return uint32_t(images.size()); }
	TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) override;
	TGfxResult GetSurfaceLevel(uint32_t level, IGfxSurface **surface) override;
	TGfxResult LockRect(uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect(uint32_t level) override;
	TGfxResult AddDirtyRect(const SGfxRect *rect) override;

	uint32_t GetUsage() const { return usage; }
	uint32_t GetFormat() const { return format; }
	CRecordingImage &Level(uint32_t level) { return *images[level]; }
	// Dirty rectangles added since the texture was made (whole texture: 0, 0, width, height).
	const std::vector<SGfxRect> &GetDirtyRects() const { return dirtyRects; }
	// The total bytes of all levels.
	static uint64_t ByteSize(uint32_t width, uint32_t height, uint32_t levels, uint32_t format);

private:
	SSurfaceDesc MakeLevelDesc(uint32_t level) const;

	std::unique_ptr<CResourceAccount> account;
	uint32_t usage;
	uint32_t format;
	uint32_t pool;
	std::vector<TRecordingImage> images;
	std::vector<CRecordingSurface *> surfaces;
	std::vector<SGfxRect> dirtyRects;
};

class CRecordingCubeTexture : public IGfxCubeTexture
{
public:
	CRecordingCubeTexture(std::unique_ptr<CResourceAccount> account, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
	~CRecordingCubeTexture() override;

	uint32_t GetResourceType() const override { return RTYPE_CUBETEXTURE; }
	uint32_t GetPool() const override { return pool; }
	TGfxResult GetDevice(IGfxDevice **device) override { return account->GetDevice(device); }
	uint32_t GetLevelCount() override { return levelCount; }
	TGfxResult GetLevelDesc(uint32_t level, SSurfaceDesc *desc) override;
	TGfxResult GetCubeMapSurface(uint32_t face, uint32_t level, IGfxSurface **surface) override;
	TGfxResult LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags) override;
	TGfxResult UnlockRect(uint32_t face, uint32_t level) override;
	TGfxResult AddDirtyRect(uint32_t face, const SGfxRect *rect) override;

	uint32_t GetUsage() const { return usage; }
	uint32_t GetFormat() const { return format; }
	CRecordingImage &Level(uint32_t face, uint32_t level) { return *images[face * levelCount + level]; }

private:
	SSurfaceDesc MakeLevelDesc(uint32_t level) const;

	std::unique_ptr<CResourceAccount> account;
	uint32_t edge;
	uint32_t levelCount;
	uint32_t usage;
	uint32_t format;
	uint32_t pool;
	std::vector<TRecordingImage> images;
	std::vector<CRecordingSurface *> surfaces;
};

// The bytes of a vertex or index buffer.
class CBufferStorage
{
public:
	CBufferStorage(const SBufferDesc &desc) : desc(desc) {}
	TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags);
	TGfxResult Unlock();
	const SBufferDesc &Desc() const { return desc; }
	uint8_t *GetBytes();
	int GetLockDepth() const { return lockDepth; }
	int GetLockCount() const { return lockCount; }
	uint32_t GetLastLockFlags() const { return lastLockFlags; }

private:
	SBufferDesc desc;
	std::vector<uint8_t> bytes;
	int lockDepth = 0;
	int lockCount = 0;
	uint32_t lastLockFlags = 0;
};

class CRecordingVertexBuffer : public IGfxVertexBuffer
{
public:
	CRecordingVertexBuffer(std::unique_ptr<CResourceAccount> account, const SBufferDesc &desc) : account(std::move(account)), storage(desc) {}
	uint32_t GetResourceType() const override { return RTYPE_VERTEXBUFFER; }
	uint32_t GetPool() const override { return storage.Desc().pool; }
	TGfxResult GetDevice(IGfxDevice **device) override { return account->GetDevice(device); }
	TGfxResult GetDesc(SBufferDesc *desc) override;
	TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags) override;
	TGfxResult Unlock() override { return storage.Unlock(); }
	CBufferStorage &Storage() { return storage; }

private:
	std::unique_ptr<CResourceAccount> account;
	CBufferStorage storage;
};

class CRecordingIndexBuffer : public IGfxIndexBuffer
{
public:
	CRecordingIndexBuffer(std::unique_ptr<CResourceAccount> account, const SBufferDesc &desc) : account(std::move(account)), storage(desc) {}
	uint32_t GetResourceType() const override { return RTYPE_INDEXBUFFER; }
	uint32_t GetPool() const override { return storage.Desc().pool; }
	TGfxResult GetDevice(IGfxDevice **device) override { return account->GetDevice(device); }
	TGfxResult GetDesc(SBufferDesc *desc) override;
	TGfxResult Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags) override { return storage.Lock(offset, size, data, flags); }
	TGfxResult Unlock() override { return storage.Unlock(); }
	CBufferStorage &Storage() { return storage; }

private:
	std::unique_ptr<CResourceAccount> account;
	CBufferStorage storage;
};

class CRecordingVertexDeclaration : public IGfxVertexDeclaration
{
public:
	explicit CRecordingVertexDeclaration(std::vector<SVertexElement> elements) : elements(std::move(elements)) {}
	TGfxResult GetElements(SVertexElement *out, uint32_t *count) override;
	const std::vector<SVertexElement> &Elements() const { return elements; }

private:
	// The end marker included.
	std::vector<SVertexElement> elements;
};

class CRecordingVertexShader : public IGfxVertexShader
{
public:
	CRecordingVertexShader(uint32_t number, uint32_t version) : number(number), version(version) {}
	uint32_t GetNumber() const override { return number; }
	uint32_t GetVersion() const override { return version; }

private:
	uint32_t number;
	uint32_t version;
};

class CRecordingPixelShader : public IGfxPixelShader
{
public:
	CRecordingPixelShader(uint32_t number, uint32_t version) : number(number), version(version) {}
	uint32_t GetNumber() const override { return number; }
	uint32_t GetVersion() const override { return version; }

private:
	uint32_t number;
	uint32_t version;
};

class CRecordingQuery : public IGfxQuery
{
public:
	CRecordingQuery(TRecordingCore core, uint32_t type, uint32_t pollsBeforeReady, uint32_t vertexCacheSize);
	~CRecordingQuery() override;
	uint32_t GetType() const override { return type; }
	uint32_t GetDataSize() const override;
	TGfxResult Issue(uint32_t issueFlags) override;
	TGfxResult GetData(void *data, uint32_t size, uint32_t getDataFlags) override;

	// Occlusion: samples counted while the query is open.
	void AddSamples(uint32_t samples);
	bool IsOpen() const { return open; }
	int GetIssueCount() const { return issues; }
	int GetPollCount() const { return polls; }

private:
	TRecordingCore core;
	uint32_t type;
	uint32_t pollsBeforeReady;
	uint32_t vertexCacheSize;
	uint32_t pollsLeft = 0;
	uint32_t samples = 0;
	bool open = false;
	bool issued = false;
	int issues = 0;
	int polls = 0;
};
} // namespace NGfxDevice
