#pragma once
// Segment tracing through convex models: the tracer classifies every edge of
// a model by the side on which the segment's line passes it (once per edge,
// so neighbouring faces always agree), collects the faces the line enters
// and leaves through, and pairs them into intervals along the segment. Also
// the sphere-against-triangle test of the sphere queries.
#include <cstdint>

#include "ai/convex_model.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NAI
{
// Who made a hull and what filters it.
struct SHullOwner
{
	CPtr<CObjectBase> owner; // the visual object; null for an anonymous hull
	CPtr<CObjectBase> record; // what the object passed with the hull (may be null)
	int32_t kind = 0;
	int32_t mask = 0;
};

// One part of one hull as the tracer and the queries see it; the pointers
// stay valid while the hull and its geometry value live.
struct SHullPartRef
{
	const nstl::vector<CVec3> *vertices = nullptr;
	const SConvexModel *model = nullptr;
	SHMatrix placement;
	const SHullOwner *owner = nullptr;
	int32_t id = 0;
};

// t is a fraction of the segment's vector (s + t d); the normal is the face's, in world space.
struct STraceHit
{
	float t = 0;
	CVec3 normal;
};

struct STraceInterval
{
	STraceHit entry;
	STraceHit exit;
	const SHullOwner *owner = nullptr;
	int32_t id = 0;
};

class CTracer
{
public:
	// d need not be unit length: t = 1 is the segment's end.
	CTracer(const CVec3 &start, const CVec3 &vector, nstl::vector<STraceInterval> *output);

	// Whether the infinite line passes within radius of the centre.
	bool TestLine(const CVec3 &centre, float radius) const { return Length2(Cross(centre - start, direction)) <= radius * radius; }

	// Two planes through the line, at right angles to each other; made on
	// first use, since most segments of a query meet no hull at all.
	const CVec4 &GetPlaneA() const
	{
		if (!bPlanesMade)
			MakePlanes();
		return planeA;
	}
	const CVec4 &GetPlaneB() const
	{
		if (!bPlanesMade)
			MakePlanes();
		return planeB;
	}

	CVec3 start;
	CVec3 vector;
	CVec3 direction;
	nstl::vector<STraceInterval> *output = nullptr;

private:
	void MakePlanes() const;

	mutable CVec4 planeA;
	mutable CVec4 planeB;
	mutable bool bPlanesMade = false;
};

// Appends the part's entry and exit crossings, unsorted.
void TraceHull(const CTracer &tracer, const SHullPartRef &part, nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits);
// One part into the tracer's output with its owner and id.
void TraceSegment(CTracer &tracer, const SHullPartRef &part, bool open);
// Every part as one model; the intervals carry the owner and id of the first part.
void TraceSegments(CTracer &tracer, const nstl::vector<SHullPartRef> &parts, bool open);
// Sorts, pairs and appends intervals.
void MergeTraceIntervals(nstl::vector<STraceInterval> *output, nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits,
	const SHullOwner *owner, int32_t id, bool open);
// Closed: nothing added (a message when the counts differ). Open: the line
// may start or end inside, which adds a hit at -1e10 or +1e10; tracing a
// model whose crossings still do not pair says so once per model.
void PairTraceIntervals(nstl::vector<STraceHit> *entries, nstl::vector<STraceHit> *exits, bool open);

bool TestSphereTriangle(const CVec3 &a, const CVec3 &b, const CVec3 &c, const CVec3 &centre, float radius);
} // namespace NAI
