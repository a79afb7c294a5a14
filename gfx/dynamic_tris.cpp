/*
 * Streams triangle and line indices through a dynamic index buffer, in one of two ways chosen by
 * the adapter's index range. The 16-bit batch copies indices and draws them at once with a base
 * vertex. The 32-bit batch adds the base vertex to each index and gathers triangles of several
 * geometries until a flush, so state changes must call FlushDynamicTris first. Both fill the
 * buffer from start to end, count in triangles of three indices, and begin again with a discarding
 * lock when it is full.
 */
#include "gfx/dynamic_tris.h"

#include <cstring>

#include "gfx/device_objects.h"
#include "gfx/gfx_device.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// Whole triangles, an even number of them, so that rounding a position up
// to even never passes the end.
int32_t CapacityOf(int32_t bufferBytes, int32_t triangleBytes)
{
	// A 103-byte buffer with 6-byte triangles has room for 17, which is cut to 16.
	return (bufferBytes / triangleBytes) & ~1;
}

int32_t RoundUpToEven(int32_t n)
{
	return (n + 1) & ~1;
}

// Drawing reads the buffers, so locks still held on them are ended before a draw call.
void UnlockBuffersWhenNeeded()
{
	if (AreBuffersLocked())
		UnlockAllBuffers();
}
} // namespace

// --- 16-bit batch ---

void CDynamicTrisIndices16::Init()
{
	indexBuffer = new CIB16(BUFFER_BYTES, BUFFER_DYNAMIC);
	capacity = CapacityOf(BUFFER_BYTES, TRIANGLE_BYTES);
	// The empty buffer is marked as full, so the first Add takes the wrap branch and locks with
	// discard.
	position = start = capacity;
}

void CDynamicTrisIndices16::Release()
{
	indexBuffer = nullptr;
	// With a capacity of 0, Add returns at once until Init is called again.
	position = start = capacity = 0;
}

void CDynamicTrisIndices16::Add(const uint16_t *indices, int32_t n, int32_t baseVertex, int32_t, int32_t drawMode)
{
	if (indices == nullptr || capacity <= 0)
		return;
	while (n > 0)
	{
		// Takes as many triangles as fit. With a capacity of 1000, position 990 and 30 triangles,
		// the first pass writes 10 and the second starts at 0 with the other 20.
		int32_t k = capacity - position < n ? capacity - position : n;
		// No-overwrite promises to leave alone the parts the device may still be reading, which
		// holds because position only moves forward until a discard.
		uint32_t flags = LOCK_NOOVERWRITE;
		if (k <= 0)
		{
			position = start = 0;
			flags = LOCK_DISCARD;
			k = capacity < n ? capacity : n;
		}
		// The device is told which vertices a draw uses, so the range is found for each piece and
		// not for the whole call.
		uint32_t smallest = 0xFFFFFFFFu;
		uint32_t largest = 0;
		for (int32_t i = 0; i < k * 3; ++i)
		{
			if (indices[i] < smallest)
				smallest = indices[i];
			if (indices[i] > largest)
				largest = indices[i];
		}
		if (uint8_t *data = indexBuffer->Lock(flags))
		{
			std::memcpy(data + size_t(position) * TRIANGLE_BYTES, indices, size_t(k) * TRIANGLE_BYTES);
			indexBuffer->Unlock();
		}
		position += k;
		Draw(baseVertex, smallest, largest, drawMode);
		n -= k;
		indices += k * 3;
	}
}

void CDynamicTrisIndices16::Draw(int32_t baseVertex, uint32_t smallest, uint32_t largest, int32_t drawMode)
{
	UnlockBuffersWhenNeeded();
	// Add draws after each copy and start moves up at the end of each draw, so this is just the
	// piece added last.
	const int32_t t = position - start;
	IGfxDevice *device = GetDevice();
	if (t > 0 && device != nullptr)
	{
		// Both ends count: indices from 4 to 9 cover 6 vertices.
		const uint32_t vertexCount = largest - smallest + 1;
		device->SetIndices(indexBuffer->GetBuffer());
		if (drawMode == BATCH_TRIANGLES)
		{
			device->DrawIndexedPrimitive(PT_TRIANGLELIST, baseVertex, smallest, vertexCount, uint32_t(start) * 3, uint32_t(t));
			GetDrawnVertexCount() += 3 * t + int32_t(vertexCount);
			GetDrawnTriangleCount() += 2 * t;
		}
		else
		{
			// Lines use the same triples: two triples are six indices and make 3 x 2 / 2 = 3
			// lines.
			device->DrawIndexedPrimitive(PT_LINELIST, baseVertex, smallest, vertexCount, uint32_t(start) * 3, uint32_t(3 * t / 2));
			GetDrawnVertexCount() += 3 * t + int32_t(vertexCount);
			GetDrawnTriangleCount() += 3 * t / 2 + t;
		}
	}
	position = RoundUpToEven(position);
	// When fewer than MIN_ROOM triangles are left, the buffer counts as full and the next Add
	// starts over, which avoids tiny pieces at the end.
	if (capacity - position < MIN_ROOM)
		position = capacity;
	start = position;
}

