/*
 * Fills and measures AI geometry values. RegisterPart checks its input, stores a part under its id
 * and builds the convex model from the stored vertices. It leaves the bound alone, so ComputeBound
 * has to run after the last part is in.
 */
#include "ai/geometry_info.h"

#include "gfx/bound_box.h"

namespace NAI
{
const SGeometryPart *CGeometryInfo::FindPart(int32_t id) const
{
	const auto found = parts.find(id);
	return found == parts.end() ? nullptr : &found->second;
}

void CGeometryInfo::ComputeBound()
{
	SBox box;
	for (const auto &entry : parts)
		for (const CVec3 &p : entry.second.vertices)
			box.Add(p);
	bound = box.GetBound();
}

bool RegisterPart(TGeometryParts *parts, int32_t id, const nstl::vector<CVec3> &vertices, const nstl::vector<STriangle> &triangles,
	int32_t value, const nstl::vector<SPartRecord> &records)
{
	if (triangles.empty())
		return true;
	if (vertices.size() > size_t(MAX_MODEL_VERTICES))
		return false;
	// The indices are checked before the map is touched, so a refusal here leaves no half-made
	// part.
	for (const STriangle &t : triangles)
		if (t.i1 >= vertices.size() || t.i2 >= vertices.size() || t.i3 >= vertices.size())
			return false;
	SGeometryPart &part = (*parts)[id];
	part.vertices = vertices;
	const bool complete = BuildConvexModel(&part.model, triangles, part.vertices);
	part.value = value;
	part.records = records;
	part.flag = 1;
	return complete;
}

CVec3 ComputeWeightedCentre(nstl::vector<SWeightedPoint> *points)
{
	CVec3 sum(0, 0, 0);
	float total = 0;
	for (SWeightedPoint &point : *points)
	{
		// Written as a negation so that a NaN weight also becomes 1.
		if (!(point.weight > 0))
			point.weight = 1.0f;
		sum += point.position * point.weight;
		total += point.weight;
	}
	if (!(total > 0))
		return CVec3(0, 0, 0);
	return sum * (1.0f / total);
}

CVec3 GetBoxCentre(const nstl::vector<CVec3> &points) { return SBox::GetBoundOfPoints(points.data(), points.size()).centre; }
} // namespace NAI
