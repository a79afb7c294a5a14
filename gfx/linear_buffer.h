#pragma once
// Linear geometry buffers: run-time geometry does not get a vertex buffer of
// its own. GetTriList hands out ranges of one large shared vertex buffer
// (Fibonacci blocks of a gathering cache) or triangle lists in main memory.
// A range used by the card in one of the last few frames (the lag) stays
// alive, so that it is not overwritten while the card may still read it; an
// allocation that finds only such ranges waits for the card ("stalls") and
// the buffer is emptied at the end of that frame.
#include <cstdint>

#include "gfx/geometry.h"
#include "gfx/gfx_buffers.h"
#include "gfx/resource_lifecycle.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"

namespace NGfx
{
class CLinearBuffer;

// A range of a linear buffer: vertices first vertex .. first vertex + count.
class CUserGeometry : public NCache::CFibElementBase<CUserGeometry>, public ILinearBuffer, public CGeometry
{
	OBJECT_NOCOPY_METHODS(CUserGeometry);

public:
	CUserGeometry() = default;
	explicit CUserGeometry(CLinearBuffer *buffer);
	~CUserGeometry() override;

	// ISomeBuffer / ILinearBuffer
	int32_t GetKind() override;
	void SetCount(int32_t count) override { vertexCount = count; }
	int32_t GetCount() override { return vertexCount; }
	int32_t GetCapacity() override { return capacity; }
	void *Lock() override;
	void Unlock() override;
	// CGeometry (Touch also the cache element's)
	bool Touch() override;
	void Bind() override;
	CLinearBuffer *GetBuffer() override;
	int32_t GetFirstVertex() override { return firstVertex; }
	int32_t GetVertexCount() override { return vertexCount; }

	void SetRange(int32_t first, int32_t rangeCapacity, int32_t count);
	int32_t GetLockCount() const { return lockCount; }

private:
	CPtr<CLinearBuffer> buffer;
	int32_t firstVertex = 0;
	int32_t capacity = 0;
	int32_t vertexCount = 0;
	int32_t lockCount = 0;
};

class CLinearBuffer : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CLinearBuffer);

public:
	CLinearBuffer() = default;
	// capacity in vertices (rounded up to a Fibonacci size); type a buffer type.
	CLinearBuffer(int32_t capacity, int32_t stride, int32_t kind, int32_t type);

	// count vertices; null when no block can hold them.
	CObj<CUserGeometry> Allocate(int32_t count);
	// Keeps the geometry alive through this frame and the lagging ones.
	void KeepAlive(CUserGeometry *geometry);
	// A range's pointer into the locked buffer (locked whole on first need).
	uint8_t *LockRange(int32_t firstVertex);
	void UnlockRange();
	// Once per resource frame step; true when the buffer stalled this frame
	// and was emptied (flag 0 only), so the card must be waited for.
	bool StepFrame(int flag);
	// Waits for the card: a lock of the whole buffer without flags, released at once.
	void WaitForCard();

	CVB *GetVertexBuffer() const { return vertexBuffer; }
	TLinearBufferCache *GetCache() const { return cache; }
	int32_t GetKind() const { return kind; }
	int32_t GetStride() const { return stride; }
	uint32_t GetLockFlags() const { return lockFlags; }
	bool IsDynamic() const { return dynamic; }
	bool HasStalled() const { return stalled; }
	bool KeepsLaggingFrames() const { return keepLaggingFrames; }
	// Frame records of the keep-alive ring and the geometry in the newest.
	int32_t GetKeptFrameCount() const { return int32_t(keepAlive.size()); }
	int32_t GetNewestKeptCount() const { return keepAlive.empty() ? 0 : int32_t(keepAlive.front().size()); }
	// Identity of the buffer for render contexts: unique over the run.
	int32_t GetIdentity() const { return identity; }

private:
	CObj<CVB> vertexBuffer;
	CObj<TLinearBufferCache> cache;
	int32_t kind = 0;
	int32_t stride = 0;
	uint32_t lockFlags = 0;
	bool dynamic = false;
	bool stalled = false;
	bool keepLaggingFrames = false;
	// Newest frame first, each the geometry used in that frame.
	nstl::list<nstl::vector<CObj<CUserGeometry>>> keepAlive;
	int32_t identity = 0;
};

// The source of run-time geometry: kind 100 a triangle list of count
// triangles; the vertex formats 4 and 5 count vertices of the linear buffer
// of (dynamic, kind). Null when that buffer does not exist or has no room.
CObj<ILinearBuffer> GetTriList(int32_t kind, int32_t count, bool dynamic);
// The linear buffer of a key (null when none).
CLinearBuffer *GetLinearBuffer(bool dynamic, int32_t kind);

// Vertices of the shared dynamic buffer: 786,432 requested, 832,040 made.
constexpr int32_t DYNAMIC_BUFFER_VERTICES = 0xC0000;
constexpr int32_t LINEAR_BUFFER_STRIDE = 32;

// --- Life cycle (hooked into the resources layer's, resource_lifecycle.h) ---
void RestoreLinearBuffers();
void ReleaseLinearBuffers();
bool StepLinearBuffers(int flag);
// The vertex buffer the geometry last bound to stream 0 is forgotten.
void ForgetStreamSource();
} // namespace NGfx
