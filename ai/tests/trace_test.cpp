// Convex models and segment tracing: a tetrahedron and a cube traced from
// many directions against a plain slab-and-plane reference, open models,
// faces parallel to the segment, and the sphere-against-triangle test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "ai/convex_model.h"
#include "ai/trace.h"
#include "platform/debug_output.h"

namespace NTraceTest
{
namespace
{
using namespace NAI;

struct SShape
{
	nstl::vector<CVec3> vertices;
	nstl::vector<STriangle> triangles;
};

// Outward-wound (counter-clockwise seen from outside).
SShape Tetrahedron()
{
	return SShape{{CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1)},
		{STriangle(0, 2, 1), STriangle(0, 1, 3), STriangle(0, 3, 2), STriangle(1, 2, 3)}};
}

SShape Cube(float half)
{
	SShape cube;
	for (int i = 0; i < 8; ++i)
		cube.vertices.push_back(CVec3((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half));
	const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	for (const auto &q : quads)
	{
		cube.triangles.push_back(STriangle(q[0], q[1], q[2]));
		cube.triangles.push_back(STriangle(q[0], q[2], q[3]));
	}
	return cube;
}

// The reference: a convex solid as the intersection of its faces' half-spaces (Cyrus-Beck).
bool ReferenceInterval(const SShape &shape, const SHMatrix &placement, const CVec3 &s, const CVec3 &d, float *tIn, float *tOut)
{
	double lo = -1e30, hi = 1e30;
	for (const STriangle &t : shape.triangles)
	{
		const CVec3 a = placement.TransformPoint(shape.vertices[t.i1]).GetXYZ();
		const CVec3 b = placement.TransformPoint(shape.vertices[t.i2]).GetXYZ();
		const CVec3 c = placement.TransformPoint(shape.vertices[t.i3]).GetXYZ();
		const CVec3 n = Cross(b - a, c - a);
		const double num = -double(Dot(n, s - a)), den = double(Dot(n, d));
		if (den == 0)
		{
			if (num < 0)
				return false;
			continue;
		}
		const double t0 = num / den;
		if (den < 0)
			lo = std::max(lo, t0);
		else
			hi = std::min(hi, t0);
	}
	*tIn = float(lo);
	*tOut = float(hi);
	return lo < hi;
}

TEST(ConvexModel, ATetrahedronHasSixEdgesFourFacesAndGivesItsTrianglesBack)
{
	const SShape tetra = Tetrahedron();
	SConvexModel model;
	EXPECT_TRUE(BuildConvexModel(&model, tetra.triangles, tetra.vertices));
	EXPECT_EQ(model.edges.size(), 6u);
	EXPECT_EQ(model.faces.size(), 4u);
	EXPECT_TRUE(IsModelClosed(model));
	nstl::vector<STriangle> back;
	GetModelTriangles(model, &back);
	ASSERT_EQ(back.size(), 4u);
	for (size_t i = 0; i < 4; ++i)
		EXPECT_EQ(back[i], tetra.triangles[i]) << i;
	for (const SConvexEdge &e : model.edges)
		EXPECT_LT(tetra.vertices[e.first].x + tetra.vertices[e.first].y * 1e-3f + tetra.vertices[e.first].z * 1e-6f,
			tetra.vertices[e.second].x + tetra.vertices[e.second].y * 1e-3f + tetra.vertices[e.second].z * 1e-6f)
			<< "stored smaller vertex first";
}

TEST(ConvexModel, SharedEdgesRepeatedCornersAndBadIndices)
{
	const nstl::vector<CVec3> v = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(1, 1, 0)};
	SConvexModel model;
	EXPECT_TRUE(BuildConvexModel(&model, {STriangle(0, 1, 2), STriangle(2, 1, 3), STriangle(1, 1, 2)}, v));
	EXPECT_EQ(model.faces.size(), 2u) << "the repeated corner adds nothing";
	EXPECT_EQ(model.edges.size(), 5u);
	int plain = 0, reversed = 0;
	for (const SConvexFace &f : model.faces)
		for (uint16_t r : f.edges)
		{
			const SConvexEdge &e = model.edges[r & EDGE_INDEX_MASK];
			if ((e.first == 1 && e.second == 2) || (e.first == 2 && e.second == 1))
				((r & EDGE_REVERSED) ? reversed : plain)++;
		}
	EXPECT_EQ(plain, 1);
	EXPECT_EQ(reversed, 1);
	EXPECT_FALSE(IsModelClosed(model));
	EXPECT_FALSE(BuildConvexModel(&model, {STriangle(0, 1, 9)}, v)) << "a corner beyond the vertices";
	EXPECT_EQ(model.faces.size(), 2u);
}

// Many segments from every side, through and past the shape, starting inside and outside.
void CheckAgainstReference(const SShape &shape, const SHMatrix &placement, uint32_t seed)
{
	SConvexModel model;
	ASSERT_TRUE(BuildConvexModel(&model, shape.triangles, shape.vertices));
	SHullOwner owner;
	const SHullPartRef part{&shape.vertices, &model, placement, &owner, 7};
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> spread(-2.5f, 2.5f);
	int hits = 0;
	for (int i = 0; i < 2000; ++i)
	{
		const CVec3 s(spread(random), spread(random), spread(random));
		const CVec3 target(spread(random) * 0.4f, spread(random) * 0.4f, spread(random) * 0.4f);
		const CVec3 d = (placement.TransformPoint(target).GetXYZ() - s) * (0.5f + 0.2f * float(i % 5));
		nstl::vector<STraceInterval> out;
		CTracer tracer(s, d, &out);
		TraceSegment(tracer, part, false);
		float tIn = 0, tOut = 0;
		const bool expected = ReferenceInterval(shape, placement, s, d, &tIn, &tOut);
		// Lines that graze an edge or a corner may go either way.
		if (expected && tOut - tIn < 1e-3f)
			continue;
		ASSERT_EQ(out.size(), expected ? 1u : 0u) << i;
		if (!expected)
			continue;
		++hits;
		EXPECT_NEAR(out[0].entry.t, tIn, 1e-3f * (1 + std::fabs(tIn))) << i;
		EXPECT_NEAR(out[0].exit.t, tOut, 1e-3f * (1 + std::fabs(tOut))) << i;
		EXPECT_LT(Dot(out[0].entry.normal, d), 0) << "entry faces look against the segment";
		EXPECT_GT(Dot(out[0].exit.normal, d), 0);
		EXPECT_NEAR(Length(out[0].entry.normal), 1.0f, 1e-4f);
		EXPECT_EQ(out[0].id, 7);
		EXPECT_EQ(out[0].owner, &owner);
	}
	EXPECT_GT(hits, 250);
}

TEST(Trace, ATetrahedronAndACubeFromManyDirectionsMatchThePlaneReference)
{
	SHMatrix turned;
	MakeMatrixFromAngles(&turned, CVec3(0.5f, -0.25f, 1), 0.3f, 1.1f, -0.7f);
	CheckAgainstReference(Tetrahedron(), SHMatrix::Identity(), 1);
	CheckAgainstReference(Tetrahedron(), turned, 2);
	CheckAgainstReference(Cube(0.5f), SHMatrix::Identity(), 3);
	CheckAgainstReference(Cube(0.75f), turned, 4);
}

TEST(Trace, SegmentsStartingInsideGetEntriesBelowZeroAndLinesThroughCornersOrAlongFacesCountOnce)
{
	const SShape cube = Cube(1);
	SConvexModel model;
	BuildConvexModel(&model, cube.triangles, cube.vertices);
	SHullOwner owner;
	const SHullPartRef part{&cube.vertices, &model, SHMatrix::Identity(), &owner, 0};
	const struct
	{
		CVec3 s, d;
		float tIn, tOut;
	} cases[] = {
		{CVec3(0, 0, 0), CVec3(2, 0, 0), -0.5f, 0.5f}, // from the centre
		{CVec3(-3, -3, -3), CVec3(1, 1, 1), 2, 4}, // along the diagonal through two corners
		{CVec3(-3, 1, 0), CVec3(1, 0, 0), 2, 4}, // along a face
	};
	for (const auto &c : cases)
	{
		nstl::vector<STraceInterval> out;
		CTracer tracer(c.s, c.d, &out);
		TraceSegment(tracer, part, false);
		ASSERT_EQ(out.size(), 1u) << c.s.x << " " << c.s.y << " " << c.s.z;
		EXPECT_NEAR(out[0].entry.t, c.tIn, 1e-3f);
		EXPECT_NEAR(out[0].exit.t, c.tOut, 1e-3f);
		EXPECT_TRUE(std::isfinite(out[0].entry.t) && std::isfinite(out[0].exit.t));
	}
}

TEST(Trace, AFaceParallelToTheSegmentGivesAFractionOfTheVectorAndNeverDividesByZero)
{
	// A square in the plane y = 0 crossed by a line lying in that plane: both
	// triangles are parallel to the segment and are classified through the
	// line's side planes; the hit must be the fraction of d where the line
	// meets the square's edge, whatever d's length.
	const nstl::vector<CVec3> v = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 0, 1), CVec3(0, 0, 1)};
	SConvexModel model;
	BuildConvexModel(&model, {STriangle(0, 1, 2), STriangle(0, 2, 3)}, v);
	SHullOwner owner;
	const SHullPartRef part{&v, &model, SHMatrix::Identity(), &owner, 0};
	for (float length : {1.0f, 4.0f, 0.25f})
	{
		nstl::vector<STraceHit> entries, exits;
		CTracer tracer(CVec3(-1, 0, 0.5f), CVec3(length, 0, 0), nullptr);
		TraceHull(tracer, part, &entries, &exits);
		for (const nstl::vector<STraceHit> *list : {&entries, &exits})
			for (const STraceHit &hit : *list)
			{
				ASSERT_TRUE(std::isfinite(hit.t));
				EXPECT_NEAR(hit.t * length, 1.0f, 1e-4f) << "one unit along the line, as a fraction of d";
			}
	}
	// A zero segment: nothing is divided by zero either.
	nstl::vector<STraceHit> entries, exits;
	CTracer still(CVec3(0.5f, 0, 0.5f), CVec3(0, 0, 0), nullptr);
	TraceHull(still, part, &entries, &exits);
	for (const STraceHit &hit : entries)
		EXPECT_TRUE(std::isfinite(hit.t));
	for (const STraceHit &hit : exits)
		EXPECT_TRUE(std::isfinite(hit.t));
}

