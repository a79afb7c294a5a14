// Dynamic triangle batches: 16-bit batches draw every copy at once, 32-bit
// batches gather objects of the shared vertex buffer with the base vertex
// added and draw them in one call; buffer restarts, line lists, merged
// ranges, and vertex buffers unlocked together before a draw.
#include "gfx/tests/draw_test_support.h"

#include <algorithm>
#include <cstring>

namespace NGfxTest
{
namespace
{
using NGfx::CDynamicTrisIndices16;
using NGfx::CDynamicTrisIndices32;

// Draws triangles and lines against the recording device and checks the draw calls, lock flags and
// index bytes it recorded. Data goes from a triangle list through DrawTriList into a dynamic index
// buffer: with 16-bit indices the draw is recorded at once, with 32-bit ones the triangles wait
// for FlushDynamicTris, a line list or the frame step. Draws within a test share a position in
// that buffer, so a start index depends on what was drawn before it. StartDrawing has to come
// first, because its profile picks the index width and it clears the recorded draws.
class GfxDynamicTrisTest : public CDrawTest
{
protected:
	// Both first and count are in indices, not triangles, and neither is checked against the size
	// of the buffer. The result is a copy, so later writes to the buffer do not change it.
	static std::vector<uint16_t> Indices16(CRecordingIndexBuffer *buffer, uint32_t first, uint32_t count)
	{
		const uint16_t *data = reinterpret_cast<const uint16_t *>(buffer->Storage().GetBytes());
		return std::vector<uint16_t>(data + first, data + first + count);
	}

	static std::vector<uint32_t> Indices32(CRecordingIndexBuffer *buffer, uint32_t first, uint32_t count)
	{
		const uint32_t *data = reinterpret_cast<const uint32_t *>(buffer->Storage().GetBytes());
		return std::vector<uint32_t>(data + first, data + first + count);
	}

