// Triangle order for the vertex cache and the first-use renumbering. The
// order is judged by the average cache miss ratio (ACMR) of a FIFO cache of
// the size the device reports, on a regular grid, against the exporter's row
// order and a shuffled order; the ACMR count itself is checked against the
// analyser of the meshoptimizer library when that library is installed.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gfx/tests/gfx_test_support.h"
#include "gfx/tests/mesh_test_support.h"
#include "gfx/vertex_cache_optimiser.h"

namespace
{
using NMeshTest::GetAcmr;
using NMeshTest::MakeGrid;
using NMeshTest::NumberedVertex;
using NMeshTest::SourceOf;

// The output triangles in input vertex numbers.
nstl::vector<STriangle> InSourceNumbers(const NGScene::CObjectInfo &info)
{
	nstl::vector<STriangle> result;
	for (const STriangle &t : info.triangles)
		result.push_back(STriangle(uint16_t(SourceOf(info, t.i1)), uint16_t(SourceOf(info, t.i2)), uint16_t(SourceOf(info, t.i3))));
	return result;
}

std::vector<std::array<int, 3>> Sorted(const nstl::vector<STriangle> &triangles)
{
	std::vector<std::array<int, 3>> result;
	for (const STriangle &t : triangles)
		result.push_back({t.i1, t.i2, t.i3});
	std::sort(result.begin(), result.end());
	return result;
}

// Walking the triangles, each vertex first met gets the next number.
void ExpectFirstUseNumbers(const NGScene::CObjectInfo &info)
{
	int next = 0;
	for (const STriangle &t : info.triangles)
	{
		for (int c = 0; c < 3; ++c)
		{
			ASSERT_LE(int(t[c]), next);
			if (t[c] == next)
				++next;
		}
	}
	EXPECT_EQ(size_t(next), info.packedVertices.size());
}

class VertexCacheOrderTest : public NGfxTest::CGfxDeviceTest
{
};

TEST_F(VertexCacheOrderTest, GridOrderBeatsRowAndShuffledOrderAtTheDevicesCacheSize)
{
	// The recording device answers the cache query like a card of 24 entries.
	UseProfile(NGfxDevice::SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	const int cacheSize = NGfx::GetVertexCacheSize();
	ASSERT_EQ(cacheSize, 24);

	const CMeshData rows = MakeGrid(48);
	CMeshData shuffled = rows;
	NMeshTest::Shuffle(&shuffled.triangles, 11);
	const double rowAcmr = GetAcmr(rows.triangles, cacheSize);
	const double shuffledAcmr = GetAcmr(shuffled.triangles, cacheSize);
	for (const CMeshData *mesh : {&rows, static_cast<const CMeshData *>(&shuffled)})
	{
		NGScene::CObjectInfo info;
		ASSERT_TRUE(mesh->Build(&info, true));
		ASSERT_EQ(info.triangleCount, 48 * 48 * 2);
		const double acmr = GetAcmr(info.triangles, cacheSize);
		// A grid has about one vertex per two triangles, so 0.5 is the floor;
		// row order misses every vertex about twice (about 1.0 here).
		EXPECT_LT(acmr, 0.68) << "rows " << rowAcmr << " shuffled " << shuffledAcmr;
		EXPECT_LT(acmr, rowAcmr * 0.75);
		EXPECT_LT(acmr, shuffledAcmr * 0.25);
		// The same triangles, corners in the same turn.
		EXPECT_EQ(Sorted(InSourceNumbers(info)), Sorted(mesh->triangles));
		ExpectFirstUseNumbers(info);
	}
	EXPECT_GT(rowAcmr, 0.95);
	EXPECT_GT(shuffledAcmr, 2.5);
}

TEST(VertexCacheOrder, TheMissRatioHoldsForOtherCacheSizes)
{
	// From the fallback size of a silent driver up.
	const struct
	{
		int cacheSize;
		double bound;
	} CASES[] = {{10, 0.75}, {16, 0.7}, {32, 0.66}, {64, 0.6}};
	CMeshData mesh = MakeGrid(64);
	NMeshTest::Shuffle(&mesh.triangles, 5);
	for (const auto &c : CASES)
	{
		NGScene::CObjectInfo info;
		ASSERT_TRUE(mesh.Build(&info, true, c.cacheSize));
		EXPECT_LT(GetAcmr(info.triangles, c.cacheSize), c.bound) << c.cacheSize;
	}
}

// The history starts with 100 empty entries, so a vertex never added is 99
// entries old: outside a cache of 99, inside one of 100 or more, where
// nothing ever misses and every pick is the lowest-valence one. The order
// is then the same for every such size.
TEST(VertexCacheOrder, ACacheOfAHundredOrMoreTakesTheLowestValenceOrder)
{
	CMeshData mesh = MakeGrid(20);
	NMeshTest::Shuffle(&mesh.triangles, 5);
	const auto order = [&](int32_t cacheSize) {
		nstl::vector<STriangle> triangles = mesh.triangles;
		nstl::vector<uint16_t> renumbering;
		int32_t used = 0;
		CVertexCacheOptimiser::Optimise(&triangles, cacheSize, &renumbering, &used);
		return std::vector<STriangle>(triangles.begin(), triangles.end());
	};
	const std::vector<STriangle> hundred = order(100);
	EXPECT_EQ(order(128), hundred);
	EXPECT_EQ(order(1000), hundred);
	EXPECT_NE(order(99), hundred);
}

TEST(VertexCacheOrder, VertexDataFollowsTheNewNumbers)
{
	CMeshData mesh = MakeGrid(8);
	SKeyedVertexArray colours{13, {}};
	for (size_t i = 0; i < mesh.vertices.size(); ++i)
	{
		colours.values.push_back(uint32_t(i * 7 + 1));
		SSkinWeights skin;
		skin.weights[0] = 1;
		skin.bones[0] = uint8_t(i);
		mesh.skinWeights.push_back(skin);
		mesh.secondTexCoords.push_back(CVec2(float(i) / 2048.0f, -1));
	}
	mesh.keyedArrays.push_back(colours);
	NMeshTest::Shuffle(&mesh.triangles, 3);
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, true, 12));
	ASSERT_EQ(info.packedVertices.size(), mesh.vertices.size());
	const nstl::vector<uint32_t> &values = NGScene::FindEntryByKey16(info, 13);
	ASSERT_EQ(values.size(), mesh.vertices.size());
	for (size_t n = 0; n < info.packedVertices.size(); ++n)
	{
		const int source = SourceOf(info, int(n));
		EXPECT_EQ(values[n], uint32_t(source * 7 + 1));
		EXPECT_EQ(info.packedVertices[n].u2, source);
		EXPECT_EQ(info.packedVertices[n].v2, -2048);
		EXPECT_EQ(info.positions[info.positionMap[n]], mesh.vertices[size_t(source)].position);
		EXPECT_EQ(info.skins[info.positionMap[n]].bones[0], uint8_t(source));
	}
}

