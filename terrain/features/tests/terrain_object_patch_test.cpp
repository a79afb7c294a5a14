// Parts of terrain-bound models merged into the ground of a patch: placed
// by the model matrix, lifted onto the terrain, with the ground's texture
// mapping, blend weights and normals, or floating a little above it with
// their own texture.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/object_info.h"
#include "terrain/features/terrain_object_patch.h"
#include "terrain/features/tests/feature_test_support.h"
#include "terrain/terrain_geometry_patch.h"

using namespace NRender;
using NFeatureTest::CMeshNode;

namespace
{
NVisit::STerrainInfo Rolling()
{
	NVisit::STerrainInfo info;
	info.SetDefault(16, 16);
	for (int y = 0; y <= 16; ++y)
		for (int x = 0; x <= 16; ++x)
			info.heights[y][x] = 2.0f + 0.5f * std::sin(float(x) * 0.9f) + 0.25f * float(y % 4);
	return info;
}

// A 4 x 4-unit square of the model (two tiles a side) around its origin, 0.3 high.
CMeshData Square()
{
	CMeshData mesh;
	for (int j = 0; j <= 2; ++j)
		for (int i = 0; i <= 2; ++i)
			mesh.vertices.push_back(NFeatureTest::Vertex(float(2 * i - 2), float(2 * j - 2), 0.3f, 0.25f * float(i), 0.25f * float(j)));
	for (int j = 0; j < 2; ++j)
		for (int i = 0; i < 2; ++i)
		{
			const uint16_t a = uint16_t(3 * j + i);
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 1), uint16_t(a + 4)));
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 4), uint16_t(a + 3)));
		}
	return mesh;
}

SHMatrix Placement(float x, float y, float z, bool quarterTurn)
{
	SHMatrix m = SHMatrix::Identity();
	if (quarterTurn)
	{
		m.m[0][0] = 0, m.m[0][1] = -1;
		m.m[1][0] = 1, m.m[1][1] = 0;
	}
	m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
	return m;
}

CTerrainObjectPatch *MakePatch(CTerrainPatchInfo *snapshot, const SHMatrix &placement, bool aligned, const CArray2D<uint8_t> &current,
	const CArray2D<uint8_t> &previous)
{
	nstl::vector<STerraObjPart> parts(1, STerraObjPart());
	parts[0].geometry = new CMeshNode(Square());
	parts[0].material = NFeatureTest::MakeMaterial(aligned);
	return new CTerrainObjectPatch(nstl::vector<SHMatrix>(1, placement), parts, snapshot, current, previous);
}

CArray2D<uint8_t> Weights(int value)
{
	CArray2D<uint8_t> grid(PATCH_CORNER_SIDE, PATCH_CORNER_SIDE);
	grid.FillEvery(uint8_t(value));
	return grid;
}
} // namespace

TEST(TerrainObjectPatch, TerrainTexturedPartsTakeTheGroundHeightsNormalsAndTextureMappingWhateverTheirTurnOrLift)
{
	const NVisit::STerrainInfo info = Rolling();
	CArray2D<uint8_t> classes;
	CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, &classes);
	CObj<CTerrainGeometryPatch> ground = new CTerrainGeometryPatch(snapshot, classes, Weights(255));
	NGScene::CObjectInfo *groundInfo = ground->GetValue();
	for (bool quarterTurn : {false, true})
	{
		// The model stands 5 units up: only the terrain height and its own rotated z count.
		CObj<CTerrainObjectPatch> patch = MakePatch(snapshot, Placement(8, 6, 5, quarterTurn), false, CArray2D<uint8_t>(), CArray2D<uint8_t>());
		NGScene::CObjectInfo *built = patch->GetValue();
		ASSERT_EQ(built->triangles.size(), size_t(8));
		for (size_t i = 0; i < built->packedVertices.size(); ++i)
		{
			const CVec3 &p = built->positions[built->positionMap[i]];
			const int column = int(p.x * 0.5f);
			const int row = int(p.y * 0.5f);
			EXPECT_NEAR(p.z, 0.3f + snapshot->GetHeight(column, row), 1e-5f) << p.x << "," << p.y;
			// The ground's mapping: the texture repeats every 16 units from the model's texture origin (0 here).
			EXPECT_NEAR(float(built->packedVertices[i].u) / 2048.0f, p.x / 16.0f, 1.0f / 2048.0f);
			EXPECT_NEAR(float(built->packedVertices[i].v) / 2048.0f, p.y / 16.0f, 1.0f / 2048.0f);
			// On the outline's grid corners the normal is the ground's own; the
			// inner vertex is smoothed over the part itself.
			const bool outline = p.x == 6.0f || p.x == 10.0f || p.y == 4.0f || p.y == 8.0f;
			for (size_t g = 0; g < groundInfo->packedVertices.size() && outline; ++g)
			{
				const CVec3 &q = groundInfo->positions[groundInfo->positionMap[g]];
				if (q.x != p.x || q.y != p.y)
					continue;
				const CVec3 &a = built->packedVertices[i].normal;
				const CVec3 &b = groundInfo->packedVertices[g].normal;
				EXPECT_NEAR(a.x, b.x, 1e-5f);
				EXPECT_NEAR(a.y, b.y, 1e-5f);
				EXPECT_NEAR(a.z, b.z, 1e-5f);
			}
		}
	}
}

