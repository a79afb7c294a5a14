// Linear geometry buffers and triangle lists: ranges of the shared vertex
// buffer in Fibonacci blocks, kept alive for the frames the card may still
// read them and reused after; the stall when only such ranges are left;
// triangle lists and their wrappers; release and restoration with the device.
#include "gfx/tests/draw_test_support.h"

namespace NGfxTest
{
namespace
{
class GfxLinearBufferTest : public CDrawTest
{
};

TEST_F(GfxLinearBufferTest, TriangleListsAreArraysOfIndexTriples)
{
	ASSERT_TRUE(StartDrawing());
	for (bool dynamic : {false, true})
	{
		CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_TRI_LIST, 50, dynamic);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(buffer->GetKind(), 100);
		EXPECT_EQ(buffer->GetCapacity(), 50);
		EXPECT_EQ(buffer->GetCount(), 50);
		uint16_t *indices = static_cast<uint16_t *>(buffer->Lock());
		ASSERT_NE(indices, nullptr);
		// 50 triangles of three 16-bit indices: 300 bytes.
		indices[149] = 7;
		buffer->Unlock();
		NGfx::CTriList *list = dynamic_cast<NGfx::CTriList *>(buffer.GetPtr());
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(list->GetIndexData(), indices);
		buffer->SetCount(20);
		EXPECT_EQ(list->GetTriCount(), 20);
	}
}

TEST_F(GfxLinearBufferTest, RangesTakeFibonacciBlocksOfTheSharedBuffer)
{
	ASSERT_TRUE(StartDrawing());
	NGfx::CLinearBuffer *linear = NGfx::GetLinearBuffer(true, NGfx::BUFFER_KIND_FULL);
	ASSERT_NE(linear, nullptr);
	// 786,432 vertices asked for, 832,040 (a Fibonacci size) made at 32 bytes each.
	SBufferDesc desc;
	LinearVertexBuffer()->GetDesc(&desc);
	EXPECT_EQ(desc.size, 832040u * 32);
	EXPECT_EQ(desc.usage, uint32_t(USAGE_WRITEONLY | USAGE_DYNAMIC));
	EXPECT_EQ(linear->GetLockFlags(), uint32_t(LOCK_NOOVERWRITE));

	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, 4, true);
	ASSERT_TRUE(buffer);
	EXPECT_EQ(buffer->GetKind(), 5);
	EXPECT_EQ(buffer->GetCapacity(), 5);
	EXPECT_EQ(buffer->GetCount(), 4);
	NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
	ASSERT_NE(geometry, nullptr);
	EXPECT_EQ(geometry->GetVertexCount(), 4);
	EXPECT_EQ(geometry->GetBuffer(), linear);
	buffer->SetCount(3);
	EXPECT_EQ(geometry->GetVertexCount(), 3);
	// Only the dynamic buffer of the device's vertex format exists.
	EXPECT_FALSE(NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, 4, false));
	EXPECT_FALSE(NGfx::GetTriList(NGfx::BUFFER_KIND_T2C1, 4, true));
}

TEST_F(GfxLinearBufferTest, FixedFunctionDevicesGetTheUntransformedVertexFormat)
{
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	EXPECT_EQ(NGfx::GetLinearBuffer(true, NGfx::BUFFER_KIND_FULL), nullptr);
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_T2C1, 10, true);
	ASSERT_TRUE(buffer);
	EXPECT_EQ(buffer->GetKind(), 4);
}

// A range its holder let go of in the frame it was used lives through the
// frame steps that end that frame and the next lag - 1 ones, and its block
// is handed out again after that.
class GfxKeepAliveTest : public GfxLinearBufferTest, public testing::WithParamInterface<int32_t>
{
};

TEST_P(GfxKeepAliveTest, RangesLiveForTheLaggingFramesAndAreReusedAfter)
{
	const int32_t lag = GetParam();
	Set("gfx_lag", NGlobal::CValue(lag));
	ASSERT_TRUE(StartDrawing());
	ASSERT_EQ(NGfx::GetLag(), lag);
	CPtr<NGfx::CUserGeometry> watched;
	int32_t firstVertex = -1;
	{
		CObj<NGfx::CUserGeometry> geometry = MakeGeometry(100);
		ASSERT_TRUE(geometry);
		watched = geometry.GetPtr();
		firstVertex = geometry->GetFirstVertex();
		// While it is alive its block is not handed out.
		CObj<NGfx::CUserGeometry> other = MakeGeometry(100);
		EXPECT_NE(other->GetFirstVertex(), firstVertex);
	}
	for (int32_t step = 0; step < lag; ++step)
	{
		Frame();
		EXPECT_TRUE(IsValid(watched)) << "after frame step " << step + 1;
	}
	Frame();
	EXPECT_FALSE(IsValid(watched));
	CObj<NGfx::CUserGeometry> again = MakeGeometry(100);
	EXPECT_EQ(again->GetFirstVertex(), firstVertex);
}

