/*
 * Turns an imported mesh into the drawable description in one pass: check, optionally reorder,
 * pack, weld, then gather statistics. The public Build and BuildFrom overloads funnel into
 * BuildWith, which checks the mesh first so that the later steps can index arrays without tests.
 * With reordering, a temporary mesh holding only the used vertices is packed in place of the
 * original. Welding must come before the first-vertex map and the average area, because both read
 * the position map it writes.
 */
#include "gfx/mesh_data.h"

#include <cstdarg>
#include <cstdio>

#include "console/console_stream.h"
#include "gfx/gfx_device.h"
#include "gfx/mesh_welding.h"
#include "gfx/object_info.h"
#include "gfx/vertex_cache_optimiser.h"
#include "misc/grid_routines.h"

namespace
{
// Packed vertices, positions and welded entries are numbered by uint16.
constexpr size_t MAX_INDEXED_VERTICES = 65536;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void Refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Refuse(const char *format, ...)
{
	// vsnprintf cuts a longer message to 159 characters and still terminates it.
	char text[160];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	GetConsoleOut() << "ERROR: Mesh refused: " << text << CConsoleStream::EndLine;
}

// A zero vector (a member the file lacks) stays 0.
uint32_t PackDirection(const CVec3 &direction)
{
	// The early 0 keeps "no direction" distinct from a packed unit vector, whose top byte is 255.
	return direction.x == 0 && direction.y == 0 && direction.z == 0 ? 0 : PackNormal(direction);
}

// Resets geometry and statistics only; the lightmapped flag keeps its value when the same object
// is built again.
void ClearOutput(NGScene::CObjectInfo *output)
{
	output->positions.clear();
	output->packedVertices.clear();
	output->skins.clear();
	output->positionMap.clear();
	output->firstVertexMap.clear();
	output->triangles.clear();
	output->castElsewhere.clear();
	output->keyedArrays.clear();
	output->triangleCount = 0;
	output->averageTriangleArea = 0;
}

// Positions and packed vertices one per vertex, skin records one per skin
// entry, keyed arrays copied; the triangles move into the output.
void Fill(NGScene::CObjectInfo *output, const CMeshData &mesh, nstl::vector<STriangle> *triangles)
{
	using namespace NMeshPacking;
	// Clearing first means the resizes below create default elements. Without it, a second build
	// into the same object could keep old second coordinates or tangents where the mesh supplies
	// none.
	ClearOutput(output);
	const size_t count = mesh.vertices.size();
	output->positions.resize(count);
	output->packedVertices.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		const SMeshVertex &vertex = mesh.vertices[i];
		SPackedVertex &packed = output->packedVertices[i];
		output->positions[i] = vertex.position;
		packed.u = PackTexCoord(vertex.u);
		packed.v = PackTexCoord(vertex.v);
		if (i < mesh.secondTexCoords.size())
		{
			packed.u2 = PackTexCoord(mesh.secondTexCoords[i].x);
			packed.v2 = PackTexCoord(mesh.secondTexCoords[i].y);
		}
		packed.normal = vertex.normal;
		if (i < mesh.tangentFrames.size())
		{
			packed.tangent = PackDirection(mesh.tangentFrames[i].tangent);
			packed.binormal = PackDirection(mesh.tangentFrames[i].binormal);
		}
	}
	// Without skin this stays empty, and the size difference from the positions is what makes Weld
	// compare positions alone.
	output->skins.resize(mesh.skinWeights.size());
	for (size_t i = 0; i < mesh.skinWeights.size(); ++i)
		output->skins[i] = PackSkin(mesh.skinWeights[i]);
	output->keyedArrays = mesh.keyedArrays;
	output->triangles.swap(*triangles);
	triangles->clear();
}

