/*
 * Reads ground heights and grid bytes from a patch snapshot and fits inserted meshes to the
 * ground. The byte readers share one clamping helper, so a query beyond the terrain or the stored
 * grid gets the nearest stored value. Normals are first summed from the mesh's own triangles and
 * then replaced by the terrain's along the outline, so the order of these steps matters. The
 * remaining functions fetch geometry from a node that may not have it yet and prepare vertex
 * colours that carry blend weights in their alpha.
 */
#include "terrain/features/draped_geometry.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "misc/grid_routines.h"
#include "terrain/lightmap_layout.h"

namespace NRender
{
namespace
{
constexpr float ON_LINE = 1e-5f;
// Compared with a squared distance, so vertices up to about 0.003 units apart count as one place.
constexpr float COINCIDENT = 1e-5f;

// Clamps twice: to the terrain in terrain coordinates, then to the stored grid once its origin is
// subtracted. With gridX 16, x = 10 becomes -6 and then 0, the first stored column. An empty grid
// has no cell to clamp to and gives T().
template <class T> T ReadClamped(const CArray2D<T> &grid, int gridX, int gridY, int x, int y, int limitX, int limitY)
{
	if (grid.GetSizeX() == 0 || grid.GetSizeY() == 0)
		return T();
	x = std::clamp(x, 0, std::max(limitX, 0)) - gridX;
	y = std::clamp(y, 0, std::max(limitY, 0)) - gridY;
	return grid[std::clamp(y, 0, grid.GetSizeY() - 1)][std::clamp(x, 0, grid.GetSizeX() - 1)];
}

// A row of n tiles has corners 0 to n, so the tile count itself is the last corner. Without a
// count the last stored corner serves: five columns starting at 8 give 8 + 5 - 1 = 12.
int CornerLimitX(const CTerrainPatchInfo &info) { return info.tileColumns > 0 ? info.tileColumns : info.gridX + info.levels.GetSizeX() - 1; }
int CornerLimitY(const CTerrainPatchInfo &info) { return info.tileRows > 0 ? info.tileRows : info.gridY + info.levels.GetSizeY() - 1; }

// The grid must not be empty, or the upper clamp bound would be -1; SmoothPieceNormals checks that
// before calling.
CVec3 NormalAt(const CArray2D<CVec3> &normals, int r, int c)
{
	return normals[std::clamp(r, 0, normals.GetSizeY() - 1)][std::clamp(c, 0, normals.GetSizeX() - 1)];
}
} // namespace

void NormalizeChecked(CVec3 *v)
{
	const float length2 = Length2(*v);
	if (std::fabs(length2 - 1.0f) < 1e-12f || length2 < 1e-24f)
		return;
	*v *= 1.0f / std::sqrt(length2);
}

float CellHeight(const CArray2D<float> &heights, int c, int r, float gx, float gy) { return SampleHeight(heights, c, r, gx, gy); }

float SnapshotCellHeight(const CTerrainPatchInfo &info, int column, int row, float gx, float gy)
{
	const float h00 = info.GetHeight(column, row);
	const float h10 = info.GetHeight(column + 1, row);
	const float h01 = info.GetHeight(column, row + 1);
	const float h11 = info.GetHeight(column + 1, row + 1);
	// Each half of the cell is a plane through three corners, and on the diagonal both formulas
	// give h00 + gx * (h11 - h00), so the halves meet without a step. With h00 = 0, h01 = 2 and
	// h11 = 4, the point (0.25, 0.5) gets 2 - 1 + 0.5 = 1.5.
	if (gx <= gy)
		return h01 + (h00 - h01) * (1 - gy) + gx * (h11 - h01);
	return h10 + (h00 - h10) * (1 - gx) + gy * (h11 - h10);
}

uint8_t SnapshotLevel(const CTerrainPatchInfo &info, int x, int y)
{
	return ReadClamped(info.levels, info.gridX, info.gridY, x, y, CornerLimitX(info), CornerLimitY(info));
}

uint8_t SnapshotRamp(const CTerrainPatchInfo &info, int x, int y)
{
	return ReadClamped(info.ramps, info.gridX, info.gridY, x, y, CornerLimitX(info), CornerLimitY(info));
}

uint8_t SnapshotDecoration(const CTerrainPatchInfo &info, int x, int y)
{
	// Decorations belong to tiles, not corners, so the last valid index is one below the corner
	// limit.
	return ReadClamped(info.decorations, info.gridX, info.gridY, x, y, CornerLimitX(info) - 1, CornerLimitY(info) - 1);
}

void SmoothPieceNormals(nstl::vector<SMeshVertex> *vertices, const nstl::vector<STriangle> &triangles, int x0, int y0,
	const CArray2D<CVec3> &normals)
{
	nstl::vector<SMeshVertex> &verts = *vertices;
	const int count = int(verts.size());
	if (count == 0)
		return;
	// Vertices at one place share their sums: the piece is smooth across its own seams.
	nstl::vector<nstl::vector<int>> coincident;
	// Each list also holds the vertex itself, so the sums below need no separate case. The
	// pairwise search grows with the square of the vertex count.
	coincident.resize(size_t(count));
	for (int i = 0; i < count; ++i)
		for (int j = 0; j < count; ++j)
			if (i == j || Length2(verts[i].position - verts[j].position) < COINCIDENT)
				coincident[i].push_back(j);
	nstl::vector<CVec3> sums(size_t(count), CVec3(0, 0, 0));
	nstl::vector<int> counts(size_t(count), 0);
	for (const STriangle &triangle : triangles)
	{
		if (triangle.i1 >= count || triangle.i2 >= count || triangle.i3 >= count)
			continue;
		const CVec3 &a = verts[triangle.i1].position;
		CVec3 normal = Cross(verts[triangle.i2].position - a, verts[triangle.i3].position - a);
		// Unit length before summing gives large and small triangles the same weight.
		NormalizeChecked(&normal);
		for (int corner = 0; corner < 3; ++corner)
			for (int k : coincident[triangle[corner]])
			{
				sums[k] += normal;
				++counts[k];
			}
	}
	// The outline: vertices on the tile grid lines of the outermost tiles take the terrain's normal.
	CVec3 low = verts[0].position;
	CVec3 high = verts[0].position;
	for (const SMeshVertex &vertex : verts)
	{
		low = CVec3(std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y), std::min(low.z, vertex.position.z));
		high = CVec3(std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y), std::max(high.z, vertex.position.z));
	}
	const int minColumn = int(std::lround(low.x * 0.5f));
	const int maxColumn = int(std::lround(high.x * 0.5f));
	const int minRow = int(std::lround(low.y * 0.5f));
	const int maxRow = int(std::lround(high.y * 0.5f));
	const bool haveNormals = normals.GetSizeX() > 0 && normals.GetSizeY() > 0;
	for (int i = 0; i < count && haveNormals; ++i)
	{
		const CVec3 &p = verts[i].position;
		const int column = int(std::lround(p.x * 0.5f));
		const int row = int(std::lround(p.y * 0.5f));
		if (column != minColumn && column != maxColumn && row != minRow && row != maxRow)
			continue;
		const float dx = p.x - 2.0f * float(column);
		const float dy = p.y - 2.0f * float(row);
		const bool onColumn = std::fabs(dx) < ON_LINE;
		const bool onRow = std::fabs(dy) < ON_LINE;
		if (!onColumn && !onRow)
			continue;
		// The normal grid has two samples per tile and starts four tiles before the patch corner,
		// hence the 8. Column x0 + 3 reads sample 14.
		const int nc = (column - x0) * 2 + 8;
		const int nr = (row - y0) * 2 + 8;
		CVec3 n;
		if (onColumn && onRow)
			n = NormalAt(normals, nr, nc);
		else if (onColumn)
		{
			// Between two corners on a grid line the normal is blended from both ends. At y = 5,
			// r0 is 2 and t is 0.5, and the samples lie two apart.
			const int r0 = int(std::floor(p.y * 0.5f));
			const float t = (p.y - 2.0f * float(r0)) * 0.5f;
			const CVec3 a = NormalAt(normals, (r0 - y0) * 2 + 8, nc);
			const CVec3 b = NormalAt(normals, (r0 - y0) * 2 + 10, nc);
			n = a + (b - a) * t;
			NormalizeChecked(&n);
		}
		else
		{
			const int c0 = int(std::floor(p.x * 0.5f));
			const float t = (p.x - 2.0f * float(c0)) * 0.5f;
			const CVec3 a = NormalAt(normals, nr, (c0 - x0) * 2 + 8);
			const CVec3 b = NormalAt(normals, nr, (c0 - x0) * 2 + 10);
			n = a + (b - a) * t;
			NormalizeChecked(&n);
		}
		if (Length2(n) > 1e-24f)
		{
			// Replaces the triangle sum rather than adding to it; the count of 1 makes the
			// averaging below leave the terrain normal unchanged.
			sums[i] = n;
			counts[i] = 1;
		}
	}
	for (int i = 0; i < count; ++i)
	{
		// A vertex that no triangle uses and no terrain normal reached keeps the normal it came
		// with.
		if (counts[i] == 0)
			continue;
		CVec3 n = sums[i] * (1.0f / float(counts[i]));
		NormalizeChecked(&n);
		verts[i].normal = n;
	}
}