INSTANTIATE_TEST_SUITE_P(Lags, GfxKeepAliveTest, testing::Values(1, 2, 3));

TEST_F(GfxLinearBufferTest, TouchingARangeKeepsItForAnotherRoundOfFrames)
{
	ASSERT_TRUE(StartDrawing());
	CPtr<NGfx::CUserGeometry> watched;
	{
		CObj<NGfx::CUserGeometry> geometry = MakeGeometry(10);
		watched = geometry.GetPtr();
		Frame();
		// Used again in the next frame: once per frame it joins that frame's record.
		EXPECT_TRUE(geometry->Touch());
		EXPECT_FALSE(geometry->Touch());
	}
	Frame();
	EXPECT_TRUE(IsValid(watched));
	Frame();
	EXPECT_FALSE(IsValid(watched));
}

TEST_F(GfxLinearBufferTest, AnAllocationThatFindsOnlyRecentRangesWaitsAndEmptiesTheBuffer)
{
	ASSERT_TRUE(StartDrawing());
	NGfx::CLinearBuffer *linear = NGfx::GetLinearBuffer(true, NGfx::BUFFER_KIND_FULL);
	CRecordingVertexBuffer *vertices = LinearVertexBuffer();
	// One range takes the whole buffer in this frame.
	CObj<NGfx::CUserGeometry> whole = MakeGeometry(832040);
	ASSERT_TRUE(whole);
	EXPECT_EQ(whole->GetFirstVertex(), 0);
	const uint32_t frame = NGfx::GetResourceFrame();
	const int locks = vertices->Storage().GetLockCount();

	CObj<NGfx::CUserGeometry> next = MakeGeometry(10);
	ASSERT_TRUE(next);
	EXPECT_TRUE(linear->HasStalled());
	EXPECT_EQ(NGfx::GetResourceFrame(), frame + 5);
	// The card was waited for with a plain lock of the whole buffer.
	EXPECT_EQ(vertices->Storage().GetLockCount(), locks + 1);
	EXPECT_EQ(vertices->Storage().GetLastLockFlags(), 0u);
	// The old range was evicted to make room.
	EXPECT_FALSE(IsValid(whole));
	EXPECT_TRUE(IsValid(next));

	// The frame's end empties the buffer and waits for the card once more.
	Frame();
	EXPECT_FALSE(IsValid(next));
	EXPECT_FALSE(linear->HasStalled());
	EXPECT_EQ(vertices->Storage().GetLockCount(), locks + 2);
	EXPECT_TRUE(MakeGeometry(10));
}

TEST_F(GfxLinearBufferTest, RequestsLargerThanTheBufferGetNothing)
{
	ASSERT_TRUE(StartDrawing());
	EXPECT_FALSE(MakeGeometry(832041));
	EXPECT_FALSE(MakeGeometry(0));
}

TEST_F(GfxLinearBufferTest, WrappersDrawTheFirstTrianglesAndAreDroppedInRounds)
{
	CObj<NGfx::CTriListCore> core = new NGfx::CTriListCore(30);
	CObj<NGfx::CTriListWrapper> kept = core->MakeWrapper(12);
	EXPECT_EQ(kept->GetTriCount(), 12);
	EXPECT_EQ(kept->GetIndexData(), core->GetIndexData());
	EXPECT_EQ(kept->GetCapacity(), 30);
	EXPECT_EQ(kept->GetKind(), 100);
	// Wrappers let go of by their users stay listed until every 256th is made.
	for (int i = 1; i < 255; ++i)
		core->MakeWrapper(1);
	EXPECT_EQ(core->GetWrapperCount(), 255);
	core->MakeWrapper(1);
	EXPECT_EQ(core->GetWrapperCount(), 2);
	for (int i = 256; i < 511; ++i)
		core->MakeWrapper(1);
	EXPECT_EQ(core->GetWrapperCount(), 257);
	core->MakeWrapper(1);
	EXPECT_EQ(core->GetWrapperCount(), 2);

	// The wrappers die with their list.
	core = nullptr;
	EXPECT_FALSE(IsValid(kept));
}

TEST_F(GfxLinearBufferTest, DeviceResetReleasesTheBuffersAndMakesThemAgain)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(10);
	ASSERT_TRUE(geometry);
	const int32_t identity = geometry->GetBuffer()->GetIdentity();
	// The reset succeeds only with every default-pool buffer released.
	ASSERT_TRUE(LoseAndRestoreDrawing());
	EXPECT_FALSE(IsValid(geometry));
	CObj<NGfx::CUserGeometry> again = MakeGeometry(10);
	ASSERT_TRUE(again);
	EXPECT_NE(again->GetBuffer()->GetIdentity(), identity);
	EXPECT_EQ(NGfx::GetVertexBufferListSize(), 1);
	EXPECT_EQ(NGfx::GetDynamicTris32().GetPosition(), NGfx::GetDynamicTris32().GetCapacity());
	EXPECT_NE(BoundIndices(), nullptr);
}
} // namespace
} // namespace NGfxTest
