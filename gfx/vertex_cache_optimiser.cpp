#include "gfx/vertex_cache_optimiser.h"

#include <utility>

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
	: triangles(triangles), cacheSize(cacheSize)
{
	const int32_t triangleCount = int32_t(triangles.size());
	valence.resize(size_t(vertexCount), 0);
	states.resize(size_t(triangleCount));
	for (int32_t t = 0; t < triangleCount; ++t)
	{
		const STriangle &tri = triangles[size_t(t)];
		STriangleState &state = states[size_t(t)];
		for (int c = 0; c < 3; ++c)
		{
			state.corners[c] = tri[c];
			++valence[tri[c]];
		}
		state.emitted = 0;
		state.visitStamp = 0;
	}
	// Running sums of the valences, then each triangle listed under each of its corners.
	offsets.resize(size_t(vertexCount) + 1, 0);
	for (int32_t v = 0; v < vertexCount; ++v)
		offsets[size_t(v) + 1] = offsets[size_t(v)] + valence[size_t(v)];
	adjacency.resize(size_t(triangleCount) * 3, 0);
	liveEnd = nstl::vector<int32_t>(offsets.begin(), offsets.end() - 1);
	for (int32_t t = 0; t < triangleCount; ++t)
	{
		for (int c = 0; c < 3; ++c)
			adjacency[size_t(liveEnd[triangles[size_t(t)][c]]++)] = t;
	}
	timestamp.resize(size_t(vertexCount), 0);
	// With a cache of 100 or more the fixed 100 empty entries would put every
	// unseen vertex inside the cache; enough entries keep them outside.
	const int32_t prefill = cacheSize >= HISTORY_PREFILL ? cacheSize + 1 : HISTORY_PREFILL;
	// One evaluation adds a candidate's 3 vertices and then, for the cost of
	// one of them, 3 per triangle of that vertex.
	int32_t largestValence = 0;
	for (int32_t v : valence)
	{
		if (v > largestValence)
			largestValence = v;
	}
	const int32_t pending = 3 + 3 * largestValence + 3;
	undoVertices.resize(size_t(pending), 0);
	undoTimestamps.resize(size_t(pending), 0);
	// The ring holds the cache's entries and one evaluation's on top, so no
	// entry that is read is overwritten; entries before the prefill's end are
	// empty (-1) until written.
	int32_t ring = 1;
	while (ring < cacheSize + pending + 1)
		ring *= 2;
	history.resize(size_t(ring), -1);
	historyMask = ring - 1;
	historyLength = prefill;
}

