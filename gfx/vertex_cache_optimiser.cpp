#include "gfx/vertex_cache_optimiser.h"

namespace
{
// The history starts with this many empty entries, so that a vertex never
// added (timestamp 0) is older than the cache. A cache of this size or more
// needs more of them; see the constructor.
constexpr int32_t HISTORY_PREFILL = 100;
// Bound of the lowest-valence search when nothing in the cache helps.
constexpr int32_t VALENCE_BOUND = 1000000;

int32_t GetVertexCount(const nstl::vector<STriangle> &triangles)
{
	int32_t highest = -1;
	for (const STriangle &t : triangles)
	{
		for (int c = 0; c < 3; ++c)
		{
			if (int32_t(t[c]) > highest)
				highest = t[c];
		}
	}
	return highest + 1;
}
} // namespace

CVertexCacheOptimiser::CVertexCacheOptimiser(const nstl::vector<STriangle> &triangles, int32_t vertexCount, int32_t cacheSize)
	: triangles(triangles), vertexCount(vertexCount), cacheSize(cacheSize)
{
	const int32_t triangleCount = int32_t(triangles.size());
	valence.resize(size_t(vertexCount), 0);
	for (const STriangle &t : triangles)
	{
		for (int c = 0; c < 3; ++c)
			++valence[t[c]];
	}
	// Running sums of the valences, then each triangle listed under each of its corners.
	offsets.resize(size_t(vertexCount) + 1, 0);
	for (int32_t v = 0; v < vertexCount; ++v)
		offsets[size_t(v) + 1] = offsets[size_t(v)] + valence[size_t(v)];
	adjacency.resize(size_t(triangleCount) * 3, 0);
	nstl::vector<int32_t> fill(offsets.begin(), offsets.end() - 1);
	for (int32_t t = 0; t < triangleCount; ++t)
	{
		for (int c = 0; c < 3; ++c)
			adjacency[size_t(fill[triangles[size_t(t)][c]]++)] = t;
	}
	emitted.resize(size_t(triangleCount), 0);
	timestamp.resize(size_t(vertexCount), 0);
	// With a cache of 100 or more the fixed 100 empty entries would put every
	// unseen vertex inside the cache; enough entries keep them outside. The
	// caller only gets here when the cache is below three entries per
	// triangle, so this stays within the size of the input.
	const int32_t prefill = cacheSize >= HISTORY_PREFILL ? cacheSize + 1 : HISTORY_PREFILL;
	// The undo stacks hold every committed add (3 per triangle) plus one
	// candidate's 3 and the adds of one vertex's cost (3 per corner of the
	// vertex). Sound meshes never pass 3 per triangle + 3; the largest
	// valence covers meshes with triangles that name a vertex twice.
	int32_t largestValence = 0;
	for (int32_t v : valence)
	{
		if (v > largestValence)
			largestValence = v;
	}
	const size_t undoSize = size_t(triangleCount) * 3 + size_t(largestValence) * 3 + 300;
	undoVertices.resize(undoSize, 0);
	undoTimestamps.resize(undoSize, 0);
	// Each add makes at most one history entry.
	history.resize(size_t(prefill) + undoSize, -1);
	historyLength = prefill;
	visitStamp.resize(size_t(triangleCount), 0);
}

bool CVertexCacheOptimiser::Add(int32_t v)
{
	--valence[size_t(v)];
	undoVertices[size_t(undoCount)] = v;
	undoTimestamps[size_t(undoCount)] = timestamp[size_t(v)];
	++undoCount;
	if (GetAge(v) < cacheSize)
		return true;
	history[size_t(historyLength)] = v;
	timestamp[size_t(v)] = historyLength++;
	return false;
}

void CVertexCacheOptimiser::Undo()
{
	--undoCount;
	const int32_t v = undoVertices[size_t(undoCount)];
	const int32_t saved = undoTimestamps[size_t(undoCount)];
	// A miss moved the timestamp to a new history entry: take that entry back.
	if (saved != timestamp[size_t(v)])
	{
		timestamp[size_t(v)] = saved;
		--historyLength;
	}
	++valence[size_t(v)];
}

void CVertexCacheOptimiser::UndoMany(int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
		Undo();
}

void CVertexCacheOptimiser::AddTriangle(int32_t t, int32_t *hits)
{
	const STriangle &tri = triangles[size_t(t)];
	for (int c = 0; c < 3; ++c)
	{
		if (Add(tri[c]))
			++*hits;
	}
}

int32_t CVertexCacheOptimiser::Cost(int32_t v)
{
	int32_t adds = 0;
	int32_t misses = 0;
	for (int32_t k = offsets[size_t(v)]; k < offsets[size_t(v) + 1]; ++k)
	{
		const int32_t t = adjacency[size_t(k)];
		if (emitted[size_t(t)] != 0)
			continue;
		int32_t hits = 0;
		AddTriangle(t, &hits);
		misses += 3 - hits;
		adds += 3;
	}
	UndoMany(adds);
	return misses;
}