	// Builds what a wide batch should hold for one object: the list's 16-bit indices widened to 32
	// bits with add put on each. With add 30, the triangle (1, 2, 3) becomes (31, 32, 33).
	static std::vector<uint32_t> Expected(NGfx::CTriList *list, uint32_t add)
	{
		std::vector<uint32_t> expected;
		for (int32_t i = 0; i < list->GetTriCount() * 3; ++i)
			expected.push_back(uint32_t(list->GetIndexData()[i]) + add);
		return expected;
	}
};

TEST_F(GfxDynamicTrisTest, SixteenBitBatchDrawsEachAddAndRestartsWhenFull)
{
	ASSERT_TRUE(StartDrawing(SmallIndexProfile()));
	ASSERT_FALSE(NGfx::UsesWideIndices());
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(64);
	ASSERT_TRUE(geometry);
	const int32_t first = geometry->GetFirstVertex();
	// Longer than the index buffer can hold, so that one call needs two passes: 12,000 - 10,922
	// leaves 1,078 triangles for the second.
	CObj<NGfx::CTriListCore> big = MakeTriList(12000, 64);
	NGfx::DrawTriList(geometry, big, 0, 64);

	// The first pass fills the buffer (10,922 triangles), the second starts it over.
	const std::vector<SRecordedDraw> &draws = Device()->GetDraws();
	ASSERT_EQ(draws.size(), 2u);
	for (const SRecordedDraw &draw : draws)
	{
		EXPECT_EQ(draw.primitiveType, PT_TRIANGLELIST);
		EXPECT_EQ(draw.indexFormat, FMT_INDEX16);
		EXPECT_EQ(draw.baseVertex, first);
		EXPECT_EQ(draw.minIndex, 0u);
		EXPECT_EQ(draw.vertexCount, 64u);
		EXPECT_EQ(draw.startIndex, 0u);
	}
	EXPECT_EQ(draws[0].primitiveCount, 10922u);
	EXPECT_EQ(draws[1].primitiveCount, 1078u);
	CRecordingIndexBuffer *indices = BoundIndices();
	ASSERT_NE(indices, nullptr);
	EXPECT_EQ(indices->Storage().GetLastLockFlags(), uint32_t(LOCK_DISCARD));
	// The start is counted in triangles. It equals the length of the second pass because 1,078 is
	// already even and needs no rounding.
	EXPECT_EQ(NGfx::GetDynamicTris16().GetStart(), 1078);

	// The next object follows at 1,078 without discarding; 16-bit indices are
	// copied as they are and the offset goes into the base vertex.
	CObj<NGfx::CTriListCore> small = MakeTriList(10, 8);
	Device()->ClearDraws();
	NGfx::DrawTriList(geometry, small, 4, 8);
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const SRecordedDraw &next = Device()->GetDraws()[0];
	EXPECT_EQ(next.startIndex, 1078u * 3);
	EXPECT_EQ(next.primitiveCount, 10u);
	EXPECT_EQ(next.baseVertex, first + 4);
	EXPECT_EQ(next.minIndex, 0u);
	EXPECT_EQ(next.vertexCount, 8u);
	EXPECT_EQ(indices->Storage().GetLastLockFlags(), uint32_t(LOCK_NOOVERWRITE));
	// Ten triangles are 30 indices of two bytes each, hence the 60 bytes compared. Had the offset
	// 4 been added to the indices as well as to the base vertex, the bytes would differ.
	const std::vector<uint16_t> written = Indices16(indices, 1078 * 3, 30);
	EXPECT_EQ(0, std::memcmp(written.data(), small->GetIndexData(), 60));
}

TEST_F(GfxDynamicTrisTest, WideBatchGathersObjectsWithTheirBaseVertexIntoOneDraw)
{
	ASSERT_TRUE(StartDrawing());
	ASSERT_TRUE(NGfx::UsesWideIndices());
	CObj<NGfx::CUserGeometry> a = MakeGeometry(20);
	CObj<NGfx::CUserGeometry> b = MakeGeometry(40);
	ASSERT_TRUE(a && b);
	// The first vertices must differ, or the index checks below could not tell whether each object
	// got its own base.
	ASSERT_NE(a->GetFirstVertex(), b->GetFirstVertex());
	CObj<NGfx::CTriListCore> listA = MakeTriList(5, 20);
	CObj<NGfx::CTriListCore> listB = MakeTriList(7, 30);
	// One Bind serves both objects: they are ranges of the same vertex buffer, and the gathered
	// indices count from the start of that buffer.
	a->Bind();
	NGfx::DrawTriList(a, listA, 0, 20);
	NGfx::DrawTriList(b, listB, 10, 30);
	EXPECT_TRUE(Device()->GetDraws().empty());

	NGfx::FlushDynamicTris();
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const SRecordedDraw &draw = Device()->GetDraws()[0];
	EXPECT_EQ(draw.indexFormat, FMT_INDEX32);
	EXPECT_EQ(draw.baseVertex, 0);
	EXPECT_EQ(draw.minIndex, 0u);
	EXPECT_EQ(draw.startIndex, 0u);
	EXPECT_EQ(draw.primitiveCount, 12u);
	// With base vertex 0 and minimum index 0, the vertex count has to reach from the start of the
	// buffer to the furthest vertex used. If a began at 0 and b at 20, that would be max(20, 20 +
	// 10 + 30) = 60.
	const uint32_t end = uint32_t(std::max(a->GetFirstVertex() + 20, b->GetFirstVertex() + 10 + 30));
	EXPECT_EQ(draw.vertexCount, end);
	CRecordingIndexBuffer *indices = BoundIndices();
	ASSERT_NE(indices, nullptr);
	// The first object takes 5 * 3 = 15 indices, so the second begins at index 15 and takes 7 * 3
	// = 21.
	EXPECT_EQ(Indices32(indices, 0, 15), Expected(listA, uint32_t(a->GetFirstVertex())));
	EXPECT_EQ(Indices32(indices, 15, 21), Expected(listB, uint32_t(b->GetFirstVertex() + 10)));
	// Nothing is left to draw.
	NGfx::FlushDynamicTris();
	EXPECT_EQ(Device()->GetDraws().size(), 1u);
}

TEST_F(GfxDynamicTrisTest, LinesFlushTheGatheredTrianglesAndGoInGroupsOfThree)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(16);
	CObj<NGfx::CTriListCore> list = MakeTriList(4, 16);
	geometry->Bind();
	NGfx::DrawTriList(geometry, list, 0, 16);
	const uint16_t pairs[14] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
	// Lines and triangles cannot share a draw call, so this call sends the four gathered triangles
	// first. The lines themselves wait for the flush below.
	NGfx::DrawLineList(geometry, pairs, 7);
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveType, PT_TRIANGLELIST);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 4u);
	NGfx::FlushDynamicTris();
	ASSERT_EQ(Device()->GetDraws().size(), 2u);
	// Seven lines: the seventh is not drawn.
	EXPECT_EQ(Device()->GetDraws()[1].primitiveType, PT_LINELIST);
	// Three lines take six indices, the room of two triangles. Seven lines hold two such groups,
	// which makes six lines drawn.
	EXPECT_EQ(Device()->GetDraws()[1].primitiveCount, 6u);
	// The lines follow directly at index 12: four triangles is an even count, so rounding leaves
	// no gap.
	EXPECT_EQ(Device()->GetDraws()[1].startIndex, 4u * 3);
}

