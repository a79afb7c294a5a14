// The region packer of lightmap pages: sides raised to powers of two, a
// page filled exactly, no eviction; the density rule and its levels; pages
// by level.
#include <gtest/gtest.h>

#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_regions.h"

using namespace NGScene;

namespace
{
NCache::CQuadTreeElement BlockOf(const SLMPageAllocator &allocator, size_t region)
{
	return allocator.cache->GetNode(allocator.regions[region]->GetNodeIndex()).block;
}
} // namespace

TEST(LightmapRegions, SidesRoundUpToPowersOfTwoNeverBelowTwo)
{
	const int32_t cases[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {20, 5}, {300, 9}, {513, 10}, {1024, 10}};
	for (const auto &c : cases)
		EXPECT_EQ(GetRegionSideLog(c[0]), c[1]) << c[0];
	EXPECT_EQ(CLightmapTextureCache(1024).GetSideLog(), 10);
}

TEST(LightmapRegions, LongRegionsTakeLongBlocks)
{
	SLMPageAllocator allocator;
	int32_t x = -1, y = -1;
	ASSERT_TRUE(allocator.Place(300, 20, &x, &y));
	ASSERT_TRUE(allocator.Place(20, 300, &x, &y));
	const NCache::CQuadTreeElement wide = BlockOf(allocator, 0);
	const NCache::CQuadTreeElement tall = BlockOf(allocator, 1);
	EXPECT_EQ(wide.w, 9);
	EXPECT_EQ(wide.h, 5);
	EXPECT_EQ(tall.w, 5);
	EXPECT_EQ(tall.h, 9);
	EXPECT_EQ(x, tall.x);
	EXPECT_EQ(y, tall.y);
}

TEST(LightmapRegions, SixteenQuartersFillAPageAndNothingIsEvicted)
{
	SLMPageAllocator allocator;
	bool seen[4][4] = {};
	for (int i = 0; i < 16; ++i)
	{
		int32_t x = -1, y = -1;
		ASSERT_TRUE(allocator.Place(256, 256, &x, &y)) << i;
		ASSERT_EQ(x % 256, 0);
		ASSERT_EQ(y % 256, 0);
		EXPECT_FALSE(seen[y / 256][x / 256]);
		seen[y / 256][x / 256] = true;
	}
	int32_t x = 0, y = 0;
	EXPECT_FALSE(allocator.Place(256, 256, &x, &y));
	EXPECT_FALSE(allocator.Place(2, 2, &x, &y));
	EXPECT_EQ(allocator.regions.size(), 16u);
	// Freeing a region gives its block back.
	allocator.regions.pop_back();
	EXPECT_TRUE(allocator.Place(200, 100, &x, &y));
	EXPECT_FALSE(allocator.Place(1025, 1, &x, &y));
}

TEST(LightmapRegions, DensityFallsOutsideTheFocusAndSetsTheLevel)
{
	SLMFocus focus;
	focus.centre = CVec3(10, 10, 0);
	focus.radius = 40;
	SBound inside;
	inside.centre = CVec3(20, 10, 0);
	inside.radius = 5;
	EXPECT_FLOAT_EQ(LightmapTexelDensity(focus, inside), 10.0f);
	EXPECT_EQ(LightmapDensityLevel(10.0f), 4);
	// Reaching one focus radius beyond the sphere: half the density.
	SBound beyond;
	beyond.centre = CVec3(10 + 70, 10, 0);
	beyond.radius = 10;
	EXPECT_FLOAT_EQ(LightmapTexelDensity(focus, beyond), 5.0f);
	EXPECT_EQ(LightmapDensityLevel(5.0f), 3);
	EXPECT_EQ(LightmapDensityLevel(2.0f), 2);
}