// --- 32-bit batch ---

void CDynamicTrisIndices32::Init()
{
	indexBuffer = new CIB32(BUFFER_BYTES, BUFFER_DYNAMIC);
	capacity = CapacityOf(BUFFER_BYTES, TRIANGLE_BYTES);
	position = start = capacity;
	vertexRangeEnd = 0;
	mode = BATCH_TRIANGLES;
}

void CDynamicTrisIndices32::Release()
{
	indexBuffer = nullptr;
	position = start = capacity = 0;
	vertexRangeEnd = 0;
}

void CDynamicTrisIndices32::Add(const uint16_t *indices, int32_t n, int32_t baseVertex, int32_t vertexCount, int32_t drawMode)
{
	if (indices == nullptr || capacity <= 0)
		return;
	// One draw call has one primitive type, so what was gathered in the former mode is drawn
	// first. This comes before the range update, since Flush sets the range to 0.
	if (drawMode != mode)
	{
		Flush();
		mode = drawMode;
	}
	// Keeps the highest vertex end of all gathered pieces: 50 vertices from 1000 and 100 from 2000
	// give 2100.
	if (baseVertex + vertexCount > vertexRangeEnd)
		vertexRangeEnd = baseVertex + vertexCount;
	while (n > 0)
	{
		int32_t k = capacity - position < n ? capacity - position : n;
		uint32_t flags = LOCK_NOOVERWRITE;
		if (k <= 0)
		{
			// Gathered triangles live in the buffer about to be discarded, so they must be drawn
			// before the wrap. The flush clears the vertex range, which is then set again for the
			// rest of this call.
			Flush();
			position = start = 0;
			vertexRangeEnd = baseVertex + vertexCount;
			flags = LOCK_DISCARD;
			k = capacity < n ? capacity : n;
		}
		if (uint8_t *data = indexBuffer->Lock(flags))
		{
			uint32_t *out = reinterpret_cast<uint32_t *>(data) + size_t(position) * 3;
			// The base vertex goes into the index itself: index 5 with base 1000 is stored as
			// 1005. Pieces with different bases can then share one draw with base 0.
			for (int32_t i = 0; i < k * 3; ++i)
				out[i] = uint32_t(indices[i]) + uint32_t(baseVertex);
			indexBuffer->Unlock();
		}
		position += k;
		n -= k;
		indices += k * 3;
	}
}

// Draws from start to position and leaves the batch empty. With nothing gathered no draw is made,
// so extra calls do no harm. The index buffer is not bound here; InitDynamicTris has done that,
// and code that binds another one must put this one back.
void CDynamicTrisIndices32::Flush()
{
	UnlockBuffersWhenNeeded();
	const int32_t t = position - start;
	IGfxDevice *device = GetDevice();
	if (t > 0 && device != nullptr)
	{
		if (mode == BATCH_TRIANGLES)
		{
			device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, uint32_t(vertexRangeEnd), uint32_t(start) * 3, uint32_t(t));
			GetDrawnVertexCount() += 3 * t;
			GetDrawnTriangleCount() += t;
		}
		else
			device->DrawIndexedPrimitive(PT_LINELIST, 0, 0, uint32_t(vertexRangeEnd), uint32_t(start) * 3, uint32_t(3 * t / 2));
	}
	position = RoundUpToEven(position);
	if (capacity - position < MIN_ROOM)
		position = capacity;
	vertexRangeEnd = 0;
	start = position;
}

CDynamicTrisIndices16 &GetDynamicTris16()
{
	static CDynamicTrisIndices16 batch;
	return batch;
}

CDynamicTrisIndices32 &GetDynamicTris32()
{
	static CDynamicTrisIndices32 batch;
	return batch;
}

bool UsesWideIndices()
{
	return !GetCapabilities().smallIndexRange;
}

// Only the 32-bit batch can hold waiting triangles, since the other draws inside Add. On adapters
// with the small index range this finds nothing to draw.
void FlushDynamicTris()
{
	GetDynamicTris32().Flush();
}

void InitDynamicTris()
{
	if (!UsesWideIndices())
	{
		GetDynamicTris16().Init();
		return;
	}
	CDynamicTrisIndices32 &batch = GetDynamicTris32();
	batch.Init();
	// The gathered triangles are drawn from this buffer from now on.
	if (IGfxDevice *device = GetDevice())
		device->SetIndices(batch.GetIndexBuffer()->GetBuffer());
}

