/*
 * Hands out ranges of a shared vertex buffer and keeps a range from being reused while the card
 * may still read it. GetTriList picks the linear buffer, whose Allocate finds a block in the
 * cache, waits for the card if the block was used too recently, and wraps it in a CUserGeometry.
 * Geometries count their locks in the shared vertex buffer, while the device lock itself lasts
 * until UnlockAllBuffers. StepFrame ages the cache and drops old keep-alive records. A static
 * registration object connects restoring, releasing and stepping to the resources layer.
 */
#include "gfx/linear_buffer.h"

#include "gfx/dynamic_tris.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/texture.h"
#include "gfx/tri_list.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/pair.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
using TGeometryKey = nstl::pair<int32_t, int32_t>;

struct SGeometryModule
{
	// (dynamic flag, vertex format kind) -> the linear buffer.
	nstl::hash_map<TGeometryKey, CObj<CLinearBuffer>> buffers{10};
	// The vertex buffer bound to stream 0 by the last geometry Bind.
	TGfxPtr<IGfxVertexBuffer> streamSource;
	// Not reset on release, so a buffer made after a device reset gets a different identity from
	// its predecessor.
	int32_t nextIdentity = 1;
};

SGeometryModule &GetGeometryModule()
{
	static SGeometryModule module;
	return module;
}

// A stalled allocation runs this many frame steps before it looks again.
constexpr int STALL_FRAME_STEPS = 5;
// The probe that holds video memory while the linear buffer is made.
constexpr uint32_t PROBE_FIRST_BYTES = 16u << 20;
constexpr uint32_t PROBE_STEP_BYTES = 2u << 20;
constexpr uint32_t PROBE_LAST_BYTES = 4u << 20;
// Room for the geometry of a frame beyond the last frame's.
constexpr size_t FRAME_RECORD_GROWTH = 64;
constexpr size_t FIRST_FRAME_RECORD = 10;

bool IsDynamicType(int32_t type)
{
	return type == BUFFER_DYNAMIC || type == BUFFER_SOFTWARE;
}

// With hardware vertex processing a big buffer is held while the linear
// buffer is made: as large as the card gives, from 16 MB down to 6 MB.
TGfxPtr<IGfxVertexBuffer> MakeProbeBuffer()
{
	TGfxPtr<IGfxVertexBuffer> probe;
	IGfxDevice *device = GetDevice();
	if (device == nullptr || !GetCapabilities().hardwareVertexProcessing)
		return probe;
	for (uint32_t size = PROBE_FIRST_BYTES; size > PROBE_LAST_BYTES; size -= PROBE_STEP_BYTES)
	{
		if (device->CreateVertexBuffer(size, USAGE_WRITEONLY, 0, POOL_DEFAULT, probe.GetAddressForWrite()) == GFX_OK)
			break;
	}
	return probe;
}

// The buffer side of the resources layer's life cycle.
void StepBatches(bool fullFlush)
{
	StepDynamicTris();
	if (!fullFlush)
		return;
	SGeometryModule &module = GetGeometryModule();
	auto first = module.buffers.begin();
	if (first != module.buffers.end() && IsValid(first->second))
		first->second->WaitForCard();
}

nstl::vector<SLinearBufferInfo> ListLinearBuffers()
{
	nstl::vector<SLinearBufferInfo> infos;
	for (auto it = GetGeometryModule().buffers.begin(); it != GetGeometryModule().buffers.end(); ++it)
	{
		if (!IsValid(it->second))
			continue;
		SLinearBufferInfo info;
		info.vertexFormatKind = it->first.second;
		info.dynamic = it->first.first != 0;
		info.stalled = it->second->HasStalled();
		info.cache = it->second->GetCache();
		infos.push_back(info);
	}
	return infos;
}

void RestoreBuffers()
{
	RestoreLinearBuffers();
	InitDynamicTris();
}

void ReleaseBuffers()
{
	ClearVertexBufferList();
	ReleaseDynamicTris();
	ReleaseLinearBuffers();
}

struct SLifecycleRegistration
{
	SLifecycleRegistration()
	{
		SBufferLifecycle hooks;
		hooks.unlockAllBuffers = &UnlockAllBuffers;
		hooks.releaseBuffers = &ReleaseBuffers;
		hooks.restoreBuffers = &RestoreBuffers;
		hooks.stepLinearBuffers = &StepLinearBuffers;
		hooks.stepBatches = &StepBatches;
		hooks.getLinearBuffers = &ListLinearBuffers;
		SetBufferLifecycle(hooks);
	}
} lifecycleRegistration;
} // namespace

// --- CUserGeometry ---

CUserGeometry::CUserGeometry(CLinearBuffer *owner) : buffer(owner)
{
}

CUserGeometry::~CUserGeometry()
{
	// Gives back locks still held, or the shared count would stay raised after this geometry is
	// gone.
	if (IsValid(buffer) && buffer->GetVertexBuffer() != nullptr)
		buffer->GetVertexBuffer()->lockCount -= lockCount;
	lockCount = 0;
}

