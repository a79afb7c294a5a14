#include "ai/trace_index.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
	static_assert(offsetof(SCell, contentMax) == offsetof(SCell, contentMin) + 12 && sizeof(SCell) >= 28);
	// The slabs of all three axes at once; the fourth lane is left out of
	// the comparisons. A line parallel
	// to an axis takes the scalar test.
	const bool packed = !line.parallel[0] && !line.parallel[1] && !line.parallel[2];
	const __m128 start = _mm_setr_ps(line.start[0], line.start[1], line.start[2], 0);
	const __m128 inverse = _mm_setr_ps(line.inverse[0], line.inverse[1], line.inverse[2], 0);
	// The fourth lane of a load holds the bits of an integer, a denormal
	// float whose arithmetic is slow: it is cleared first.
	const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	const auto meets = [&](const SCell &cell) {
		if (!packed)
			return line.MeetsBox(cell.contentMin, cell.contentMax);
		const __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&cell.contentMin.x), start), inverse);
		const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_and_ps(_mm_loadu_ps(&cell.contentMax.x), xyz), start), inverse);
		const __m128 near = _mm_min_ps(t0, t1), far = _mm_max_ps(t0, t1);
		const __m128 enter = _mm_max_ss(_mm_max_ss(near, _mm_shuffle_ps(near, near, 1)), _mm_shuffle_ps(near, near, 2));
		const __m128 leave = _mm_min_ss(_mm_min_ss(far, _mm_shuffle_ps(far, far, 1)), _mm_shuffle_ps(far, far, 2));
		return _mm_comile_ss(enter, leave) != 0;
	};
#else
	const auto meets = [&](const SCell &cell) { return line.MeetsBox(cell.contentMin, cell.contentMax); };
#endif
	for (int32_t i = 0; i < count;)
	{
		const SCell &cell = cells[size_t(i)];
		// The cell after the subtree is fetched while the box is tested:
		// the walk goes there whenever the line misses the box.
		__builtin_prefetch(&cells[size_t(cell.next)]);
		if (!meets(cell))
		{
			i = cell.next;
			continue;
		}
		const int32_t end = cells[size_t(i) + 1].firstSlot;
		// The caller reads the slots next; the walk goes on meanwhile.
		if (cell.firstSlot < end)
			__builtin_prefetch(&slots[size_t(cell.firstSlot)]);
		for (int32_t s = cell.firstSlot; s < end; ++s)
			out->push_back(&slots[size_t(s)]);
		++i;
	}
}
} // namespace NAI