TEST(Trace, OpenModelsGetTheFarHitsAndOwnedOpenModelsGiveNothing)
{
	// One triangle facing +z: a line going down enters it, a line going up leaves it.
	const nstl::vector<CVec3> v = {CVec3(-1, -1, 0), CVec3(1, -1, 0), CVec3(0, 1, 0)};
	SConvexModel model;
	BuildConvexModel(&model, {STriangle(0, 1, 2)}, v);
	SHullOwner owner;
	const SHullPartRef part{&v, &model, SHMatrix::Identity(), &owner, 3};
	const struct
	{
		float dz;
		bool open;
		size_t count;
		float tIn, tOut;
	} cases[] = {{-2, true, 1, 0.5f, 1e10f}, {2, true, 1, -1e10f, 0.5f}, {-2, false, 0, 0, 0}, {2, false, 0, 0, 0}};
	for (const auto &c : cases)
	{
		nstl::vector<STraceInterval> out;
		CTracer tracer(CVec3(0, 0, -c.dz / 2), CVec3(0, 0, c.dz), &out);
		TraceSegment(tracer, part, c.open);
		ASSERT_EQ(out.size(), c.count);
		if (c.count == 0)
			continue;
		EXPECT_FLOAT_EQ(out[0].entry.t, c.tIn);
		EXPECT_FLOAT_EQ(out[0].exit.t, c.tOut);
		const STraceHit &added = c.dz < 0 ? out[0].exit : out[0].entry;
		EXPECT_EQ(added.normal, CVec3(0, 0, 1));
	}
}

