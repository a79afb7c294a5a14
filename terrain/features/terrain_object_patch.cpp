/*
 * Builds the mesh of ground-following model parts for one patch and one blend layer. BuildMesh
 * works part by part: it fetches the geometry, moves the vertices into world space, adds the
 * terrain height, computes weight colours where blend grids are given, and smooths the normals
 * before appending. Vertices and colours are collected in step, because the colours are attached
 * at the end as one array with a value per vertex. Recalc leaves its object empty when no triangle
 * remains.
 */
#include "terrain/features/terrain_object_patch.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "render/materials/material_base.h"
#include "terrain/features/draped_geometry.h"
#include "terrain/patch_layers.h"

REGISTER_CLASS(NRender::CTerrainObjectPatch::CLASS_ID, NRender::CTerrainObjectPatch)

namespace NRender
{
namespace
{
constexpr float ALIGNED_LIFT = 0.05f;
// Texture advance per 2-unit tile: 8 tiles, or 16 units, make one repeat.
constexpr float UV_STEP = 0.125f;

// The blend weight at a vertex: the corner grid interpolated over the tile.
int InterpolateWeight(const CArray2D<uint8_t> &grid, int c, int r, float gx, float gy)
{
	// Reads the corners at c + 1 and r + 1 too, so both indices must stay one below the last
	// corner. The result is cut, not rounded: halfway between 0 and 101 gives 50.
	const float g00 = grid[r][c];
	const float g10 = grid[r][c + 1];
	const float g01 = grid[r + 1][c];
	const float g11 = grid[r + 1][c + 1];
	return int((g00 + (g10 - g00) * gx) * (1 - gy) + (g01 + (g11 - g01) * gx) * gy);
}
} // namespace

bool IsTerrainAlignedMaterial(const NGScene::IMaterial *material)
{
	// The cast gives null for a null material or one of another class, and both count as not
	// aligned.
	const NGScene::CMaterialBase *base = dynamic_cast<const NGScene::CMaterialBase *>(material);
	return base != nullptr && base->IsTerrainAligned();
}

CTerrainObjectPatch::CTerrainObjectPatch(const nstl::vector<SHMatrix> &_matrices, const nstl::vector<STerraObjPart> &_parts,
	CTerrainPatchInfo *info, const CArray2D<uint8_t> &_current, const CArray2D<uint8_t> &_previous)
	: matrices(_matrices), parts(_parts), current(_current), previous(_previous), pInfo(info)
{
}

bool CTerrainObjectPatch::BuildMesh(CMeshData *mesh) const
{
	*mesh = CMeshData();
	if (!IsValidObject(pInfo.GetPtr()))
		return false;
	const CTerrainPatchInfo &info = *pInfo;
	// The grid sizes choose the mode: without a full current grid the vertices stay white and no
	// triangle is dropped.
	const bool weighted = current.GetSizeX() == PATCH_CORNER_SIDE && current.GetSizeY() == PATCH_CORNER_SIDE;
	const bool withPrevious = previous.GetSizeX() == PATCH_CORNER_SIDE && previous.GetSizeY() == PATCH_CORNER_SIDE;
	const int lastColumn = std::max(info.tileColumns - 1, 0);
	const int lastRow = std::max(info.tileRows - 1, 0);
	nstl::vector<uint32_t> colours;
	for (size_t i = 0; i < parts.size() && i < matrices.size(); ++i)
	{
		const SHMatrix &m = matrices[i];
		CMeshData part;
		if (!WaitForGeometry(parts[i].geometry, &part) || part.triangles.empty())
			continue;
		const bool aligned = IsTerrainAlignedMaterial(parts[i].material);
		float minX = part.vertices.empty() ? 0 : part.vertices[0].position.x;
		float minY = part.vertices.empty() ? 0 : part.vertices[0].position.y;
		for (const SMeshVertex &vertex : part.vertices)
		{
			minX = std::min(minX, vertex.position.x);
			minY = std::min(minY, vertex.position.y);
		}
		// The texture origin, on the 16-unit period of the ground texture.
		const float ox = 16.0f * std::trunc(minX / 16.0f);
		// Whole periods only, so subtracting the origin shifts the mapping by full repeats and the
		// pattern still meets the ground's. A lowest y of 37 gives 32, and a vertex at y = 40 then
		// gets v = 0.5.
		const float oy = 16.0f * std::trunc(minY / 16.0f);
		nstl::vector<uint32_t> partColours(part.vertices.size(), 0xFFFFFFFFu);
		nstl::vector<uint8_t> changed(part.vertices.size(), 1);
		for (size_t v = 0; v < part.vertices.size(); ++v)
		{
			SMeshVertex &vertex = part.vertices[v];
			const CVec3 p = vertex.position;
			const float x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
			const float y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
			// No translation in z: the height comes from the ground.
			float z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z;
			const CVec3 n = vertex.normal;
			CVec3 turned(m.m[0][0] * n.x + m.m[0][1] * n.y + m.m[0][2] * n.z, m.m[1][0] * n.x + m.m[1][1] * n.y + m.m[1][2] * n.z,
				m.m[2][0] * n.x + m.m[2][1] * n.y + m.m[2][2] * n.z);
			// Tile indices count over the whole terrain; vertices beyond its edge use the
			// outermost tile with a fraction of 0 or 1.
			const int column = std::clamp(int(std::trunc(x * 0.5f)), 0, lastColumn);
			const int row = std::clamp(int(std::trunc(y * 0.5f)), 0, lastRow);
			const float gx = std::clamp((x - 2.0f * float(column)) * 0.5f, 0.0f, 1.0f);
			const float gy = std::clamp((y - 2.0f * float(row)) * 0.5f, 0.0f, 1.0f);
			z += SnapshotCellHeight(info, column, row, gx, gy);
			if (weighted)
			{
				// The weight grid begins PATCH_TILE_MARGIN tiles before the patch, hence the
				// offset. A part may reach past that margin, and the clamp then keeps the index
				// inside the grid.
				const int c = std::clamp(column - info.x0 + PATCH_TILE_MARGIN, 0, PATCH_TILE_SIDE - 1);
				const int r = std::clamp(row - info.y0 + PATCH_TILE_MARGIN, 0, PATCH_TILE_SIDE - 1);
				const int now = InterpolateWeight(current, c, r, gx, gy);
				partColours[v] = WeightColour(now);
				// With no previous grid every vertex counts as changed, so the layer keeps all its
				// triangles.
				changed[v] = !withPrevious || InterpolateWeight(previous, c, r, gx, gy) != now;
			}
			if (aligned)
				z += ALIGNED_LIFT;
			else
			{
				vertex.u = (x - ox) * 0.5f * UV_STEP;
				vertex.v = (y - oy) * 0.5f * UV_STEP;
			}
			vertex.position = CVec3(x, y, z);
			vertex.normal = turned;
		}
		// Must follow the loop above, as the patch normals belong to world positions, and precede
		// the copy into the mesh.
		SmoothPieceNormals(&part.vertices, part.triangles, info.x0, info.y0, info.normals);
		const size_t offset = mesh->vertices.size();
		// Triangle indices have 16 bits. The first part that would pass 65536 vertices ends the
		// loop, so it and those after it are left out.
		if (offset + part.vertices.size() > 65536)
			break;
		mesh->vertices.insert(mesh->vertices.end(), part.vertices.begin(), part.vertices.end());
		colours.insert(colours.end(), partColours.begin(), partColours.end());
		// One changed corner is enough to keep a triangle, since the weight differs across part of
		// it. Vertices of dropped triangles stay, so the offsets remain valid.
		for (const STriangle &t : part.triangles)
		{
			// What this layer does not change is left to the layers that do.
			if (weighted && !changed[t.i1] && !changed[t.i2] && !changed[t.i3])
				continue;
			mesh->triangles.push_back(STriangle(uint16_t(t.i1 + offset), uint16_t(t.i2 + offset), uint16_t(t.i3 + offset)));
		}
	}
	if (mesh->triangles.empty())
		return false;
	SKeyedVertexArray array;
	array.key = NGScene::VERTEX_COLOUR_ARRAY_KEY;
	array.values = colours;
	mesh->keyedArrays.push_back(array);
	return true;
}

void CTerrainObjectPatch::Recalc()
{
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	if (BuildMesh(&mesh))
		mesh.BuildFrom(pValue, true);
}

int CTerrainObjectPatch::Serialize(IBinSaver &saver)
{
	saver.Add(2, &matrices);
	saver.Add(3, &parts);
	saver.Add(4, &current);
	saver.Add(5, &previous);
	saver.AddPtr(6, &pInfo);
	return 0;
}
} // namespace NRender