TEST(VertexCacheOrder, ShortListsKeepTheirOrderButAreRenumbered)
{
	// With cache size 10 up to three triangles keep their order.
	CMeshData mesh;
	for (int i = 0; i < 7; ++i)
		mesh.vertices.push_back(NumberedVertex(i, CVec3(float(i), float(i * i), 0)));
	mesh.triangles.push_back(STriangle(4, 2, 5));
	mesh.triangles.push_back(STriangle(2, 4, 0));
	mesh.triangles.push_back(STriangle(6, 0, 2));
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, true, 10));
	EXPECT_EQ(info.triangles, (nstl::vector<STriangle>{{0, 1, 2}, {1, 0, 3}, {4, 3, 1}}));
	// Vertices 1 and 3 are named by no triangle and go.
	ASSERT_EQ(info.packedVertices.size(), 5u);
	const int sources[] = {4, 2, 5, 0, 6};
	for (int n = 0; n < 5; ++n)
		EXPECT_EQ(SourceOf(info, n), sources[n]) << n;
}

TEST(VertexCacheOrder, RenumberingGivesUnnamedVerticesTheLastNumbers)
{
	nstl::vector<STriangle> triangles{{5, 3, 1}, {3, 5, 6}};
	nstl::vector<uint16_t> renumbering;
	int32_t used = 0;
	CVertexCacheOptimiser::Optimise(&triangles, 10, &renumbering, &used);
	EXPECT_EQ(used, 4);
	// 5, 3, 1, 6 by first use, then 0, 2, 4 in ascending order.
	EXPECT_EQ(renumbering, (nstl::vector<uint16_t>{4, 2, 5, 1, 6, 0, 3}));
	EXPECT_EQ(triangles, (nstl::vector<STriangle>{{5, 3, 1}, {3, 5, 6}}));

	triangles.clear();
	CVertexCacheOptimiser::Optimise(&triangles, 10, &renumbering, &used);
	EXPECT_EQ(used, 0);
	EXPECT_TRUE(renumbering.empty());
}

