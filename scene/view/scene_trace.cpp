// Segment traces against the triangles of the scene's parts: down the
// oc-tree by the cells' loose spheres, the combined parts' spheres and the
// parts' own spheres before any triangle is touched. Triangles are one-sided:
// a segment hits only the face it meets against its normal.
#include <cmath>

#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
// Direction and length are worked out once by Trace: the sphere test measures distances along the
// segment, the triangle test fractions of delta.
struct STraceRay
{
	CVec3 origin;
	CVec3 delta;
	CVec3 direction;
	float length = 0;

	// Whether the segment meets the sphere (centre, radius in w).
	bool Meets(const CVec4 &sphere) const
	{
		const CVec3 toCentre = CVec3(sphere.x, sphere.y, sphere.z) - origin;
		// The line is inside the sphere from c - h to c + h. From origin 0 along x with length 10,
		// a sphere at (12, 3, 0) of radius 5 gives c = 12, q = 9, h = 4: entered at 8, so it
		// meets.
		const float c = Dot(toCentre, direction);
		const float q = Length2(toCentre) - c * c;
		const float r2 = sphere.w * sphere.w;
		if (q > r2)
			return false;
		const float h = std::sqrt(r2 - q);
		return !(c - h > length || c + h < 0);
	}
};

struct STraceState
{
	STraceRay ray;
	SSelectionMask selection;
	int32_t listBits = 0;
	CLightStateNode *lightState = nullptr;
	// Nearest hit so far as a share of delta. Starting at 1 keeps hits within the segment.
	float fraction = 1.0f;
	CVec3 normal;
	CStaticPart *hitPart = nullptr;
	std::vector<CVec3> positions;
	std::vector<uint32_t> normals;
};

// Takes the triangle when the segment passes through it against its normal
// nearer than the nearest hit so far.
bool TestTriangle(STraceState &state, const CVec3 &a, const CVec3 &b, const CVec3 &c)
{
	const STraceRay &ray = state.ray;
	const CVec3 ua = a - ray.origin, ub = b - ray.origin, uc = c - ray.origin;
	// Zero passes, so a segment through an edge shared by two triangles is not lost between them.
	// The order of the corners is what turns away faces met along their normal.
	if (Dot(ray.delta, Cross(ub, ua)) < 0 || Dot(ray.delta, Cross(uc, ub)) < 0 || Dot(ray.delta, Cross(ua, uc)) < 0)
		return false;
	CVec3 n = Cross(b - a, c - a);
	if (Length2(n) == 0)
		return false;
	Normalize(&n);
	const float along = Dot(n, ray.delta);
	if (along == 0)
		return false;
	// delta is not of unit length, so t is a fraction: from height 4, a delta of 10 straight down
	// meets the plane at 0 with t = -4 / -10 = 0.4.
	const float t = Dot(ua, n) / along;
	if (!(t > 0 && t < state.fraction))
		return false;
	state.fraction = t;
	state.normal = n;
	return true;
}

bool TracePart(STraceState &state, CStaticPart *part)
{
	CObjectInfo *info = part->GetGeometry();
	if (!IsValidObject(info) || info->positions.empty())
		return false;
	const SBound bound = part->GetWorldBound();
	if (!state.ray.Meets(CVec4(bound.centre, bound.radius)))
		return false;
	part->ComputeWorldVertices(*info, &state.positions, &state.normals);
	const std::vector<CVec3> &p = state.positions;
	const size_t vertexCount = info->packedVertices.size();
	// Triangles index packed vertices, which can share a position through positionMap. A bad index
	// becomes p.size(), which the loop below skips.
	auto position = [&](uint16_t vertex) -> size_t {
		if (vertex >= vertexCount)
			return p.size();
		return vertex < info->positionMap.size() ? info->positionMap[vertex] : vertex;
	};
	bool hit = false;
	for (const STriangle &t : info->triangles)
	{
		const size_t a = position(t.i1), b = position(t.i2), c = position(t.i3);
		if (a >= p.size() || b >= p.size() || c >= p.size())
			continue;
		hit |= TestTriangle(state, p[a], p[b], p[c]);
	}
	return hit;
}

void TraceHolder(STraceState &state, SPartHolder &holder)
{
	for (const CPtr<CCombinedPart> &combined : holder.allParts)
	{
		CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(combined.GetPtr());
		if (!IsValid(c) || !c->HoldsParts())
			continue;
		c->Update(state.lightState);
		const SBound bound = c->GetBound();
		if (!state.ray.Meets(CVec4(bound.centre, bound.radius)))
			continue;
		for (int i = 0; i < c->GetPartCount(); ++i)
		{
			CStaticPart *part = c->GetPart(i);
			// TracePart is true only for a hit nearer than those before it, so the last part
			// stored is the nearest, whatever the order of the walk.
			if (IsValid(part) && state.selection.Selects(part->GetPassBits()) && TracePart(state, part))
				state.hitPart = part;
		}
	}
}

// A missed sphere drops the whole subtree. In listBits 1 opens the static holders and 2 the moving
// ones, so 3 traces both.
void TraceCell(STraceState &state, CVolumeNode *cell)
{
	if (!IsValid(cell) || !state.ray.Meets(cell->GetBoundSphere()))
		return;
	if (state.listBits & 1)
		TraceHolder(state, cell->staticParts);
	if (state.listBits & 2)
		TraceHolder(state, cell->movingParts);
	for (const CObj<CVolumeNode> &child : cell->children)
		TraceCell(state, child.GetPtr());
}
} // namespace

// On a miss only fraction is written, as 1; the other outputs keep their values.
bool CGScene::Trace(const SSelectionMask &selection, const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal, int32_t listBits,
	SPartInfo *hitInfo, CObjectBase **hitPart)
{
	if (fraction)
		*fraction = 1.0f;
	STraceState state;
	state.ray.origin = start;
	state.ray.delta = delta;
	state.ray.length = Length(delta);
	// A segment of no length passes through nothing.
	if (!(state.ray.length > 0) || !root)
		return false;
	state.ray.direction = delta * (1.0f / state.ray.length);
	state.selection = selection;
	state.listBits = listBits;
	state.lightState = lightState.GetPtr();
	CheckCells();
	TraceCell(state, root.GetPtr());
	if (!state.hitPart)
		return false;
	if (fraction)
		*fraction = state.fraction;
	if (normal)
		*normal = state.normal;
	if (hitInfo)
		*hitInfo = state.hitPart->GetInfo();
	if (hitPart)
		*hitPart = state.hitPart;
	return true;
}

bool CGScene::TraceSolid(const CVec3 &from, const CVec3 &to, const SSelectionMask &selection, float *fraction)
{
	// Only static holders are traced: a skinned part counts once it has settled into one.
	return Trace(selection, from, to - from, fraction, nullptr, 1, nullptr, nullptr);
}
} // namespace NGScene
