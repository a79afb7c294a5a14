/*
 * Sorts triangles into a binary tree of boxes and finds the nearest front-face hit of a segment by
 * walking it. Build gives each triangle a padded box, and BuildNode splits the array of those
 * items in place, writing nodes depth first and copying triangles into the leaves. Trace goes down
 * the nearer child first and keeps the other on a stack. Boxes only decide what gets tested: slack
 * costs time, while a box too tight would lose hits. Since leaves hold copies, Build must run
 * again whenever the list changes.
 */
#include "scene/lights/triangle_bvh.h"

#include <algorithm>
#include <cmath>

namespace NGScene
{
namespace
{
constexpr int32_t MAX_LEAF_TRIANGLES = 4;
constexpr int32_t BIN_COUNT = 16;
// Splits by area stop here, halving takes over: at most 31 levels more.
constexpr int32_t AREA_SPLIT_DEPTH = 64;
constexpr int32_t MAX_DEPTH = AREA_SPLIT_DEPTH + 32;

CVec3 Min(const CVec3 &a, const CVec3 &b) { return CVec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)); }
CVec3 Max(const CVec3 &a, const CVec3 &b) { return CVec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)); }
float Axis(const CVec3 &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float HalfArea(const CVec3 &lo, const CVec3 &hi)
{
	const CVec3 d = hi - lo;
	return d.x * d.y + d.y * d.z + d.z * d.x;
}

// The triangle test rounds: it may accept a point a hair outside the
// triangle, so boxes are widened well past any such rounding.
void WidenedBox(const STriangle &t, CVec3 *lo, CVec3 *hi)
{
	*lo = Min(t.a, Min(t.b, t.c));
	*hi = Max(t.a, Max(t.b, t.c));
	const CVec3 size = *hi - *lo;
	const float magnitude = std::max({std::fabs(lo->x), std::fabs(lo->y), std::fabs(lo->z), std::fabs(hi->x), std::fabs(hi->y), std::fabs(hi->z)});
	// The relative terms follow rounding as it grows with size and distance, and the last keeps a
	// box from having zero thickness. A triangle 10 wide with a largest coordinate of 100 gets
	// 0.01 + 0.001 + 0.000001 = 0.011001 on each side.
	const float pad = 1e-3f * std::max({size.x, size.y, size.z}) + 1e-5f * magnitude + 1e-6f;
	*lo = *lo - CVec3(pad, pad, pad);
	*hi = *hi + CVec3(pad, pad, pad);
}

// The entry fraction of the ray into the box when it enters on 0 .. limit.
bool EntersBox(const CVec3 &lo, const CVec3 &hi, const CVec3 &start, const CVec3 &inverse, float limit, float *entry)
{
	// Each pair holds where the ray crosses the two planes of one axis, in either order. The box
	// is entered at the last of the three entries and left at the first exit. From z = 10 with
	// delta -20, a box over z -1 .. 1 gives 0.55 and 0.45, so that axis is entered at 0.45.
	const float x1 = (lo.x - start.x) * inverse.x, x2 = (hi.x - start.x) * inverse.x;
	const float y1 = (lo.y - start.y) * inverse.y, y2 = (hi.y - start.y) * inverse.y;
	const float z1 = (lo.z - start.z) * inverse.z, z2 = (hi.z - start.z) * inverse.z;
	const float near = std::max({std::min(x1, x2), std::min(y1, y2), std::min(z1, z2), 0.0f});
	const float far = std::min({std::max(x1, x2), std::max(y1, y2), std::max(z1, z2), limit});
	*entry = near;
	return near <= far;
}

// A zero delta would give infinity, and 0 * infinity is NaN when the start lies on a box plane.
// With 1e30 instead, an axis the ray does not move along either spans the whole segment or rules
// the box out.
float SafeInverse(float d) { return 1 / (d == 0 ? 1e-30f : d); }
} // namespace

