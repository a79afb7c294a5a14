#pragma once
// The layer's device vertex and index buffers. Vertex buffers stay locked
// between uses and are unlocked all together just before something is drawn
// (UnlockAllBuffers); a new vertex buffer starts locked.
#include <cstdint>

#include "misc/object_base.h"
#include "platform/gfxdevice/gfx_device_layer.h"

namespace NGfx
{
// Buffer types: usage and pool of a vertex or index buffer.
enum EBufferType : int32_t
{
	BUFFER_STATIC = 0,   // write-only, default pool
	BUFFER_DYNAMIC = 1,  // write-only dynamic, default pool
	BUFFER_SOFTWARE = 2, // write-only dynamic software-processed, system memory
	// Any other value: usage 0, default pool.
};
uint32_t GetBufferUsage(int32_t type);
uint32_t GetBufferPool(int32_t type);

// What UnlockAllBuffers can unlock.
class CLockable
{
public:
	virtual void Unlock() = 0;

protected:
	~CLockable() = default;
};

// A device vertex buffer; made locked (whole, dynamic ones discarding).
class CVB : public CObjectBase, public CLockable
{
	OBJECT_NOCOPY_METHODS(CVB);

public:
	CVB() = default;
	CVB(int32_t size, int32_t type);

	// Locks the whole buffer with the flags unless it is locked; the pointer
	// (null when the buffer could not be made or locked).
	uint8_t *Lock(uint32_t flags);
	void Unlock() override;
	NGfxDevice::IGfxVertexBuffer *GetBuffer() const { return buffer.Get(); }
	uint8_t *GetLockedPointer() const { return locked; }
	int32_t GetSize() const { return size; }
	// Locks held by the users of ranges of the buffer.
	int32_t lockCount = 0;

private:
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxVertexBuffer> buffer;
	uint8_t *locked = nullptr;
	int32_t size = 0;
};

// A device index buffer of 16-bit (101) or 32-bit (102) indices.
template <uint32_t FORMAT> class CIBFast : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CIBFast);

public:
	static constexpr uint32_t INDEX_BYTES = FORMAT == NGfxDevice::FMT_INDEX32 ? 4 : 2;

	CIBFast() = default;
	CIBFast(int32_t size, int32_t type);

	// Locks the whole buffer; null when it has no device buffer.
	uint8_t *Lock(uint32_t flags);
	void Unlock();
	NGfxDevice::IGfxIndexBuffer *GetBuffer() const { return buffer.Get(); }
	int32_t GetSize() const { return size; }

private:
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxIndexBuffer> buffer;
	uint8_t *locked = nullptr;
	int32_t size = 0;
};
using CIB16 = CIBFast<NGfxDevice::FMT_INDEX16>;
using CIB32 = CIBFast<NGfxDevice::FMT_INDEX32>;

// --- The vertex-buffer list ---
// Lists a buffer for UnlockAllBuffers (a plain reference: the list never
// keeps one alive).
void AddToVertexBufferList(CVB *buffer);
void ClearVertexBufferList();
int32_t GetVertexBufferListSize();
// Set whenever a listed buffer is locked.
void MarkBuffersLocked();
bool AreBuffersLocked();
// Drops destroyed buffers from the list, unlocks every other one and clears
// the buffers-locked flag.
void UnlockAllBuffers();
} // namespace NGfx
