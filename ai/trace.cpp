#include "ai/trace.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "misc/string_utils.h"

namespace NAI
{
namespace
{
// Leaves a vector already within 1e-12 of unit length, and a vector of
// squared length below 1e-24, untouched.
void NormalizeKept(CVec3 *v)
{
	const float len2 = Length2(*v);
	if (std::fabs(len2 - 1.0f) <= 1e-12f || len2 < 1e-24f)
		return;
	*v *= 1.0f / std::sqrt(len2);
}

float PlaneAt(const CVec4 &plane, const CVec3 &p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

// The plane in the part's space: the transposed placement applied to the world plane.
CVec4 ToLocalPlane(const CVec4 &plane, const SHMatrix &m)
{
	CVec4 local;
	local.x = m.m[0][0] * plane.x + m.m[1][0] * plane.y + m.m[2][0] * plane.z + m.m[3][0] * plane.w;
	local.y = m.m[0][1] * plane.x + m.m[1][1] * plane.y + m.m[2][1] * plane.z + m.m[3][1] * plane.w;
	local.z = m.m[0][2] * plane.x + m.m[1][2] * plane.y + m.m[2][2] * plane.z + m.m[3][2] * plane.w;
	local.w = m.m[0][3] * plane.x + m.m[1][3] * plane.y + m.m[2][3] * plane.z + m.m[3][3] * plane.w;
	return local;
}

CVec3 Place(const SHMatrix &m, const CVec3 &p) { return m.TransformPoint(p).GetXYZ(); }

// The hit on a face that the line crosses. A face parallel to the line is
// met where the line crosses the face's edges, nearest first, and its t is
// that point's distance along the line as a fraction of d like every other t.
STraceHit FaceHit(const CTracer &tracer, const CVec3 &p0, const CVec3 &p1, const CVec3 &p2)
{
	STraceHit hit;
	CVec3 n = Cross(p1 - p0, p2 - p0);
	Normalize(&n);
	hit.normal = n;
	const float nd = Dot(n, tracer.vector);
	if (nd != 0)
	{
		hit.t = Dot(n, p0 - tracer.start) / nd;
		return hit;
	}
	const float dd = Dot(tracer.vector, tracer.vector);
	if (!(dd > 0))
	{
		hit.t = 0;
		return hit;
	}
	// Classify the corners by the plane through the line with normal n x d.
	const CVec3 side = Cross(n, tracer.vector);
	const CVec3 corners[3] = {p0, p1, p2};
	float values[3];
	for (int i = 0; i < 3; ++i)
		values[i] = Dot(side, corners[i] - tracer.start);
	float nearest = 1e30f;
	bool crossed = false;
	for (int i = 0; i < 3; ++i)
	{
		const int j = (i + 1) % 3;
		if (values[i] * values[j] < 0)
		{
			const float f = values[i] / (values[i] - values[j]);
			const CVec3 x = corners[i] + (corners[j] - corners[i]) * f;
			nearest = std::min(nearest, Dot(tracer.vector, x));
			crossed = true;
		}
	}
	if (!crossed)
		nearest = Dot(tracer.vector, p0);
	hit.t = (nearest - Dot(tracer.vector, tracer.start)) / dd;
	return hit;
}

bool HitBefore(const STraceHit &a, const STraceHit &b) { return a.t < b.t; }
} // namespace

CTracer::CTracer(const CVec3 &s, const CVec3 &d, nstl::vector<STraceInterval> *out) : start(s), vector(d), direction(d), output(out)
{
	Normalize(&direction);
}

void CTracer::MakePlanes() const
{
	const CVec3 &d = vector;
	const CVec3 &s = start;
	CVec3 u = (std::fabs(d.x) > std::fabs(d.y) && std::fabs(d.x) > std::fabs(d.z)) ? CVec3(-d.z, 0, d.x) : CVec3(0, d.z, -d.y);
	NormalizeKept(&u);
	CVec3 v = Cross(d, u);
	NormalizeKept(&v);
	planeA = CVec4(u.x, u.y, u.z, -Dot(u, s));
	planeB = CVec4(v.x, v.y, v.z, -Dot(v, s));
	bPlanesMade = true;
}

void TraceHull(const CTracer &tracer, const SHullPartRef &part, nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits)
{
	const nstl::vector<CVec3> &vertices = *part.vertices;
	const SConvexModel &model = *part.model;
	const CVec4 a = ToLocalPlane(tracer.GetPlaneA(), part.placement);
	const CVec4 b = ToLocalPlane(tracer.GetPlaneB(), part.placement);
	const size_t count = vertices.size();
	// Scratch kept between calls: tracing runs once per part of every query.
	static thread_local nstl::vector<float> av, bv, edgeValues;
	av.resize(count);
	bv.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		av[i] = PlaneAt(a, vertices[i]);
		bv[i] = PlaneAt(b, vertices[i]);
		if (double(av[i]) * av[i] + double(bv[i]) * bv[i] < 1e-6)
			av[i] = -0.001f;
	}
	edgeValues.resize(model.edges.size());
	for (size_t e = 0; e < model.edges.size(); ++e)
	{
		const SConvexEdge &edge = model.edges[e];
		if (edge.first >= count || edge.second >= count)
		{
			edgeValues[e] = 0;
			continue;
		}
		float c = av[edge.first] * bv[edge.second] - bv[edge.first] * av[edge.second];
		if (c == 0)
			c = 1e-6f;
		edgeValues[e] = c;
	}
	for (const SConvexFace &face : model.faces)
	{
		float signs[3];
		bool valid = true;
		for (int k = 0; k < 3; ++k)
		{
			const size_t index = face.edges[k] & EDGE_INDEX_MASK;
			if (index >= edgeValues.size())
			{
				valid = false;
				break;
			}
			signs[k] = (face.edges[k] & EDGE_REVERSED) ? -edgeValues[index] : edgeValues[index];
		}
		if (!valid)
			continue;
		const bool leaves = signs[0] > 0 && signs[1] > 0 && signs[2] > 0;
		const bool enters = signs[0] < 0 && signs[1] < 0 && signs[2] < 0;
		if (!leaves && !enters)
			continue;
		uint16_t corners[3];
		GetFaceCorners(model, face, corners);
		if (corners[0] >= count || corners[1] >= count || corners[2] >= count)
			continue;
		const STraceHit hit = FaceHit(tracer, Place(part.placement, vertices[corners[0]]), Place(part.placement, vertices[corners[1]]),
			Place(part.placement, vertices[corners[2]]));
		(leaves ? exits : entries)->push_back(hit);
	}
}

void PairTraceIntervals(nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits, bool open)
{
	if (!open)
	{
		if (entries->size() != exits->size())
			NStr::DebugTrace("non closed AI model encountered\n");
		return;
	}
	const STraceHit before{-1e10f, CVec3(0, 0, 1)};
	if (entries->size() < exits->size() || (entries->size() == exits->size() && !entries->empty() && (*exits)[0].t < (*entries)[0].t))
		entries->insert(entries->begin(), before);
	if (exits->size() < entries->size())
		exits->push_back(STraceHit{1e10f, CVec3(0, 0, 1)});
}

namespace
{
// An open model's crossings pair up when at most one end of the line lies
// inside it; more unmatched crossings mean a model in pieces.
bool IsFragmentedOpenTrace(size_t entries, size_t exits) { return entries > exits + 1 || exits > entries + 1; }

// Said once per model: the same model is traced every frame, and the
// message would drown the debugger output.
void ReportFragmentedModel(const SConvexModel *model)
{
	static std::mutex lock;
	static std::unordered_set<const SConvexModel *> reported;
	{
		std::lock_guard<std::mutex> guard(lock);
		if (!reported.insert(model).second)
			return;
	}
	NStr::DebugTrace("trace does not support fragmented non closed models\n");
}
} // namespace

void MergeTraceIntervals(nstl::vector<STraceInterval> *output, nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits,
	const SHullOwner *owner, int32_t id, bool open)
{
	std::sort(entries->begin(), entries->end(), HitBefore);
	std::sort(exits->begin(), exits->end(), HitBefore);
	// A model with more crossings one way still gives the pairs it has.
	PairTraceIntervals(entries, exits, open);
	const size_t count = std::min(entries->size(), exits->size());
	for (size_t i = 0; i < count; ++i)
	{
		STraceHit &entry = (*entries)[i];
		STraceHit &exit = (*exits)[i];
		if (entry.t > exit.t)
		{
			NStr::DebugTrace("AI tracing, something went wrong\n");
			exit.t = entry.t;
		}
		output->push_back(STraceInterval{entry, exit, owner, id});
	}
}

void TraceSegment(CTracer &tracer, const SHullPartRef &part, bool open)
{
	static thread_local nstl::vector<STraceHit> entries, exits;
	entries.clear();
	exits.clear();
	TraceHull(tracer, part, &entries, &exits);
	if (open && IsFragmentedOpenTrace(entries.size(), exits.size()))
		ReportFragmentedModel(part.model);
	MergeTraceIntervals(tracer.output, &entries, &exits, part.owner, part.id, open);
}

void TraceSegments(CTracer &tracer, const nstl::vector<SHullPartRef> &parts, bool open)
{
	nstl::vector<STraceHit> entries, exits;
	for (const SHullPartRef &part : parts)
		TraceHull(tracer, part, &entries, &exits);
	if (!parts.empty() && open && IsFragmentedOpenTrace(entries.size(), exits.size()))
		ReportFragmentedModel(parts[0].model);
	if (!parts.empty())
		MergeTraceIntervals(tracer.output, &entries, &exits, parts[0].owner, parts[0].id, open);
}

namespace
{
bool Inside(const CVec3 &p, const CVec3 &centre, float r2) { return Length2(p - centre) < r2; }

// The point of segment p-q at the centre's parameter, which must lie strictly inside (0, 1).
bool SegmentTouches(const CVec3 &p, const CVec3 &q, const CVec3 &centre, float r2)
{
	const CVec3 e = q - p;
	const float len2 = Length2(e);
	if (len2 < 1e-6f)
		return false;
	const float t = Dot(centre - p, e) / len2;
	if (!(t > 0 && t < 1))
		return false;
	return Inside(p + e * t, centre, r2);
}
} // namespace

bool TestSphereTriangle(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &s, float r)
{
	const float r2 = r * r;
	if (Inside(a, s, r2) || Inside(b, s, r2) || Inside(c, s, r2))
		return true;
	const CVec3 ab = b - a, bc = c - b, ca = a - c;
	const float lab = Length2(ab), lbc = Length2(bc), lca = Length2(ca);
	if (lab < 1e-6f)
		return SegmentTouches(b, c, s, r2);
	if (lbc < 1e-6f)
		return SegmentTouches(c, a, s, r2);
	if (lca < 1e-6f)
		return SegmentTouches(a, b, s, r2);
	const float tab = Dot(s - a, ab) / lab, tbc = Dot(s - b, bc) / lbc, tca = Dot(s - c, ca) / lca;
	// Beyond a corner in both of its edge directions: only the corner could touch, and it does not.
	if ((tab <= 0 && tca >= 1) || (tbc <= 0 && tab >= 1) || (tca <= 0 && tbc >= 1))
		return false;
	const CVec3 n = Cross(ab, bc);
	const float n2 = Length2(n);
	if (n2 < 1e-6f)
		return Inside(a + ab * tab, s, r2);
	const float distance = Dot(n, s - a);
	if (distance * distance >= r2 * n2)
		return false;
	const struct
	{
		CVec3 from, edge;
		float t;
	} edges[3] = {{a, ab, tab}, {b, bc, tbc}, {c, ca, tca}};
	for (const auto &e : edges)
	{
		// Outside this edge: the centre lies on the far side of the edge's inward normal.
		const CVec3 inward = Cross(n, e.edge);
		if (Dot(inward, s - e.from) < 0)
		{
			if (!(e.t > 0 && e.t < 1))
				return false;
			return Inside(e.from + e.edge * e.t, s, r2);
		}
	}
	return true;
}
} // namespace NAI
