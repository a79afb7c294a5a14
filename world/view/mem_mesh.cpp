/*
 * Builds indexed triangle meshes whose equal corners are merged through the weld map. Both
 * builders start by clearing the mesh, send each corner through AddVertex and empty the map when
 * done; a failed build leaves nothing behind. The sphere is split on the unit sphere and scaled
 * last, while the flat mesh gives each corner the normal of its face.
 */
#include "world/view/mem_mesh.h"

#include <cstring>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CMemObject::CLASS_ID, NWorld::CMemObject)

namespace NWorld
{
namespace
{
CVec3 Normalized(CVec3 v)
{
	Normalize(&v);
	return v;
}

// A raw vector that leaves the field unchanged when its chunk is absent.
template <class T> void AddRawVectorIfPresent(IBinSaver &saver, uint8_t id, nstl::vector<T> *values)
{
	if (!saver.StartChunk(id, 1))
		return;
	int32_t count = int32_t(values->size());
	saver.DataChunk(1, &count, 4, 1);
	if (saver.IsReading())
	{
		// The stored count is checked before the resize, so a damaged one gives an empty vector
		// and not a huge allocation.
		if (count < 0 || !saver.CanHoldElements(count, int(sizeof(T))))
			count = 0;
		values->clear();
		values->resize(size_t(count));
	}
	if (count > 0)
		saver.DataChunk(2, values->data(), count * int(sizeof(T)), 1);
	saver.FinishChunk();
}
} // namespace

size_t CMemObject::SWeldHash::operator()(const SWeldKey &key) const
{
	// Position only: keys with close normals must land in the same bucket.
	const float mix = key.position.z * 15352331.0f + key.position.y * 123.0f + key.position.x;
	uint32_t bits = 0;
	std::memcpy(&bits, &mix, 4);
	return bits;
}

bool CMemObject::SWeldEqual::operator()(const SWeldKey &a, const SWeldKey &b) const
{
	// This is a squared length: 1e-6 stands for a distance of 1e-3. Positions must match exactly.
	return a.position == b.position && Length2(a.normal - b.normal) < 1e-6f;
}

void CMemObject::Clear()
{
	// Swapping with a temporary gives the memory back, which clear() need not do.
	nstl::vector<CVec3>().swap(positions);
	nstl::vector<CVec3>().swap(normals);
	nstl::vector<SMeshTriangle>().swap(triangles);
	nFlag = 0;
	weld.clear();
}

int32_t CMemObject::AddVertex(const CVec3 &position, const CVec3 &normal)
{
	const SWeldKey key{position, normal};
	const auto found = weld.find(key);
	if (found != weld.end())
		return found->second;
	// The size before the append is the new vertex's index. Index 65535 is the last accepted and
	// still fits the map's uint16_t.
	const int32_t index = int32_t(positions.size());
	if (index >= MAX_VERTICES)
		return -1;
	positions.push_back(position);
	normals.push_back(normal);
	weld.insert(key, uint16_t(index));
	return index;
}

bool CMemObject::Subdivide(const CVec3 &p, const CVec3 &q, const CVec3 &r, int32_t depth)
{
	if (depth == 0)
	{
		// On a unit sphere around the origin a point is its own normal.
		const int32_t i = AddVertex(p, p);
		const int32_t j = AddVertex(q, q);
		const int32_t k = AddVertex(r, r);
		if (i < 0 || j < 0 || k < 0)
			return false;
		triangles.push_back(SMeshTriangle{uint16_t(i), uint16_t(j), uint16_t(k)});
		return true;
	}
	// Two triangles sharing an edge may pass its ends in opposite order, but p + q equals q + p,
	// so both get the same midpoint and AddVertex merges it.
	const CVec3 pq = Normalized(p + q), qr = Normalized(q + r), pr = Normalized(p + r);
	// The three corner triangles and the middle one keep the winding of p, q, r.
	return Subdivide(pq, q, qr, depth - 1) && Subdivide(p, pq, pr, depth - 1) && Subdivide(pr, qr, r, depth - 1) &&
		Subdivide(pq, qr, pr, depth - 1);
}

bool CMemObject::BuildSphere(const CVec3 &centre, float radius, int32_t subdivisions)
{
	Clear();
	// Seven subdivisions need 2 + 2 x 16384 = 32770 vertices; eight would need 131074, past the
	// 16-bit limit.
	if (subdivisions < 0 || subdivisions > MAX_SPHERE_SUBDIVISIONS)
		return false;
	// The corners of a tetrahedron. Its four faces run through each shared edge in opposite
	// directions, so they all wind the same way.
	const CVec3 a = Normalized(CVec3(1, 0, -0.707f)), b = Normalized(CVec3(0, -1, 0.707f));
	const CVec3 c = Normalized(CVec3(0, 1, 0.707f)), d = Normalized(CVec3(-1, 0, -0.707f));
	const bool built = Subdivide(a, c, b, subdivisions) && Subdivide(a, b, d, subdivisions) && Subdivide(a, d, c, subdivisions) &&
		Subdivide(b, c, d, subdivisions);
	weld.clear();
	if (!built)
	{
		Clear();
		return false;
	}
	// Only now may points leave the unit sphere, since the splitting normalises about the origin.
	// The normals stay unit length.
	for (CVec3 &p : positions)
		p = p * radius + centre;
	return true;
}

bool CMemObject::BuildFlatMesh(const nstl::vector<CVec3> &points, const nstl::vector<SMeshTriangle> &meshTriangles)
{
	Clear();
	const size_t count = points.size();
	for (const SMeshTriangle &t : meshTriangles)
	{
		if (t.a >= count || t.b >= count || t.c >= count)
		{
			Clear();
			return false;
		}
		const CVec3 &p0 = points[t.a], &p1 = points[t.b], &p2 = points[t.c];
		const CVec3 n = Normalized(Cross(p1 - p0, p2 - p0));
		// Corners are added last to first, but the triangle is stored as c, b, a, which keeps the
		// input winding: a first face 0, 1, 2 adds points 2, 1, 0 and is stored as 2, 1, 0.
		const int32_t a = AddVertex(p2, n);
		const int32_t b = AddVertex(p1, n);
		const int32_t c = AddVertex(p0, n);
		if (a < 0 || b < 0 || c < 0)
		{
			Clear();
			return false;
		}
		triangles.push_back(SMeshTriangle{uint16_t(c), uint16_t(b), uint16_t(a)});
	}
	weld.clear();
	return true;
}

int CMemObject::Serialize(IBinSaver &saver)
{
	static_assert(sizeof(CVec3) == 12);
	AddRawVectorIfPresent(saver, 2, &positions);
	AddRawVectorIfPresent(saver, 3, &normals);
	AddRawVectorIfPresent(saver, 4, &triangles);
	saver.Add(5, &nFlag);
	if (saver.IsReading())
	{
		const size_t count = positions.size();
		// One bad index drops every triangle, while the positions and normals stay.
		for (const SMeshTriangle &t : triangles)
			if (count > size_t(MAX_VERTICES) || t.a >= count || t.b >= count || t.c >= count)
			{
				triangles.clear();
				break;
			}
	}
	return 0;
}
} // namespace NWorld
