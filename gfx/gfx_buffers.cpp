/*
 * Wraps device vertex and index buffers and tracks which vertex buffers are locked. A CVB locks
 * itself on creation and keeps the mapped pointer until Unlock, while a CIBFast is locked and
 * unlocked once, so it starts out unlocked. CVB::Lock raises a shared flag; UnlockAllBuffers walks
 * the list, unlocks the buffers in it and lowers the flag. The constructor does not list the
 * buffer, so its creator has to call AddToVertexBufferList.
 */
#include "gfx/gfx_buffers.h"

#include "gfx/gfx_device.h"
#include "misc/nstl/list.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
struct SVertexBufferList
{
	nstl::list<CPtr<CVB>> buffers;
	bool locked = false;
};

// Built on first use, so it is ready even for callers that run during static initialization.
SVertexBufferList &GetList()
{
	static SVertexBufferList list;
	return list;
}

// New buffers are locked (vertex) or primed (index) whole: dynamic ones
// discarding their contents.
uint32_t GetFirstLockFlags(int32_t type)
{
	return type == BUFFER_DYNAMIC ? uint32_t(LOCK_DISCARD) : 0u;
}
} // namespace

uint32_t GetBufferUsage(int32_t type)
{
	switch (type)
	{
	case BUFFER_STATIC:
		return USAGE_WRITEONLY;
	case BUFFER_DYNAMIC:
		return USAGE_WRITEONLY | USAGE_DYNAMIC;
	case BUFFER_SOFTWARE:
		return USAGE_WRITEONLY | USAGE_DYNAMIC | USAGE_SOFTWAREPROCESSING;
	default:
		return 0;
	}
}

uint32_t GetBufferPool(int32_t type)
{
	return type == BUFFER_SOFTWARE ? uint32_t(POOL_SYSTEMMEM) : uint32_t(POOL_DEFAULT);
}

// --- CVB ---

CVB::CVB(int32_t bufferSize, int32_t type) : size(bufferSize)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr || bufferSize <= 0)
	{
		MarkResourceCreationFailed();
		return;
	}
	const TGfxResult result = device->CreateVertexBuffer(uint32_t(bufferSize), GetBufferUsage(type), 0, GetBufferPool(type), buffer.GetAddressForWrite());
	if (result != GFX_OK)
	{
		ReportResult(result, "CreateVertexBuffer failed with SIZE: %d USAGE: %d", bufferSize, type);
		MarkResourceCreationFailed();
		return;
	}
	// If another creation has already failed in this restoration, the buffer stays unlocked until
	// someone calls Lock.
	if (IsResourceCreationSucceeding())
		Lock(GetFirstLockFlags(type));
}

// While the buffer is locked, a second call returns the same pointer and ignores its flags, so the
// flags of the first lock hold until Unlock.
uint8_t *CVB::Lock(uint32_t flags)
{
	if (locked == nullptr && buffer)
	{
		void *data = nullptr;
		if (buffer->Lock(0, 0, &data, flags) == GFX_OK)
		{
			locked = static_cast<uint8_t *>(data);
			MarkBuffersLocked();
		}
	}
	return locked;
}

void CVB::Unlock()
{
	if (locked == nullptr)
		return;
	buffer->Unlock();
	locked = nullptr;
}

// --- CIBFast ---

template <uint32_t FORMAT> CIBFast<FORMAT>::CIBFast(int32_t bufferSize, int32_t type) : size(bufferSize)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr || bufferSize <= 0)
	{
		MarkResourceCreationFailed();
		return;
	}
	const TGfxResult result = device->CreateIndexBuffer(uint32_t(bufferSize), GetBufferUsage(type), FORMAT, GetBufferPool(type), buffer.GetAddressForWrite());
	if (result != GFX_OK)
	{
		ReportResult(result, "CreateIndexBuffer failed with SIZE: %d FORMAT: %d USAGE: %d", bufferSize, int32_t(FORMAT), type);
		MarkResourceCreationFailed();
		return;
	}
	if (IsResourceCreationSucceeding() && Lock(GetFirstLockFlags(type)) != nullptr)
		Unlock();
}

// Does not raise the shared flag: index buffers are not in the list, so whoever locks one has to
// unlock it too.
template <uint32_t FORMAT> uint8_t *CIBFast<FORMAT>::Lock(uint32_t flags)
{
	if (locked == nullptr && buffer)
	{
		void *data = nullptr;
		if (buffer->Lock(0, 0, &data, flags) == GFX_OK)
			locked = static_cast<uint8_t *>(data);
	}
	return locked;
}

template <uint32_t FORMAT> void CIBFast<FORMAT>::Unlock()
{
	if (locked == nullptr)
		return;
	buffer->Unlock();
	locked = nullptr;
}

template class CIBFast<FMT_INDEX16>;
template class CIBFast<FMT_INDEX32>;

// --- The vertex-buffer list ---

void AddToVertexBufferList(CVB *buffer)
{
	if (buffer != nullptr)
		GetList().buffers.push_back(CPtr<CVB>(buffer));
}

void ClearVertexBufferList()
{
	GetList().buffers.clear();
}

int32_t GetVertexBufferListSize()
{
	return int32_t(GetList().buffers.size());
}

void MarkBuffersLocked()
{
	GetList().locked = true;
}

bool AreBuffersLocked()
{
	return GetList().locked;
}

void UnlockAllBuffers()
{
	SVertexBufferList &list = GetList();
	// Destroyed buffers go first, because the loop calls through each remaining pointer.
	EraseDestroyedObjects(list.buffers);
	for (CPtr<CVB> &buffer : list.buffers)
		buffer->Unlock();
	list.locked = false;
}
} // namespace NGfx