// An owned model that is not closed, crossed more often one way than the
// other, still gives the pairs of its sorted crossings: a cube with a stray
// triangle above it is entered twice and left once.
TEST(Trace, AnOwnedModelWithMoreEntriesThanExitsPairsTheSmallerCount)
{
	SShape shape = Cube(1);
	const uint16_t first = uint16_t(shape.vertices.size());
	for (const CVec3 &corner : {CVec3(-2, -2, 3), CVec3(2, -2, 3), CVec3(0, 2, 3)})
		shape.vertices.push_back(corner);
	shape.triangles.push_back(STriangle(first, uint16_t(first + 1), uint16_t(first + 2)));
	SConvexModel model;
	BuildConvexModel(&model, shape.triangles, shape.vertices);
	SHullOwner owner;
	const SHullPartRef part{&shape.vertices, &model, SHMatrix::Identity(), &owner, 7};

	nstl::vector<STraceInterval> out;
	CTracer tracer(CVec3(0.1f, 0.2f, 5), CVec3(0, 0, -10), &out);
	TraceSegment(tracer, part, false);
	// Entries at z = 3 and z = 1 (t 0.2 and 0.4), the one exit at z = -1 (t 0.6).
	ASSERT_EQ(out.size(), 1u);
	EXPECT_NEAR(out[0].entry.t, 0.2f, 1e-5f);
	EXPECT_NEAR(out[0].exit.t, 0.6f, 1e-5f);
	EXPECT_EQ(out[0].owner, &owner);
	EXPECT_EQ(out[0].id, 7);
}

