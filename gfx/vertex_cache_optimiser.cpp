#include "gfx/vertex_cache_optimiser.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

namespace
{
// The history starts with this many empty entries, so that a vertex never
// added (timestamp 0, age 99) is older than a cache of fewer entries. In a
// cache of this size or more every vertex is a hit from the start and stays
// one (only a miss makes the history grow): see Reorder.
constexpr int32_t HISTORY_PREFILL = 100;
// The place of a corner's entry in a run of this many entries or more is
// not kept: a binary search finds it.
constexpr int32_t FAR_PLACE = 255;
// The cached-corner count of an emitted triangle.
constexpr uint8_t EMITTED = 0x80;
// A scan position whose vertex has more triangles left than this looks
// for identical triangles among them.
constexpr int32_t LONG_RUN = 12;
// A list of this many fully cached triangles or more is sorted when its
// first three-hit triangle is picked, for the picks that follow.
constexpr size_t SORTED_FULL = 8;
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

template <class F> void CVertexCacheOptimiser::ForEachLive(int32_t v, F visit) const
{
	const int32_t base = offsets[size_t(v)];
	const int32_t first = maskStart[size_t(v)];
	const int32_t last = maskStart[size_t(v) + 1];
	for (int32_t w = first; w < last; ++w)
	{
		for (uint64_t bits = liveMask[size_t(w)]; bits != 0; bits &= bits - 1)
		{
			if (!visit(base + 64 * (w - first) + std::countr_zero(bits)))
				return;
		}
	}
}

CVertexCacheOptimiser::CVertexCacheOptimiser(const nstl::vector<STriangle> &triangles, int32_t vertexCount, int32_t cacheSize)
	: triangles(triangles), cacheSize(cacheSize)
{
	const int32_t triangleCount = int32_t(triangles.size());
	const size_t vertices = size_t(vertexCount);
	const size_t count = size_t(triangleCount);
	const size_t positions = size_t(std::max(cacheSize, 0));
	positionWords = int32_t((positions + 63) / 64);
	// Per vertex, its run's start and the place of its next entry, side by
	// side: both are read at random for each corner.
	struct SFill
	{
		int32_t start;
		int32_t place;
	};
	// The arrays' places in the block, each on an eight-byte boundary. One
	// list, walked twice: to size the block, then to point into it.
	SFill *fill = nullptr;
	std::byte *base = nullptr;
	size_t bytes = 0;
	const auto place = [&](auto *&array, size_t length) {
		if (base != nullptr)
			array = reinterpret_cast<std::remove_reference_t<decltype(array)>>(base + bytes);
		bytes += (length * sizeof(*array) + 7) & ~size_t(7);
	};
	// Those that start at zero, together, first.
	const auto placeZeroed = [&] {
		place(valence, vertices);
		place(timestamp, vertices);
		place(uncachedAround, vertices);
		place(uncachedMarks, vertices);
		place(scanStepStamps, positions);
	};
	const auto placeRest = [&] {
		place(offsets, vertices + 1);
		place(maskStart, vertices + 1);
		place(fill, vertices);
		// A run takes a word per 64 entries and one more for the rest at most.
		place(liveMask, vertices + (3 * count + 63) / 64);
		place(valenceNext, vertices);
		place(valencePrev, vertices);
		place(valenceListed, vertices);
		place(valenceMoved, vertices);
		place(scanSteps, positions);
		place(scanStepEntries, positions);
		place(positionMask, size_t(positionWords));
		place(triangleState, count);
	};
	placeZeroed();
	const size_t zeroed = bytes;
	placeRest();
	block.reset(new std::byte[bytes]);
	base = block.get();
	bytes = 0;
	placeZeroed();
	placeRest();
	std::memset(base, 0, zeroed);
	// The entries apart: a large mesh's block and entries each stay below
	// the size from which the C library maps fresh pages for every request
	// (a million triangles: 30 MB of entries, the block a third of that).
	adjacencyBlock.reset(new SAdjacent[3 * count]);
	adjacency = adjacencyBlock.get();

	const STriangle *tris = triangles.begin();
	for (int32_t t = 0; t < triangleCount; ++t)
	{
		++valence[tris[t].i1];
		++valence[tris[t].i2];
		++valence[tris[t].i3];
	}
	// One pass over the vertices: running sums of the valences, each run's
	// live bits (every entry is live at the start: 64 to a word, a run's
	// last word only partly) and the largest valence.
	int32_t run = 0;
	int32_t words = 0;
	int32_t largestValence = 0;
	for (int32_t v = 0; v < vertexCount; ++v)
	{
		const int32_t n = valence[v];
		offsets[v] = run;
		maskStart[v] = words;
		fill[v] = SFill{run, 0};
		if (n > 0)
		{
			const int32_t last = (n - 1) / 64;
			for (int32_t w = 0; w < last; ++w)
				liveMask[words + w] = ~uint64_t(0);
			liveMask[words + last] = ~uint64_t(0) >> (64 - (n - 64 * last));
			words += last + 1;
		}
		run += n;
		largestValence = std::max(largestValence, n);
	}
	offsets[vertexCount] = run;
	maskStart[vertexCount] = words;
	// Each triangle listed under each of its corners, with the places of
	// its entries in the three runs; an entry is written as a word and a
	// half-word, its places as one word.
	static_assert(offsetof(SAdjacent, corners) == 4 && offsetof(STriangleState, cachedCorners) == 3);
	for (int32_t t = 0; t < triangleCount; ++t)
	{
		const uint32_t a = tris[t].i1, b = tris[t].i2, c = tris[t].i3;
		SFill &runA = fill[a];
		const int32_t placeA = runA.place++;
		const int32_t entryA = runA.start + placeA;
		SFill &runB = fill[b];
		const int32_t placeB = runB.place++;
		const int32_t entryB = runB.start + placeB;
		SFill &runC = fill[c];
		const int32_t placeC = runC.place++;
		const int32_t entryC = runC.start + placeC;
		const uint32_t places = uint32_t(std::min(placeA, FAR_PLACE)) | uint32_t(std::min(placeB, FAR_PLACE)) << 8 | uint32_t(std::min(placeC, FAR_PLACE)) << 16;
		const uint64_t head = uint64_t(uint32_t(t)) | uint64_t(a) << 32 | uint64_t(b) << 48;
		const uint16_t tail = uint16_t(c);
		for (const int32_t entry : {entryA, entryB, entryC})
		{
			std::byte *at = reinterpret_cast<std::byte *>(adjacency + entry);
			std::memcpy(at, &head, sizeof(head));
			std::memcpy(at + sizeof(head), &tail, sizeof(tail));
		}
		// The places, and no corner cached yet.
		std::memcpy(&triangleState[t], &places, sizeof(places));
	}
	valenceHead.resize(size_t(largestValence) + 1, -1);
	// Sized once: at most every triangle is fully cached at a time.
	fullyCached.reserve(count);
	for (int32_t v = vertexCount - 1; v >= 0; --v)
		LinkByValence(v);
	// One evaluation adds a candidate's 3 vertices and then, for the cost of
	// one of them, 3 per triangle of that vertex.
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
	historyLength = HISTORY_PREFILL;
}

bool CVertexCacheOptimiser::Add(int32_t v)
{
	if (GetAge(v) < cacheSize)
		return true;
	// Only a miss changes the cache; the simulations read no valence.
	undoVertices[size_t(undoCount)] = v;
	undoTimestamps[size_t(undoCount)] = timestamp[size_t(v)];
	++undoCount;
	HistoryAt(historyLength) = v;
	timestamp[size_t(v)] = historyLength++;
	return false;
}

void CVertexCacheOptimiser::UndoTo(int32_t mark)
{
	// Newest first, so that a vertex that missed twice gets its first timestamp back.
	while (undoCount > mark)
	{
		--undoCount;
		timestamp[size_t(undoVertices[size_t(undoCount)])] = undoTimestamps[size_t(undoCount)];
		--historyLength;
	}
}

int32_t CVertexCacheOptimiser::AddTriangle(const uint16_t corners[3])
{
	int32_t hits = 0;
	for (int c = 0; c < 3; ++c)
	{
		if (Add(corners[c]))
			++hits;
	}
	return hits;
}

bool CVertexCacheOptimiser::CostsFewerThan(int32_t v, int32_t limit, int32_t drawn)
{
	// The adds of Add, with the history's length and the miss count in
	// locals (a store through the arrays could otherwise change them, for
	// all the compiler knows) and the misses noted above the undo stacks.
	int32_t *stamps = timestamp;
	int32_t *entries = history.data();
	int32_t *missedVertices = undoVertices.data() + undoCount;
	int32_t *missedStamps = undoTimestamps.data() + undoCount;
	const int32_t mask = historyMask;
	const int32_t size = cacheSize;
	int32_t length = historyLength;
	int32_t misses = 0;
	ForEachLive(v, [&](int32_t k) {
		const SAdjacent &entry = adjacency[size_t(k)];
		if (entry.triangle == drawn)
			return true;
		for (int c = 0; c < 3; ++c)
		{
			const int32_t u = entry.corners[c];
			const int32_t stamp = stamps[u];
			if (length - 1 - stamp >= size)
			{
				missedVertices[misses] = u;
				missedStamps[misses] = stamp;
				++misses;
				entries[length & mask] = u;
				stamps[u] = length++;
			}
		}
		return misses < limit;
	});
	// Newest first, so that a vertex that missed twice gets its first timestamp back.
	for (int32_t i = misses; i-- > 0;)
		stamps[missedVertices[i]] = missedStamps[i];
	return misses < limit;
}

int32_t CVertexCacheOptimiser::CountUncachedAround(int32_t u)
{
	++uncachedMark;
	int32_t count = 0;
	ForEachLive(u, [&](int32_t k) {
		const SAdjacent &entry = adjacency[size_t(k)];
		for (int c = 0; c < 3; ++c)
		{
			const int32_t w = entry.corners[c];
			if (GetAge(w) >= cacheSize && uncachedMarks[size_t(w)] != uncachedMark)
			{
				uncachedMarks[size_t(w)] = uncachedMark;
				++count;
			}
		}
		return true;
	});
	return count;
}

int32_t CVertexCacheOptimiser::PreviewTriangle(const uint16_t tri[3], int32_t ages[3]) const
{
	if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2])
	{
		// Three different vertices: each miss takes the next history entry.
		int32_t length = historyLength;
		int32_t stamps[3];
		for (int c = 0; c < 3; ++c)
		{
			stamps[c] = timestamp[tri[c]];
			if (length - 1 - stamps[c] >= cacheSize)
				stamps[c] = length++;
		}
		for (int c = 0; c < 3; ++c)
			ages[c] = length - 1 - stamps[c];
		return 3 - (length - historyLength);
	}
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

