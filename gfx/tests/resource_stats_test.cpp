// Statistics of the linear geometry buffers ("gfx_stats"), the page layout
// views ("gfx_fill_2d") and the geometry cache view.
#include "gfx/tests/texture_test_support.h"

#include "console/console_registry.h"
#include "gfx/resource_stats.h"
#include "gfx/texture_pages.h"

namespace NGfxTest
{
namespace
{
using namespace NGfx;

// An element that adds nothing to its base, so the test below can fill a cache of this kind
// without any geometry behind it.
class CRange : public NCache::CFibElementBase<CRange>
{
	OBJECT_NOCOPY_METHODS(CRange);
};
using TRangeCache = NCache::CFibCache<CRange>;

// The linear buffers the hooks report.
nstl::vector<SLinearBufferInfo> reportedBuffers;

// Feeds the statistics through the getLinearBuffers hook, so they see just the caches a test has
// put into reportedBuffers and need no real geometry buffers. The remaining hooks stay as they
// were, because the replacement starts as a copy of the saved set.
class ResourceStatsTest : public CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		savedHooks = GetBufferLifecycle();
		SBufferLifecycle hooks = savedHooks;
		hooks.getLinearBuffers = [] { return reportedBuffers; };
		SetBufferLifecycle(hooks);
		// The list has namespace scope and outlives each fixture, so entries of an earlier test
		// must not reach this one.
		reportedBuffers.clear();
	}
	void TearDown() override
	{
		// The command toggles the view. Running it unconditionally would switch the view on for
		// the next test whenever this one had left it off.
		if (IsFill2DOn())
			Run(u"gfx_fill_2d");
		reportedBuffers.clear();
		CTextureTest::TearDown();
		// Put back after the base teardown, the reverse of the order in SetUp.
		SetBufferLifecycle(savedHooks);
	}

	static void Run(const char16_t *line) { NGlobal::ProcessCommandLine(nstl::wstring(line)); }

	// A linear buffer of 832,040 vertices, as the restoration makes it.
	CObj<TLinearBufferCache> MakeGeometryCache(bool dynamic, int32_t kind, bool stalled)
	{
		// The argument is the frame the cache starts in; the statistics print it as frame=7.
		CObj<TLinearBufferCache> cache = new TLinearBufferCache(7);
		// Class sizes are Fibonacci numbers. 786432 lies between 514229 and 832040, so the class
		// that holds it has 832040 units, the size all the expectations use.
		cache->AddRoot({NCache::CFibElement::GetClassFor(786432)});
		SLinearBufferInfo info;
		info.vertexFormatKind = kind;
		info.dynamic = dynamic;
		info.stalled = stalled;
		info.cache = cache.GetPtr();
		// The statistics list the buffers in the order they are added here.
		reportedBuffers.push_back(info);
		return cache;
	}

	SBufferLifecycle savedHooks;
};

TEST_F(ResourceStatsTest, StatsOfAnEmptyBufferShowItsWholeSizeAndNoEldest)
{
	CObj<TLinearBufferCache> dynamic = MakeGeometryCache(true, 5, false);
	CObj<TLinearBufferCache> fixed = MakeGeometryCache(false, 4, true);
	// Takes away what was printed earlier, so the comparison below covers the command's own lines
	// only.
	TakeConsoleLines();
	Run(u"gfx_stats");
	const std::vector<std::string> expected = {
		"type 5 dynamic geometry",
		"size=832040; blocks=0; used=0",
		"frame=7; eldest=-1",
		"type 4 static geometry",
		"size=832040; blocks=0; used=0",
		"frame=7; eldest=-1 thrashing",
	};
	EXPECT_EQ(TakeConsoleLines(), expected);
	// Both buffers are equally empty. Only the stalled flag given to MakeGeometryCache sets them
	// apart, so thrashing follows that flag and not how full the buffer is.
	EXPECT_FALSE(IsDynamicGeometryThrashing());
	EXPECT_TRUE(IsStaticGeometryThrashing());
}

TEST_F(ResourceStatsTest, UsedBlocksCountTheirClassSizeAndTheOldestFrame)
{
	CObj<TRangeCache> cache = new TRangeCache(3);
	// Class 5 is a root of 13 units, the total that free and used must add up to.
	cache->AddRoot({5});
	std::vector<CObj<CRange>> ranges;
	// A range of 4 takes a class of 5 units and a range of 2 fits its class exactly, so 7 units
	// are used and 6 stay free. The frame steps after each placement: the first range belongs to
	// frame 3, the second to frame 4, and the cache ends in frame 5.
	for (int32_t count : {4, 2})
	{
		TRangeCache::SFound found;
		ASSERT_TRUE(cache->FindPlace({NCache::CFibElement::GetClassFor(count)}, &found));
		ranges.push_back(new CRange());
		cache->Place(ranges.back().GetPtr(), found);
		cache->StepFrame();
	}
	const SLinearBufferStats stats = ComputeFibCacheStats(*cache, false);
	EXPECT_EQ(stats.used, 5 + 2);
	EXPECT_EQ(stats.blocks, 2);
	EXPECT_EQ(stats.free + stats.used, 13);
	EXPECT_EQ(stats.eldest, 3u);
	EXPECT_EQ(stats.frame, 5u);
	EXPECT_FALSE(stats.thrashing);
	// The thrashing mark is handed in by the caller and does not come from the contents of the
	// cache.
	EXPECT_TRUE(ComputeFibCacheStats(*cache, true).thrashing);
}