TEST(VertexCacheOrder, FirstPickTakesTheFirstTriangleWithTheSmallestLargestValence)
{
	// A fan of four triangles round vertex 0 (valence 4), then two loose
	// triangles with valences at most 2 and 1: the last one starts the order.
	nstl::vector<STriangle> triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {6, 7, 8}, {7, 9, 8}, {10, 11, 12}};
	nstl::vector<uint16_t> renumbering;
	int32_t used = 0;
	CVertexCacheOptimiser::Optimise(&triangles, 3, &renumbering, &used);
	EXPECT_EQ(triangles[0], STriangle(10, 11, 12));
	EXPECT_EQ(used, 13);
	EXPECT_EQ(renumbering[10], 0);
	EXPECT_EQ(renumbering[11], 1);
	EXPECT_EQ(renumbering[12], 2);
}

TEST(VertexCacheOrder, TrianglesNamingAVertexTwiceAreDroppedOnlyWhenReordering)
{
	CMeshData mesh = MakeGrid(4);
	mesh.triangles.push_back(STriangle(3, 3, 7));
	mesh.triangles.push_back(STriangle(9, 10, 9));
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, true, 10));
	EXPECT_EQ(info.triangleCount, 32);
	for (const STriangle &t : info.triangles)
		EXPECT_TRUE(t.IsProper());
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	EXPECT_EQ(info.triangleCount, 34);
}

TEST(VertexCacheOrder, TheOrderIsDeterministic)
{
	CMeshData mesh = MakeGrid(20);
	NMeshTest::Shuffle(&mesh.triangles, 99);
	NGScene::CObjectInfo first, second;
	ASSERT_TRUE(mesh.Build(&first, true, 24));
	ASSERT_TRUE(mesh.Build(&second, true, 24));
	EXPECT_EQ(first.triangles, second.triangles);
	EXPECT_EQ(first.positions, second.positions);
}

// The published analyser, loaded at run time so that the tests build without it.
struct SOutsideStatistics
{
	unsigned int verticesTransformed;
	unsigned int warpsExecuted;
	float acmr;
	float atvr;
};
using TAnalyseVertexCache = SOutsideStatistics (*)(const unsigned int *, size_t, size_t, unsigned int, unsigned int, unsigned int);

TEST(VertexCacheOrder, OurMissCountAgreesWithThePublishedAnalyser)
{
	void *library = dlopen("libmeshoptimizer.so", RTLD_NOW);
	if (library == nullptr)
		library = dlopen("libmeshoptimizer.so.2d", RTLD_NOW);
	if (library == nullptr)
		GTEST_SKIP() << "libmeshoptimizer is not installed";
	const auto analyse = reinterpret_cast<TAnalyseVertexCache>(dlsym(library, "meshopt_analyzeVertexCache"));
	ASSERT_NE(analyse, nullptr);
	CMeshData mesh = MakeGrid(30);
	NMeshTest::Shuffle(&mesh.triangles, 1);
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, true, 16));
	const CMeshData rows = MakeGrid(30);
	for (const nstl::vector<STriangle> *order : {&rows.triangles, &std::as_const(mesh.triangles), &std::as_const(info.triangles)})
	{
		std::vector<unsigned int> indices;
		for (const STriangle &t : *order)
			indices.insert(indices.end(), {t.i1, t.i2, t.i3});
		for (int cacheSize : {10, 16, 24})
		{
			// No warps and no primitive groups: a plain FIFO cache.
			const SOutsideStatistics outside = analyse(indices.data(), indices.size(), 31 * 31, unsigned(cacheSize), 0, 0);
			EXPECT_NEAR(GetAcmr(*order, cacheSize), outside.acmr, 1e-6) << cacheSize;
		}
	}
	dlclose(library);
}
} // namespace
