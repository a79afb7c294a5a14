#pragma once
// The convex model of one part of an AI geometry: every undirected edge once,
// stored with its lexicographically smaller vertex first, and triangular
// faces that name their three edges by signed reference. The tracer
// evaluates each edge once and both faces of an edge see the same value with
// opposite signs, so a line can never slip between two faces unseen.
#include <cstdint>

#include "gfx/mesh_types.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NAI
{
// Bit 15 of an edge reference: the face runs along the edge against its stored direction.
constexpr uint16_t EDGE_REVERSED = 0x8000;
constexpr uint16_t EDGE_INDEX_MASK = 0x7FFF;
constexpr int32_t MAX_MODEL_EDGES = 0x8000;
constexpr int32_t MAX_MODEL_VERTICES = 0x10000;

struct SConvexEdge
{
	uint16_t first = 0;
	uint16_t second = 0;
};

// The triangle's edges in winding order: first to second vertex, second to third, third to first.
struct SConvexFace
{
	uint16_t edges[3] = {0, 0, 0};
};

struct SConvexModel
{
	nstl::vector<SConvexEdge> edges;
	nstl::vector<SConvexFace> faces;
};

// The reference of edge a-b as used from a to b, the edge appended when new.
// -1 (nothing added) when the model already holds MAX_MODEL_EDGES edges.
int32_t FindOrAddEdge(SConvexModel *model, uint16_t a, uint16_t b, const nstl::vector<CVec3> &vertices);
// Appends the faces of the triangles; triangles with a repeated corner add
// nothing. Triangles naming a vertex the list does not have, and those that
// would need an edge beyond MAX_MODEL_EDGES, are skipped and make the answer false.
bool BuildConvexModel(SConvexModel *model, const nstl::vector<STriangle> &triangles, const nstl::vector<CVec3> &vertices);
// One triangle per face, in face order.
void GetModelTriangles(const SConvexModel &model, nstl::vector<STriangle> *triangles);
// Whether every edge is used as often forward as reversed.
bool IsModelClosed(const SConvexModel &model);
// The three corners of a face in its winding order.
void GetFaceCorners(const SConvexModel &model, const SConvexFace &face, uint16_t corners[3]);
} // namespace NAI