int32_t CUserGeometry::GetKind()
{
	return IsValid(buffer) ? buffer->GetKind() : 0;
}

void *CUserGeometry::Lock()
{
	if (!IsValid(buffer))
		return nullptr;
	// LockRange raises the shared count even if the device lock fails, so the geometry's own count
	// goes up for a null pointer too.
	uint8_t *data = buffer->LockRange(firstVertex);
	++lockCount;
	return data;
}

// Lowers the counts only; the device buffer stays locked, so pointers into other ranges remain
// usable until UnlockAllBuffers.
void CUserGeometry::Unlock()
{
	if (lockCount <= 0)
		return;
	--lockCount;
	if (IsValid(buffer))
		buffer->UnlockRange();
}

bool CUserGeometry::Touch()
{
	const bool restamped = NCache::CFibElementBase<CUserGeometry>::Touch();
	if (restamped && IsValid(buffer))
		buffer->KeepAlive(this);
	return restamped;
}

void CUserGeometry::Bind()
{
	if (!IsValid(buffer) || buffer->GetVertexBuffer() == nullptr)
		return;
	IGfxVertexBuffer *vertices = buffer->GetVertexBuffer()->GetBuffer();
	SGeometryModule &module = GetGeometryModule();
	IGfxDevice *device = GetDevice();
	// Skipping the buffer bound last is right only while nothing else changes stream 0;
	// ForgetStreamSource makes the next Bind set it again.
	if (vertices == module.streamSource.Get() || device == nullptr)
		return;
	module.streamSource = vertices;
	device->SetStreamSource(0, vertices, 0, uint32_t(buffer->GetStride()));
}

CLinearBuffer *CUserGeometry::GetBuffer()
{
	return IsValid(buffer) ? buffer.GetPtr() : nullptr;
}

void CUserGeometry::SetRange(int32_t first, int32_t rangeCapacity, int32_t count)
{
	firstVertex = first;
	capacity = rangeCapacity;
	vertexCount = count;
}

// --- CLinearBuffer ---

CLinearBuffer::CLinearBuffer(int32_t capacity, int32_t vertexStride, int32_t vertexKind, int32_t type)
	: kind(vertexKind), stride(vertexStride), dynamic(IsDynamicType(type)), identity(GetGeometryModule().nextIdentity++)
{
	// KeepAlive adds to the front record and does nothing if there is none, so one must exist
	// before the first StepFrame.
	keepAlive.push_front(nstl::vector<CObj<CUserGeometry>>());
	const int32_t k = NCache::CFibElement::GetClassFor(capacity);
	// The device buffer and the cache root use the same class size, so block offsets, counted in
	// vertices, fall inside the buffer.
	vertexBuffer = new CVB(NCache::CFibElement::GetSize(k) * stride, type);
	AddToVertexBufferList(vertexBuffer);
	cache = new TLinearBufferCache(GetResourceFrame());
	cache->AddRoot({k});
	const bool noOverwrite = dynamic || CanLockStaticNoOverwrite();
	// No-overwrite promises the driver that ranges in use are left alone, so the records of
	// lagging frames have to be kept; a plain lock waits for the card instead.
	lockFlags = noOverwrite ? uint32_t(LOCK_NOOVERWRITE) : 0u;
	keepLaggingFrames = noOverwrite;
}

CObj<CUserGeometry> CLinearBuffer::Allocate(int32_t count)
{
	if (!cache || count <= 0)
		return nullptr;
	const int32_t k = NCache::CFibElement::GetClassFor(count);
	if (NCache::CFibElement::GetSize(k) < count)
		return nullptr;
	TLinearBufferCache::SFound found;
	if (!cache->FindPlace({k}, &found))
		return nullptr;
	// A block the card may still read (used in one of the last lag frames)
	// is taken only after waiting for the card. Free blocks (frame 0) never wait.
	const int64_t lastSafe = int64_t(cache->GetCurrentFrame()) - GetLag();
	// With a lag of 2 at frame 10 the bound is 8: a block stamped 8, 9 or 10 waits, one stamped 7
	// is taken at once. At frame 1 the bound is -1, which the signed type can hold.
	if (found.frame != 0 && int64_t(found.frame) >= lastSafe)
	{
		stalled = true;
		FlushDynamicTris();
		for (int step = 0; step < STALL_FRAME_STEPS; ++step)
			StepLayerResources(1);
		WaitForCard();
		// The search is repeated because the first result predates the frame steps and may no
		// longer match the cache.
		if (!cache->FindPlace({k}, &found))
			return nullptr;
	}
	CObj<CUserGeometry> geometry = new CUserGeometry(this);
	const NCache::CFibElement block = cache->Place(geometry, found);
	geometry->SetRange(block.offset, NCache::CFibElement::GetSize(block.k), count);
	KeepAlive(geometry);
	return geometry;
}

