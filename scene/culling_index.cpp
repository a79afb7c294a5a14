#include "scene/culling_index.h"

namespace NGScene
{
namespace
{
constexpr int MAX_DEPTH = 32;

// The view's planes as world-space planes: Dot(plane, M p) = Dot(plane M, p).
int WorldPlanes(const CTransformStack &view, CVec4 *out, uint32_t *mask)
{
	const SHMatrix &m = view.Get();
	const int count = view.GetPlaneCount();
	for (int i = 0; i < count; ++i)
	{
		const CVec4 &p = view.GetPlane(i);
		float w[4];
		for (int j = 0; j < 4; ++j)
			w[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
		out[i] = CVec4(w[0], w[1], w[2], w[3]);
	}
	*mask = view.GetBaseClipMask();
	return count;
}

inline float Distance(const CVec4 &plane, const CVec4 &sphere) { return plane.x * sphere.x + plane.y * sphere.y + plane.z * sphere.z + plane.w; }
} // namespace

void CCullingIndex::Build(CVolumeNode *root, const std::function<void(CVolumeNode *, std::vector<SCullItem> &)> &gather)
{
	cells.clear();
	items.clear();
	if (root)
		Add(root, 0, gather);
}

void CCullingIndex::Add(CVolumeNode *cell, int32_t depth, const std::function<void(CVolumeNode *, std::vector<SCullItem> &)> &gather)
{
	const size_t at = cells.size();
	cells.push_back(SCell());
	cells[at].sphere = cell->GetBoundSphere();
	cells[at].depth = depth < MAX_DEPTH - 1 ? depth : MAX_DEPTH - 1;
	cells[at].firstItem = static_cast<int32_t>(items.size());
	gather(cell, items);
	cells[at].ownEnd = static_cast<int32_t>(items.size());
	for (auto &child : cell->children)
		if (child)
			Add(child.GetPtr(), depth + 1, gather);
	cells[at].next = static_cast<int32_t>(cells.size());
}

void CCullingIndex::Walk(const CTransformStack &view, std::vector<int32_t> *visible) const
{
	CVec4 planes[32];
	uint32_t baseMask = 0;
	const int planeCount = WorldPlanes(view, planes, &baseMask);
	// The mask in force inside a cell of each depth (that cell's own).
	uint32_t masks[MAX_DEPTH + 1];
	masks[0] = baseMask;
	const int32_t cellCount = static_cast<int32_t>(cells.size());
	const int32_t itemCount = static_cast<int32_t>(items.size());
	int32_t c = 0;
	while (c < cellCount)
	{
		const SCell &cell = cells[c];
		uint32_t mask = cell.depth == 0 ? baseMask : masks[cell.depth - 1];
		bool outside = false;
		// The root is always entered: its bound does not cover what stays in it for its size.
		if (cell.depth != 0)
			for (int i = 0; i < planeCount && mask != 0; ++i)
			{
				const uint32_t bit = 1u << i;
				if (!(mask & bit))
					continue;
				const float d = Distance(planes[i], cell.sphere);
				if (d < -cell.sphere.w)
				{
					outside = true;
					break;
				}
				if (d > cell.sphere.w)
					mask &= ~bit;
			}
		if (outside)
		{
			c = cell.next;
			continue;
		}
		if (mask == 0)
		{
			// Wholly inside: every item of the subtree, one range.
			const int32_t end = cell.next < cellCount ? cells[cell.next].firstItem : itemCount;
			for (int32_t i = cell.firstItem; i < end; ++i)
				visible->push_back(items[i].id);
			c = cell.next;
			continue;
		}
		masks[cell.depth] = mask;
		for (int32_t i = cell.firstItem; i < cell.ownEnd; ++i)
		{
			const SCullItem &item = items[i];
			bool in = true, centreBehind = false;
			for (int p = 0; p < planeCount; ++p)
			{
				if (!(mask & (1u << p)))
					continue;
				const float d = Distance(planes[p], item.sphere);
				if (d < -item.sphere.w)
				{
					in = false;
					break;
				}
				if (d < 0)
					centreBehind = true;
			}
			// A box whose centre is behind a plane it crosses gets the exact test.
			if (in && centreBehind)
			{
				SBound bound;
				bound.centre = item.sphere.GetXYZ();
				bound.radius = item.sphere.w;
				bound.halfSize = item.halfSize;
				in = view.IsBoundVisible(bound);
			}
			if (in)
				visible->push_back(item.id);
		}
		++c;
	}
}
} // namespace NGScene
