// Packing and least-recently-used eviction of the gathering caches, both
// shapes, without a device.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/gathering_cache.h"
#include "gfx/texture_pages.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace
{
using namespace NCache;

class CTile : public CQuadTreeElementBase<CTile>
{
	OBJECT_NOCOPY_METHODS(CTile);
};
using TQuadCache = CQuadTreeCache<CTile>;

class CRange : public CFibElementBase<CRange>
{
	OBJECT_NOCOPY_METHODS(CRange);
};
using TFibCache = CFibCache<CRange>;
} // namespace

REGISTER_CLASS(0x7E570C01, CTile)
REGISTER_CLASS(0x7E570C02, TQuadCache)

namespace
{

struct SPlaced
{
	CObj<CTile> tile;
	CQuadTreeElement block;
};

class CPageCacheTest : public testing::Test
{
protected:
	void SetUp() override
	{
		cache = new TQuadCache(1);
		cache->AddRoot({10, 10});
	}

	// A request of width x height texels, as the page set rounds it.
	bool Allocate(int width, int height, SPlaced *placed)
	{
		TQuadCache::SFound found;
		if (!cache->FindPlace({NGfx::GetPageSideClass(width), NGfx::GetPageSideClass(height)}, &found))
			return false;
		placed->tile = new CTile();
		placed->block = cache->Place(placed->tile.GetPtr(), found);
		return true;
	}

	SPlaced Take(int width, int height)
	{
		SPlaced placed;
		EXPECT_TRUE(Allocate(width, height, &placed));
		return placed;
	}

	struct SLeaf
	{
		CQuadTreeElement block;
		bool used;
	};
	std::vector<SLeaf> Leaves() const
	{
		std::vector<SLeaf> leaves;
		cache->ForEachLeaf([&](int32_t index, const TQuadCache::SNode &node) { leaves.push_back({node.block, cache->HasLiveElement(index)}); });
		return leaves;
	}

	// Every leaf tiles the page exactly once.
	void ExpectLeavesTilePage() const
	{
		std::vector<uint8_t> covered(size_t(1024 / 2) * (1024 / 2), 0);
		for (const SLeaf &leaf : Leaves())
		{
			for (int y = leaf.block.y; y < leaf.block.y + (1 << leaf.block.h); y += 2)
				for (int x = leaf.block.x; x < leaf.block.x + (1 << leaf.block.w); x += 2)
					++covered[size_t(y / 2) * 512 + size_t(x / 2)];
		}
		for (uint8_t count : covered)
			ASSERT_EQ(count, 1);
	}

	CObj<TQuadCache> cache;
};

TEST(PageSideClass, RoundsSidesToPowersOfTwoOfAtLeastTwo)
{
	const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {513, 10}, {1024, 10}, {1025, 11}};
	for (const auto &c : cases)
		EXPECT_EQ(NGfx::GetPageSideClass(c.first), c.second) << c.first;
}

TEST(QuadTreeSizeClass, FollowsTheClassFormula)
{
	EXPECT_EQ(CQuadTreeElement::GetClass(0, 0), 1);
	EXPECT_EQ(CQuadTreeElement::GetClass(1, 0), 2);
	EXPECT_EQ(CQuadTreeElement::GetClass(0, 1), 3);
	EXPECT_EQ(CQuadTreeElement::GetClass(1, 1), 5);
	EXPECT_EQ(CQuadTreeElement::GetClass(2, 2), 11);
	EXPECT_EQ(CQuadTreeElement::GetClass(10, 10), 131);
}

TEST_F(CPageCacheTest, FirstQuarterOfAQuarterGoesToTheLastQuadrantAndAFullPageEvictsIt)
{
	SPlaced first = Take(256, 256);
	EXPECT_EQ(first.block.x, 768);
	EXPECT_EQ(first.block.y, 768);
	EXPECT_EQ(first.block.w, 8);
	ExpectLeavesTilePage();

	SPlaced whole = Take(1024, 1024);
	EXPECT_EQ(whole.block.x, 0);
	EXPECT_EQ(whole.block.w, 10);
	EXPECT_TRUE(first.tile->IsContentsDestroyed());
	EXPECT_FALSE(whole.tile->IsContentsDestroyed());
	EXPECT_EQ(Leaves().size(), 1u);
}

TEST_F(CPageCacheTest, RequestsFitUpToThePageSide)
{
	SPlaced tall;
	ASSERT_TRUE(Allocate(3, 600, &tall));
	EXPECT_EQ(tall.block.w, 2);
	EXPECT_EQ(tall.block.h, 10);
	SPlaced wide;
	EXPECT_FALSE(Allocate(1025, 1, &wide));
	ExpectLeavesTilePage();
}

