// The optimiser's triangle order against a plain implementation of the same
// rules, written for clarity and nothing else: every candidate is judged by
// really adding its vertices to a simulated cache and taking them back, the
// remaining cost by adding every remaining triangle, and the emitted
// triangles stay in the adjacency lists. Random meshes of every kind the
// fast paths treat apart (vertices named twice, fans, layered grids, tiny
// and large caches) must come out in exactly the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "gfx/vertex_cache_optimiser.h"

namespace
{
class CPlainOrder
{
public:
	CPlainOrder(const std::vector<STriangle> &triangles, int cacheSize) : tris(triangles), cacheSize(cacheSize)
	{
		int vertexCount = 0;
		for (const STriangle &t : tris)
			for (int c = 0; c < 3; ++c)
				vertexCount = std::max(vertexCount, int(t[c]) + 1);
		valence.assign(size_t(vertexCount), 0);
		byVertex.resize(size_t(vertexCount));
		for (int t = 0; t < int(tris.size()); ++t)
			for (int c = 0; c < 3; ++c)
			{
				++valence[tris[size_t(t)][c]];
				byVertex[tris[size_t(t)][c]].push_back(t);
			}
		emitted.assign(tris.size(), false);
		visited.assign(tris.size(), 0);
		timestamp.assign(size_t(vertexCount), 0);
		history.assign(100, -1);
	}

	std::vector<STriangle> Order()
	{
		std::vector<STriangle> order;
		if (cacheSize / 3 >= int(tris.size()))
			return tris;
		for (size_t n = 0; n < tris.size(); ++n)
		{
			const int t = Pick();
			AddTriangle(t);
			undo.clear();
			emitted[size_t(t)] = true;
			order.push_back(tris[size_t(t)]);
		}
		return order;
	}

private:
	struct SUndo
	{
		int vertex;
		int timestamp;
	};

	int Age(int v) const { return int(history.size()) - 1 - timestamp[size_t(v)]; }
	bool Add(int v)
	{
		--valence[size_t(v)];
		undo.push_back({v, timestamp[size_t(v)]});
		if (Age(v) < cacheSize)
			return true;
		timestamp[size_t(v)] = int(history.size());
		history.push_back(v);
		return false;
	}
	void Undo(int count)
	{
		for (int i = 0; i < count; ++i)
		{
			const SUndo last = undo.back();
			undo.pop_back();
			if (last.timestamp != timestamp[size_t(last.vertex)])
			{
				timestamp[size_t(last.vertex)] = last.timestamp;
				history.pop_back();
			}
			++valence[size_t(last.vertex)];
		}
	}
	int AddTriangle(int t)
	{
		int hits = 0;
		for (int c = 0; c < 3; ++c)
			hits += Add(tris[size_t(t)][c]) ? 1 : 0;
		return hits;
	}
	int Cost(int v)
	{
		int adds = 0;
		int misses = 0;
		for (int t : byVertex[size_t(v)])
		{
			if (emitted[size_t(t)])
				continue;
			misses += 3 - AddTriangle(t);
			adds += 3;
		}
		Undo(adds);
		return misses;
	}

	struct SBest
	{
		int triangle = -1;
		int hits = -1;
		int score = -1;
		int maxValence = 0;
	};

	void Evaluate(int t, SBest *best)
	{
		int hits = AddTriangle(t);
		if (hits == 3)
		{
			Undo(3);
			*best = SBest{t, 3, -1, 0};
			return;
		}
		if (hits == 2)
			hits = 1;
		emitted[size_t(t)] = true;
		int score = 0;
		int maxValence = 0;
		for (int c = 0; c < 3; ++c)
		{
			const int v = tris[size_t(t)][c];
			const int age = Age(v);
			if (age > score && age + 1 < cacheSize && (age + 3 * valence[size_t(v)] + 1 < cacheSize || age + Cost(v) + 1 < cacheSize))
				score = age;
			maxValence = std::max(maxValence, valence[size_t(v)]);
		}
		Undo(3);
		emitted[size_t(t)] = false;
		if (hits > best->hits || (hits == best->hits && (score > best->score || (score == best->score && maxValence < best->maxValence))))
			*best = SBest{t, hits, score, maxValence};
	}