// Inlined into the scan: a call per candidate saved and restored registers
// for a fifth of the evaluation's own work.
[[gnu::always_inline]] inline bool CVertexCacheOptimiser::Evaluate(int32_t k, const int32_t stamps[3], SCandidate *best)
{
	const SAdjacent &entry = adjacency[size_t(k)];
	// Hits and ages come from a preview; only a candidate that can still beat
	// the best is added to the cache for real.
	const int32_t t = entry.triangle;
	const uint16_t *corners = entry.corners;
	int32_t ages[3];
	int32_t hits;
	const bool distinct = corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2];
	if (distinct)
	{
		// Three different vertices: each miss takes the next history entry.
		int32_t length = historyLength;
		int32_t after[3];
		for (int c = 0; c < 3; ++c)
			after[c] = length - 1 - stamps[c] >= cacheSize ? length++ : stamps[c];
		for (int c = 0; c < 3; ++c)
			ages[c] = length - 1 - after[c];
		hits = 3 - (length - historyLength);
	}
	else
		hits = PreviewTriangle(corners, ages);
	if (hits == 3)
	{
		best->triangle = t;
		best->entry = k;
		best->hits = 3;
		return false;
	}
	if (hits < best->hits)
		return true;
	// Each add that misses takes a history entry.
	const int32_t misses = 3 - hits;
	// Two hits are worth no more than one: the score below decides between them.
	if (hits == 2)
		hits = 1;
	int32_t bound = 0;
	for (int c = 0; c < 3; ++c)
		bound = std::max(bound, ages[c] < cacheSize - 1 ? ages[c] : 0);
	// The score cannot exceed the bound; most candidates lose here, before
	// their valences are read.
	if (hits == best->hits && bound < best->score)
		return true;
	// Largest valence left once t is drawn (each corner takes one off its vertex).
	const uint16_t a = corners[0], b = corners[1], c = corners[2];
	int32_t left[3] = {valence[a] - 1, valence[b] - 1, valence[c] - 1};
	if (!distinct)
	{
		left[0] -= (b == a) + (c == a);
		left[1] -= (a == b) + (c == b);
		left[2] -= (a == c) + (b == c);
	}
	const int32_t maxValence = std::max(0, std::max(left[0], std::max(left[1], left[2])));
	// A score of s makes t the new best (the test is monotone in s).
	auto wins = [&](int32_t s) {
		return hits > best->hits || s > best->score || (s == best->score && maxValence < best->maxValence);
	};
	if (!wins(bound))
		return true;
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
	// Only the cost needs t's adds made for real (and t taken out of the
	// remaining triangles); ages and remaining valences come from above.
	const int32_t mark = undoCount;
	bool added = false;
	bool simulated = false;
	int32_t score = 0;
	for (int i = 0; i < 3; ++i)
	{
		const int32_t age = ages[order[i]];
		if (age <= 0 || !wins(age))
			break;
		if (age + 1 >= cacheSize)
			continue;
		// While the corner stays in the cache, each of its remaining
		// triangles misses twice at most; when twice their count keeps the
		// corner's age below the limit, it cannot leave before they are all
		// drawn, so their cost is below the limit without a simulation. This
		// covers the test of three misses for each remaining corner.
		bool qualifies = age + 2 * left[order[i]] + 1 < cacheSize;
		if (!qualifies)
		{
			// Every vertex around u not in the cache, but for those t brings
			// in, misses once at least: when u is asked again in this pick,
			// that count (found once, on the cache without t) can settle it
			// without the simulation.
			const int32_t u = corners[order[i]];
			const int32_t limit = cacheSize - age - 1;
			SUncached &around = uncachedAround[size_t(u)];
			bool hopeless = false;
			if (around.scan == scanCounter)
			{
				if (around.count < 0)
				{
					if (added)
					{
						UndoTo(mark);
						added = false;
					}
					around.count = CountUncachedAround(u);
				}
				hopeless = around.count - misses >= limit;
			}
			else
			{
				around.scan = scanCounter;
				around.count = -1;
			}
			if (!hopeless)
			{
				if (!added)
				{
					AddTriangle(corners);
					added = true;
				}
				qualifies = CostsFewerThan(u, limit, t);
				simulated = true;
			}
		}
		if (qualifies)
		{
			score = age;
			break;
		}
	}
	if (added)
		UndoTo(mark);
	if (wins(score))
	{
		best->triangle = t;
		best->entry = k;
		best->hits = hits;
		best->score = score;
		best->maxValence = maxValence;
	}
	return !simulated;
}