TEST_F(CPageCacheTest, WideRequestKeepsOneHalfAndCutsItsSiblingIntoSquares)
{
	SPlaced strip = Take(8, 2);
	EXPECT_EQ(strip.block.w, 3);
	EXPECT_EQ(strip.block.h, 1);
	EXPECT_EQ(strip.block.x, 1016);
	EXPECT_EQ(strip.block.y, 1016);
	// The sibling 8 x 2 strip below it is four free 2 x 2 squares.
	int squares = 0;
	for (const SLeaf &leaf : Leaves())
	{
		if (leaf.block.y == 1018 && leaf.block.x >= 1016)
		{
			EXPECT_EQ(leaf.block.w, 1);
			EXPECT_EQ(leaf.block.h, 1);
			EXPECT_FALSE(leaf.used);
			++squares;
		}
	}
	EXPECT_EQ(squares, 4);
	ExpectLeavesTilePage();
	// Every free leaf is square.
	for (const SLeaf &leaf : Leaves())
		EXPECT_TRUE(leaf.used || leaf.block.w == leaf.block.h);
}

TEST_F(CPageCacheTest, OnEqualFramesTheSmallerClassWins)
{
	SPlaced first = Take(256, 256);
	// Free 256 blocks and free 512 blocks are both on the walk with frame 0:
	// the 256 class wins, so the second block shares the first one's quadrant.
	SPlaced second = Take(256, 256);
	EXPECT_GE(second.block.x, 512);
	EXPECT_GE(second.block.y, 512);
	EXPECT_FALSE(first.tile->IsContentsDestroyed());
}

TEST_F(CPageCacheTest, FreeingTheOnlyUsedLeafMergesBackToOneRoot)
{
	SPlaced tiny = Take(2, 2);
	EXPECT_GT(Leaves().size(), 20u);
	tiny.tile = nullptr; // the last holder lets go: the block is freed at once
	const std::vector<SLeaf> leaves = Leaves();
	ASSERT_EQ(leaves.size(), 1u);
	EXPECT_EQ(leaves[0].block.w, 10);
	EXPECT_FALSE(leaves[0].used);
	// The freed nodes are reused: a new request does not grow the pool.
	const int32_t poolSize = cache->GetPoolUsedCount();
	SPlaced again = Take(2, 2);
	EXPECT_EQ(cache->GetPoolUsedCount(), poolSize);
}

TEST_F(CPageCacheTest, FreeingAStripSplitsItIntoSquares)
{
	SPlaced strip = Take(8, 2);
	SPlaced other = Take(2, 2);
	strip.tile = nullptr;
	ExpectLeavesTilePage();
	for (const SLeaf &leaf : Leaves())
		EXPECT_TRUE(leaf.used || leaf.block.w == leaf.block.h);
}

TEST_F(CPageCacheTest, EvictsTheLeastRecentlyUsedBlockWhenFull)
{
	std::vector<SPlaced> quarters;
	for (int i = 0; i < 4; ++i)
	{
		quarters.push_back(Take(512, 512));
		cache->StepFrame();
	}
	// Use all but the second one again. Touching stops at the first block
	// already stamped in this frame: a second touch restamps nothing.
	for (int i : {0, 2, 3})
		EXPECT_TRUE(quarters[size_t(i)].tile->Touch());
	EXPECT_FALSE(quarters[0].tile->Touch());
	cache->StepFrame();
	SPlaced fifth = Take(512, 512);
	EXPECT_TRUE(quarters[1].tile->IsContentsDestroyed());
	EXPECT_EQ(fifth.block.x, quarters[1].block.x);
	EXPECT_EQ(fifth.block.y, quarters[1].block.y);
	for (int i : {0, 2, 3})
		EXPECT_FALSE(quarters[size_t(i)].tile->IsContentsDestroyed());
	EXPECT_FALSE(quarters[1].tile->IsPlaced());
	ExpectLeavesTilePage();
}

TEST_F(CPageCacheTest, EvictingABlockUsedThisFrameSetsThrashingAtTheNextStep)
{
	std::vector<SPlaced> quarters;
	for (int i = 0; i < 4; ++i)
		quarters.push_back(Take(512, 512));
	cache->StepFrame();
	EXPECT_FALSE(cache->IsThrashing());
	for (SPlaced &quarter : quarters)
		quarter.tile->Touch();
	SPlaced fifth = Take(512, 512); // every block was used this frame
	cache->StepFrame();
	EXPECT_TRUE(cache->IsThrashing());
	cache->StepFrame();
	EXPECT_FALSE(cache->IsThrashing());
}

