#include "terrain/terrain_geometry_patch.h"

#include "fileio/bin_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "terrain/patch_layers.h"

REGISTER_CLASS(NRender::CTerrainGeometryPatch::CLASS_ID, NRender::CTerrainGeometryPatch)

namespace NRender
{
namespace
{
constexpr int CORNERS = PATCH_SIDE + 1;
constexpr float UV_STEP = 0.125f; // a texture repeats once per patch

uint32_t WeightColour(int weight) { return (uint32_t(weight) << 24) | 0x00FFFFFFu; }

CVec3 NormalAt(const CTerrainPatchInfo &info, int r, int c)
{
	if (!info.normals.IsInside(c, r))
		return CVec3(0, 0, 1);
	return info.normals[r][c];
}
} // namespace

CTerrainGeometryPatch::CTerrainGeometryPatch(CTerrainPatchInfo *info, const CArray2D<uint8_t> &_tileClasses,
	const CArray2D<uint8_t> &_weights)
	: pInfo(info), tileClasses(_tileClasses), weights(_weights)
{
}

bool CTerrainGeometryPatch::BuildMesh(CMeshData *mesh) const
{
	mesh->vertices.clear();
	mesh->triangles.clear();
	mesh->keyedArrays.clear();
	if (!IsValidObject(pInfo.GetPtr()) || tileClasses.GetSizeX() != PATCH_TILE_SIDE || tileClasses.GetSizeY() != PATCH_TILE_SIDE ||
		weights.GetSizeX() != PATCH_CORNER_SIDE || weights.GetSizeY() != PATCH_CORNER_SIDE)
		return false;
	const CTerrainPatchInfo &info = *pInfo;
	const int m = PATCH_TILE_MARGIN;
	auto drawn = [&](int c, int r) { return tileClasses[r + m][c + m] == TILE_PLAIN; };
	SKeyedVertexArray colours;
	colours.key = VERTEX_COLOUR_KEY;
	int cornerIndex[CORNERS * CORNERS];
	for (int r = 0; r < CORNERS; ++r)
		for (int c = 0; c < CORNERS; ++c)
		{
			cornerIndex[CORNERS * r + c] = -1;
			if (!drawn(c - 1, r - 1) && !drawn(c, r - 1) && !drawn(c - 1, r) && !drawn(c, r))
				continue;
			SMeshVertex vertex;
			vertex.position = CVec3(2.0f * float(info.x0 + c), 2.0f * float(info.y0 + r), info.GetHeight(info.x0 + c, info.y0 + r));
			vertex.normal = NormalAt(info, 8 + 2 * r, 8 + 2 * c);
			vertex.u = float(c) * UV_STEP;
			vertex.v = float(r) * UV_STEP;
			cornerIndex[CORNERS * r + c] = int(mesh->vertices.size());
			mesh->vertices.push_back(vertex);
			colours.values.push_back(WeightColour(weights[r + m][c + m]));
		}
	for (int r = 0; r < PATCH_SIDE; ++r)
		for (int c = 0; c < PATCH_SIDE; ++c)
		{
			if (!drawn(c, r))
				continue;
			const int key = CORNERS * r + c;
			const uint16_t p00 = uint16_t(cornerIndex[key]);
			const uint16_t p10 = uint16_t(cornerIndex[key + 1]);
			const uint16_t p11 = uint16_t(cornerIndex[key + CORNERS + 1]);
			const uint16_t p01 = uint16_t(cornerIndex[key + CORNERS]);
			// The centre lies on the diagonal from (c, r) to (c + 1, r + 1), so
			// the fan is exactly the two-triangle interpolation of the corners.
			SMeshVertex centre;
			centre.position = (mesh->vertices[p00].position + mesh->vertices[p11].position) * 0.5f;
			centre.normal = NormalAt(info, 9 + 2 * r, 9 + 2 * c);
			centre.u = (float(c) + 0.5f) * UV_STEP;
			centre.v = (float(r) + 0.5f) * UV_STEP;
			const int weight = (weights[r + m][c + m] + weights[r + m][c + m + 1] + weights[r + m + 1][c + m] +
				weights[r + m + 1][c + m + 1]) / 4;
			const uint16_t w = uint16_t(mesh->vertices.size());
			mesh->vertices.push_back(centre);
			colours.values.push_back(WeightColour(weight));
			mesh->triangles.push_back(STriangle(w, p00, p10));
			mesh->triangles.push_back(STriangle(w, p10, p11));
			mesh->triangles.push_back(STriangle(w, p11, p01));
			mesh->triangles.push_back(STriangle(w, p01, p00));
		}
	mesh->keyedArrays.push_back(colours);
	return !mesh->triangles.empty();
}

void CTerrainGeometryPatch::Recalc()
{
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	CMeshData mesh;
	if (BuildMesh(&mesh))
		mesh.BuildFrom(pValue, true);
}

int CTerrainGeometryPatch::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pInfo);
	saver.Add(3, &tileClasses);
	saver.Add(4, &weights);
	return 0;
}
} // namespace NRender