// Mean area of the triangles that stay proper once their corners are
// replaced by welded positions.
float GetAverageArea(const NGScene::CObjectInfo &object)
{
	// Summed in double so that many small areas are not lost against a large running total.
	double total = 0;
	int32_t counted = 0;
	for (const STriangle &t : object.triangles)
	{
		// A local triangle in position entries; the stored triangles keep indexing packed
		// vertices. Two corners that were distinct vertices may share an entry here, and such a
		// triangle is left out of both sum and count.
		const STriangle welded(object.positionMap[t.i1], object.positionMap[t.i2], object.positionMap[t.i3]);
		if (!welded.IsProper())
			continue;
		const CVec3 &a = object.positions[welded.i1];
		const CVec3 &b = object.positions[welded.i2];
		const CVec3 &c = object.positions[welded.i3];
		// Half the cross product's length: corners (0,0,0), (2,0,0) and (0,2,0) give a length of 4
		// and an area of 2.
		total += 0.5f * Length(Cross(b - a, c - a));
		++counted;
	}
	return counted == 0 ? 0.0f : float(total / counted);
}

// Needs the position map, so it runs after welding. A position map of 0, 0, 1, 1 gives 0, 0, 2, 2:
// vertices 2 and 3 share entry 1, which vertex 2 reached first.
void MakeFirstVertexMap(NGScene::CObjectInfo *object)
{
	nstl::vector<int32_t> firstOfEntry(object->positions.size(), -1);
	const size_t count = object->positionMap.size();
	object->firstVertexMap.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		// Held by reference so that the first vertex to reach an entry claims it; the ascending
		// loop makes that the lowest number.
		int32_t &first = firstOfEntry[object->positionMap[i]];
		if (first < 0)
			first = int32_t(i);
		object->firstVertexMap[i] = uint16_t(first);
	}
}
} // namespace

// Guards the unchecked indexing in Fill, MakeRenumbered and the welding. Second texture
// coordinates are not tested, because a short array is allowed and handled where it is read. Stops
// at the first problem found, so one message is printed per refused mesh.
bool CMeshData::IsSound(const nstl::vector<STriangle> &source, bool reorder) const
{
	const int vertexCount = int(vertices.size());
	if (!skinWeights.empty() && skinWeights.size() != vertices.size())
	{
		Refuse("%d skin entries for %d vertices.", int(skinWeights.size()), vertexCount);
		return false;
	}
	if (!tangentFrames.empty() && tangentFrames.size() != vertices.size())
	{
		Refuse("%d tangent frames for %d vertices.", int(tangentFrames.size()), vertexCount);
		return false;
	}
	for (const SKeyedVertexArray &entry : keyedArrays)
	{
		if (entry.values.size() != vertices.size())
		{
			Refuse("keyed array %d has %d values for %d vertices.", entry.key, int(entry.values.size()), vertexCount);
			return false;
		}
	}
	for (size_t t = 0; t < source.size(); ++t)
	{
		for (int c = 0; c < 3; ++c)
		{
			if (source[t][c] >= vertices.size())
			{
				Refuse("triangle %d names vertex %d of %d.", int(t), int(source[t][c]), vertexCount);
				return false;
			}
		}
	}
	// A reordering keeps only vertices that triangles name, which uint16 indices reach.
	if (!reorder && vertices.size() > MAX_INDEXED_VERTICES)
	{
		Refuse("%d vertices, more than %d cannot be indexed.", vertexCount, int(MAX_INDEXED_VERTICES));
		return false;
	}
	return true;
}

