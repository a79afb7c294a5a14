// The region packer of lightmap pages: sides raised to powers of two, a
// page filled exactly, no eviction; the density rule and its levels; the
// parts a bake takes, pages by level, and a part too large for a page laid
// out at a lower density.
#include <gtest/gtest.h>

#include <algorithm>

#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_geometry.h"
#include "lightmaps/lightmap_regions.h"
#include "scene/view/render_wrapper.h"
#include "scene/view/tests/arriving_geometry.h"

using namespace NGScene;

namespace
{
// Finds the block behind a region, counted in the order of placing: the region knows its node in
// the cache's tree, and the node holds the block. In a block w and h are powers of two (9 means
// 512 texels), while x and y are texels.
NCache::CQuadTreeElement BlockOf(const SLMPageAllocator &allocator, size_t region)
{
	return allocator.cache->GetNode(allocator.regions[region]->GetNodeIndex()).block;
}
} // namespace

TEST(LightmapRegions, SidesRoundUpToPowersOfTwoNeverBelowTwo)
{
	// Each pair is a side and the smallest power, from 1 up, whose block holds it: 300 needs 512 =
	// 2^9, and 513 just misses that and needs 2^10. A side of 1 still gets a block of 2.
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
	// Each side is rounded by itself, 300 to 512 = 2^9 and 20 to 32 = 2^5, so a long strip does
	// not take a square of 512. The corner compared below is the tall region's, as the second
	// Place overwrote the first one's x and y.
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
		// This has to stop the test before seen is indexed; the -1 that x and y start with would
		// fail it.
		ASSERT_EQ(x % 256, 0);
		ASSERT_EQ(y % 256, 0);
		EXPECT_FALSE(seen[y / 256][x / 256]);
		seen[y / 256][x / 256] = true;
	}
	// On the full page even the smallest block is refused, and the count of 16 shows that a
	// refused call neither leaves a region behind nor pushes out an old one.
	int32_t x = 0, y = 0;
	EXPECT_FALSE(allocator.Place(256, 256, &x, &y));
	EXPECT_FALSE(allocator.Place(2, 2, &x, &y));
	EXPECT_EQ(allocator.regions.size(), 16u);
	// Freeing a region gives its block back.
	allocator.regions.pop_back();
	// 200 x 100 rounds up to 256 x 128 and fits the 256 x 256 block just freed. A side of 1025 is
	// longer than the page itself, so free space does not matter there.
	EXPECT_TRUE(allocator.Place(200, 100, &x, &y));
	EXPECT_FALSE(allocator.Place(1025, 1, &x, &y));
}

TEST(LightmapRegions, DensityFallsOutsideTheFocusAndSetsTheLevel)
{
	SLMFocus focus;
	focus.centre = CVec3(10, 10, 0);
	focus.radius = 40;
	SBound inside;
	// The sphere's far side is 10 + 5 = 15 from the focus centre, well within 40, so the full
	// density of 10 applies.
	inside.centre = CVec3(20, 10, 0);
	inside.radius = 5;
	EXPECT_FLOAT_EQ(LightmapTexelDensity(focus, inside), 10.0f);
	EXPECT_EQ(LightmapDensityLevel(10.0f), 4);
	// Reaching one focus radius beyond the sphere: half the density.
	SBound beyond;
	// The far side is now 70 + 10 = 80 from the centre, 40 beyond the focus sphere.
	beyond.centre = CVec3(10 + 70, 10, 0);
	beyond.radius = 10;
	EXPECT_FLOAT_EQ(LightmapTexelDensity(focus, beyond), 5.0f);
	EXPECT_EQ(LightmapDensityLevel(5.0f), 3);
	// An exact power of two belongs to the level above its exponent: 2 = 2^1 gives 2, just as 5,
	// between 2^2 and 2^3, gives 3.
	EXPECT_EQ(LightmapDensityLevel(2.0f), 2);
}

namespace
{
// Puts an unrotated box into the scene. The returned pointer owns nothing, and callers may drop it
// because the scene keeps the part.
CStaticPart *AddBox(CGScene *scene, CObjectBase *owner, int32_t id, const CVec3 &centre, const CVec3 &half)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, centre);
	SPartInfo info;
	// The pass bits go into the upper half of the flags; the lower half starts at zero.
	info.flags = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;
	info.owner = owner;
	info.id = id;
	static CObj<CShapeMaterial> material = new CShapeMaterial;
	return scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, half), material, placement, info);
}
} // namespace

