// Render lists.
#include <gtest/gtest.h>

#include "scene/render_lists.h"

using namespace NGScene;

namespace
{
// Checks how render lists collect what is to be drawn and how that becomes effect batches. A group
// is added first, and its index is then passed with a set of part bits to AddBucketItems, which
// files items in a bucket chosen by material, parameter, word and object. Bucket 0 is there from
// the start and takes the lit particles, so the first material bucket has index 1.
// AddBucketBatches finally walks the buckets, and a material may put a shadow batch of its own
// before the bucket's.
class CTestMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CTestMaterial);

public:
	bool addsShadow = false;
	void AddShadowBatches(SRenderPass &request, const SHMatrix *) override
	{
		if (addsShadow)
			request.AddBatch(9, 50, 0, 0, nullptr, nullptr, nullptr);
	}
};

class CNode : public CVersioningBase
{
	OBJECT_NOCOPY_METHODS(CNode);
};

// A cube of half edge h; the radius is h times the square root of 3, which reaches its corners.
SBound Box(const CVec3 &c, float h)
{
	SBound b;
	b.centre = c;
	b.halfSize = CVec3(h, h, h);
	b.radius = h * 1.7320508f;
	return b;
}

// A part set is eight words of 32 bits; with no bit set it selects no part.
const uint32_t NONE[8] = {0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

TEST(RenderLists, FreshListsHaveTheParticleBucketOnly)
{
	SRenderLists lists;
	EXPECT_EQ(lists.GetBucketCount(), 1);
	EXPECT_TRUE(lists.GetBucket(0).items.empty());
	EXPECT_FALSE(lists.GetBucket(0).material);
	EXPECT_EQ(lists.GetBucket(0).parameter, 1.0f);
	EXPECT_EQ(lists.GetGroupCount(), 0);
	EXPECT_EQ(lists.triangleCount, 0);
	// The bounds start inside out, so the first box added replaces both ends.
	EXPECT_EQ(lists.boundMin.x, 1e38f);
	EXPECT_EQ(lists.boundMax.x, -1e38f);
}

TEST(RenderLists, EmptySetMakesNoBucket)
{
	SRenderLists lists;
	CObj<CTestMaterial> material = new CTestMaterial;
	const int32_t g = lists.AddGroup(nullptr, nullptr, Box(CVec3(1, 2, 3), 1));
	lists.AddBucketItems(g, NONE, material, 1, 0, nullptr);
	EXPECT_EQ(lists.GetBucketCount(), 1);
	// The group widens the bounds when it is added, even though its empty set makes no bucket:
	// centre (1, 2, 3) less 1 gives (0, 1, 2).
	EXPECT_EQ(lists.boundMin, CVec3(0, 1, 2));
	EXPECT_EQ(lists.boundMax, CVec3(2, 3, 4));
}

TEST(RenderLists, SameKeySharesABucketOtherKeysDoNot)
{
	SRenderLists lists;
	CObj<CTestMaterial> material = new CTestMaterial;
	CObj<CNode> objectA = new CNode, objectB = new CNode;
	// Each word that is not zero makes one item, however many bits it has. Words 0 and 5 give two
	// items per group, so two groups give four.
	const uint32_t set[8] = {0x1, 0, 0, 0, 0, 0x30, 0, 0};
	const int32_t a = lists.AddGroup(nullptr, nullptr, Box(CVec3(), 1));
	const int32_t b = lists.AddGroup(nullptr, nullptr, Box(CVec3(), 1));
	lists.AddBucketItems(a, set, material, 1, 7, objectA);
	lists.AddBucketItems(b, set, material, 1, 7, objectA);
	ASSERT_EQ(lists.GetBucketCount(), 2);
	const auto &items = lists.GetBucket(1).items;
	ASSERT_EQ(items.size(), 4u);
	EXPECT_EQ(items[0].group, a);
	EXPECT_EQ(items[0].chunk, 0);
	EXPECT_EQ(items[1].chunk, 5);
	EXPECT_EQ(items[1].mask, 0x30u);
	EXPECT_EQ(items[2].group, b);
	lists.AddBucketItems(a, set, material, 1, 7, objectB); // only the object differs
	lists.AddBucketItems(a, set, material, 1, 8, objectA); // only the word differs
	// Bucket 0, the shared one, one for objectB and one for word 8 make four.
	EXPECT_EQ(lists.GetBucketCount(), 4);
}

TEST(RenderLists, LitParticlesMakeAGroupEachInBucketZero)
{
	SRenderLists lists;
	CObj<CNode> geometry = new CNode, triangles = new CNode;
	const int32_t g = lists.AddLitParticles(geometry, triangles, 40, Box(CVec3(), 1));
	const int32_t h = lists.AddLitParticles(geometry, triangles, 3, Box(CVec3(), 1));
	EXPECT_NE(g, h);
	ASSERT_EQ(lists.GetBucket(0).items.size(), 2u);
	EXPECT_EQ(lists.GetBucket(0).items[0].group, g);
	EXPECT_EQ(lists.GetBucket(0).items[0].chunk, 1);
	// Part 40 is bit 8 of word 1, as 40 = 32 + 8, so the chunk is 1 and the mask is 1 << 8 =
	// 0x100.
	EXPECT_EQ(lists.GetBucket(0).items[0].mask, 0x100u);
	EXPECT_EQ(lists.GetGroupGeometry(g)->nodes[1].GetPtr(), triangles.GetPtr());
	EXPECT_EQ(lists.GetGroupGeometry(g)->nodes[2].GetPtr(), triangles.GetPtr());
}

TEST(RenderLists, GroupIndicesAre32Bit)
{
	SRenderLists lists;
	CObj<CTestMaterial> material = new CTestMaterial;
	const uint32_t set[8] = {1, 0, 0, 0, 0, 0, 0, 0};
	int32_t last = 0;
	// 40,000 groups go past 32,767, the most a signed 16-bit index can hold.
	for (int i = 0; i < 40000; ++i)
		last = lists.AddGroup(nullptr, nullptr, Box(CVec3(), 1));
	lists.AddBucketItems(last, set, material, 1, 0, nullptr);
	EXPECT_EQ(last, 39999);
	EXPECT_EQ(lists.GetBucket(1).items[0].group, 39999);
	EXPECT_EQ(&lists.GetGroup(0), &lists.GetGroup(0)); // records never move
}

TEST(RenderLists, BucketBatchesFollowTheMinimumAndTheShadowFlag)
{
	SRenderLists lists;
	CObj<CTestMaterial> faint = new CTestMaterial, exact = new CTestMaterial, shadowed = new CTestMaterial;
	shadowed->addsShadow = true;
	const uint32_t set[8] = {1, 0, 0, 0, 0, 0, 0, 0};
	const int32_t g = lists.AddGroup(nullptr, nullptr, Box(CVec3(), 1));
	// The buckets are made in call order: faint is 1, exact is 2 and shadowed is 3. Faint lies
	// below the minimum of 0.01 and gives no batch, while exact equals it and is kept.
	lists.AddBucketItems(g, set, faint, 0.005f, 0, nullptr);
	lists.AddBucketItems(g, set, exact, 0.01f, 0, nullptr);
	lists.AddBucketItems(g, set, shadowed, 1, 3, nullptr);
	std::vector<SEffectBatch> batches;
	AddBucketBatches(&batches, lists, false, 0.01f, nullptr, 9, nullptr, nullptr, nullptr, 2);
	// exact: one batch; shadowed: its own, then ours with state | 8.
	ASSERT_EQ(batches.size(), 3u);
	EXPECT_EQ(batches[0].items, &lists.GetBucket(2).items);
	EXPECT_EQ(batches[0].state, 2);
	EXPECT_EQ(batches[0].priority, 100);
	EXPECT_EQ(batches[1].priority, 50);
	EXPECT_EQ(batches[2].state, 2 | 8);
	EXPECT_EQ(batches[2].word, 3);
	// There is one entry per bucket; the 1 at index 2 leaves out exact, and faint still falls to
	// the minimum.
	lists.bucketStates = {0, 0, 1, 0};
	batches.clear();
	AddBucketBatches(&batches, lists, true, 0.01f, nullptr, 9, nullptr, nullptr, nullptr, 0);
	EXPECT_EQ(batches.size(), 3u); // bucket 0, and shadowed (its own and ours)
}
