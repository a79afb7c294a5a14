// The three lock paths (direct with a dirty rectangle, direct, staged through
// the surface ring) on the recording device.
#include "gfx/tests/texture_test_support.h"

#include <memory>

#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"

namespace NGfxTest
{
namespace
{
using namespace NGfx;

// Starts the recording device with the default profile before each test, so the page sets and the
// surface ring exist when the test body runs. The tests then compare what the lock objects did
// with what the device recorded, usually after an inner scope has ended, because the unlock
// happens when the lock object is destroyed.
class TextureLockTest : public CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		UseProfile(SRecordingProfile::Default());
		// A fatal failure in SetUp keeps the test body from running, so the tests may rely on a
		// started device.
		ASSERT_TRUE(StartWith());
	}

	// Right and bottom are exclusive: 64 to 80 is 16 texels wide.
	static bool SameRect(const SGfxRect &rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
	{
		return rect.left == left && rect.top == top && rect.right == right && rect.bottom == bottom;
	}
};

TEST_F(TextureLockTest, LevelOfAPageRectangleLocksTheShiftedRectangleOfThePage)
{
	CTB *page = GetTranspPageSet().GetPage();
	ASSERT_NE(page, nullptr);
	CObj<CTexture> texture = new CTexture(page, 1);
	// The rectangle is given in texels of level 0. Level 2 shifts each edge right by 2: 256, 512,
	// 320, 576 become 64, 128, 80, 144.
	texture->SetRect(256, 512, 320, 576);
	CRecordingTexture *recorded = Recorded(texture);
	// The page may already have dirty rectangles from before the test, so only the growth by one
	// is checked.
	const size_t dirtyBefore = recorded->GetDirtyRects().size();
	{
		std::unique_ptr<I2DBufferLock> lock(texture->Lock(2, LOCK_WRITE));
		const CRecordingImage &level = recorded->Level(2);
		EXPECT_TRUE(level.IsLocked());
		EXPECT_TRUE(SameRect(level.GetLastLockRect(), 64, 128, 80, 144));
		// Managed: the lock does not mark, the unlock adds the rectangle.
		EXPECT_EQ(level.GetLastLockFlags(), uint32_t(LOCK_NO_DIRTY_UPDATE));
		EXPECT_EQ(lock->GetPitch(), int32_t(level.GetPitch()));
	}
	EXPECT_FALSE(recorded->Level(2).IsLocked());
	ASSERT_EQ(recorded->GetDirtyRects().size(), dirtyBefore + 1);
	// The rectangle is recorded in the units of the locked level, not scaled back to level 0.
	EXPECT_TRUE(SameRect(recorded->GetDirtyRects().back(), 64, 128, 80, 144));
}

TEST_F(TextureLockTest, WriteLockOfAManagedTextureAddsExactlyItsRectangleOfADynamicOneNone)
{
	CObj<CTexture> managed = MakeTexture(64, 64, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	CObj<CTexture> dynamic = MakeTexture(64, 64, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	{
		CTextureLock lock(managed, 0, LOCK_WRITE);
		lock.GetRow<uint32_t>(5)[7] = 0xFF123456;
	}
	ASSERT_EQ(Recorded(managed)->GetDirtyRects().size(), 1u);
	EXPECT_TRUE(SameRect(Recorded(managed)->GetDirtyRects()[0], 0, 0, 64, 64));
	// Rows are indexed first in the lock, while ReadPixel takes x first, so row 5, texel 7 is read
	// as (7, 5).
	EXPECT_EQ(Recorded(managed)->Level(0).ReadPixel(7, 5), 0xFF123456u);
	{
		CTextureLock lock(dynamic, 0, LOCK_WRITE);
		// With no flags the device does its own marking at the lock, and no explicit rectangle is
		// added at the unlock.
		EXPECT_EQ(Recorded(dynamic)->Level(0).GetLastLockFlags(), 0u);
		lock.GetRow<uint32_t>(1)[2] = 0xFF00FF00;
	}
	EXPECT_TRUE(Recorded(dynamic)->GetDirtyRects().empty());
	EXPECT_EQ(Recorded(dynamic)->Level(0).ReadPixel(2, 1), 0xFF00FF00u);
}

TEST_F(TextureLockTest, ReadLockIsReadOnlyAndMarksNothing)
{
	CObj<CTexture> managed = MakeTexture(16, 16, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	// Written straight into the recorded image, past the lock, so it leaves no dirty rectangle
	// that could spoil the last check.
	Recorded(managed)->Level(0).WritePixel(3, 4, 0xFFABCDEF);
	{
		CTextureLock lock(managed, 0, LOCK_READ);
		EXPECT_EQ(Recorded(managed)->Level(0).GetLastLockFlags(), uint32_t(LOCK_READONLY | LOCK_NO_DIRTY_UPDATE));
		EXPECT_EQ(lock.GetRow<uint32_t>(4)[3], 0xFFABCDEFu);
	}
	EXPECT_TRUE(Recorded(managed)->GetDirtyRects().empty());
}

TEST_F(TextureLockTest, StagedLocksWriteThroughTheRingAndCopyOnUnlockUnlessMode2)
{
	CObj<CTexture> dynamic = MakeTexture(32, 32, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	CSurfaceRing *ring = GetSurfaceRing(FMT_A8R8G8B8);
	ASSERT_NE(ring, nullptr);
	ASSERT_EQ(ring->GetCount(), 2);
	// The start may have copied surfaces too; from here on the counts belong to this test.
	Device()->ResetCallCounts();
	{
		CTextureLock lock(dynamic, 0, LOCK_STAGED);
		// A staged lock gives out memory of a ring surface. The texture itself is not locked at
		// all and changes only when the copy is made at the unlock.
		EXPECT_EQ(Recorded(dynamic)->Level(0).GetLockCount(), 0);
		EXPECT_TRUE(ring->GetEntry(0)->IsBusy());
		lock.GetRow<uint32_t>(0)[0] = 0xFF445566;
		lock.GetRow<uint32_t>(31)[31] = 0xFF778899;
	}
	// The unlock must give the entry back, or the ring of two would soon have no free surface.
	EXPECT_FALSE(ring->GetEntry(0)->IsBusy());
	EXPECT_EQ(Device()->GetCallCount("UpdateSurface"), 1);
	EXPECT_EQ(Recorded(dynamic)->Level(0).ReadPixel(0, 0), 0xFF445566u);
	EXPECT_EQ(Recorded(dynamic)->Level(0).ReadPixel(31, 31), 0xFF778899u);
	{
		// This mode also writes to a ring surface, but its unlock makes no copy: the call count
		// stays at 1 and the texel keeps the value of the previous lock.
		CTextureLock lock(dynamic, 0, LOCK_STAGED_NO_COPY);
		lock.GetRow<uint32_t>(0)[0] = 0xFF000001;
	}
	EXPECT_EQ(Device()->GetCallCount("UpdateSurface"), 1);
	EXPECT_EQ(Recorded(dynamic)->Level(0).ReadPixel(0, 0), 0xFF445566u);
}

TEST_F(TextureLockTest, StagedLockOfAPageRectangleLandsAtItsCorner)
{
	// A render-target page of our own: default pool, so the copy is allowed.
	CObj<CTexture> target = MakeRenderTargetTexture(64, 64, TFK_A8R8G8B8);
	// A second texture over the same holder, narrowed to 8 by 4 texels. What is written through it
	// must appear in the target at an offset of (16, 8).
	CObj<CTexture> part = new CTexture(target->GetHolder(), 1);
	part->SetRect(16, 8, 24, 12);
	{
		CTextureLock lock(part, 0, LOCK_STAGED_ALSO);
		EXPECT_EQ(lock.GetWidth(), 8);
		EXPECT_EQ(lock.GetHeight(), 4);
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 8; ++x)
				lock.GetRow<uint32_t>(y)[x] = 0xFF0000AA;
	}
	const CRecordingImage &image = Recorded(target)->Level(0);
	EXPECT_EQ(image.ReadPixel(16, 8), 0xFF0000AAu);
	EXPECT_EQ(image.ReadPixel(23, 11), 0xFF0000AAu);
	// The first texel past the exclusive right edge, and below it the one before the left edge.
	// Both must still hold 0, which shows that the copy did not spill over.
	EXPECT_EQ(image.ReadPixel(24, 11), 0u);
	EXPECT_EQ(image.ReadPixel(15, 8), 0u);
}

TEST_F(TextureLockTest, TwoStagedLocksUseBothSurfacesAndTheNextTakesTheEntryAfterTheLast)
{
	CObj<CTexture> a = MakeTexture(8, 8, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	CObj<CTexture> b = MakeTexture(8, 8, 1, TFK_A8R8G8B8, TEXTURE_DYNAMIC, 0);
	CSurfaceRing *ring = GetSurfaceRing(FMT_A8R8G8B8);
	{
		CTextureLock first(a, 0, LOCK_STAGED);
		CTextureLock second(b, 0, LOCK_STAGED);
		EXPECT_NE(first.GetData(), second.GetData());
		EXPECT_TRUE(ring->GetEntry(0)->IsBusy());
		EXPECT_TRUE(ring->GetEntry(1)->IsBusy());
		// A third lock while both are busy does not wait forever: it writes nowhere.
		CTextureLock third(a, 0, LOCK_STAGED);
		ASSERT_NE(third.GetData(), nullptr);
		// The last texel of the 8 by 8 level: the substitute memory must be large enough for all
		// of it, not just non-null.
		third.GetRow<uint32_t>(7)[7] = 1;
	}
	// The first two locks took entries 0 and 1, which brings the cursor round to 0 again, and the
	// third lock has not left it elsewhere.
	EXPECT_EQ(ring->GetCursor(), 0);
	CSysTexture *next = ring->GetNext();
	EXPECT_EQ(next, ring->GetEntry(0));
	// A busy entry is skipped.
	next->SetBusy(true);
	EXPECT_EQ(ring->GetNext(), ring->GetEntry(1));
	// No lock owns this entry, so the flag set by hand must be cleared by hand, or the entry would
	// stay busy.
	next->SetBusy(false);
}

TEST_F(TextureLockTest, LockOfAnUnlockableRenderTargetStillGivesWritableMemory)
{
	CObj<CTexture> target = MakeRenderTargetTexture(16, 16, TFK_A8R8G8B8);
	CTextureLock lock(target, 0, LOCK_WRITE);
	ASSERT_NE(lock[15], nullptr);
	// 16 texels of 4 bytes need at least 64 bytes a row. Together with the write to the last texel
	// below, this checks that the memory covers the full level.
	EXPECT_GE(lock.GetPitch(), 64);
	lock.GetRow<uint32_t>(15)[15] = 0xFFFFFFFF;
}

TEST_F(TextureLockTest, RowTableHasAtLeastOneRow)
{
	CObj<CTexture> line = MakeTexture(64, 1, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	CTextureLock one(line, 0, LOCK_READ);
	EXPECT_EQ(one.GetRowCount(), 1);
	// Level 2 of a texture 2 high has a height of 2 >> 2 = 0. The row table still gets one row, so
	// index 0 can be used whatever the level.
	CObj<CTexture> small = MakeTexture(8, 2, 3, TFK_A8R8G8B8, TEXTURE_MANAGED, 0);
	CTextureLock deep(small, 2, LOCK_READ);
	EXPECT_EQ(deep.GetHeight(), 0);
	EXPECT_EQ(deep.GetRowCount(), 1);
	EXPECT_EQ(deep[0], deep.GetData());
}

TEST_F(TextureLockTest, DxtLockPitchIsARowOfBlocks)
{
	CObj<CTexture> dxt = MakeTexture(64, 64, 1, TFK_DXT1, TEXTURE_MANAGED, 0);
	CTextureLock lock(dxt, 0, LOCK_WRITE);
	// A DXT1 block covers 4 by 4 texels in 8 bytes, so 64 texels are 16 blocks, or 128 bytes.
	// There are 16 such rows, and the memset fills all 2048 bytes.
	EXPECT_EQ(lock.GetPitch(), 16 * 8);
	memset(lock.GetData(), 0xAB, 16 * 8 * 16);
}

TEST_F(TextureLockTest, CubeFaceLockTakesTheMappedFaceWholeLevel)
{
	CObj<CCubeTexture> cube = MakeCubeTexture(32, 2, TFK_A8R8G8B8, false);
	CRecordingCubeTexture *recorded = dynamic_cast<CRecordingCubeTexture *>(cube->GetHolder()->GetTexture());
	ASSERT_NE(recorded, nullptr);
	{
		// Face 4 of the engine is the device's negative Y face, so the number is mapped and not
		// passed through. Level 1 of a size of 32 is 16 by 16.
		std::unique_ptr<I2DBufferLock> lock(cube->Lock(4, 1, LOCK_WRITE)); // -Y
		const CRecordingImage &level = recorded->Level(CUBEFACE_NEGATIVE_Y, 1);
		EXPECT_TRUE(level.IsLocked());
		EXPECT_TRUE(SameRect(level.GetLastLockRect(), 0, 0, 16, 16));
		// Unlike a write lock of a managed 2D texture, the cube lock does not ask for
		// LOCK_NO_DIRTY_UPDATE.
		EXPECT_EQ(level.GetLastLockFlags(), 0u);
	}
	EXPECT_FALSE(recorded->Level(CUBEFACE_NEGATIVE_Y, 1).IsLocked());
}
} // namespace
} // namespace NGfxTest