TEST(LightmapPages, PartsOfDifferentLevelsNeverShareAPage)
{
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> owner = new CCTime;
	CGScene *scene = view->GetScene();
	AddBox(scene, owner, 1, CVec3(0, 0, 0), CVec3(1, 1, 1));
	AddBox(scene, owner, 2, CVec3(15, 0, 0), CVec3(1, 1, 1));
	AddBox(scene, owner, 3, CVec3(1, 2, 0), CVec3(1, 1, 1));
	// Another owner's part and a part that asks for no lightmap are not collected.
	AddBox(scene, view, 4, CVec3(0, 0, 0), CVec3(1, 1, 1));
	CStaticPart *excluded = AddBox(scene, owner, 5, CVec3(0, 0, 0), CVec3(1, 1, 1));
	// This is a copy, so the added flag reaches the part only through SetInfo, and the pass bits
	// stay set.
	SPartInfo info = excluded->GetInfo();
	info.flags |= 8;
	excluded->SetInfo(info);
	std::vector<CObj<CStaticPart>> parts;
	CRenderWrapper render(scene);
	// An id of 0 asks for the owner's parts whatever their id.
	CollectLightmapParts(render, owner, 0, &parts);
	ASSERT_EQ(parts.size(), 3u);
	SLMFocus focus;
	// Boxes 1 and 3 lie wholly inside this sphere (box 3 reaches about 2.24 + 1.73 = 3.97) and get
	// level 4. Box 2 reaches about 16.7, so its density drops and it needs a page of its own.
	focus.centre = CVec3(0, 0, 0);
	focus.radius = 5;
	std::vector<SLMPage> pages;
	for (const CObj<CStaticPart> &part : parts)
		ASSERT_TRUE(LayoutLightmapPart(&pages, focus, part));
	ASSERT_EQ(pages.size(), 2u);
	EXPECT_EQ(pages[0].level, 4);
	EXPECT_EQ(pages[0].entries.size(), 2u);
	EXPECT_LT(pages[1].level, 4);
	EXPECT_EQ(pages[1].entries.size(), 1u);
	EXPECT_EQ(pages[1].entries[0].part->GetInfo().id, 2);
	// The id filter keeps the low 24 bits' match only.
	CollectLightmapParts(render, owner, 3, &parts);
	// The vector still held three parts before this call, so a size of 1 also shows that
	// collecting replaces the old contents.
	ASSERT_EQ(parts.size(), 1u);
	EXPECT_EQ(parts[0]->GetInfo().id, 3);
}

TEST(LightmapPages, PartsStillWaitingForTheirGeometryAndPartsInWorldSpaceAreBakedToo)
{
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> owner = new CCTime, stranger = new CCTime;
	CGScene *scene = view->GetScene();
	static CObj<CShapeMaterial> material = new CShapeMaterial;
	SPartInfo info;
	info.flags = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;
	info.owner = owner;
	info.id = 1;
	CObj<NTest::CArrivingBox> loading = new NTest::CArrivingBox, strangers = new NTest::CArrivingBox;
	CObj<CStaticPart> pending = scene->CreateSimplePart(loading, material, SFBTransform(), info);
	info.id = 2;
	CObj<CStaticPart> none = scene->CreateNonePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, info);
	info.owner = stranger;
	CObj<CStaticPart> other = scene->CreateSimplePart(strangers, material, SFBTransform(), info);
	// Checked before the boxes arrive, to make sure that the two simple parts really were waiting;
	// the part in world space is not counted.
	ASSERT_EQ(scene->GetPendingStaticCount(), 2);
	// The geometry arrives after the parts were created, and the test steps no frame before it
	// collects them.
	loading->arrived = strangers->arrived = true;
	CRenderWrapper render(scene);
	std::vector<CObj<CStaticPart>> parts;
	CollectLightmapParts(render, owner, 0, &parts);
	ASSERT_EQ(parts.size(), 2u);
	// The part already in place comes first although it was created second; the one that was
	// waiting follows, and the stranger's is left out.
	EXPECT_EQ(parts[0].GetPtr(), none.GetPtr());
	EXPECT_EQ(parts[1].GetPtr(), pending.GetPtr());
}

TEST(LightmapPages, APartTooLargeForAPageIsLaidOutAtALowerDensity)
{
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> owner = new CCTime;
	AddBox(view->GetScene(), owner, 1, CVec3(0, 0, 0), CVec3(200, 200, 1));
	std::vector<CObj<CStaticPart>> parts;
	CRenderWrapper render(view->GetScene());
	CollectLightmapParts(render, owner, 0, &parts);
	ASSERT_EQ(parts.size(), 1u);
	SLMFocus focus;
	focus.centre = CVec3(0, 0, 0);
	// The box reaches about 283 from the centre, inside the focus, so distance does not lower its
	// density; only its size can.
	focus.radius = 400;
	std::vector<SLMPage> pages;
	ASSERT_TRUE(LayoutLightmapPart(&pages, focus, parts[0]));
	ASSERT_EQ(pages.size(), 1u);
	const SLMPageEntry &entry = pages[0].entries[0];
	// The entry keeps the density that was asked for. At 10 the 400 long side would need 4000
	// texels, so the sizes below fit a page only because the layout itself goes lower.
	EXPECT_EQ(entry.density, 10.0f);
	EXPECT_LE(entry.size[0], 1024);
	EXPECT_LE(entry.size[1], 1024);
	// The node that draws it finds the same layout at the entry's corner.
	CObj<CLMGeometryGen> node = new CLMGeometryGen(parts[0]->GetGeometryNode(), true, entry.offset[0], entry.offset[1], entry.density);
	ASSERT_TRUE(node->GetValue());
	int maxX = 0;
	// Packed coordinates count 64 steps to a texel from -32768, so u2 = 0 is texel 512.
	for (const SPackedVertex &v : node->GetValue()->packedVertices)
		maxX = std::max(maxX, (v.u2 + 32768) / 64);
	EXPECT_LE(maxX, entry.offset[0] + entry.size[0]);
}
