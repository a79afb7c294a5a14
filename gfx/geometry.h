#pragma once
// What run-time geometry looks like to its users: buffers from GetTriList
// (linear_buffer.h) are either vertices in a range of a shared vertex buffer
// (CGeometry) or triangle lists of 16-bit index triples in main memory
// (CTriList). Users lock a buffer, write it, unlock it and draw it through a
// render context.
#include <cstdint>

#include "misc/object_base.h"

namespace NGfx
{
// Buffer kinds: the two vertex formats of the linear buffers and the
// triangle list.
enum ESomeBufferKind : int32_t
{
	BUFFER_KIND_T2C1 = 4,
	BUFFER_KIND_FULL = 5,
	BUFFER_KIND_TRI_LIST = 100,
};

class ISomeBuffer : public virtual CObjectBase
{
public:
	virtual int32_t GetKind() = 0;
	// How many elements (vertices or triangles) are in use; at most the capacity.
	virtual void SetCount(int32_t count) = 0;
	virtual int32_t GetCount() = 0;
	virtual int32_t GetCapacity() = 0;
};

class ILinearBuffer : public ISomeBuffer
{
public:
	// The first element's bytes; valid until the next draw.
	virtual void *Lock() = 0;
	virtual void Unlock() = 0;
};

class CLinearBuffer;

// Vertices drawn from a range of a linear buffer.
class CGeometry : public virtual CObjectBase
{
public:
	// Marks the range used in this frame (it then stays alive for the frames
	// the card may still read it); true when its block was restamped.
	virtual bool Touch() = 0;
	// Makes the range's vertex buffer stream 0.
	virtual void Bind() = 0;
	virtual CLinearBuffer *GetBuffer() = 0;
	virtual int32_t GetFirstVertex() = 0;
	virtual int32_t GetVertexCount() = 0;
	// The vertex format (4 or 5).
	virtual int32_t GetKind() = 0;
};

class CTriListWrapper;

// Index triples (3 x uint16 per triangle).
class CTriList : public virtual CObjectBase
{
public:
	virtual const uint16_t *GetIndexData() = 0;
	virtual int32_t GetTriCount() = 0;
	virtual void NoOperation() {}
	// A view of the first count triangles of the list.
	virtual CObj<CTriListWrapper> MakeWrapper(int32_t count) = 0;
};

// A run of triangles of a list drawn with a vertex offset into the geometry.
struct STriListRange
{
	const uint16_t *indices = nullptr;
	int32_t triCount = 0;
	int32_t vertexOffset = 0;
	int32_t reserved = 0;
};
} // namespace NGfx