void CLinearBuffer::KeepAlive(CUserGeometry *geometry)
{
	if (!keepAlive.empty() && geometry != nullptr)
		keepAlive.front().push_back(CObj<CUserGeometry>(geometry));
}

uint8_t *CLinearBuffer::LockRange(int32_t firstVertex)
{
	if (!vertexBuffer)
		return nullptr;
	++vertexBuffer->lockCount;
	uint8_t *data = vertexBuffer->Lock(lockFlags);
	return data != nullptr ? data + size_t(stride) * size_t(firstVertex) : nullptr;
}

void CLinearBuffer::UnlockRange()
{
	if (vertexBuffer && vertexBuffer->lockCount > 0)
		--vertexBuffer->lockCount;
}

bool CLinearBuffer::StepFrame(int flag)
{
	if (cache)
		cache->StepFrame();
	const size_t reserve = keepAlive.empty() ? FIRST_FRAME_RECORD : keepAlive.front().size() + FRAME_RECORD_GROWTH;
	keepAlive.push_front(nstl::vector<CObj<CUserGeometry>>());
	keepAlive.front().reserve(reserve);
	// With a lag of 2 three records stay: the new frame and the two before it. Otherwise only the
	// new one stays. Dropping a record releases its references to the geometries.
	const size_t keep = keepLaggingFrames ? size_t(GetLag()) + 1 : 1;
	while (keepAlive.size() > keep)
		keepAlive.pop_back();
	bool fullFlush = false;
	// A step with another flag value leaves the stall pending, so the cache is cleared at the next
	// step with flag 0.
	if (flag == 0)
	{
		if (stalled && cache)
		{
			cache->Clear();
			fullFlush = true;
		}
		stalled = false;
	}
	return fullFlush;
}

void CLinearBuffer::WaitForCard()
{
	if (!vertexBuffer || vertexBuffer->GetBuffer() == nullptr)
		return;
	// The range users' pointers end here as at every draw.
	UnlockAllBuffers();
	// Covers a buffer that is no longer listed, for example after ReleaseBuffers has cleared the
	// list.
	vertexBuffer->Unlock();
	void *data = nullptr;
	IGfxVertexBuffer *buffer = vertexBuffer->GetBuffer();
	// Locks the device buffer directly, leaving CVB's own pointer null. Flags of 0 make the lock
	// wait until the card has finished with the buffer.
	if (buffer->Lock(0, 0, &data, 0) == GFX_OK)
		buffer->Unlock();
}

// --- The geometry map ---

CObj<ILinearBuffer> GetTriList(int32_t kind, int32_t count, bool dynamic)
{
	if (kind == BUFFER_KIND_TRI_LIST)
		return CObj<ILinearBuffer>(new CTriListCore(count));
	CLinearBuffer *buffer = GetLinearBuffer(dynamic, kind);
	if (buffer == nullptr)
		return nullptr;
	return CObj<ILinearBuffer>(buffer->Allocate(count));
}

CLinearBuffer *GetLinearBuffer(bool dynamic, int32_t kind)
{
	SGeometryModule &module = GetGeometryModule();
	auto it = module.buffers.find(TGeometryKey(dynamic ? 1 : 0, kind));
	// RestoreLinearBuffers fills only dynamic keys, so a request with dynamic false gives null, as
	// does a vertex kind not made at restoration.
	if (it == module.buffers.end() || !IsValid(it->second))
		return nullptr;
	return it->second;
}

void RestoreLinearBuffers()
{
	const int32_t kind = IsFixedFunctionOnly() ? BUFFER_KIND_T2C1 : BUFFER_KIND_FULL;
	TGfxPtr<IGfxVertexBuffer> probe = MakeProbeBuffer();
	// The probe is still held here, so its video memory is taken while this buffer is placed and
	// becomes free again afterwards.
	GetGeometryModule().buffers[TGeometryKey(1, kind)] = new CLinearBuffer(DYNAMIC_BUFFER_VERTICES, LINEAR_BUFFER_STRIDE, kind, BUFFER_DYNAMIC);
	probe.Reset();
}

void ReleaseLinearBuffers()
{
	SGeometryModule &module = GetGeometryModule();
	module.buffers.clear();
	// This reference would otherwise keep the device buffer alive past the release, and
	// default-pool buffers must be gone before a device reset.
	module.streamSource.Reset();
}

bool StepLinearBuffers(int flag)
{
	bool fullFlush = false;
	SGeometryModule &module = GetGeometryModule();
	for (auto it = module.buffers.begin(); it != module.buffers.end(); ++it)
	{
		if (IsValid(it->second) && it->second->StepFrame(flag))
			fullFlush = true;
	}
	return fullFlush;
}

void ForgetStreamSource()
{
	GetGeometryModule().streamSource.Reset();
}
} // namespace NGfx
