#include "ai/trace_index.h"

#include <algorithm>

namespace NAI
{
namespace
{
// The line in the form the box test wants: the reciprocal of each
// direction component is taken once per query, not once per box.
struct SLine
{
	float start[3];
	float inverse[3];
	bool parallel[3];

	explicit SLine(const CTracer &tracer)
	{
		const float d[3] = {tracer.direction.x, tracer.direction.y, tracer.direction.z};
		const float p[3] = {tracer.start.x, tracer.start.y, tracer.start.z};
		for (int axis = 0; axis < 3; ++axis)
		{
			start[axis] = p[axis];
			parallel[axis] = d[axis] == 0;
			inverse[axis] = parallel[axis] ? 0.0f : 1.0f / d[axis];
		}
	}

	bool MeetsBox(const CVec3 &low, const CVec3 &high) const
	{
		const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
		float enter = -1e38f, leave = 1e38f;
		for (int axis = 0; axis < 3; ++axis)
		{
			if (parallel[axis])
			{
				if (start[axis] < lo[axis] || start[axis] > hi[axis])
					return false;
				continue;
			}
			const float t0 = (lo[axis] - start[axis]) * inverse[axis], t1 = (hi[axis] - start[axis]) * inverse[axis];
			enter = std::max(enter, std::min(t0, t1));
			leave = std::min(leave, std::max(t0, t1));
		}
		return enter <= leave;
	}
};

bool HasOwnSlots(const CVolumeNode &cell)
{
	for (const CVolumeNode::SSlot &slot : cell.slots)
		if (slot.hull)
			return true;
	return false;
}
} // namespace

CVolumeNode *CTraceIndex::Representative(CVolumeNode *cell)
{
	for (;;)
	{
		if (cell->bLoaded)
			return cell;
		if (!cell->bContentKnown)
			return nullptr;
		if (HasOwnSlots(*cell))
			return cell;
		CVolumeNode *only = nullptr;
		int known = 0;
		for (CObj<CVolumeNode> &child : cell->children)
			if (child && (child->bLoaded || child->bContentKnown))
			{
				only = child.GetPtr();
				++known;
			}
		if (known != 1)
			return cell;
		cell = only;
	}
}

void CTraceIndex::Build(CVolumeNode *root)
{
	cells.clear();
	slots.clear();
	pBuiltFor = root;
	nBuiltGeneration = root != nullptr ? root->nGeneration : 0;
	if (CVolumeNode *top = root != nullptr ? Representative(root) : nullptr)
		Add(top);
	SCell closing;
	closing.firstSlot = int32_t(slots.size());
	closing.next = int32_t(cells.size()) + 1;
	cells.push_back(closing);
}

void CTraceIndex::Add(CVolumeNode *cell)
{
	const size_t index = cells.size();
	cells.push_back(SCell());
	cells[index].contentMin = cell->bLoaded ? CVec3(-1e38f, -1e38f, -1e38f) : cell->contentMin;
	cells[index].contentMax = cell->bLoaded ? CVec3(1e38f, 1e38f, 1e38f) : cell->contentMax;
	cells[index].firstSlot = int32_t(slots.size());
	for (size_t i = 0; i < cell->slots.size() && i < cell->bounds.size(); ++i)
	{
		const CVolumeNode::SSlot &slot = cell->slots[i];
		if (!slot.hull)
			continue;
		SSlot flat;
		flat.centre = cell->bounds[i].centre;
		flat.radius = cell->bounds[i].radius;
		flat.mask = slot.maskOrLink;
		flat.kind = slot.kind;
		flat.hull = slot.hull.GetPtr();
		slots.push_back(flat);
	}
	for (CObj<CVolumeNode> &child : cell->children)
		if (child)
			if (CVolumeNode *kept = Representative(child.GetPtr()))
				Add(kept);
	cells[index].next = int32_t(cells.size());
}

void CTraceIndex::CollectSlots(const CTracer &tracer, nstl::vector<const SSlot *> *out) const
{
	// A cell the line misses skips its subtree; the array order is the tree's depth-first order.
	const SLine line(tracer);
	const int32_t count = int32_t(cells.size()) - 1;
	for (int32_t i = 0; i < count;)
	{
		const SCell &cell = cells[size_t(i)];
		if (!line.MeetsBox(cell.contentMin, cell.contentMax))
		{
			i = cell.next;
			continue;
		}
		const int32_t end = cells[size_t(i) + 1].firstSlot;
		for (int32_t s = cell.firstSlot; s < end; ++s)
			out->push_back(&slots[size_t(s)]);
		++i;
	}
}
} // namespace NAI
