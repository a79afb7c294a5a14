#pragma once
// The culling walk over the scene's oc-tree: every cell whose loose bound is
// outside the view is skipped with its whole subtree; inside a visible cell
// the view's clip mask holds only the planes the cell straddles, so the tests
// of what lies inside it skip the planes it is wholly in front of. The root
// is always entered (its bound does not cover objects that stay in it for
// their size or lie outside the cube).
#include "misc/transform_stack.h"
#include "scene/volume_node.h"

namespace NGScene
{
// visit(cell) for every cell that may hold something visible, with the view's
// clip mask pushed for the cell.
// A cell whose bound is wholly inside the view (clip mask 0) has its subtree
// visited without further tests.
template <class TVisit> void WalkVisibleCells(CVolumeNode *cell, CTransformStack &view, TVisit &&visit, bool isRoot = true)
{
	if (!cell)
		return;
	const bool inside = view.GetClipMask() == 0;
	const bool push = !isRoot && !inside;
	if (push && !view.PushClipMask(cell->GetBoundSphere()))
		return;
	visit(cell);
	for (auto &child : cell->children)
		if (child)
			WalkVisibleCells(child.GetPtr(), view, visit, false);
	if (push)
		view.PopClipMask();
}
} // namespace NGScene