	int Pick()
	{
		SBest best;
		++pick;
		const int end = int(history.size());
		for (int i = std::max(0, end - cacheSize); i < end; ++i)
		{
			const int v = history[size_t(i)];
			if (v < 0)
				continue;
			for (int t : byVertex[size_t(v)])
			{
				if (emitted[size_t(t)] || visited[size_t(t)] == pick)
					continue;
				visited[size_t(t)] = pick;
				Evaluate(t, &best);
				if (best.hits == 3)
					break;
			}
		}
		if (best.triangle >= 0 && best.hits > 0)
			return best.triangle;
		int lowestTriangle = -1;
		int lowest = 1000000;
		for (int t = 0; t < int(tris.size()); ++t)
		{
			if (emitted[size_t(t)])
				continue;
			int value = 0;
			for (int c = 0; c < 3; ++c)
				value = std::max(value, valence[tris[size_t(t)][c]]);
			if (value < lowest)
			{
				lowest = value;
				lowestTriangle = t;
			}
		}
		return lowestTriangle;
	}

	const std::vector<STriangle> &tris;
	const int cacheSize;
	std::vector<int> valence;
	std::vector<std::vector<int>> byVertex;
	std::vector<bool> emitted;
	// The pick that last evaluated each triangle.
	std::vector<int> visited;
	int pick = 0;
	std::vector<int> timestamp;
	std::vector<int> history;
	std::vector<SUndo> undo;
};

class CRandom
{
public:
	explicit CRandom(uint32_t seed) : state(seed) {}
	int Below(int n)
	{
		state = state * 1664525u + 1013904223u;
		return int((state >> 8) % uint32_t(n));
	}

private:
	uint32_t state;
};

// A soup over few vertices (many named twice or three times in one triangle).
std::vector<STriangle> Soup(CRandom &random, int triangleCount, int vertexCount)
{
	std::vector<STriangle> result;
	for (int t = 0; t < triangleCount; ++t)
		result.push_back(STriangle(uint16_t(random.Below(vertexCount)), uint16_t(random.Below(vertexCount)), uint16_t(random.Below(vertexCount))));
	return result;
}

// A grid drawn `layers` times with the diagonals turned on every other
// layer, shuffled or not: vertices of high valence and many fully cached
// triangles at once.
std::vector<STriangle> Layers(CRandom &random, int side, int layers, bool shuffle)
{
	std::vector<STriangle> result;
	const int row = side + 1;
	for (int layer = 0; layer < layers; ++layer)
		for (int y = 0; y < side; ++y)
			for (int x = 0; x < side; ++x)
			{
				const uint16_t a = uint16_t(y * row + x), b = uint16_t(a + 1), c = uint16_t(a + row), d = uint16_t(c + 1);
				if (layer % 2 == 0)
					result.insert(result.end(), {STriangle(a, b, c), STriangle(b, d, c)});
				else
					result.insert(result.end(), {STriangle(a, d, c), STriangle(a, b, d)});
			}
	for (size_t i = result.size(); shuffle && i > 1; --i)
		std::swap(result[i - 1], result[size_t(random.Below(int(i)))]);
	return result;
}

// Fans around two hubs: vertices of 70 to 120 triangles, more than one
// word of liveness bits holds.
std::vector<STriangle> Fans(CRandom &random, int triangleCount)
{
	std::vector<STriangle> result;
	for (int t = 0; t < triangleCount; ++t)
	{
		const uint16_t hub = uint16_t(random.Below(2));
		const uint16_t rim = uint16_t(2 + random.Below(100));
		result.push_back(STriangle(hub, rim, uint16_t(rim + 1)));
	}
	return result;
}

// Triangles around one hub, which any corner may name, and 30 rim
// vertices: with a few hundred of them the hub's run is longer than the
// places of entries the optimiser keeps, so committing its last triangles
// finds their entries by searching the run.
std::vector<STriangle> LongFan(CRandom &random, int triangleCount)
{
	std::vector<STriangle> result;
	for (int t = 0; t < triangleCount; ++t)
	{
		const uint16_t rim = uint16_t(1 + random.Below(30));
		const uint16_t corners[3] = {0, rim, uint16_t(rim + 1)};
		const int turn = random.Below(3);
		result.push_back(STriangle(corners[turn], corners[(turn + 1) % 3], corners[(turn + 2) % 3]));
	}
	return result;
}

TEST(VertexCacheOrderReference, AVertexOfHundredsOfTrianglesComesOutInThePlainImplementationsOrder)
{
	CRandom random(2027);
	const std::vector<STriangle> mesh = LongFan(random, 300);
	nstl::vector<STriangle> fast(mesh.begin(), mesh.end());
	nstl::vector<uint16_t> renumbering;
	int32_t used = 0;
	CVertexCacheOptimiser::Optimise(&fast, 24, &renumbering, &used);
	ASSERT_EQ(std::vector<STriangle>(fast.begin(), fast.end()), CPlainOrder(mesh, 24).Order());
}

// Fans of few different triangles, each drawn many times in no order,
// around hubs of dozens of triangles. A copy judged after another comes out
// differently only where a corner's remaining triangles were simulated, the
// copy's own place among them differing; small caches make that happen.
std::vector<STriangle> RepeatedFans(CRandom &random, int triangleCount, int rimCount, int hubCount)
{
	std::vector<STriangle> result;
	for (int t = 0; t < triangleCount; ++t)
	{
		const uint16_t hub = uint16_t(random.Below(hubCount));
		const uint16_t rim = uint16_t(hubCount + random.Below(rimCount));
		const uint16_t next = uint16_t(rim + 1 + random.Below(2));
		result.push_back(STriangle(hub, rim, next));
	}
	return result;
}

TEST(VertexCacheOrderReference, RepeatedTrianglesComeOutInThePlainImplementationsOrder)
{
	CRandom random(2028);
	for (int round = 0; round < 100; ++round)
	{
		const int cacheSize = 3 + random.Below(14);
		const int triangleCount = 40 + random.Below(120);
		const int rimCount = 4 + random.Below(20);
		const int hubCount = 1 + random.Below(3);
		const std::vector<STriangle> mesh = RepeatedFans(random, triangleCount, rimCount, hubCount);
		nstl::vector<STriangle> fast(mesh.begin(), mesh.end());
		nstl::vector<uint16_t> renumbering;
		int32_t used = 0;
		CVertexCacheOptimiser::Optimise(&fast, cacheSize, &renumbering, &used);
		const std::vector<STriangle> plain = CPlainOrder(mesh, cacheSize).Order();
		EXPECT_EQ(std::vector<STriangle>(fast.begin(), fast.end()), plain) << "round " << round << ", cache " << cacheSize << ", " << mesh.size() << " triangles";
	}
}

// A hub of exactly `hubTriangles` triangles among rim triangles of their
// own: the hub's live bits fill whole words or spill one bit into the next.
std::vector<STriangle> HubOfExactly(CRandom &random, int hubTriangles)
{
	std::vector<STriangle> result;
	for (int t = 0; t < hubTriangles; ++t)
	{
		const uint16_t rim = uint16_t(1 + random.Below(40));
		result.push_back(STriangle(0, rim, uint16_t(rim + 1)));
		if (random.Below(2) == 0)
			result.push_back(STriangle(rim, uint16_t(rim + 2), uint16_t(rim + 1)));
	}
	return result;
}

TEST(VertexCacheOrderReference, HubsFillingWholeWordsOfLiveBitsComeOutInThePlainImplementationsOrder)
{
	CRandom random(2029);
	for (const int hubTriangles : {63, 64, 65, 127, 128, 129, 192})
	{
		for (const int cacheSize : {6, 24})
		{
			const std::vector<STriangle> mesh = HubOfExactly(random, hubTriangles);
			nstl::vector<STriangle> fast(mesh.begin(), mesh.end());
			nstl::vector<uint16_t> renumbering;
			int32_t used = 0;
			CVertexCacheOptimiser::Optimise(&fast, cacheSize, &renumbering, &used);
			EXPECT_EQ(std::vector<STriangle>(fast.begin(), fast.end()), CPlainOrder(mesh, cacheSize).Order())
				<< hubTriangles << " hub triangles, cache " << cacheSize;
		}
	}
}

// Hubs whose triangles each bring two rim vertices of their own, a few of
// them shared: drawing a hub's remaining triangles misses about twice for
// each, so whether a hub can be finished before it leaves the cache sits
// at the edge of the cheap estimate of that cost for every cache size.
std::vector<STriangle> Stars(CRandom &random, int triangleCount, int hubCount)
{
	std::vector<STriangle> result;
	int nextRim = hubCount;
	for (int t = 0; t < triangleCount; ++t)
	{
		const uint16_t hub = uint16_t(random.Below(hubCount));
		const bool shared = random.Below(4) == 0 && nextRim > hubCount + 2;
		const uint16_t a = shared ? uint16_t(hubCount + random.Below(nextRim - hubCount)) : uint16_t(nextRim++);
		const uint16_t b = uint16_t(nextRim++);
		result.push_back(random.Below(2) == 0 ? STriangle(hub, a, b) : STriangle(a, b, hub));
	}
	return result;
}

TEST(VertexCacheOrderReference, HubsOfRimsMissingTwiceComeOutInThePlainImplementationsOrder)
{
	CRandom random(2030);
	for (const int cacheSize : {3, 6, 10, 24, 32})
	{
		for (int round = 0; round < 8; ++round)
		{
			const std::vector<STriangle> mesh = Stars(random, 30 + random.Below(200), 1 + random.Below(6));
			nstl::vector<STriangle> fast(mesh.begin(), mesh.end());
			nstl::vector<uint16_t> renumbering;
			int32_t used = 0;
			CVertexCacheOptimiser::Optimise(&fast, cacheSize, &renumbering, &used);
			EXPECT_EQ(std::vector<STriangle>(fast.begin(), fast.end()), CPlainOrder(mesh, cacheSize).Order())
				<< "round " << round << ", cache " << cacheSize << ", " << mesh.size() << " triangles";
		}
	}
}

TEST(VertexCacheOrderReference, RandomMeshesComeOutInThePlainImplementationsOrder)
{
	CRandom random(2026);
	const int cacheSizes[] = {0, 1, 2, 3, 4, 6, 10, 16, 24, 32, 63, 64, 65, 99, 100, 128, 200};
	for (int round = 0; round < 60; ++round)
	{
		const int cacheSize = cacheSizes[round % std::size(cacheSizes)];
		std::vector<STriangle> mesh;
		switch (round % 4)
		{
		case 0: mesh = Soup(random, 1 + random.Below(300), 3 + random.Below(100)); break;
		case 1: mesh = Layers(random, 2 + random.Below(10), 1 + random.Below(5), true); break;
		case 2: mesh = Layers(random, 2 + random.Below(10), 1 + random.Below(3), false); break;
		default: mesh = Fans(random, 140 + random.Below(100)); break;
		}
		nstl::vector<STriangle> fast(mesh.begin(), mesh.end());
		nstl::vector<uint16_t> renumbering;
		int32_t used = 0;
		CVertexCacheOptimiser::Optimise(&fast, cacheSize, &renumbering, &used);
		const std::vector<STriangle> plain = CPlainOrder(mesh, cacheSize).Order();
		ASSERT_EQ(std::vector<STriangle>(fast.begin(), fast.end()), plain) << "round " << round << ", cache " << cacheSize << ", " << mesh.size() << " triangles";
	}
}
} // namespace