bool CVertexCacheOptimiser::SeenIdentical(uint64_t corners) const
{
	for (uint32_t slot = uint32_t(corners * 0x9E3779B97F4A7C15ull >> 56);; slot = (slot + 1) % IDENTICAL_SLOTS)
	{
		if (identicalStamps[slot] != identicalStamp)
			return false;
		if (identicalKeys[slot] == corners)
			return true;
	}
}

void CVertexCacheOptimiser::NoteIdentical(uint64_t corners)
{
	// Half full at most, so that a search meets an empty slot soon.
	if (identicalCount >= IDENTICAL_SLOTS / 2)
		return;
	uint32_t slot = uint32_t(corners * 0x9E3779B97F4A7C15ull >> 56);
	while (identicalStamps[slot] == identicalStamp)
		slot = (slot + 1) % IDENTICAL_SLOTS;
	identicalStamps[slot] = identicalStamp;
	identicalKeys[slot] = corners;
	++identicalCount;
}

void CVertexCacheOptimiser::AddFull(int32_t k)
{
	const SAdjacent &entry = adjacency[size_t(k)];
	triangleState[size_t(entry.triangle)].fullIndex = int32_t(fullyCached.size());
	SFull full;
	full.entry = k;
	full.positionBits = 0;
	int32_t positions[3];
	for (int c = 0; c < 3; ++c)
	{
		positions[c] = timestamp[entry.corners[c]];
		full.positionBits |= uint64_t(1) << (positions[c] & 63);
	}
	const int32_t oldest = std::min(positions[0], std::min(positions[1], positions[2]));
	full.key = uint64_t(uint32_t(oldest)) << 32 | uint32_t(entry.triangle);
	fullyCached.push_back(full);
}

