#pragma once
// A flat copy of the AI map's cells for segment queries, in depth-first
// order: each with the box around what lives in its subtree, the index of
// the first cell after its subtree and the start of its own slots; the
// slots of all cells lie in one array in the same order. Walking the array
// front to back, a missed box skipping its subtree, replaces following
// child pointers scattered over the heap, which is where a query through
// the tree spent most of its time. The copy is made again on the first
// query after the cells' generation moved.
#include <cstdint>

#include "ai/convex_hull.h"
#include "misc/nstl/vector.h"

namespace NAI
{
class CTraceIndex
{
public:
	struct SSlot
	{
		CVec3 centre;
		float radius = 0;
		int32_t mask = 0;
		int32_t kind = 0;
		CConvexHull *hull = nullptr;
	};

	// Whether the copy is of this root as it stands.
	bool IsCurrent(const CVolumeNode *root) const { return pBuiltFor == root && root != nullptr && nBuiltGeneration == root->nGeneration; }
	void Build(CVolumeNode *root);
	// The slots of every cell whose subtree box the infinite line meets, in
	// the tree's depth-first order (children in their index order).
	void CollectSlots(const CTracer &tracer, nstl::vector<const SSlot *> *out) const;

private:
	// 32 bytes. The slots of cell i end where those of cell i + 1 begin (a
	// closing cell ends the array). A loaded cell knows no box and is given
	// the whole space; a cell that never held a hull (nor did any below it)
	// is left out, and a cell holding nothing above a single child is
	// replaced by that child.
	struct SCell
	{
		CVec3 contentMin;
		CVec3 contentMax;
		int32_t firstSlot = 0;
		// The first cell after this cell's subtree (the cells are in depth-first order).
		int32_t next = 0;
	};
	// The cell that stands for this one in the copy (itself or its single child), null for none.
	static CVolumeNode *Representative(CVolumeNode *cell);
	void Add(CVolumeNode *cell);

	nstl::vector<SCell> cells;
	nstl::vector<SSlot> slots;
	const CVolumeNode *pBuiltFor = nullptr;
	uint32_t nBuiltGeneration = 0;
};
} // namespace NAI
