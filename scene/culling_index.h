#pragma once
// A flat copy of the oc-tree for the culling walk: the cells in depth-first
// order, each with its loose bound sphere, the index of the first cell after
// its subtree and the range of its items; the items of every cell lie
// together in one array in the same order, so a subtree's items are one
// contiguous range. The walk tests cells in array order with the view's
// planes moved into world space once per walk: a cell outside skips its
// subtree, a cell wholly inside takes its subtree's items as one range
// without a test, and the items of a straddling cell are tested against the
// planes it straddles only. Built again whenever what it copies changes.
#include <cstdint>
#include <functional>
#include <vector>

#include "misc/transform_stack.h"
#include "scene/volume_node.h"

namespace NGScene
{
// One item: its bound (sphere in centre and radius, box half-sizes) and its id.
struct SCullItem
{
	CVec4 sphere;
	CVec3 halfSize;
	int32_t id = 0;
};

class CCullingIndex
{
public:
	// Copies the tree below root; gather(cell, items) appends the items that live in a cell.
	void Build(CVolumeNode *root, const std::function<void(CVolumeNode *, std::vector<SCullItem> &)> &gather);
	// Appends the ids of the items the view sees (the root cell is always entered).
	void Walk(const CTransformStack &view, std::vector<int32_t> *visible) const;

	int32_t GetCellCount() const { return static_cast<int32_t>(cells.size()); }
	int32_t GetItemCount() const { return static_cast<int32_t>(items.size()); }

private:
	struct SCell
	{
		CVec4 sphere;
		// The first cell after this cell's subtree.
		int32_t next = 0;
		// This cell's items are firstItem .. ownEnd; its subtree's run to the next cell's firstItem.
		int32_t firstItem = 0;
		int32_t ownEnd = 0;
		int32_t depth = 0;
	};
	void Add(CVolumeNode *cell, int32_t depth, const std::function<void(CVolumeNode *, std::vector<SCullItem> &)> &gather);

	std::vector<SCell> cells;
	std::vector<SCullItem> items;
};
} // namespace NGScene
