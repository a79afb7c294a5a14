#pragma once
// Triangle order for the card's post-transform vertex cache, a first-in,
// first-out cache of the last few transformed vertices: a hit does not
// refresh a vertex. The optimiser grows the new order one triangle at a time,
// preferring triangles whose vertices are still in the cache and, among
// those, the ones whose vertices can have all their remaining triangles drawn
// before they fall out. Candidates are judged by simulating their adds on the
// real cache state and undoing them through fixed undo stacks, never by
// copying the cache. How many corners of each triangle are cached is kept
// as vertices enter and leave the cache, so a pick that some fully cached
// triangle wins is settled without evaluating anyone.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/mesh_types.h"
#include "misc/nstl/vector.h"

class CVertexCacheOptimiser
{
public:
	// Reorders triangles for a cache of cacheSize vertices. Lists of no more
	// than cacheSize / 3 triangles keep their order. Then renumbers: each
	// vertex gets, at its first use in the new order, the next number from 0
	// (*usedCount is how many were used); vertices below the highest index
	// that no triangle names get the numbers after those, in ascending old
	// order. renumbering gets one entry per vertex up to the highest index.
	static void Optimise(nstl::vector<STriangle> *triangles, int32_t cacheSize, nstl::vector<uint16_t> *renumbering, int32_t *usedCount);

private:
	CVertexCacheOptimiser(const nstl::vector<STriangle> &triangles, int32_t vertexCount, int32_t cacheSize);

	// A triangle with its corners, so that walking a vertex's triangles
	// reads no other array; ten bytes, as the walks and the building of
	// the lists are bound by memory.
#pragma pack(push, 2)
	struct SAdjacent
	{
		// Left uninitialised: the arrays of them are written before read.
		SAdjacent() {}
		int32_t triangle;
		uint16_t corners[3];
	};
#pragma pack(pop)
	static_assert(sizeof(SAdjacent) == 10);

	struct SCandidate
	{
		int32_t triangle = -1;
		int32_t hits = -1;
		int32_t score = -1;
		int32_t maxValence = 0;
		// Its entry in adjacency.
		int32_t entry = -1;
	};

	// Calls visit(k) for each live entry k of v's run, in triangle order,
	// while it returns true.
	template <class F> void ForEachLive(int32_t v, F visit) const;
	void Reorder(nstl::vector<STriangle> *order);
	// The picks give the adjacency entry of the picked triangle.
	int32_t PickTriangle();
	// The pick when some live triangle has all its corners in the cache.
	int32_t PickFullyCached();
	// The triangle the scan evaluates at history position k once a fully
	// cached one was found; see PickFullyCached.
	int32_t ScanStepAfterFull(int32_t k);
	// Judges a triangle whose corners' timestamps are stamps. False when an
	// identical triangle judged later could still win: the verdict rests on
	// a simulation of a corner's remaining triangles (each copy has its own
	// place among them), or the triangle hits three times (a later one then
	// replaces it).
	bool Evaluate(int32_t k, const int32_t stamps[3], SCandidate *best);
	// Whether an identical triangle was judged before at this scan position
	// without a simulation; else, when judged, notes it.
	bool SeenIdentical(uint64_t corners) const;
	void NoteIdentical(uint64_t corners);
	int32_t PickByLowestValence();

	// Age of the vertex's newest history entry; in the cache when below the cache size.
	int32_t GetAge(int32_t v) const { return historyLength - 1 - timestamp[size_t(v)]; }
	int32_t &HistoryAt(int32_t position) { return history[size_t(position & historyMask)]; }
	// The hits of adding t's three vertices and their ages after the adds,
	// found without touching the cache (the adds run in corner order, so an
	// earlier corner's miss ages the later ones).
	int32_t PreviewTriangle(const uint16_t corners[3], int32_t ages[3]) const;
	// t has its place in the new order: its adds are made for real and it
	// leaves the live triangle lists.
	void Commit(int32_t k);
	// A real add: the cached-corner counts follow the vertices entering and
	// leaving the cache.
	void CommitAdd(int32_t v);
	void CommitMiss(int32_t v);
	void EnterCache(int32_t v);
	void LeaveCache(int32_t v);
	void AddFull(int32_t k);
	void RemoveFull(int32_t t);
	// True on a hit. A miss goes on the undo stacks.
	bool Add(int32_t v);
	// Takes back the misses above the mark.
	void UndoTo(int32_t mark);
	// Whether drawing every remaining triangle of v but drawn now misses
	// fewer than limit times; the cache is left as it was.
	bool CostsFewerThan(int32_t v, int32_t limit, int32_t drawn);
	int32_t AddTriangle(const uint16_t corners[3]);
	// How many different vertices of u's remaining triangles are not cached.
	int32_t CountUncachedAround(int32_t u);