void CTriangleBVH::Build(const nstl::vector<STriangle> &triangles)
{
	nodes.clear();
	leafTriangles.clear();
	leafIndices.clear();
	const int32_t count = static_cast<int32_t>(triangles.size());
	if (count == 0)
		return;
	nstl::vector<SBuildItem> items;
	items.resize(triangles.size());
	for (int32_t i = 0; i < count; ++i)
	{
		WidenedBox(triangles[i], &items[i].lo, &items[i].hi);
		items[i].centre = (items[i].lo + items[i].hi) * 0.5f;
		items[i].index = i;
	}
	// A binary tree whose leaves each hold at least one triangle has at most 2n - 1 nodes, so this
	// is enough.
	nodes.reserve(2 * triangles.size());
	leafTriangles.reserve(triangles.size());
	leafIndices.reserve(triangles.size());
	BuildNode(items.data(), count, 0, triangles);
}

// Splits at the cheapest of a few planes along each axis by the surface area
// of the two halves' boxes times their triangles.
void CTriangleBVH::BuildNode(SBuildItem *items, int32_t count, int32_t level, const nstl::vector<STriangle> &triangles)
{
	const int32_t self = static_cast<int32_t>(nodes.size());
	nodes.push_back(SNode{});
	CVec3 lo = items[0].lo, hi = items[0].hi, centreLo = items[0].centre, centreHi = items[0].centre;
	for (int32_t i = 1; i < count; ++i)
	{
		lo = Min(lo, items[i].lo);
		hi = Max(hi, items[i].hi);
		centreLo = Min(centreLo, items[i].centre);
		centreHi = Max(centreHi, items[i].centre);
	}
	nodes[self].lo = lo;
	nodes[self].hi = hi;

	int bestAxis = -1;
	int bestSplit = 0;
	float bestCost = HalfArea(lo, hi) * static_cast<float>(count);
	if (count > MAX_LEAF_TRIANGLES && level < AREA_SPLIT_DEPTH)
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			const float axisLo = Axis(centreLo, axis), axisHi = Axis(centreHi, axis);
			if (!(axisHi > axisLo))
				continue;
			const float scale = BIN_COUNT / (axisHi - axisLo);
			int32_t binCount[BIN_COUNT] = {};
			CVec3 binLo[BIN_COUNT], binHi[BIN_COUNT];
			for (int32_t i = 0; i < count; ++i)
			{
				// The highest centre lands one past the last bin and is clamped: with centres from
				// 0 to 8 the scale is 2, so 8 gives 16 and goes into bin 15.
				const int bin = std::min(BIN_COUNT - 1, static_cast<int>((Axis(items[i].centre, axis) - axisLo) * scale));
				binLo[bin] = binCount[bin] ? Min(binLo[bin], items[i].lo) : items[i].lo;
				binHi[bin] = binCount[bin] ? Max(binHi[bin], items[i].hi) : items[i].hi;
				++binCount[bin];
			}
			// Costs of the right halves from the top, then the left halves upwards.
			float rightCost[BIN_COUNT] = {};
			CVec3 rLo, rHi;
			int32_t right = 0;
			for (int bin = BIN_COUNT - 1; bin > 0; --bin)
			{
				if (binCount[bin])
				{
					rLo = right ? Min(rLo, binLo[bin]) : binLo[bin];
					rHi = right ? Max(rHi, binHi[bin]) : binHi[bin];
					right += binCount[bin];
				}
				rightCost[bin] = right ? HalfArea(rLo, rHi) * static_cast<float>(right) : 0;
			}
			CVec3 lLo, lHi;
			int32_t left = 0;
			for (int bin = 0; bin < BIN_COUNT - 1; ++bin)
			{
				if (binCount[bin])
				{
					lLo = left ? Min(lLo, binLo[bin]) : binLo[bin];
					lHi = left ? Max(lHi, binHi[bin]) : binHi[bin];
					left += binCount[bin];
				}
				if (left == 0 || left == count)
					continue;
				// A split at bin puts bins 0 .. bin on the left and the rest on the right, hence
				// bin + 1.
				const float cost = HalfArea(lLo, lHi) * static_cast<float>(left) + rightCost[bin + 1];
				if (cost < bestCost)
				{
					bestCost = cost;
					bestAxis = axis;
					bestSplit = bin;
				}
			}
		}
	}
	// Between 5 and 16 triangles stay one leaf when no plane pays; from level 64 on, anything
	// above 4 is halved so that the depth stays bounded.
	if (bestAxis < 0 && (count > 4 * MAX_LEAF_TRIANGLES || (level >= AREA_SPLIT_DEPTH && count > MAX_LEAF_TRIANGLES)))
	{
		// No plane pays, but a long leaf costs more: halve along the widest axis.
		const CVec3 size = centreHi - centreLo;
		bestAxis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
		bestSplit = -1;
	}
	if (bestAxis < 0)
	{
		nodes[self].first = static_cast<int32_t>(leafTriangles.size());
		nodes[self].count = count;
		for (int32_t i = 0; i < count; ++i)
		{
			leafTriangles.push_back(triangles[items[i].index]);
			leafIndices.push_back(items[i].index);
		}
		return;
	}
	int32_t middle;
	if (bestSplit >= 0)
	{
		const float axisLo = Axis(centreLo, bestAxis);
		const float scale = BIN_COUNT / (Axis(centreHi, bestAxis) - axisLo);
		SBuildItem *split = std::partition(items, items + count, [&](const SBuildItem &item) {
			// This must be the same expression as in the binning, or the halves would differ from
			// those costed and one could come out empty.
			return std::min(BIN_COUNT - 1, static_cast<int>((Axis(item.centre, bestAxis) - axisLo) * scale)) <= bestSplit;
		});
		middle = static_cast<int32_t>(split - items);
	}
	else
	{
		middle = count / 2;
		std::nth_element(items, items + middle, items + count, [&](const SBuildItem &a, const SBuildItem &b) {
			return Axis(a.centre, bestAxis) < Axis(b.centre, bestAxis);
		});
	}
	BuildNode(items, middle, level + 1, triangles);
	// The first subtree is complete here, so the next node appended is the second child.
	nodes[self].first = static_cast<int32_t>(nodes.size());
	BuildNode(items + middle, count - middle, level + 1, triangles);
}