void CVertexCacheOptimiser::Evaluate(int32_t t, SCandidate *best)
{
	int32_t hits = 0;
	AddTriangle(t, &hits);
	if (hits == 3)
	{
		UndoMany(3);
		best->triangle = t;
		best->hits = 3;
		return;
	}
	if (hits < best->hits)
	{
		UndoMany(3);
		return;
	}
	// Two hits are worth no more than one: the score below decides between them.
	if (hits == 2)
		hits = 1;
	const STriangle &tri = triangles[size_t(t)];
	int32_t ages[3];
	int32_t bound = 0;
	for (int c = 0; c < 3; ++c)
	{
		ages[c] = GetAge(tri[c]);
		if (ages[c] < cacheSize - 1 && ages[c] > bound)
			bound = ages[c];
	}
	// The score cannot exceed the bound, so this one cannot beat the best.
	if (hits == best->hits && bound < best->score)
	{
		UndoMany(3);
		return;
	}
	emitted[size_t(t)] = 1;
	// The oldest vertex that can still have all its remaining triangles drawn
	// before it leaves the cache: drawing t now keeps that possible.
	int32_t score = 0;
	int32_t maxValence = 0;
	for (int c = 0; c < 3; ++c)
	{
		const int32_t v = tri[c];
		const int32_t age = ages[c];
		if (age > score && age + 1 < cacheSize &&
			(age + 3 * valence[size_t(v)] + 1 < cacheSize || age + Cost(v) + 1 < cacheSize))
			score = age;
		if (valence[size_t(v)] > maxValence)
			maxValence = valence[size_t(v)];
	}
	UndoMany(3);
	emitted[size_t(t)] = 0;
	const bool better = hits > best->hits ||
		(hits == best->hits && (score > best->score || (score == best->score && maxValence < best->maxValence)));
	if (better)
	{
		best->triangle = t;
		best->hits = hits;
		best->score = score;
		best->maxValence = maxValence;
	}
}

int32_t CVertexCacheOptimiser::PickByLowestValence()
{
	while (firstPending < int32_t(triangles.size()) && emitted[size_t(firstPending)] != 0)
		++firstPending;
	int32_t bestTriangle = -1;
	int32_t bestValue = VALENCE_BOUND;
	for (int32_t t = firstPending; t < int32_t(triangles.size()); ++t)
	{
		if (emitted[size_t(t)] != 0)
			continue;
		const STriangle &tri = triangles[size_t(t)];
		int32_t value = 0;
		for (int c = 0; c < 3; ++c)
		{
			if (valence[tri[c]] > value)
				value = valence[tri[c]];
		}
		if (value < bestValue)
		{
			bestValue = value;
			bestTriangle = t;
			// A pending triangle counts itself at each corner: nothing goes below 1.
			if (value <= 1)
				break;
		}
	}
	return bestTriangle;
}

int32_t CVertexCacheOptimiser::PickTriangle()
{
	++visitCounter;
	SCandidate best;
	const int32_t start = historyLength > cacheSize ? historyLength - cacheSize : 0;
	// The adds of each evaluation are undone, so the range stays put.
	const int32_t end = historyLength;
	for (int32_t i = start; i < end; ++i)
	{
		const int32_t v = history[size_t(i)];
		if (v < 0)
			continue;
		for (int32_t k = offsets[size_t(v)]; k < offsets[size_t(v) + 1]; ++k)
		{
			const int32_t t = adjacency[size_t(k)];
			if (emitted[size_t(t)] != 0 || visitStamp[size_t(t)] == visitCounter)
				continue;
			visitStamp[size_t(t)] = visitCounter;
			Evaluate(t, &best);
			if (best.hits == 3)
				break;
		}
	}
	if (best.triangle >= 0 && best.hits > 0)
		return best.triangle;
	return PickByLowestValence();
}

void CVertexCacheOptimiser::Reorder(nstl::vector<STriangle> *order)
{
	const int32_t triangleCount = int32_t(triangles.size());
	order->clear();
	order->reserve(size_t(triangleCount));
	for (int32_t n = 0; n < triangleCount; ++n)
	{
		const int32_t t = PickTriangle();
		int32_t hits = 0;
		AddTriangle(t, &hits);
		emitted[size_t(t)] = 1;
		order->push_back(triangles[size_t(t)]);
	}
}

void CVertexCacheOptimiser::Optimise(nstl::vector<STriangle> *triangles, int32_t cacheSize, nstl::vector<uint16_t> *renumbering, int32_t *usedCount)
{
	const int32_t vertexCount = GetVertexCount(*triangles);
	if (cacheSize / 3 < int32_t(triangles->size()))
	{
		nstl::vector<STriangle> order;
		{
			CVertexCacheOptimiser optimiser(*triangles, vertexCount, cacheSize);
			optimiser.Reorder(&order);
		}
		triangles->swap(order);
	}
	// Numbers by first use, then the vertices no triangle names.
	nstl::vector<int32_t> numbers(size_t(vertexCount), -1);
	int32_t next = 0;
	for (const STriangle &t : *triangles)
	{
		for (int c = 0; c < 3; ++c)
		{
			if (numbers[t[c]] < 0)
				numbers[t[c]] = next++;
		}
	}
	*usedCount = next;
	for (int32_t &number : numbers)
	{
		if (number < 0)
			number = next++;
	}
	renumbering->resize(size_t(vertexCount));
	for (int32_t v = 0; v < vertexCount; ++v)
		(*renumbering)[size_t(v)] = uint16_t(numbers[size_t(v)]);
}