	const nstl::vector<STriangle> &triangles;
	// The arrays sized by the mesh lie in one block, allocated once and
	// left unfilled but for the arrays that start at zero (cleared by one
	// pass); the others are written before they are read, so a large
	// mesh's fresh pages are mapped by the writes that use them. The
	// adjacency entries, the largest, are allocated apart.
	std::unique_ptr<std::byte[]> block;
	std::unique_ptr<SAdjacent[]> adjacencyBlock;
	// What is kept per triangle, in one record, so that a vertex entering
	// the cache, a triangle joining the fully cached ones and a commit each
	// find it in one place (the triangles' numbers are in no spatial order):
	// - the places of its entries in the runs of its three corners (a
	//   search finds those far down a long run), as a triangle is
	//   committed from one of its entries;
	// - how many of its corners name a cached vertex (a vertex named twice
	//   counts twice; 3 means every add of it would hit), and EMITTED once
	//   it is emitted: a vertex entering or leaving the cache touches it
	//   for each of its triangles;
	// - its place in the list of fully cached ones, read only while it is
	//   there.
	struct STriangleState
	{
		uint8_t places[3];
		uint8_t cachedCorners;
		int32_t fullIndex;
	};
	STriangleState *triangleState = nullptr;
	SAdjacent *adjacency = nullptr;
	int32_t *offsets = nullptr;
	// Which entries of adjacency are live (their triangle not yet emitted),
	// one bit each, a vertex's run from word maskStart[v] on: emitting a
	// triangle clears its bits, and the runs keep their triangle order,
	// which the scans' tie order and the cost simulations' order need.
	uint64_t *liveMask = nullptr;
	int32_t *maskStart = nullptr;
	int32_t *valence = nullptr;
	int32_t *timestamp = nullptr;
	// Vertices in the order they entered the cache, by position in a ring:
	// only the newest cache-size entries and the adds of one evaluation are
	// ever read or taken back. historyLength counts every entry made.
	nstl::vector<int32_t> history;
	int32_t historyMask = 0;
	int32_t historyLength = 0;
	// For a cache of up to 64 entries, a bit per history position modulo
	// 64, set while that position's vertex is cached and has triangles
	// left (an older position's bit is stale until overwritten).
	uint64_t liveEntries = 0;
	// The misses of the evaluation in progress (a hit changes nothing).
	nstl::vector<int32_t> undoVertices;
	nstl::vector<int32_t> undoTimestamps;
	int32_t undoCount = 0;
	int32_t cacheSize = 0;
	int32_t visitCounter = 0;
	// Per vertex, the scan pick that last asked for the cost of its
	// remaining triangles and, once asked twice, how many different
	// uncached vertices they have (-1 before).
	struct SUncached
	{
		int32_t scan;
		int32_t count;
	};
	SUncached *uncachedAround = nullptr;
	int32_t scanCounter = 0;
	// The triangles judged at the current scan position of a long run, by
	// their corners, for skipping their identical copies (a mesh drawn in
	// stacked layers repeats each triangle): a copy comes later in the
	// scan's order and, judged the same way, cannot beat the first. A small
	// open-addressed table, emptied by advancing identicalStamp, and made
	// at the first long run.
	static constexpr int32_t IDENTICAL_SLOTS = 256;
	nstl::vector<uint64_t> identicalKeys;
	nstl::vector<uint32_t> identicalStamps;
	uint32_t identicalStamp = 0;
	int32_t identicalCount = 0;
	// Marks of the vertices counted by CountUncachedAround.
	int32_t *uncachedMarks = nullptr;
	int32_t uncachedMark = 0;
	// A fully cached triangle. The history positions of its corners stay
	// put while it stays fully cached (its oldest corner is the first to
	// leave): the key holds the oldest of them above the triangle's number,
	// so that the scan's first three-hit triangle has the smallest key, and
	// for a cache of up to 64 entries there is a bit per corner at its
	// position modulo 64 (the cache's entries take different bits).
	struct SFull
	{
		uint64_t key;
		uint64_t positionBits;
		// Its entry in adjacency.
		int32_t entry;
	};
	// The live triangles whose corners are all cached, in no order (but
	// see ownerRunSorted).
	nstl::vector<SFull> fullyCached;
	// The state of one fully cached pick: the history position of the
	// first three-hit triangle's oldest corner, that triangle, and the
	// triangle evaluated at each later position (by position less the
	// cache's oldest; valid where the stamp is the pick's visit counter).
	int32_t fullFirst = 0;
	int32_t fullFirstTriangle = -1;
	// The smallest key (oldest cached corner's offset from the cache's
	// oldest entry, then number) of the steps found in this pick.
	uint64_t stepFloor = 0;
	// A fully cached pick that went to the first three-hit triangle, no
	// later step being fully cached, leaves: the history length and that
	// triangle's oldest corner then, and the smallest key of the steps it
	// found (-1 length when the last pick was another). While no vertex
	// enters the cache, the next first three-hit triangle, when it has the
	// same oldest corner and a key below every one of those steps, finds
	// every step as it was (only triangles of keys up to its own joined the
	// seen ones): none is fully cached, so it is the pick too.
	int32_t ownerRunLength = -1;
	int32_t ownerRunFirst = 0;
	uint64_t ownerRunFloor = 0;
	// Whether that pick sorted the list of fully cached triangles by key,
	// the largest first. Until the cache changes only the last one leaves,
	// each next pick taking it, so the list stays sorted as long as the
	// picks go on so.
	bool ownerRunSorted = false;
	int32_t *scanSteps = nullptr;
	int32_t *scanStepStamps = nullptr;
	// The adjacency entry of each step's triangle.
	int32_t *scanStepEntries = nullptr;
	// One bit per cache position, for the fully cached pick of a cache of
	// more than 64 entries (a smaller one keeps its word in a register).
	uint64_t *positionMask = nullptr;
	int32_t positionWords = 0;
	// The vertices by remaining valence, in doubly linked lists (valence 0
	// in none): the lowest-valence pick looks only at the vertices of the
	// lowest valences, since a triangle's value is that of a corner.
	nstl::vector<int32_t> valenceHead;
	int32_t *valenceNext = nullptr;
	int32_t *valencePrev = nullptr;
	// The valence each vertex is listed under, or -1 - that valence once
	// its valence has moved since; the moved vertices, relinked before the
	// lowest-valence pick.
	int32_t *valenceListed = nullptr;
	int32_t *valenceMoved = nullptr;
	int32_t valenceMovedCount = 0;
	void LinkByValence(int32_t v);
	void UnlinkByValence(int32_t v, int32_t listedValence);
};