void ReleaseDynamicTris()
{
	// Releases both batches, so it does not depend on which one Init chose.
	GetDynamicTris16().Release();
	GetDynamicTris32().Release();
}

void StepDynamicTris()
{
	GetDynamicTris16().Restart();
	CDynamicTrisIndices32 &batch = GetDynamicTris32();
	// The flush must precede the restart, so that triangles still waiting are drawn from their old
	// place.
	batch.Flush();
	batch.Restart();
}

// --- Draw routines ---

namespace
{
void AddToBatchInUse(const uint16_t *indices, int32_t n, int32_t baseVertex, int32_t vertexCount, int32_t mode)
{
	if (UsesWideIndices())
		GetDynamicTris32().Add(indices, n, baseVertex, vertexCount, mode);
	else
		GetDynamicTris16().Add(indices, n, baseVertex, vertexCount, mode);
}
} // namespace

void DrawTriList(CGeometry *geometry, CTriList *list, int32_t vertexOffset, int32_t vertexCount)
{
	if (geometry == nullptr || list == nullptr)
		return;
	geometry->Touch();
	const uint16_t *indices = list->GetIndexData();
	const int32_t triangles = list->GetTriCount();
	const int32_t baseVertex = geometry->GetFirstVertex() + vertexOffset;
	// The 16-bit batch draws inside Add, so the geometry has to be bound before it. The base
	// vertex is the geometry's own start plus the offset of this part.
	if (!UsesWideIndices())
	{
		geometry->Bind();
		GetDynamicTris16().Add(indices, triangles, baseVertex, vertexCount, BATCH_TRIANGLES);
		return;
	}
	GetDynamicTris32().Add(indices, triangles, baseVertex, vertexCount, BATCH_TRIANGLES);
	GetDrawnVertexCount() += vertexCount;
	GetDrawnTriangleCount() += triangles;
}

void DrawTriListWhole(CGeometry *geometry, CTriList *list)
{
	if (geometry == nullptr)
		return;
	DrawTriList(geometry, list, 0, geometry->GetVertexCount());
}

// Six lines are 12 indices and go in as 4 triples, which the batch turns back into 3 x 4 / 2 = 6
// lines.
void DrawLineList(CGeometry *geometry, const uint16_t *pairs, int32_t lineCount)
{
	if (geometry == nullptr || pairs == nullptr)
		return;
	geometry->Touch();
	const int32_t vertexCount = geometry->GetVertexCount();
	if (vertexCount < 2)
		return;
	// Three lines are six indices: two triples.
	AddToBatchInUse(pairs, (lineCount / 3) * 2, geometry->GetFirstVertex(), vertexCount, BATCH_LINES);
}

// Draws the ranges whose bit is set in the mask, joining neighbours into runs to save batch calls.
// Two ranges of 10 triangles with the same vertex offset, the second starting 30 indices after the
// first, become one run of 20.
void DrawTriListRanges(CGeometry *geometry, const STriListRange *ranges, int32_t rangeCount, uint32_t mask)
{
	if (geometry == nullptr || ranges == nullptr)
		return;
	geometry->Touch();
	const int32_t firstVertex = geometry->GetFirstVertex();
	const int32_t vertexCount = geometry->GetVertexCount();
	const uint16_t *runIndices = nullptr;
	int32_t runTriangles = 0;
	int32_t runOffset = 0;
	// The mask has 32 bits, and a shift by 32 or more would be undefined.
	const int32_t usable = rangeCount < 32 ? rangeCount : 32;
	for (int32_t i = 0; i < usable; ++i)
	{
		if ((mask & (1u << i)) == 0)
			continue;
		const STriListRange &range = ranges[i];
		// A range that was masked out leaves a gap in the indices, so the pointer test fails and a
		// new run begins.
		if (runIndices != nullptr && range.vertexOffset == runOffset && range.indices == runIndices + size_t(runTriangles) * 3)
		{
			runTriangles += range.triCount;
			continue;
		}
		if (runIndices != nullptr)
			AddToBatchInUse(runIndices, runTriangles, firstVertex + runOffset, vertexCount - runOffset, BATCH_TRIANGLES);
		runIndices = range.indices;
		runTriangles = range.triCount;
		runOffset = range.vertexOffset;
	}
	// The loop sends a run only when the next one starts, so the last run is sent here. If no bit
	// was set there is none.
	if (runIndices != nullptr)
		AddToBatchInUse(runIndices, runTriangles, firstVertex + runOffset, vertexCount - runOffset, BATCH_TRIANGLES);
}
} // namespace NGfx
