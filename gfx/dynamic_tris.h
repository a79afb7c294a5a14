#pragma once
// Dynamic triangle batches: triangles are not drawn from per-object index
// buffers; their 16-bit index triples are copied into one dynamic index
// buffer. With 16-bit indices each copy is drawn at once. With 32-bit
// indices the base vertex is added into the indices, so triangles of many
// objects placed in the one shared vertex buffer are gathered and drawn by
// one call at the next flush. Only one of the two batches is used: the
// 16-bit one when the adapter's index range is small.
//
// The buffer is written with no-overwrite locks and restarted with a
// discarding lock once per frame or when it is full.
#include <cstdint>

#include "gfx/geometry.h"
#include "gfx/gfx_buffers.h"

namespace NGfx
{
// Primitive modes of a batch.
enum EBatchMode : int32_t
{
	BATCH_TRIANGLES = 0,
	BATCH_LINES = 1,
};

class CDynamicTrisIndices16
{
public:
	static constexpr int32_t BUFFER_BYTES = 65536;
	static constexpr int32_t TRIANGLE_BYTES = 6;
	// A batch that leaves fewer than this many triangles restarts the buffer.
	static constexpr int32_t MIN_ROOM = 2048;

	// Makes the index buffer; the first Add restarts it.
	void Init();
	void Release();
	// Copies n triples and draws them at once (in several draws when the buffer is full).
	void Add(const uint16_t *indices, int32_t n, int32_t baseVertex, int32_t vertexCount, int32_t mode);
	// The first Add after this discards the buffer.
	void Restart() { position = start = capacity; }

	int32_t GetPosition() const { return position; }
	int32_t GetStart() const { return start; }
	int32_t GetCapacity() const { return capacity; }
	CIB16 *GetIndexBuffer() const { return indexBuffer; }

private:
	void Draw(int32_t baseVertex, uint32_t smallest, uint32_t largest, int32_t mode);

	CObj<CIB16> indexBuffer;
	int32_t position = 0;
	int32_t capacity = 0;
	int32_t start = 0;
};

class CDynamicTrisIndices32
{
public:
	static constexpr int32_t BUFFER_BYTES = 65536;
	static constexpr int32_t TRIANGLE_BYTES = 12;
	static constexpr int32_t MIN_ROOM = 500;

	void Init();
	void Release();
	// Gathers n triples with the base vertex added; nothing is drawn until Flush.
	void Add(const uint16_t *indices, int32_t n, int32_t baseVertex, int32_t vertexCount, int32_t mode);
	// Draws what was gathered from the stream and state the caller set up.
	void Flush();
	void Restart() { position = start = capacity; }

	int32_t GetPosition() const { return position; }
	int32_t GetStart() const { return start; }
	int32_t GetCapacity() const { return capacity; }
	int32_t GetVertexRangeEnd() const { return vertexRangeEnd; }
	int32_t GetMode() const { return mode; }
	CIB32 *GetIndexBuffer() const { return indexBuffer; }

private:
	CObj<CIB32> indexBuffer;
	int32_t position = 0;
	int32_t capacity = 0;
	int32_t start = 0;
	// One past the highest vertex a gathered triangle may use.
	int32_t vertexRangeEnd = 0;
	int32_t mode = BATCH_TRIANGLES;
};

CDynamicTrisIndices16 &GetDynamicTris16();
CDynamicTrisIndices32 &GetDynamicTris32();

// True when the 32-bit batch is the one in use.
bool UsesWideIndices();
// Draws the gathered triangles of the 32-bit batch; the render contexts call
// it before they change device state.
void FlushDynamicTris();

// --- Life cycle (through the resources layer) ---
// The batch in use is made (the 32-bit one's buffer bound as the indices).
void InitDynamicTris();
void ReleaseDynamicTris();
// Once per frame step: both batches restart, the 32-bit one flushed first.
void StepDynamicTris();

// --- Draw routines ---
// A triangle list with the vertex offset added to the geometry's first
// vertex; the 16-bit path binds the geometry's stream itself.
void DrawTriList(CGeometry *geometry, CTriList *list, int32_t vertexOffset, int32_t vertexCount);
void DrawTriListWhole(CGeometry *geometry, CTriList *list);
// Index pairs; lines go in groups of three (a remainder of one or two is not drawn).
void DrawLineList(CGeometry *geometry, const uint16_t *pairs, int32_t lineCount);
// The ranges whose bit is set in the mask; neighbouring ranges with the same
// offset whose indices follow each other are drawn as one.
void DrawTriListRanges(CGeometry *geometry, const STriListRange *ranges, int32_t rangeCount, uint32_t mask);
} // namespace NGfx