TEST_F(CPageCacheTest, ClearingEvictsEveryElement)
{
	SPlaced a = Take(16, 16);
	SPlaced b = Take(300, 20);
	cache->Clear();
	EXPECT_TRUE(a.tile->IsContentsDestroyed());
	EXPECT_TRUE(b.tile->IsContentsDestroyed());
	// Destroying the cache evicts too.
	SPlaced c = Take(16, 16);
	cache = nullptr;
	EXPECT_TRUE(c.tile->IsContentsDestroyed());
	EXPECT_FALSE(c.tile->IsPlaced());
}

// --- Fibonacci shape --------------------------------------------------------------

TEST(FibonacciSizes, GrowAsTheSeries)
{
	const int32_t expected[] = {1, 2, 3, 5, 8, 13, 21};
	for (int32_t k = 0; k < 7; ++k)
		EXPECT_EQ(CFibElement::GetSize(k), expected[k]);
	EXPECT_EQ(CFibElement::GetSize(28), 832040);
	EXPECT_EQ(CFibElement::GetClassFor(4), 3);
	EXPECT_EQ(CFibElement::GetClassFor(786432), 28);
}

class CFibCacheTest : public testing::Test
{
protected:
	void SetUp() override
	{
		cache = new TFibCache(1);
		cache->AddRoot({5});
	}

	CObj<CRange> Allocate(int32_t count, CFibElement *block)
	{
		TFibCache::SFound found;
		if (!cache->FindPlace({CFibElement::GetClassFor(count)}, &found))
			return nullptr;
		CObj<CRange> range = new CRange();
		*block = cache->Place(range.GetPtr(), found);
		return range;
	}

	struct SLeaf
	{
		int32_t k;
		int32_t offset;
		bool used;
	};
	std::vector<SLeaf> Leaves() const
	{
		std::vector<SLeaf> leaves;
		cache->ForEachLeaf([&](int32_t index, const TFibCache::SNode &node) { leaves.push_back({node.block.k, node.block.offset, cache->HasLiveElement(index)}); });
		return leaves;
	}

	CObj<TFibCache> cache;
};

TEST_F(CFibCacheTest, FourVerticesTakeAFiveBlockAtTheStartAndLeaveThreeAndFive)
{
	CFibElement block;
	CObj<CRange> range = Allocate(4, &block);
	ASSERT_TRUE(range);
	EXPECT_EQ(block.k, 3);
	EXPECT_EQ(block.offset, 0);
	int32_t freeThreeAt = -1;
	int32_t freeFiveAt = -1;
	for (const SLeaf &leaf : Leaves())
	{
		if (leaf.used)
			continue;
		if (leaf.k == 2)
			freeThreeAt = leaf.offset;
		if (leaf.k == 3)
			freeFiveAt = leaf.offset;
	}
	EXPECT_EQ(freeThreeAt, 5);
	EXPECT_EQ(freeFiveAt, 8);
}

TEST_F(CFibCacheTest, ReleasingMergesAndEvictionTakesTheOldest)
{
	CFibElement first;
	CFibElement second;
	CObj<CRange> a = Allocate(5, &first);
	cache->StepFrame();
	CObj<CRange> b = Allocate(5, &second);
	EXPECT_NE(first.offset, second.offset);
	cache->StepFrame();
	b->Touch();
	EXPECT_EQ(first.offset, 0);
	EXPECT_EQ(second.offset, 8);
	// No free block of 8 is left: the 8 holding the older range goes.
	CFibElement third;
	CObj<CRange> c = Allocate(8, &third);
	ASSERT_TRUE(c);
	EXPECT_EQ(third.k, 4);
	EXPECT_EQ(third.offset, 0);
	EXPECT_TRUE(a->IsContentsDestroyed());
	EXPECT_FALSE(b->IsContentsDestroyed());

	// Dropping everything merges back to the one root.
	a = nullptr;
	b = nullptr;
	c = nullptr;
	const std::vector<SLeaf> leaves = Leaves();
	ASSERT_EQ(leaves.size(), 1u);
	EXPECT_EQ(leaves[0].k, 5);
	EXPECT_FALSE(leaves[0].used);
}

TEST_F(CFibCacheTest, ARequestAboveTheRootFails)
{
	CFibElement block;
	EXPECT_FALSE(Allocate(14, &block));
	EXPECT_TRUE(Allocate(13, &block));
}
// --- Saved form -------------------------------------------------------------------