void CVertexCacheOptimiser::RemoveFull(int32_t t)
{
	const int32_t index = triangleState[size_t(t)].fullIndex;
	const SFull last = fullyCached.back();
	fullyCached[size_t(index)] = last;
	triangleState[size_t(uint32_t(last.key))].fullIndex = index;
	fullyCached.pop_back();
}

void CVertexCacheOptimiser::EnterCache(int32_t v)
{
	ForEachLive(v, [&](int32_t k) {
		const SAdjacent &entry = adjacency[size_t(k)];
		if (++triangleState[size_t(entry.triangle)].cachedCorners == 3)
			AddFull(k);
		return true;
	});
}

void CVertexCacheOptimiser::LeaveCache(int32_t v)
{
	ForEachLive(v, [&](int32_t k) {
		const int32_t t = adjacency[size_t(k)].triangle;
		if (triangleState[size_t(t)].cachedCorners-- == 3)
			RemoveFull(t);
		return true;
	});
}

void CVertexCacheOptimiser::LinkByValence(int32_t v)
{
	const int32_t n = valence[size_t(v)];
	valenceListed[size_t(v)] = n;
	if (n <= 0)
		return;
	const int32_t head = valenceHead[size_t(n)];
	valenceNext[size_t(v)] = head;
	valencePrev[size_t(v)] = -1;
	if (head >= 0)
		valencePrev[size_t(head)] = v;
	valenceHead[size_t(n)] = v;
}