int32_t CTriangleBVH::Trace(const CVec3 &start, const CVec3 &delta, float *fraction) const
{
	if (nodes.empty())
		return -1;
	const CVec3 inverse(SafeInverse(delta.x), SafeInverse(delta.y), SafeInverse(delta.z));
	// Boxes entered a hair past the best hit may still hold an equally near
	// triangle earlier in the list.
	const auto limitOf = [](float best) { return best * (1 + 1e-5f) + 1e-6f; };
	float best = 2;
	int32_t hit = -1;
	struct SPending
	{
		int32_t node;
		float entry;
	};
	// Each step down leaves at most one sibling waiting, so the tree's depth bounds the stack.
	SPending stack[MAX_DEPTH];
	int32_t depth = 0;
	float entry;
	if (!EntersBox(nodes[0].lo, nodes[0].hi, start, inverse, limitOf(1), &entry))
		return -1;
	int32_t node = 0;
	for (;;)
	{
		const SNode &n = nodes[node];
		if (n.count > 0)
		{
			for (int32_t i = n.first; i < n.first + n.count; ++i)
			{
				const float f = IntersectTriangle(leafTriangles[i], start, delta);
				// Leaves are not in list order, so on equal fractions the smaller list index wins.
				if (f >= 0 && (f < best || (f == best && leafIndices[i] < hit)))
				{
					best = f;
					hit = leafIndices[i];
				}
			}
		}
		else
		{
			const int32_t a = node + 1, b = n.first;
			const float limit = limitOf(std::min(best, 1.0f));
			float entryA, entryB;
			const bool inA = EntersBox(nodes[a].lo, nodes[a].hi, start, inverse, limit, &entryA);
			const bool inB = EntersBox(nodes[b].lo, nodes[b].hi, start, inverse, limit, &entryB);
			if (inA && inB)
			{
				const bool aFirst = entryA <= entryB;
				stack[depth++] = aFirst ? SPending{b, entryB} : SPending{a, entryA};
				node = aFirst ? a : b;
				continue;
			}
			if (inA || inB)
			{
				node = inA ? a : b;
				continue;
			}
		}
		// best may have shrunk since a box was pushed, so waiting boxes are checked again: with
		// best at 0.5, those entered beyond 0.500006 are dropped.
		do
		{
			if (depth == 0)
			{
				if (hit >= 0)
					*fraction = best;
				return hit;
			}
			--depth;
		} while (stack[depth].entry > limitOf(best));
		node = stack[depth].node;
	}
}
} // namespace NGScene