TEST_F(ResourceStatsTest, LayoutViewPaintsUsedBlocksBlueFreeOnesRedWithAChecker)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	CObj<CTexture> quarter = MakeTexture(256, 256, 1, 0, TEXTURE_2D_PAGE, 0);
	// The block sits in the last quadrant of the last quadrant: the 1024 page splits into squares
	// of 512, and the one at 512 into squares of 256. The probes depend on this place.
	ASSERT_EQ(quarter->GetX0(), 768);
	Run(u"gfx_fill_2d");
	ASSERT_TRUE(IsFill2DOn());
	Frame();
	// The reference stays good for the whole test because the frames repaint the same page
	// texture.
	const CRecordingImage &page = Recorded(Get2DPageTexture())->Level(0);
	struct SProbe
	{
		uint32_t x;
		uint32_t y;
		uint32_t color;
	};
	// Green is 0x1E where the quadrant's column and row differ. In the root, (100, 600) is column
	// 0, row 1 and gets it, while (100, 100) does not.
	const SProbe probes[] = {
		{800, 800, 0xFF0000FF},   // the used block, used in this frame
		{600, 600, 0xFFFF0000},   // free quadrants of its parent...
		{600, 800, 0xFFFF1E00},   // ...every other one with green 0x1E
		{800, 600, 0xFFFF1E00},
		{100, 100, 0xFFFF0000},   // free quadrants of the root
		{100, 600, 0xFFFF1E00},
		{600, 100, 0xFFFF1E00},
		{1023, 1023, 0xFF0000FF},
	};
	for (const SProbe &probe : probes)
		EXPECT_EQ(page.ReadPixel(probe.x, probe.y), probe.color) << probe.x << "," << probe.y;
	// A frame later the block is a darker blue, then darker still.
	Frame();
	EXPECT_EQ(page.ReadPixel(800, 800), 0xFF0000C8u);
	Frame();
	EXPECT_EQ(page.ReadPixel(800, 800), 0xFF000064u);
	Frame(3);
	EXPECT_EQ(page.ReadPixel(800, 800), 0xFF000032u);
	// Off again: the page is left as it is.
	Run(u"gfx_fill_2d");
	// The touch would bring back the full blue if the view were still painted, so the unchanged
	// dark value shows that painting has stopped.
	quarter->Touch();
	Frame();
	EXPECT_EQ(page.ReadPixel(800, 800), 0xFF000032u);
}

TEST_F(ResourceStatsTest, CacheViewShowsTheDynamicShaderBuffer)
{
	UseProfile(SRecordingProfile::Default());
	ASSERT_TRUE(StartWith());
	EXPECT_EQ(GetCacheViewTexture(true), nullptr);
	CObj<TLinearBufferCache> cache = MakeGeometryCache(true, 5, false);
	// Only a dynamic buffer is reported, so the request for the static one finds nothing.
	EXPECT_EQ(GetCacheViewTexture(false), nullptr);
	CTexture *view = GetCacheViewTexture(true);
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->GetWidth(), 1024);
	const CRecordingImage &image = Recorded(view)->Level(0);
	// 832,040 vertices: all free (red) up to row 812, column 559; white after.
	EXPECT_EQ(image.ReadPixel(0, 0), 0xFFFF0000u);
	EXPECT_EQ(image.ReadPixel(1023, 811), 0xFFFF0000u);
	// One texel stands for one vertex, row by row: 832040 = 812 * 1024 + 552, so row 812 is red in
	// columns 0 to 551 and column 552 is the first white one.
	EXPECT_EQ(image.ReadPixel(551, 812), 0xFFFF0000u);
	EXPECT_EQ(image.ReadPixel(552, 812), 0xFFFFFFFFu);
	EXPECT_EQ(image.ReadPixel(0, 1023), 0xFFFFFFFFu);
	EXPECT_EQ(GetCacheViewTexture(true), view);
}

// The colour depends on the current frame minus the frame of last use: 0 gives 0xFF, 1 gives 0xC8,
// 2 gives 0x64, and the age of 8 gives 0x32. A free block is red even with equal frames.
TEST(LayoutColors, FollowTheAgeOfTheBlock)
{
	EXPECT_EQ(GetLayoutColor(true, 10, 10), 0xFF0000FFu);
	EXPECT_EQ(GetLayoutColor(true, 9, 10), 0xFF0000C8u);
	EXPECT_EQ(GetLayoutColor(true, 8, 10), 0xFF000064u);
	EXPECT_EQ(GetLayoutColor(true, 2, 10), 0xFF000032u);
	EXPECT_EQ(GetLayoutColor(false, 10, 10), 0xFFFF0000u);
}
} // namespace
} // namespace NGfxTest