void CVertexCacheOptimiser::UnlinkByValence(int32_t v, int32_t n)
{
	if (n <= 0)
		return;
	const int32_t next = valenceNext[size_t(v)];
	const int32_t prev = valencePrev[size_t(v)];
	if (prev >= 0)
		valenceNext[size_t(prev)] = next;
	else
		valenceHead[size_t(n)] = next;
	if (next >= 0)
		valencePrev[size_t(next)] = prev;
}

// Inlined into the commit: most adds hit and do no more than this.
[[gnu::always_inline]] inline void CVertexCacheOptimiser::CommitAdd(int32_t v)
{
	const int32_t left = --valence[size_t(v)];
	// Relinked by valence only when the lowest-valence pick needs it (each
	// vertex is noted once in between, so the list holds them all).
	const int32_t listed = valenceListed[size_t(v)];
	if (listed >= 0)
	{
		valenceMoved[valenceMovedCount++] = v;
		valenceListed[size_t(v)] = -1 - listed;
	}
	const int32_t stamp = timestamp[size_t(v)];
	if (historyLength - 1 - stamp >= cacheSize)
		CommitMiss(v);
	else if (left == 0)
		liveEntries &= ~(uint64_t(1) << (stamp & 63));
}

void CVertexCacheOptimiser::CommitMiss(int32_t v)
{
	// The oldest entry of the cache leaves it as v enters (a cache of no
	// entries holds nothing).
	const int32_t leaving = cacheSize > 0 ? HistoryAt(historyLength - cacheSize) : -1;
	if (leaving >= 0)
		LeaveCache(leaving);
	HistoryAt(historyLength) = v;
	const uint64_t bit = uint64_t(1) << (historyLength & 63);
	liveEntries = valence[size_t(v)] > 0 ? liveEntries | bit : liveEntries & ~bit;
	timestamp[size_t(v)] = historyLength++;
	if (cacheSize > 0)
		EnterCache(v);
}

void CVertexCacheOptimiser::Commit(int32_t k)
{
	const SAdjacent &picked = adjacency[size_t(k)];
	const int32_t t = picked.triangle;
	const uint16_t *corners = picked.corners;
	const uint8_t places[3] = {triangleState[t].places[0], triangleState[t].places[1], triangleState[t].places[2]};
	if (triangleState[size_t(t)].cachedCorners == 3)
		RemoveFull(t);
	// No walk meets t again, so its count can say that it is emitted.
	triangleState[size_t(t)].cachedCorners = EMITTED;
	// t leaves its corners' live runs before its adds, so that the vertices
	// entering the cache do not count it among their triangles (and list
	// it as fully cached only for it to leave the list at once).
	for (int c = 0; c < 3; ++c)
	{
		// Each corner's place in its run is kept, but for a place far down
		// a long run: there a binary search finds t's entries (two when t
		// names v twice: they lie together, a run being in triangle order).
		// The halving takes no branch on the data, the comparisons being
		// unpredictable.
		const uint32_t v = corners[c];
		uint64_t *mask = &liveMask[size_t(maskStart[v])];
		if (places[c] != FAR_PLACE)
		{
			const uint32_t bit = places[c];
			mask[bit / 64] &= ~(uint64_t(1) << (bit % 64));
			continue;
		}
		const SAdjacent *run = &adjacency[size_t(offsets[v])];
		const uint32_t end = uint32_t(offsets[v + 1] - offsets[v]);
		uint32_t low = 0;
		for (uint32_t count = end; count > 1;)
		{
			const uint32_t half = count / 2;
			low = run[low + half - 1].triangle < t ? low + half : low;
			count -= half;
		}
		low += uint32_t(run[low].triangle < t);
		for (uint32_t bit = low; bit < end && run[bit].triangle == t; ++bit)
			mask[bit / 64] &= ~(uint64_t(1) << (bit % 64));
	}
	for (int c = 0; c < 3; ++c)
		CommitAdd(corners[c]);
}

