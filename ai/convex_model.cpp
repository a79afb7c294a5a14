/*
 * Turns triangle lists into faces over shared edges, and back again. BuildConvexModel checks the
 * vertex indexes and then asks FindOrAddEdge for three signed references per triangle;
 * GetFaceCorners undoes the signs to recover the corners. IsModelClosed uses the same signs to see
 * whether the faces balance along their edges.
 */
#include "ai/convex_model.h"

namespace NAI
{
namespace
{
// Compares x, then y, then z.
bool IsGreater(const CVec3 &a, const CVec3 &b)
{
	if (a.x != b.x)
		return a.x > b.x;
	if (a.y != b.y)
		return a.y > b.y;
	return a.z > b.z;
}
} // namespace

// Does not check a and b against the vertex list, so the caller must. The search is linear over
// the edges.
int32_t FindOrAddEdge(SConvexModel *model, uint16_t a, uint16_t b, const nstl::vector<CVec3> &vertices)
{
	const int32_t count = int32_t(model->edges.size());
	for (int32_t i = 0; i < count; ++i)
	{
		const SConvexEdge &edge = model->edges[size_t(i)];
		if (edge.first == a && edge.second == b)
			return i;
		if (edge.first == b && edge.second == a)
			return i | EDGE_REVERSED;
	}
	if (count >= MAX_MODEL_EDGES)
		return -1;
	// If vertex 5 lies at x = 3 and vertex 2 at x = 1, asking for 5 to 2 stores {2, 5} and returns
	// the index with bit 15 set.
	if (IsGreater(vertices[a], vertices[b]))
	{
		model->edges.push_back(SConvexEdge{b, a});
		return count | EDGE_REVERSED;
	}
	model->edges.push_back(SConvexEdge{a, b});
	return count;
}

bool BuildConvexModel(SConvexModel *model, const nstl::vector<STriangle> &triangles, const nstl::vector<CVec3> &vertices)
{
	bool complete = true;
	const size_t vertexCount = vertices.size();
	for (const STriangle &t : triangles)
	{
		if (t.i1 >= vertexCount || t.i2 >= vertexCount || t.i3 >= vertexCount)
		{
			complete = false;
			continue;
		}
		if (!t.IsProper())
			continue;
		// This order sets the edge numbers: in an empty model the first triangle's closing edge
		// becomes 0 and its first edge 2.
		const int32_t r2 = FindOrAddEdge(model, t.i3, t.i1, vertices);
		const int32_t r1 = FindOrAddEdge(model, t.i2, t.i3, vertices);
		const int32_t r0 = FindOrAddEdge(model, t.i1, t.i2, vertices);
		if (r0 < 0 || r1 < 0 || r2 < 0)
		{
			complete = false;
			continue;
		}
		SConvexFace face;
		// The casts lose nothing: indexes stay below 0x8000, leaving bit 15 for the direction.
		face.edges[0] = uint16_t(r0);
		face.edges[1] = uint16_t(r1);
		face.edges[2] = uint16_t(r2);
		model->faces.push_back(face);
	}
	return complete;
}

void GetFaceCorners(const SConvexModel &model, const SConvexFace &face, uint16_t corners[3])
{
	const SConvexEdge &e0 = model.edges[face.edges[0] & EDGE_INDEX_MASK];
	const SConvexEdge &e1 = model.edges[face.edges[1] & EDGE_INDEX_MASK];
	const bool reversed0 = (face.edges[0] & EDGE_REVERSED) != 0;
	corners[0] = reversed0 ? e0.second : e0.first;
	corners[1] = reversed0 ? e0.first : e0.second;
	// The end of the second edge is the third corner, so the third edge is not needed.
	corners[2] = (face.edges[1] & EDGE_REVERSED) ? e1.first : e1.second;
}

void GetModelTriangles(const SConvexModel &model, nstl::vector<STriangle> *triangles)
{
	triangles->resize(model.faces.size());
	for (size_t i = 0; i < model.faces.size(); ++i)
	{
		uint16_t corners[3];
		GetFaceCorners(model, model.faces[i], corners);
		(*triangles)[i] = STriangle(corners[0], corners[1], corners[2]);
	}
}

bool IsModelClosed(const SConvexModel &model)
{
	nstl::vector<int32_t> uses(model.edges.size(), 0);
	for (const SConvexFace &face : model.faces)
		for (uint16_t reference : face.edges)
			uses[reference & EDGE_INDEX_MASK] += (reference & EDGE_REVERSED) ? -1 : 1;
	for (int32_t use : uses)
		if (use != 0)
			return false;
	return true;
}
} // namespace NAI
