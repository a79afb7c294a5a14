// Segment traces against the triangles of the scene's still parts: the sun
// flare pass asks whether anything solid stands between the camera and the sun.
#include <cmath>

#include "misc/ray_triangle.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{

CVec3 ToVec3(const CVec4 &v) { return CVec3(v.x, v.y, v.z); }
} // namespace

bool CGScene::TraceSolid(const CVec3 &from, const CVec3 &to, const SSelectionMask &selection, float *fraction)
{
	float best = 1.0f;
	bool hit = false;
	auto tracePart = [&](CStaticPart *part) {
		if (!IsValid(part) || !selection.Selects(part->GetPassBits()) || !part->GetTransform())
			return;
		CObjectInfo *info = part->GetGeometry();
		if (!info || info->positions.empty())
			return;
		// The segment in the part's own space, where its positions are.
		const SFBTransform &placement = part->GetTransform()->GetValue();
		const CVec3 a = ToVec3(placement.backward.TransformPoint(from));
		const CVec3 b = ToVec3(placement.backward.TransformPoint(to));
		const CVec3 d = b - a;
		for (const STriangle &tri : info->triangles)
		{
			const uint16_t idx[3] = {tri.i1, tri.i2, tri.i3};
			CVec3 corner[3];
			bool inside = true;
			for (int k = 0; k < 3; ++k)
			{
				const size_t v = idx[k] < info->positionMap.size() ? info->positionMap[idx[k]] : info->positions.size();
				if (v >= info->positions.size())
				{
					inside = false;
					break;
				}
				corner[k] = info->positions[v];
			}
			float t = 0;
			if (inside && IntersectRayTriangle(a, d, corner[0], corner[1], corner[2], &t) && t <= best)
			{
				best = t;
				hit = true;
			}
		}
	};
	for (const auto &part : parts)
		tracePart(part.GetPtr());
	if (fraction)
		*fraction = best;
	return hit;
}
} // namespace NGScene