int32_t CVertexCacheOptimiser::PickByLowestValence()
{
	// A triangle's value is its largest remaining corner valence, so every
	// triangle of value n has a corner of valence n: the smallest n whose
	// vertices have a triangle of value n is the smallest value, and the
	// lowest-numbered such triangle is the pick.
	for (const int32_t v : std::span(valenceMoved, size_t(valenceMovedCount)))
	{
		UnlinkByValence(v, -1 - valenceListed[size_t(v)]);
		LinkByValence(v);
	}
	valenceMovedCount = 0;
	const int32_t largest = int32_t(valenceHead.size()) - 1;
	for (int32_t n = 1; n <= largest && n < VALENCE_BOUND; ++n)
	{
		int32_t pick = -1;
		int32_t pickEntry = -1;
		for (int32_t v = valenceHead[size_t(n)]; v >= 0; v = valenceNext[size_t(v)])
		{
			ForEachLive(v, [&](int32_t k) {
				const int32_t t = adjacency[size_t(k)].triangle;
				if (pick >= 0 && t >= pick)
					return false;
				const uint16_t *corners = adjacency[size_t(k)].corners;
				if (valence[corners[0]] <= n && valence[corners[1]] <= n && valence[corners[2]] <= n)
				{
					pick = t;
					pickEntry = k;
				}
				return true;
			});
		}
		if (pick >= 0)
			return pickEntry;
	}
	// Only a vertex of a million triangles or more gets here: the first
	// triangle not yet drawn.
	int32_t first = 0;
	while (triangleState[size_t(first)].cachedCorners == EMITTED)
		++first;
	int32_t k = offsets[triangles[size_t(first)][0]];
	while (adjacency[size_t(k)].triangle != first)
		++k;
	return k;
}

int32_t CVertexCacheOptimiser::ScanStepAfterFull(int32_t k)
{
	const int32_t start = historyLength - cacheSize;
	int32_t &step = scanSteps[size_t(k - start)];
	int32_t &stamp = scanStepStamps[size_t(k - start)];
	if (stamp == visitCounter)
		return step;
	// The first triangle of the vertex's live run (in triangle order) that
	// the scan has not evaluated before: those with a cached corner older
	// than the first three-hit triangle's owner, those of that owner up to
	// that triangle, and the ones evaluated at the positions between.
	const int32_t v = HistoryAt(k);
	const uint64_t ownerKey = uint64_t(uint32_t(fullFirst - start)) << 32 | uint32_t(fullFirstTriangle);
	int32_t found = -1;
	ForEachLive(v, [&](int32_t n) {
		const int32_t t = adjacency[size_t(n)].triangle;
		const uint16_t *corners = adjacency[size_t(n)].corners;
		const int32_t positions[3] = {timestamp[corners[0]], timestamp[corners[1]], timestamp[corners[2]]};
		// Seen before the owner's three-hit triangle when its oldest cached
		// corner, as an unsigned offset from the cache's oldest entry (an
		// uncached one is far above), comes first, or is the owner and the
		// triangle does not come after that one.
		const uint32_t oldest = std::min(uint32_t(positions[0] - start), std::min(uint32_t(positions[1] - start), uint32_t(positions[2] - start)));
		const uint64_t key = uint64_t(oldest) << 32 | uint32_t(t);
		bool seen = key <= ownerKey;
		for (int c = 0; c < 3 && !seen; ++c)
		{
			const int32_t position = positions[c];
			if (position > fullFirst && position < k && ScanStepAfterFull(position) == t)
				seen = true;
		}
		if (!seen)
		{
			found = t;
			scanStepEntries[size_t(k - start)] = n;
			stepFloor = std::min(stepFloor, key);
		}
		return found < 0;
	});
	step = found;
	stamp = visitCounter;
	return found;
}

