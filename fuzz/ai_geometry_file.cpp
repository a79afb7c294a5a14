// Feeds the bytes to the AI geometry file reader. A file the reader accepts
// must hold together: every triangle of every part names one of its
// vertices, and the geometry and skin points built from it have closed-form
// convex models whose edges name those vertices; tracing a segment through
// them must never read outside them.
#include <cstdint>
#include <cstdlib>

#include "ai/ai_geometry_file.h"
#include "ai/trace.h"

namespace
{
using namespace NAI;

void Check(bool condition)
{
	if (!condition)
		abort();
}

void CheckModel(const SConvexModel &model, size_t vertexCount)
{
	for (const SConvexEdge &edge : model.edges)
		Check(edge.first < vertexCount && edge.second < vertexCount);
	for (const SConvexFace &face : model.faces)
		for (uint16_t reference : face.edges)
			Check((reference & EDGE_INDEX_MASK) < model.edges.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SExporterFile file;
	nstl::string error;
	if (!ReadExporterFile(data, size, &file, &error))
		return 0;
	CObj<CGeometryInfo> geometry = new CGeometryInfo;
	BuildGeometryFromFile(file, geometry);
	nstl::vector<STraceInterval> out;
	CTracer tracer(CVec3(-1, -2, -3), CVec3(3, 5, 7), &out);
	SHullOwner owner;
	for (const auto &entry : geometry->parts)
	{
		CheckModel(entry.second.model, entry.second.vertices.size());
		TraceSegment(tracer, SHullPartRef{&entry.second.vertices, &entry.second.model, SHMatrix::Identity(), &owner, entry.first}, false);
	}
	CObj<CFileSkinPoints> skin = new CFileSkinPoints;
	BuildSkinPointsFromFile(file, skin);
	for (const auto &entry : skin->parts)
	{
		CheckModel(entry.second.model, entry.second.vertices.size());
		Check(entry.second.weights.size() == entry.second.vertices.size());
	}
	return 0;
}