// Where the next batch starts after one of n triangles from an empty buffer:
// rounded up to even, or the buffer restarts when too little is left.
struct SBatchEndCase
{
	// Picks the adapter profile: true for 32-bit indices, false for 16-bit.
	bool wide;
	int32_t triangles;
	// Counted in triangles; 0 means the buffer restarted, which also decides the lock flags the
	// test expects.
	int32_t nextStart;
};

class GfxBatchEndTest : public GfxDynamicTrisTest, public testing::WithParamInterface<SBatchEndCase>
{
};

TEST_P(GfxBatchEndTest, NextBatchStartsAtTheRoundedEndOrRestarts)
{
	const SBatchEndCase &batchCase = GetParam();
	ASSERT_TRUE(StartDrawing(batchCase.wide ? SRecordingProfile::Default() : SmallIndexProfile()));
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(32);
	CObj<NGfx::CTriListCore> list = MakeTriList(batchCase.triangles, 32);
	CObj<NGfx::CTriListCore> one = MakeTriList(1, 32);
	geometry->Bind();
	NGfx::DrawTriList(geometry, list, 0, 32);
	// Ends the wide batch; without it the single triangle would be gathered into the same draw. In
	// the 16-bit cases the list is already drawn, and the total of two draws shows that flushing
	// adds none.
	NGfx::FlushDynamicTris();
	NGfx::DrawTriList(geometry, one, 0, 32);
	NGfx::FlushDynamicTris();
	ASSERT_EQ(Device()->GetDraws().size(), 2u);
	EXPECT_EQ(Device()->GetDraws()[1].startIndex, uint32_t(batchCase.nextStart) * 3);
	const uint32_t expectedFlags = batchCase.nextStart == 0 ? uint32_t(LOCK_DISCARD) : uint32_t(LOCK_NOOVERWRITE);
	EXPECT_EQ(BoundIndices()->Storage().GetLastLockFlags(), expectedFlags);
}

// The pairs sit on either side of the restart limit. With 16-bit indices, 8,874 triangles leave
// 2,048 of the 10,922 free and the batch goes on there, while one triangle more makes it restart.
// The 301 cases show the rounding to 302.
INSTANTIATE_TEST_SUITE_P(Ends, GfxBatchEndTest,
	testing::Values(SBatchEndCase{true, 301, 302}, SBatchEndCase{true, 4960, 4960}, SBatchEndCase{true, 4961, 0}, SBatchEndCase{false, 301, 302},
		SBatchEndCase{false, 8874, 8874}, SBatchEndCase{false, 8875, 0}));

TEST_F(GfxDynamicTrisTest, RangesThatFollowEachOtherAreDrawnAsOneRun)
{
	ASSERT_TRUE(StartDrawing(SmallIndexProfile()));
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(32);
	CObj<NGfx::CTriListCore> list = MakeTriList(20, 32);
	const uint16_t *data = list->GetIndexData();
	// Ranges draw from the stream the render context bound.
	geometry->Bind();
	// The first range has 10 triangles, or 30 indices, so data + 30 is exactly where it ends. The
	// last argument is a bit mask: 3 selects ranges 0 and 1.
	const NGfx::STriListRange joined[2] = {{data, 10, 0, 0}, {data + 30, 5, 0, 0}};
	NGfx::DrawTriListRanges(geometry, joined, 2, 3);
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 15u);

	Device()->ClearDraws();
	// The indices still follow each other, but the second range has vertex offset 4. A draw has
	// one base vertex, so the run must be split.
	const NGfx::STriListRange offsets[2] = {{data, 10, 0, 0}, {data + 30, 5, 4, 0}};
	NGfx::DrawTriListRanges(geometry, offsets, 2, 3);
	ASSERT_EQ(Device()->GetDraws().size(), 2u);
	EXPECT_EQ(Device()->GetDraws()[1].baseVertex, geometry->GetFirstVertex() + 4);
	EXPECT_EQ(Device()->GetDraws()[1].primitiveCount, 5u);

	// Only the ranges of the mask are drawn; a gap breaks the run.
	Device()->ClearDraws();
	const NGfx::STriListRange three[3] = {{data, 10, 0, 0}, {data + 30, 5, 0, 0}, {data + 45, 5, 0, 0}};
	// Mask 5 is binary 101 and leaves out range 1. Range 0 ends at index 30 and range 2 begins at
	// 45, so they cannot be joined.
	NGfx::DrawTriListRanges(geometry, three, 3, 5);
	ASSERT_EQ(Device()->GetDraws().size(), 2u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 10u);
	EXPECT_EQ(Device()->GetDraws()[1].primitiveCount, 5u);
}