int32_t CVertexCacheOptimiser::PickFullyCached()
{
	// The scan, oldest history entry first, evaluates every triangle until
	// it meets the first whose three adds all hit: the fully cached triangle
	// with the oldest oldest corner, the lowest-numbered of those (a
	// vertex's live run is in triangle order). From then on only the first
	// triangle not yet seen of each later entry's vertex is evaluated, and
	// the last of those that hits three times is the pick. Only a fully
	// cached triangle can be one, so only the positions of their corners
	// are asked, newest answers first.
	++visitCounter;
	stepFloor = ~uint64_t(0);
	const int32_t start = historyLength - cacheSize;
	// Whether the first three-hit triangle is the pick as the last one was.
	auto sameAsLast = [&]() {
		const uint64_t ownerKey = uint64_t(uint32_t(fullFirst - start)) << 32 | uint32_t(fullFirstTriangle);
		return ownerRunLength == historyLength && ownerRunFirst == fullFirst && ownerKey < ownerRunFloor;
	};
	// The first three-hit triangle is the pick, every later step asked.
	auto ownerPicked = [&](int32_t entry) {
		ownerRunLength = historyLength;
		ownerRunFirst = fullFirst;
		ownerRunFloor = stepFloor;
		ownerRunSorted = false;
		return entry;
	};
	if (cacheSize <= 64)
	{
		// The usual cache: one pass finds the first triangle (the smallest
		// key) and gathers the positions of the others' corners in one
		// word kept in a register, by position modulo 64.
		if (fullyCached.size() == 1)
		{
			ownerRunLength = -1;
			return fullyCached[0].entry;
		}
		SFull *full = fullyCached.begin();
		const size_t count = fullyCached.size();
		if (ownerRunSorted && ownerRunLength == historyLength)
		{
			fullFirst = int32_t(full[count - 1].key >> 32);
			fullFirstTriangle = int32_t(uint32_t(full[count - 1].key));
			if (sameAsLast())
				return full[count - 1].entry;
		}
		uint64_t firstKey = ~uint64_t(0);
		uint64_t firstBits = 0;
		uint64_t others = 0;
		size_t first = 0;
		for (size_t i = 0; i < count; ++i)
		{
			const bool older = full[i].key < firstKey;
			others |= older ? firstBits : full[i].positionBits;
			firstBits = older ? full[i].positionBits : firstBits;
			firstKey = older ? full[i].key : firstKey;
			first = older ? i : first;
		}
		fullFirst = int32_t(firstKey >> 32);
		fullFirstTriangle = int32_t(uint32_t(firstKey));
		if (sameAsLast())
			return full[first].entry;
		// By offset from the cache's oldest entry, only those after the
		// first triangle's oldest corner.
		const uint32_t firstOffset = uint32_t(fullFirst - start);
		uint64_t later = std::rotr(others, start & 63);
		later &= firstOffset >= 63 ? 0 : ~((uint64_t(2) << firstOffset) - 1);
		while (later != 0)
		{
			const int offset = 63 - std::countl_zero(later);
			later &= ~(uint64_t(1) << offset);
			const int32_t step = ScanStepAfterFull(start + offset);
			if (step >= 0 && triangleState[size_t(step)].cachedCorners == 3)
			{
				ownerRunLength = -1;
				return scanStepEntries[size_t(offset)];
			}
		}
		const int32_t entry = ownerPicked(full[first].entry);
		if (count >= SORTED_FULL)
		{
			std::sort(full, full + count, [](const SFull &x, const SFull &y) { return x.key > y.key; });
			for (size_t i = 0; i < count; ++i)
				triangleState[size_t(uint32_t(full[i].key))].fullIndex = int32_t(i);
			ownerRunSorted = true;
		}
		return entry;
	}
	fullFirst = historyLength;
	fullFirstTriangle = -1;
	int32_t pick = -1;
	for (const SFull &full : fullyCached)
	{
		const int32_t oldest = int32_t(full.key >> 32);
		const int32_t t = int32_t(uint32_t(full.key));
		if (oldest < fullFirst || (oldest == fullFirst && t < fullFirstTriangle))
		{
			fullFirst = oldest;
			fullFirstTriangle = t;
			pick = full.entry;
		}
	}
	if (sameAsLast())
		return pick;
	// The positions after the first triangle's oldest corner that hold a
	// corner of another fully cached triangle, by offset from the cache's
	// oldest entry; then asked newest first, so that the first answer that
	// is fully cached is the pick and no step above it goes unasked.
	const uint32_t firstOffset = uint32_t(fullFirst - start);
	std::fill(positionMask, positionMask + positionWords, uint64_t(0));
	for (const SFull &full : fullyCached)
	{
		if (int32_t(uint32_t(full.key)) == fullFirstTriangle)
			continue;
		for (int c = 0; c < 3; ++c)
		{
			// Its corners stay where they were while it is fully cached.
			const uint32_t offset = uint32_t(timestamp[adjacency[size_t(full.entry)].corners[c]] - start);
			positionMask[offset / 64] |= uint64_t(1) << (offset % 64);
		}
	}
	for (size_t w = size_t(positionWords); w-- > 0;)
	{
		for (uint64_t bits = positionMask[w]; bits != 0; bits &= ~(uint64_t(1) << (63 - std::countl_zero(bits))))
		{
			const uint32_t offset = uint32_t(w * 64) + uint32_t(63 - std::countl_zero(bits));
			if (offset <= firstOffset)
				return ownerPicked(pick);
			const int32_t step = ScanStepAfterFull(start + int32_t(offset));
			if (step >= 0 && triangleState[size_t(step)].cachedCorners == 3)
			{
				ownerRunLength = -1;
				return scanStepEntries[offset];
			}
		}
	}
	return ownerPicked(pick);
}

