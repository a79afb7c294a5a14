#pragma once
// Meshes for the mesh-builder tests: a regular grid, vertices that carry
// their own number in u (so a packed vertex tells which input vertex it came
// from), and the published vertex-cache measure, the average cache miss
// ratio (ACMR: transformed vertices per triangle) of a first-in, first-out
// cache.
#include <cstdint>
#include <vector>

#include "gfx/mesh_data.h"
#include "gfx/object_info.h"

namespace NMeshTest
{
// u = n / 2048 packs to exactly n.
inline SMeshVertex NumberedVertex(int n, const CVec3 &position)
{
	SMeshVertex vertex;
	vertex.position = position;
	vertex.normal = CVec3(0, 0, 1);
	vertex.u = float(n) / 2048.0f;
	vertex.v = 0;
	return vertex;
}

// side x side quads of unit size, vertices row by row, two triangles per
// quad, quads row by row: the order an exporter of a terrain-like patch gives.
inline CMeshData MakeGrid(int side)
{
	CMeshData mesh;
	const int row = side + 1;
	for (int y = 0; y < row; ++y)
		for (int x = 0; x < row; ++x)
			mesh.vertices.push_back(NumberedVertex(y * row + x, CVec3(float(x), float(y), 0)));
	for (int y = 0; y < side; ++y)
	{
		for (int x = 0; x < side; ++x)
		{
			const uint16_t a = uint16_t(y * row + x);
			const uint16_t b = uint16_t(a + 1);
			const uint16_t c = uint16_t(a + row);
			const uint16_t d = uint16_t(c + 1);
			mesh.triangles.push_back(STriangle(a, b, c));
			mesh.triangles.push_back(STriangle(b, d, c));
		}
	}
	return mesh;
}

// Deterministic shuffle (a fixed linear congruential sequence).
template <class T> void Shuffle(nstl::vector<T> *items, uint32_t seed)
{
	for (size_t i = items->size(); i > 1; --i)
	{
		seed = seed * 1664525u + 1013904223u;
		const size_t j = (seed >> 8) % i;
		const T t = (*items)[i - 1];
		(*items)[i - 1] = (*items)[j];
		(*items)[j] = t;
	}
}

// Misses of a FIFO cache of cacheSize vertices per triangle.
inline double GetAcmr(const nstl::vector<STriangle> &triangles, int cacheSize)
{
	if (triangles.empty())
		return 0;
	// Entry numbers of each vertex's last miss; entry counter is one past the newest.
	std::vector<int64_t> entry(65536, -(int64_t(cacheSize) + 1));
	int64_t counter = 0;
	int64_t misses = 0;
	for (const STriangle &t : triangles)
	{
		for (int c = 0; c < 3; ++c)
		{
			if (counter - entry[t[c]] > cacheSize)
			{
				entry[t[c]] = counter++;
				++misses;
			}
		}
	}
	return double(misses) / double(triangles.size());
}

// The input vertex a packed vertex came from (see NumberedVertex).
inline int SourceOf(const NGScene::CObjectInfo &info, int packed)
{
	return info.packedVertices[size_t(packed)].u;
}
} // namespace NMeshTest