TEST(TerrainObjectPatch, TerrainAlignedPartsFloatAboveTheGroundWithTheirOwnTexture)
{
	const NVisit::STerrainInfo info = Rolling();
	CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, nullptr);
	CObj<CTerrainObjectPatch> patch = MakePatch(snapshot, Placement(8, 6, 0, false), true, CArray2D<uint8_t>(), CArray2D<uint8_t>());
	NGScene::CObjectInfo *built = patch->GetValue();
	ASSERT_EQ(built->packedVertices.size(), size_t(9));
	for (size_t i = 0; i < built->packedVertices.size(); ++i)
	{
		const CVec3 &p = built->positions[built->positionMap[i]];
		EXPECT_NEAR(p.z, 0.3f + 0.05f + snapshot->GetHeight(int(p.x * 0.5f), int(p.y * 0.5f)), 1e-5f);
		// Its own coordinates: 0.25 per model tile from the lower corner (6, 4).
		EXPECT_NEAR(float(built->packedVertices[i].u) / 2048.0f, (p.x - 6.0f) * 0.125f, 1e-3f);
		EXPECT_NEAR(float(built->packedVertices[i].v) / 2048.0f, (p.y - 4.0f) * 0.125f, 1e-3f);
	}
}

TEST(TerrainObjectPatch, ALayerDrawsOnlyTheTrianglesItsWeightsChange)
{
	const NVisit::STerrainInfo info = Rolling();
	CObj<CTerrainPatchInfo> snapshot = NFeatureTest::MakeSnapshot(info, 0, 0, nullptr);
	// The layer covers nothing of the object: no triangle.
	CObj<CTerrainObjectPatch> untouched = MakePatch(snapshot, Placement(8, 6, 0, false), false, Weights(90), Weights(90));
	EXPECT_EQ(untouched->GetValue()->triangles.size(), size_t(0));
	// The layer adds weight under one corner of the object's tiles only.
	CArray2D<uint8_t> current = Weights(90);
	current[5 + 2][5 + 3] = 200; // corner (3, 2), the object's lower corner
	CObj<CTerrainObjectPatch> touched = MakePatch(snapshot, Placement(8, 6, 0, false), false, current, Weights(90));
	NGScene::CObjectInfo *built = touched->GetValue();
	EXPECT_EQ(built->triangles.size(), size_t(2));
	const nstl::vector<uint32_t> &colours = NGScene::FindEntryByKey16(*built, NGScene::VERTEX_COLOUR_ARRAY_KEY);
	ASSERT_EQ(colours.size(), built->packedVertices.size());
	for (size_t i = 0; i < colours.size(); ++i)
	{
		const CVec3 &p = built->positions[built->positionMap[i]];
		EXPECT_EQ(colours[i] >> 24, p.x == 6.0f && p.y == 4.0f ? 200u : 90u);
	}
}