bool CVertexCacheOptimiser::Add(int32_t v)
{
	--valence[size_t(v)];
	undoVertices[size_t(undoCount)] = v;
	undoTimestamps[size_t(undoCount)] = timestamp[size_t(v)];
	++undoCount;
	if (GetAge(v) < cacheSize)
		return true;
	HistoryAt(historyLength) = v;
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

int32_t CVertexCacheOptimiser::AddTriangle(const STriangleState &state)
{
	int32_t hits = 0;
	for (int c = 0; c < 3; ++c)
	{
		if (Add(state.corners[c]))
			++hits;
	}
	return hits;
}

bool CVertexCacheOptimiser::CostsFewerThan(int32_t v, int32_t limit)
{
	int32_t adds = 0;
	int32_t misses = 0;
	for (int32_t k = offsets[size_t(v)]; k < liveEnd[size_t(v)] && misses < limit; ++k)
	{
		const STriangleState &state = states[size_t(adjacency[size_t(k)])];
		if (state.emitted != 0)
			continue;
		misses += 3 - AddTriangle(state);
		adds += 3;
	}
	UndoMany(adds);
	return misses < limit;
}

int32_t CVertexCacheOptimiser::PreviewTriangle(const STriangleState &state, int32_t ages[3]) const
{
	const uint16_t *tri = state.corners;
	int32_t stamps[3];
	int32_t length = historyLength;
	int32_t hits = 0;
	for (int c = 0; c < 3; ++c)
	{
		const int32_t v = tri[c];
		// A vertex named twice: its first add may have moved it.
		int32_t stamp = timestamp[size_t(v)];
		for (int earlier = 0; earlier < c; ++earlier)
		{
			if (tri[earlier] == v)
				stamp = stamps[earlier];
		}
		if (length - 1 - stamp < cacheSize)
			++hits;
		else
			stamp = length++;
		stamps[c] = stamp;
	}
	// Ages after all three adds (a repeated vertex has its last stamp).
	for (int c = 0; c < 3; ++c)
	{
		int32_t stamp = stamps[c];
		for (int later = c + 1; later < 3; ++later)
		{
			if (tri[later] == tri[c])
				stamp = stamps[later];
		}
		ages[c] = length - 1 - stamp;
	}
	return hits;
}

void CVertexCacheOptimiser::Evaluate(int32_t t, SCandidate *best)
{
	// Hits and ages come from a preview; only a candidate that can still beat
	// the best is added to the cache for real.
	STriangleState &state = states[size_t(t)];
	int32_t ages[3];
	int32_t hits = PreviewTriangle(state, ages);
	if (hits == 3)
	{
		best->triangle = t;
		best->hits = 3;
		return;
	}
	if (hits < best->hits)
		return;
	// Two hits are worth no more than one: the score below decides between them.
	if (hits == 2)
		hits = 1;
	// Largest valence left once t is drawn (each corner takes one off its vertex).
	const uint16_t *corners = state.corners;
	int32_t maxValence = 0;
	for (int c = 0; c < 3; ++c)
	{
		const int32_t v = corners[c];
		const int32_t left = valence[size_t(v)] - 1 - (corners[(c + 1) % 3] == v) - (corners[(c + 2) % 3] == v);
		if (left > maxValence)
			maxValence = left;
	}
	// A score of s makes t the new best (the test is monotone in s).
	auto wins = [&](int32_t s) {
		return hits > best->hits || s > best->score || (s == best->score && maxValence < best->maxValence);
	};
	int32_t bound = 0;
	for (int c = 0; c < 3; ++c)
	{
		if (ages[c] < cacheSize - 1 && ages[c] > bound)
			bound = ages[c];
	}
	// The score cannot exceed the bound.
	if (!wins(bound))
		return;
	// The score is the oldest vertex that can still have all its remaining
	// triangles drawn before it leaves the cache: drawing t now keeps that
	// possible. Corners from the oldest down, so the first that qualifies is
	// the score and the costly test runs for as few as possible.
	int order[3] = {0, 1, 2};
	if (ages[order[1]] > ages[order[0]])
		std::swap(order[0], order[1]);
	if (ages[order[2]] > ages[order[1]])
		std::swap(order[1], order[2]);
	if (ages[order[1]] > ages[order[0]])
		std::swap(order[0], order[1]);
	AddTriangle(state);
	state.emitted = 1;
	int32_t score = 0;
	for (int i = 0; i < 3; ++i)
	{
		const int32_t v = corners[order[i]];
		const int32_t age = ages[order[i]];
		if (age <= 0 || !wins(age))
			break;
		if (age + 1 < cacheSize &&
			(age + 3 * valence[size_t(v)] + 1 < cacheSize || CostsFewerThan(v, cacheSize - age - 1)))
		{
			score = age;
			break;
		}
	}
	UndoMany(3);
	state.emitted = 0;
	if (wins(score))
	{
		best->triangle = t;
		best->hits = hits;
		best->score = score;
		best->maxValence = maxValence;
	}
}

void CVertexCacheOptimiser::Commit(int32_t t)
{
	STriangleState &state = states[size_t(t)];
	AddTriangle(state);
	state.emitted = 1;
	undoCount = 0;
	for (int c = 0; c < 3; ++c)
	{
		const int32_t v = state.corners[c];
		// Order-keeping removal (the scans' order decides ties); a vertex
		// named twice loses every entry on its first corner.
		int32_t kept = offsets[size_t(v)];
		for (int32_t k = offsets[size_t(v)]; k < liveEnd[size_t(v)]; ++k)
		{
			if (adjacency[size_t(k)] != t)
				adjacency[size_t(kept++)] = adjacency[size_t(k)];
		}
		liveEnd[size_t(v)] = kept;
	}
}

int32_t CVertexCacheOptimiser::PickByLowestValence()
{
	const int32_t triangleCount = int32_t(states.size());
	while (firstPending < triangleCount && states[size_t(firstPending)].emitted != 0)
		++firstPending;
	int32_t bestTriangle = -1;
	int32_t bestValue = VALENCE_BOUND;
	for (int32_t t = firstPending; t < triangleCount; ++t)
	{
		const STriangleState &state = states[size_t(t)];
		if (state.emitted != 0)
			continue;
		int32_t value = 0;
		for (int c = 0; c < 3; ++c)
		{
			if (valence[state.corners[c]] > value)
				value = valence[state.corners[c]];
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
		const int32_t v = HistoryAt(i);
		if (v < 0)
			continue;
		for (int32_t k = offsets[size_t(v)]; k < liveEnd[size_t(v)]; ++k)
		{
			// Live runs hold no emitted triangle (each evaluation clears its own mark).
			const int32_t t = adjacency[size_t(k)];
			STriangleState &state = states[size_t(t)];
			if (state.visitStamp == visitCounter)
				continue;
			state.visitStamp = visitCounter;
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
		Commit(t);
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
