#pragma once
// Small fixtures for the terrain features' tests: geometry nodes over
// in-memory meshes, patch snapshots of synthetic terrains, and simple
// cliff pieces shaped as the piece models are (x and y within the tile's
// 2 x 2 units, z the height above the low side of the step).
#include <cmath>

#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "render/materials/generic_material.h"
#include "terrain/patch_layers.h"
#include "terrain/patch_normals.h"
#include "terrain/terrain_patch_info.h"
#include "world/rules/terrain_info.h"

namespace NFeatureTest
{
// A geometry node whose value is built from a mesh record.
class CMeshNode : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CMeshNode);

public:
	CMeshNode() = default;
	explicit CMeshNode(const CMeshData &mesh) : mesh(mesh) {}
	void Recalc() override
	{
		pValue = new NGScene::CObjectInfo;
		mesh.Build(pValue, false);
	}

private:
	CMeshData mesh;
};

inline SMeshVertex Vertex(float x, float y, float z, float u = 0, float v = 0)
{
	SMeshVertex vertex;
	vertex.position = CVec3(x, y, z);
	vertex.normal = CVec3(0, 0, 1);
	vertex.u = u;
	vertex.v = v;
	return vertex;
}

// A straight step across the tile: low along y = 0, high (one step, 2.0)
// along y = 2, a vertical face at y = 1, with vertices on every tile edge
// so that its outline meets the neighbouring ground and pieces.
inline CMeshData StraightStep()
{
	CMeshData mesh;
	const float ys[4] = {0, 1, 1, 2};
	const float zs[4] = {0, 0, 2, 2};
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 3; ++column)
			mesh.vertices.push_back(Vertex(float(column), ys[row], zs[row], float(column) * 0.5f, float(row) / 3.0f));
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 2; ++column)
		{
			const uint16_t a = uint16_t(row * 3 + column);
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 1), uint16_t(a + 4)));
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 4), uint16_t(a + 3)));
		}
	return mesh;
}

// A flat square of the tile's size at height z (for the corner pieces).
inline CMeshData FlatSquare(float z)
{
	CMeshData mesh;
	mesh.vertices.push_back(Vertex(0, 0, z));
	mesh.vertices.push_back(Vertex(2, 0, z));
	mesh.vertices.push_back(Vertex(2, 2, z));
	mesh.vertices.push_back(Vertex(0, 2, z));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	mesh.triangles.push_back(STriangle(0, 2, 3));
	return mesh;
}

inline NGScene::CGenericMaterial *MakeMaterial(bool terrainAligned)
{
	NGScene::CGenericMaterial *material = new NGScene::CGenericMaterial;
	material->SetTerrainAligned(terrainAligned ? 1 : 0);
	return material;
}

// The snapshot of patch (px, py) as a tracker's build makes it, with its tile classes.
inline NRender::CTerrainPatchInfo *MakeSnapshot(const NVisit::STerrainInfo &info, int px, int py, CArray2D<uint8_t> *classes)
{
	const int x0 = 8 * px;
	const int y0 = 8 * py;
	CArray2D<CVec3> normals;
	NRender::ComputePatchNormals(&normals, x0, y0, info.heights, info.levels);
	if (classes != nullptr)
	{
		CArray2D<uint8_t> none;
		NRender::ClassifyPatchTiles(classes, x0, y0, info, none);
	}
	return NRender::CTerrainPatchInfo::MakeWindow(info.nColumns, info.nRows, x0, y0, info.heights, info.levels, info.ramps, normals,
		info.decorations);
}

// A rolling terrain whose corners at y >= stepRow stand one cliff step higher.
inline NVisit::STerrainInfo SteppedTerrain(int side, int stepRow)
{
	NVisit::STerrainInfo info;
	info.SetDefault(side, side);
	for (int y = 0; y <= side; ++y)
		for (int x = 0; x <= side; ++x)
		{
			info.levels[y][x] = y >= stepRow ? 32 : 16;
			info.heights[y][x] = float(info.levels[y][x]) * 0.125f + 0.25f * std::sin(float(x) * 0.7f) + 0.125f * float(y % 3);
		}
	return info;
}
} // namespace NFeatureTest
