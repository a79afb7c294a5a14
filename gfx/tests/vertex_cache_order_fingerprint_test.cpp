// The optimiser's exact output, pinned: a fingerprint of the triangle order,
// the renumbering and the used count for a table of meshes and cache sizes,
// taken from the straightforward implementation before it was made faster.
// Any change to the order, however small, changes a fingerprint.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/tests/mesh_test_support.h"
#include "gfx/vertex_cache_optimiser.h"

namespace
{
// A triangle soup over few vertices: shared corners in no order, and some
// triangles naming a vertex twice or three times.
nstl::vector<STriangle> MakeSoup(int triangleCount, int vertexCount, uint32_t seed)
{
	nstl::vector<STriangle> triangles;
	auto next = [&seed, vertexCount]() {
		seed = seed * 1664525u + 1013904223u;
		return uint16_t((seed >> 8) % uint32_t(vertexCount));
	};
	for (int t = 0; t < triangleCount; ++t)
	{
		const uint16_t a = next();
		const uint16_t b = next();
		const uint16_t c = next();
		triangles.push_back(STriangle(a, b, c));
	}
	return triangles;
}

// FNV-1a over every output value.
class CFingerprint
{
public:
	void Add(uint32_t value)
	{
		for (int i = 0; i < 4; ++i)
		{
			hash ^= (value >> (8 * i)) & 0xffu;
			hash *= 0x100000001b3ull;
		}
	}
	uint64_t Get() const { return hash; }

private:
	uint64_t hash = 0xcbf29ce484222325ull;
};

uint64_t Fingerprint(nstl::vector<STriangle> triangles, int32_t cacheSize)
{
	nstl::vector<uint16_t> renumbering;
	int32_t used = -1;
	CVertexCacheOptimiser::Optimise(&triangles, cacheSize, &renumbering, &used);
	CFingerprint fingerprint;
	for (const STriangle &t : triangles)
	{
		for (int c = 0; c < 3; ++c)
			fingerprint.Add(t[c]);
	}
	for (uint16_t number : renumbering)
		fingerprint.Add(number);
	fingerprint.Add(uint32_t(used));
	return fingerprint.Get();
}

nstl::vector<STriangle> ShuffledGrid(int side, uint32_t seed)
{
	CMeshData mesh = NMeshTest::MakeGrid(side);
	NMeshTest::Shuffle(&mesh.triangles, seed);
	return mesh.triangles;
}

// A square grid drawn layers times, every other time with each quad's
// diagonal turned the other way, shuffled: each vertex has many triangles,
// the greedy walk often runs out of neighbours and starts afresh, and from
// three layers on the same triangle comes again and again, so that many
// triangles are in the cache at once.
nstl::vector<STriangle> ShuffledLayers(int side, int layers, uint32_t seed)
{
	nstl::vector<STriangle> triangles;
	const int row = side + 1;
	for (int pass = 0; pass < layers; ++pass)
	{
		for (int y = 0; y < side; ++y)
		{
			for (int x = 0; x < side; ++x)
			{
				const uint16_t a = uint16_t(y * row + x), b = uint16_t(a + 1), c = uint16_t(a + row), d = uint16_t(c + 1);
				if (pass % 2 == 0)
				{
					triangles.push_back(STriangle(a, b, c));
					triangles.push_back(STriangle(b, d, c));
				}
				else
				{
					triangles.push_back(STriangle(a, d, c));
					triangles.push_back(STriangle(a, b, d));
				}
			}
		}
	}
	NMeshTest::Shuffle(&triangles, seed);
	return triangles;
}

struct SCase
{
	const char *name;
	nstl::vector<STriangle> (*make)();
	int32_t cacheSize;
	uint64_t fingerprint;
};

const SCase CASES[] = {
	{"grid 30 in rows", [] { return NMeshTest::MakeGrid(30).triangles; }, 24, 16569757608243024453ull},
	{"grid 30 shuffled", [] { return ShuffledGrid(30, 1); }, 16, 14155301857849970329ull},
	{"grid 30 shuffled", [] { return ShuffledGrid(30, 1); }, 24, 2934069093824446313ull},
	{"grid 60 shuffled", [] { return ShuffledGrid(60, 7); }, 10, 11944209018889334094ull},
	{"grid 60 shuffled", [] { return ShuffledGrid(60, 7); }, 32, 12581518210000760570ull},
	{"grid 120 shuffled", [] { return ShuffledGrid(120, 3); }, 24, 18096439524368890479ull},
	{"grid 20 shuffled", [] { return ShuffledGrid(20, 5); }, 128, 6852678070222565339ull},
	{"soup 3000 over 400", [] { return MakeSoup(3000, 400, 11); }, 24, 926649473330885622ull},
	{"soup 2000 over 60", [] { return MakeSoup(2000, 60, 12); }, 16, 14193767478424522448ull},
	{"soup 500 over 4000", [] { return MakeSoup(500, 4000, 13); }, 24, 14898907397250412465ull},
	{"soup 1500 over 30", [] { return MakeSoup(1500, 30, 14); }, 6, 15552400380236115847ull},
	{"grid 180 shuffled", [] { return ShuffledGrid(180, 9); }, 24, 14334502368744142073ull},
	{"two layers 100 shuffled", [] { return ShuffledLayers(100, 2, 4); }, 24, 8291777861248238236ull},
	{"two layers 60 shuffled", [] { return ShuffledLayers(60, 2, 6); }, 10, 18066338680846337168ull},
	{"soup 20000 over 3000", [] { return MakeSoup(20000, 3000, 15); }, 24, 6024485410477446981ull},
	{"eight layers 30 shuffled", [] { return ShuffledLayers(30, 8, 8); }, 24, 13626055822393758332ull},
	{"five layers 40 shuffled", [] { return ShuffledLayers(40, 5, 9); }, 16, 1608615104963238334ull},
	{"two layers 40 shuffled", [] { return ShuffledLayers(40, 2, 10); }, 3, 13602753412175247680ull},
	{"two layers 40 shuffled", [] { return ShuffledLayers(40, 2, 10); }, 4, 15344838850383290628ull},
	{"grid 20 shuffled", [] { return ShuffledGrid(20, 11); }, 0, 1878478811412659807ull},
	{"grid 20 shuffled", [] { return ShuffledGrid(20, 11); }, 2, 9003087893359465271ull},
	{"soup 800 over 12", [] { return MakeSoup(800, 12, 16); }, 4, 13810904800886753822ull},
	{"soup 3000 over 9000", [] { return MakeSoup(3000, 9000, 17); }, 24, 3234491700559111576ull},
};

TEST(VertexCacheOrderFingerprint, TheOrderStaysExactlyAsItWas)
{
	for (const SCase &c : CASES)
		EXPECT_EQ(Fingerprint(c.make(), c.cacheSize), c.fingerprint) << c.name << ", cache " << c.cacheSize;
}
} // namespace
