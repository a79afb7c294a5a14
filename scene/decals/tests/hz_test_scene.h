#pragma once
// A small scene of boxes for the occlusion buffer's tests and benchmark:
// every box is one part of one combined part, wound counter-clockwise seen
// from outside, and a brute-force depth test that casts one ray per pixel
// centre against every triangle in double precision.
#include <cmath>
#include <limits>
#include <vector>

#include "scene/decals/hz_buffer.h"

namespace NHZTest
{
using namespace NGScene;

// A part: eight corners and twelve triangles.
class CBoxPart : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CBoxPart);

public:
	CBoxPart() = default;
	CBoxPart(const CVec3 &lo, const CVec3 &hi) : lo(lo), hi(hi) {}
	CVec3 lo, hi;
	bool occluder = true;

	void Geometry(std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) const
	{
		for (int i = 0; i < 8; ++i)
			positions->push_back(CVec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
		// Faces -x, +x, -y, +y, -z, +z, each as two triangles counter-clockwise from outside.
		static const uint16_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
		for (const auto &f : faces)
			triangles->insert(triangles->end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
	}
	CVec4 Sphere() const
	{
		const CVec3 c = (lo + hi) * 0.5f;
		return CVec4(c, Length(hi - lo) * 0.5f);
	}
};

class CBoxSource : public IHZSource
{
public:
	std::vector<CObj<CBoxPart>> boxes;
	std::vector<CObj<CObjectBase>> groups;

	CBoxPart *Add(const CVec3 &lo, const CVec3 &hi, bool occluder = true)
	{
		CBoxPart *box = new CBoxPart(lo, hi);
		box->occluder = occluder;
		boxes.push_back(box);
		groups.push_back(new CBoxPart);
		return box;
	}
	void CollectGroups(CTransformStack &clip, std::vector<SHZGroupEntry> *entries, int32_t, uint16_t, uint16_t) override
	{
		for (size_t i = 0; i < boxes.size(); ++i)
		{
			const CVec4 s = boxes[i]->Sphere();
			if (!clip.IsSphereVisible(s))
				continue;
			SHZGroupEntry entry;
			entry.combined = groups[i].GetPtr();
			entry.elements.push_back(boxes[i].GetPtr());
			entry.spheres.push_back(s);
			entry.boundCentre = CVec3(s.x, s.y, s.z);
			entry.Select(0);
			if (boxes[i]->occluder)
				entry.hides[0] = 1;
			entries->push_back(entry);
		}
	}
	bool GetWorldGeometry(CObjectBase *element, std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) override
	{
		const CBoxPart *box = dynamic_cast<CBoxPart *>(element);
		if (!box)
			return false;
		box->Geometry(positions, triangles);
		return true;
	}
};

struct SDVec
{
	double x, y, z;
};
inline SDVec Sub(const SDVec &a, const SDVec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SDVec CrossD(const SDVec &a, const SDVec &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double DotD(const SDVec &a, const SDVec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SDVec D(const CVec3 &v) { return {v.x, v.y, v.z}; }

// The ray of a pixel centre of a W x H view: origin and direction in world space.
inline void PixelRay(const CTransformStack &stack, int w, int h, int column, int row, SDVec *origin, SDVec *direction)
{
	const float x = (static_cast<float>(column) + 0.5f) / static_cast<float>(w) * 2 - 1;
	const float y = (static_cast<float>(row) + 0.5f) / static_cast<float>(h) * 2 - 1;
	const CVec4 a = stack.GetBackward().TransformVec4(CVec4(x, y, 0, 1));
	const CVec4 b = stack.GetBackward().TransformVec4(CVec4(x, y, 1, 1));
	*origin = {a.x / a.w, a.y / a.w, a.z / a.w};
	const SDVec far = {b.x / b.w, b.y / b.w, b.z / b.w};
	*direction = Sub(far, *origin);
}

// The nearest front-facing triangle a ray meets: its distance as a fraction
// of the direction (infinity for none) and its part's index.
inline double NearestHit(CBoxSource &source, const SDVec &origin, const SDVec &direction, int *part)
{
	double best = std::numeric_limits<double>::infinity();
	*part = -1;
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	for (size_t i = 0; i < source.boxes.size(); ++i)
	{
		if (!source.boxes[i]->occluder)
			continue;
		positions.clear();
		triangles.clear();
		source.boxes[i]->Geometry(&positions, &triangles);
		for (size_t t = 0; t < triangles.size(); t += 3)
		{
			const SDVec a = D(positions[triangles[t]]), b = D(positions[triangles[t + 1]]), c = D(positions[triangles[t + 2]]);
			const SDVec n = CrossD(Sub(b, a), Sub(c, a));
			const double facing = DotD(n, direction);
			if (facing >= 0)
				continue;
			const double s = DotD(n, Sub(a, origin)) / facing;
			if (s <= 0 || s >= best)
				continue;
			const SDVec p = {origin.x + direction.x * s, origin.y + direction.y * s, origin.z + direction.z * s};
			if (DotD(CrossD(Sub(b, a), Sub(p, a)), n) < 0 || DotD(CrossD(Sub(c, b), Sub(p, b)), n) < 0 || DotD(CrossD(Sub(a, c), Sub(p, c)), n) < 0)
				continue;
			best = s;
			*part = static_cast<int>(i);
		}
	}
	return best;
}

// Distance along the view (eye depth) of a world point.
inline double EyeDepth(const CTransformStack &stack, const SDVec &p)
{
	const SHMatrix &m = stack.Get();
	return m.m[3][0] * p.x + m.m[3][1] * p.y + m.m[3][2] * p.z + m.m[3][3];
}
} // namespace NHZTest