TEST_F(GfxDynamicTrisTest, VertexBuffersAreUnlockedTogetherBeforeADraw)
{
	ASSERT_TRUE(StartDrawing());
	CRecordingVertexBuffer *vertices = LinearVertexBuffer();
	ASSERT_NE(vertices, nullptr);
	// A new linear buffer starts locked, discarding.
	EXPECT_EQ(vertices->Storage().GetLockDepth(), 1);
	EXPECT_EQ(vertices->Storage().GetLastLockFlags(), uint32_t(LOCK_DISCARD));

	CObj<NGfx::CUserGeometry> a = MakeGeometry(3);
	CObj<NGfx::CUserGeometry> b = MakeGeometry(3);
	ASSERT_NE(a->Lock(), nullptr);
	ASSERT_NE(b->Lock(), nullptr);
	a->Unlock();
	b->Unlock();
	// Ranges unlock only their own count: the device buffer stays locked.
	EXPECT_EQ(vertices->Storage().GetLockDepth(), 1);
	EXPECT_TRUE(NGfx::AreBuffersLocked());

	CObj<NGfx::CTriListCore> list = MakeTriList(1, 3);
	a->Bind();
	NGfx::DrawTriList(a, list, 0, 3);
	NGfx::DrawTriList(b, list, 0, 3);
	// Taken before the flush to show that drawing unlocks the vertex buffer without locking it
	// again.
	const int locksBefore = vertices->Storage().GetLockCount();
	NGfx::FlushDynamicTris();
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	EXPECT_EQ(vertices->Storage().GetLockDepth(), 0);
	EXPECT_EQ(vertices->Storage().GetLockCount(), locksBefore);
	EXPECT_FALSE(NGfx::AreBuffersLocked());

	// Writing again locks the whole buffer once more, without overwriting
	// what the card may still read.
	uint8_t *data = static_cast<uint8_t *>(b->Lock());
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(vertices->Storage().GetLockDepth(), 1);
	EXPECT_EQ(vertices->Storage().GetLastLockFlags(), uint32_t(LOCK_NOOVERWRITE));
	// The pointer is to the range's own first vertex, not to the start of the buffer, although the
	// whole buffer is locked.
	EXPECT_EQ(data, vertices->Storage().GetBytes() + size_t(b->GetFirstVertex()) * NGfx::LINEAR_BUFFER_STRIDE);
	b->Unlock();
}

TEST_F(GfxDynamicTrisTest, FrameStepDrawsTheGatheredTrianglesAndRestartsTheBuffer)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(8);
	CObj<NGfx::CTriListCore> list = MakeTriList(6, 8);
	geometry->Bind();
	NGfx::DrawTriList(geometry, list, 0, 8);
	// No explicit flush comes before this: the frame step itself has to send the six gathered
	// triangles.
	Frame();
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 6u);
	const CDynamicTrisIndices32 &batch = NGfx::GetDynamicTris32();
	// Position and start both at capacity mean that nothing is gathered and no room is left, so
	// the next object has to restart the buffer with a discard.
	EXPECT_EQ(batch.GetPosition(), batch.GetCapacity());
	EXPECT_EQ(batch.GetStart(), batch.GetCapacity());
	NGfx::DrawTriList(geometry, list, 0, 8);
	EXPECT_EQ(BoundIndices()->Storage().GetLastLockFlags(), uint32_t(LOCK_DISCARD));
}
} // namespace
} // namespace NGfxTest