// Scatters each vertex and its attributes to its new number. With usedCount 2 and a renumbering of
// 1, 65535, 0, vertex 0 goes to slot 1, vertex 2 to slot 0, and vertex 1 is dropped because its
// number is not below 2.
void CMeshData::MakeRenumbered(CMeshData *working, const nstl::vector<uint16_t> &renumbering, int32_t usedCount) const
{
	const size_t used = size_t(usedCount);
	working->vertices.resize(used);
	if (!skinWeights.empty())
		working->skinWeights.resize(used);
	// Vertices beyond a short second-coordinate array get 0, which packs as
	// "no second coordinates" just as without reordering.
	if (!secondTexCoords.empty())
		working->secondTexCoords.resize(used, CVec2());
	if (!tangentFrames.empty())
		working->tangentFrames.resize(used);
	working->keyedArrays.resize(keyedArrays.size());
	for (size_t k = 0; k < keyedArrays.size(); ++k)
	{
		working->keyedArrays[k].key = keyedArrays[k].key;
		working->keyedArrays[k].values.resize(used, 0);
	}
	for (size_t v = 0; v < renumbering.size(); ++v)
	{
		const size_t to = renumbering[v];
		if (to >= used)
			continue;
		working->vertices[to] = vertices[v];
		if (!skinWeights.empty())
			working->skinWeights[to] = skinWeights[v];
		// Tested per vertex, unlike the other arrays, since this one may be shorter than the
		// vertices.
		if (v < secondTexCoords.size())
			working->secondTexCoords[to] = secondTexCoords[v];
		if (!tangentFrames.empty())
			working->tangentFrames[to] = tangentFrames[v];
		for (size_t k = 0; k < keyedArrays.size(); ++k)
			working->keyedArrays[k].values[to] = keyedArrays[k].values[v];
	}
}

// The source may be consumed: without reorder its triangles are swapped into the output, while
// with reorder only a copy is changed. Callers that must keep their triangles therefore pass a
// copy.
bool CMeshData::BuildWith(NGScene::CObjectInfo *output, nstl::vector<STriangle> *source, bool reorder, int32_t cacheSize) const
{
	if (!IsSound(*source, reorder))
	{
		ClearOutput(output);
		return false;
	}
	if (reorder)
	{
		CMeshData working;
		// With no triangles no vertex is named, so the working mesh stays empty and the output
		// gets no vertices either.
		if (!source->empty())
		{
			working.triangles = *source;
			nstl::vector<uint16_t> renumbering;
			int32_t usedCount = 0;
			CVertexCacheOptimiser::Optimise(&working.triangles, cacheSize, &renumbering, &usedCount);
			// Through the new numbers; triangles that name a vertex twice go.
			size_t kept = 0;
			// Compacts in place: kept never runs ahead of the triangle being read, and the
			// renumbered copy is made before anything is overwritten.
			for (const STriangle &t : working.triangles)
			{
				const STriangle renumbered(renumbering[t.i1], renumbering[t.i2], renumbering[t.i3]);
				if (renumbered.IsProper())
					working.triangles[kept++] = renumbered;
			}
			working.triangles.resize(kept);
			MakeRenumbered(&working, renumbering, usedCount);
		}
		Fill(output, working, &working.triangles);
	}
	else
		Fill(output, *this, source);
	NMeshWelding::Weld(output);
	// Counts every stored triangle, including those that welding makes degenerate and that the
	// average area skips.
	output->triangleCount = int32_t(output->triangles.size());
	MakeFirstVertexMap(output);
	output->averageTriangleArea = GetAverageArea(*output);
	return true;
}

bool CMeshData::Build(NGScene::CObjectInfo *output, bool reorder, int32_t cacheSize) const
{
	// BuildWith may empty the vector it is given, which this const method must not do to the mesh.
	nstl::vector<STriangle> copy(triangles);
	return BuildWith(output, &copy, reorder, cacheSize);
}

// Hands over the mesh's own triangles and so saves the copy; a refused mesh keeps them.
bool CMeshData::BuildFrom(NGScene::CObjectInfo *output, bool reorder, int32_t cacheSize)
{
	return BuildWith(output, &triangles, reorder, cacheSize);
}

bool CMeshData::Build(NGScene::CObjectInfo *output, bool reorder) const
{
	return Build(output, reorder, NGfx::GetVertexCacheSize());
}

bool CMeshData::BuildFrom(NGScene::CObjectInfo *output, bool reorder)
{
	return BuildFrom(output, reorder, NGfx::GetVertexCacheSize());
}