int32_t CVertexCacheOptimiser::PickTriangle()
{
	if (!fullyCached.empty())
		return PickFullyCached();
	SCandidate best;
	++scanCounter;
	const int32_t *stamp = timestamp;
	const int32_t start = historyLength > cacheSize ? historyLength - cacheSize : 0;
	// The adds of each evaluation are undone, so the range stays put.
	const int32_t end = historyLength;
	// The positions whose vertex has triangles left, oldest first: for a
	// cache of up to 64 entries their bits, else every position in turn.
	const bool small = cacheSize <= 64;
	const uint64_t window = cacheSize >= 64 ? ~uint64_t(0) : (uint64_t(1) << cacheSize) - 1;
	uint64_t live = small ? std::rotr(liveEntries, start & 63) & window : 0;
	for (int32_t i = start - 1;;)
	{
		if (small)
		{
			if (live == 0)
				break;
			i = start + std::countr_zero(live);
			live &= live - 1;
		}
		else if (++i >= end)
			break;
		const int32_t v = HistoryAt(i);
		// A vertex of no remaining triangles (or an empty entry) offers none.
		if (!small && (v < 0 || valence[size_t(v)] == 0))
			continue;
		// No triangle hits three times here. A triangle first seen at this
		// entry has no cached corner older than v, so after its adds no
		// corner is older than v's age plus its two misses: it cannot
		// score above that, and neither can those of the newer entries.
		if (best.hits > 0 && best.score > end - 1 - i + 2)
			break;
		const uint32_t older = uint32_t(i - start);
		const int32_t base = offsets[size_t(v)];
		// A triangle was evaluated at an older entry when a corner is cached
		// there, and at this one when it names v twice (its entries lie
		// together).
		auto seenBefore = [&](int32_t k, const uint16_t *corners, const int32_t *stamps) {
			const uint16_t a = corners[0], b = corners[1], c = corners[2];
			if (uint32_t(stamps[0] - start) < older || uint32_t(stamps[1] - start) < older || uint32_t(stamps[2] - start) < older)
				return true;
			return (a == b || b == c || a == c) && k > base && adjacency[size_t(k) - 1].triangle == adjacency[size_t(k)].triangle;
		};
		// Copies of one triangle are looked for only in long runs, on a
		// path of their own: a mesh without them pays nothing.
		if (valence[size_t(v)] <= LONG_RUN)
		{
			ForEachLive(v, [&](int32_t k) {
				const uint16_t *corners = adjacency[size_t(k)].corners;
				const int32_t stamps[3] = {stamp[corners[0]], stamp[corners[1]], stamp[corners[2]]};
				if (!seenBefore(k, corners, stamps))
					Evaluate(k, stamps, &best);
				return true;
			});
			continue;
		}
		if (identicalStamps.empty())
		{
			identicalKeys.resize(IDENTICAL_SLOTS, 0);
			identicalStamps.resize(IDENTICAL_SLOTS, 0);
		}
		if (++identicalStamp == 0)
		{
			std::fill(identicalStamps.begin(), identicalStamps.end(), 0u);
			identicalStamp = 1;
		}
		identicalCount = 0;
		ForEachLive(v, [&](int32_t k) {
			const uint16_t *corners = adjacency[size_t(k)].corners;
			const int32_t stamps[3] = {stamp[corners[0]], stamp[corners[1]], stamp[corners[2]]};
			if (seenBefore(k, corners, stamps))
				return true;
			const uint64_t key = uint64_t(corners[0]) | uint64_t(corners[1]) << 16 | uint64_t(corners[2]) << 32;
			if (!SeenIdentical(key) && Evaluate(k, stamps, &best))
				NoteIdentical(key);
			return true;
		});
	}
	if (best.triangle >= 0 && best.hits > 0)
		return best.entry;
	return PickByLowestValence();
}

void CVertexCacheOptimiser::Reorder(nstl::vector<STriangle> *order)
{
	const int32_t triangleCount = int32_t(triangles.size());
	order->resize(size_t(triangleCount));
	STriangle *next = order->begin();
	// In a cache of HISTORY_PREFILL entries or more nothing ever misses: the
	// history holds only its empty entries, no triangle is a candidate, and
	// every pick is the lowest-valence one.
	const bool neverMisses = cacheSize >= HISTORY_PREFILL;
	for (int32_t n = 0; n < triangleCount; ++n)
	{
		const int32_t k = neverMisses ? PickByLowestValence() : PickTriangle();
		Commit(k);
		const SAdjacent &picked = adjacency[size_t(k)];
		*next++ = STriangle(picked.corners[0], picked.corners[1], picked.corners[2]);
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