bool WaitForGeometry(CPtrFuncBase<NGScene::CObjectInfo> *node, CMeshData *mesh)
{
	if (node == nullptr)
		return false;
	node->Refresh();
	for (int attempt = 0; attempt < 1000; ++attempt)
	{
		// Reading the value builds it when it is missing or destroyed.
		if (NGScene::CObjectInfo *info = node->GetValue())
		{
			NLightmap::UnpackObjectInfo(mesh, *info);
			return true;
		}
		std::this_thread::yield();
	}
	return false;
}

// The weight goes into the top byte over white: 128 gives 0x80FFFFFF.
uint32_t WeightColour(int weight) { return (uint32_t(std::clamp(weight, 0, 255)) << 24) | 0x00FFFFFFu; }

// The reference points into the mesh's keyedArrays, so adding another array there can invalidate
// it. The length is matched to the vertex count at the time of the call, with existing colours
// kept; call again after adding vertices.
nstl::vector<uint32_t> &MeshColours(CMeshData *mesh)
{
	for (SKeyedVertexArray &array : mesh->keyedArrays)
		if (array.key == NGScene::VERTEX_COLOUR_ARRAY_KEY)
		{
			array.values.resize(mesh->vertices.size(), 0xFFFFFFFFu);
			return array.values;
		}
	SKeyedVertexArray colours;
	colours.key = NGScene::VERTEX_COLOUR_ARRAY_KEY;
	colours.values.resize(mesh->vertices.size(), 0xFFFFFFFFu);
	mesh->keyedArrays.push_back(colours);
	return mesh->keyedArrays.back().values;
}
} // namespace NRender