TEST(Trace, AnOpenModelInPiecesIsReportedOnceForManyTraces)
{
	// Two triangles facing +z, one above the other: a line going down enters
	// twice and leaves never, which no start or end inside can pair.
	const nstl::vector<CVec3> v = {CVec3(-1, -1, 0), CVec3(1, -1, 0), CVec3(0, 1, 0), CVec3(-1, -1, 1), CVec3(1, -1, 1), CVec3(0, 1, 1)};
	// Kept for the whole run: a model at a reused address would count as reported.
	static SConvexModel pieces, other;
	BuildConvexModel(&pieces, {STriangle(0, 1, 2), STriangle(3, 4, 5)}, v);
	BuildConvexModel(&other, {STriangle(0, 1, 2), STriangle(3, 4, 5)}, v);
	SHullOwner owner;
	int messages = 0;
	const NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) {
		if (std::string(text).find("fragmented non closed models") != std::string::npos)
			++messages;
	});
	nstl::vector<STraceInterval> out;
	for (int i = 0; i < 100; ++i)
	{
		CTracer tracer(CVec3(0, 0, 3), CVec3(0, 0, -6), &out);
		TraceSegment(tracer, SHullPartRef{&v, &pieces, SHMatrix::Identity(), &owner, 1}, true);
	}
	EXPECT_EQ(messages, 1);
	for (int i = 0; i < 100; ++i)
	{
		CTracer tracer(CVec3(0, 0, 3), CVec3(0, 0, -6), &out);
		TraceSegments(tracer, {SHullPartRef{&v, &other, SHMatrix::Identity(), &owner, 2}}, true);
	}
	EXPECT_EQ(messages, 2);
	// A line through one piece only pairs with its far end: no message.
	static SConvexModel single;
	BuildConvexModel(&single, {STriangle(0, 1, 2)}, v);
	CTracer tracer(CVec3(0, 0, 0.5f), CVec3(0, 0, -1), &out);
	TraceSegment(tracer, SHullPartRef{&v, &single, SHMatrix::Identity(), &owner, 3}, true);
	EXPECT_EQ(messages, 2);
	NPlatform::SetDebugSink(previous);
}

TEST(Trace, SphereAgainstTriangle)
{
	const CVec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
	const struct
	{
		CVec3 centre;
		float radius;
		bool touches;
	} cases[] = {
		{CVec3(0.5f, 0.5f, 0.3f), 0.31f, true}, // over the inside, near the plane
		{CVec3(0.5f, 0.5f, 0.3f), 0.29f, false}, // too far from the plane
		{CVec3(1, -0.2f, 0), 0.25f, true}, // beside edge AB
		{CVec3(1, -0.3f, 0), 0.25f, false},
		{CVec3(1.2f, 1.2f, 0), 0.3f, true}, // beside the long edge
		{CVec3(-0.1f, -0.1f, 0), 0.2f, true}, // at corner A
		{CVec3(-0.3f, -0.3f, 0), 0.2f, false}, // beyond corner A
		{CVec3(3, 3, 3), 0.5f, false},
	};
	for (const auto &k : cases)
		EXPECT_EQ(TestSphereTriangle(a, b, c, k.centre, k.radius), k.touches) << k.centre.x << " " << k.centre.y << " " << k.centre.z;
	// A triangle that is a segment.
	EXPECT_TRUE(TestSphereTriangle(a, a, b, CVec3(1, 0.1f, 0), 0.2f));
	EXPECT_FALSE(TestSphereTriangle(a, a, a, CVec3(1, 0.1f, 0), 0.2f));
}
} // namespace
} // namespace NTraceTest