// What a saved game holds: the cache and the elements placed in it.
struct SSavedPage
{
	CObj<TQuadCache> cache;
	nstl::vector<CObj<CTile>> tiles;

	int Serialize(IBinSaver &saver)
	{
		saver.AddObj(1, &cache);
		saver.AddObjVector(2, &tiles);
		return 0;
	}
};

TEST_F(CPageCacheTest, SavedCacheLoadsWithItsBlocksElementsAndFrames)
{
	SSavedPage saved;
	saved.cache = cache;
	for (int size : {256, 16, 8})
	{
		saved.tiles.push_back(Take(size, size).tile);
		cache->StepFrame();
	}
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &saved);
	}
	const int savedSize = stream.GetPosition();
	SSavedPage loaded;
	{
		stream.Seek(0);
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded.cache);
	ASSERT_EQ(loaded.tiles.size(), 3u);
	EXPECT_EQ(loaded.cache->GetCurrentFrame(), cache->GetCurrentFrame());
	EXPECT_EQ(loaded.cache->GetClassCount(), cache->GetClassCount());
	EXPECT_EQ(loaded.cache->GetPoolUsedCount(), cache->GetPoolUsedCount());
	for (size_t i = 0; i < 3; ++i)
	{
		CTile *tile = loaded.tiles[i].GetPtr();
		EXPECT_EQ(tile->GetCache(), loaded.cache.GetPtr());
		EXPECT_EQ(tile->GetNodeIndex(), saved.tiles[i]->GetNodeIndex());
		EXPECT_EQ(loaded.cache->GetNode(tile->GetNodeIndex()).frame, cache->GetNode(saved.tiles[i]->GetNodeIndex()).frame);
	}
	// The loaded cache works: the next request lands where it would have.
	SPlaced next = Take(16, 16);
	cache = loaded.cache;
	SPlaced nextLoaded = Take(16, 16);
	EXPECT_EQ(nextLoaded.block.x, next.block.x);
	EXPECT_EQ(nextLoaded.block.y, next.block.y);
	// Dropping a loaded element frees its block in the loaded cache.
	loaded.tiles[0] = nullptr;
	EXPECT_FALSE(loaded.cache->HasLiveElement(saved.tiles[0]->GetNodeIndex()));

	// Damaged data: cut files and changed bytes of the objects' data load
	// without a crash, and a cache that loads is usable. Refused caches say so
	// on the debugger output. (Bytes of the object table are left alone: a
	// cache loaded there with no owner would keep its elements and itself alive.)
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream.GetBuffer());
	int dataBegin = savedSize;
	int dataEnd = savedSize;
	for (int at = 0; at + 2 <= savedSize;)
	{
		const uint8_t id = bytes[at];
		int length = bytes[at + 1] >> 1;
		int header = 2;
		if ((bytes[at + 1] & 1) != 0)
		{
			length = int((uint32_t(bytes[at + 1]) | uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]) << 16 | uint32_t(bytes[at + 4]) << 24) >> 1);
			header = 5;
		}
		if (id == 2)
		{
			dataBegin = at + header;
			dataEnd = at + header + length;
		}
		at += header + length;
	}
	ASSERT_LT(dataBegin, dataEnd);
	int refused = 0;
	NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&refused](const char *text) {
		refused += strstr(text, "Gathering cache: damaged saved data") != nullptr ? 1 : 0;
	});
	for (int at = 0; at < savedSize; at += 3)
	{
		for (bool cut : {true, false})
		{
			if (!cut && (at < dataBegin || at >= dataEnd))
				continue;
			CMemoryStream damaged;
			damaged.SetSize(cut ? at : savedSize);
			memcpy(damaged.GetBuffer(), stream.GetBuffer(), size_t(cut ? at : savedSize));
			if (!cut)
				damaged.GetBuffer()[at] ^= 0x5A;
			SSavedPage partial;
			{
				CStructureSaver saver(&damaged, SAVER_READ, TExternalObjects());
				saver.Add(1, &partial);
			}
			if (partial.cache && partial.cache->GetClassCount() > 0)
			{
				TQuadCache::SFound found;
				if (partial.cache->FindPlace({1, 1}, &found))
				{
					CObj<CTile> tile = new CTile();
					partial.cache->Place(tile.GetPtr(), found);
				}
			}
		}
	}
	NPlatform::SetDebugSink(previous);
	EXPECT_GT(refused, 0);
}
} // namespace
