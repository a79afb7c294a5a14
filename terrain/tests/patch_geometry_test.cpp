// The patch snapshot, its smoothed normals and the textured ground of one
// layer: normals against the plane they lie in, the fan of four triangles
// per tile, corner sharing and blend weights.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "terrain/patch_layers.h"
#include "terrain/patch_normals.h"
#include "terrain/terrain_geometry_patch.h"

using namespace NRender;

namespace
{
NVisit::STerrainInfo Flat(int columns, int rows)
{
	NVisit::STerrainInfo info;
	info.SetDefault(columns, rows);
	return info;
}

CObj<CTerrainPatchInfo> Snapshot(const NVisit::STerrainInfo &info, int x0, int y0)
{
	CArray2D<CVec3> normals;
	ComputePatchNormals(&normals, x0, y0, info.heights, info.levels);
	return new CTerrainPatchInfo(info.nColumns, info.nRows, x0, y0, info.heights, info.levels, info.ramps, normals, info.decorations);
}

CArray2D<uint8_t> Grid(int side, uint8_t value)
{
	CArray2D<uint8_t> grid(side, side);
	grid.FillEvery(value);
	return grid;
}

void ExpectNear(const CVec3 &a, const CVec3 &b, float tolerance)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(PatchNormals, AFlatDefaultTerrainIsUpEverywhereAndTheHalfTileEdgePointsStayZero)
{
	const NVisit::STerrainInfo info = Flat(16, 16);
	CArray2D<CVec3> normals;
	ComputePatchNormals(&normals, 8, 8, info.heights, info.levels);
	ASSERT_EQ(normals.GetSizeX(), PATCH_NORMALS_SIDE);
	for (int r = 0; r < PATCH_NORMALS_SIDE; ++r)
		for (int c = 0; c < PATCH_NORMALS_SIDE; ++c)
		{
			const bool corner = r % 2 == 0 && c % 2 == 0;
			const bool centre = r % 2 == 1 && c % 2 == 1;
			EXPECT_EQ(normals[r][c], (corner || centre) ? CVec3(0, 0, 1) : CVec3(0, 0, 0)) << r << "," << c;
		}
}

TEST(PatchNormals, ASlopedPlaneGivesItsOwnNormalAndLevelsDoNotTiltTheGround)
{
	// z = 0.3 x + 0.2 y in world units: the plane's normal is (-0.3, -0.2, 1) normalised.
	NVisit::STerrainInfo info = Flat(32, 32);
	for (int y = 0; y <= 32; ++y)
		for (int x = 0; x <= 32; ++x)
		{
			// A cliff step raises both the height and the level: the effective height stays on the plane.
			const int step = x >= 16 ? 1 : 0;
			info.heights[y][x] = 0.3f * 2 * x + 0.2f * 2 * y + 2.0f + 2.0f * step;
			info.levels[y][x] = uint8_t(16 + 16 * step);
		}
	CVec3 expected(-0.3f, -0.2f, 1);
	Normalize(&expected);
	CArray2D<CVec3> normals;
	ComputePatchNormals(&normals, 8, 8, info.heights, info.levels);
	for (int r = 0; r < PATCH_NORMALS_SIDE; r += 2)
		for (int c = 0; c < PATCH_NORMALS_SIDE; c += 2)
			ExpectNear(normals[r][c], expected, 1e-5f);
	// Neighbouring patches agree on their shared border corners.
	CArray2D<CVec3> right;
	ComputePatchNormals(&right, 16, 8, info.heights, info.levels);
	for (int r = 0; r < PATCH_NORMALS_SIDE; r += 2)
		EXPECT_EQ(normals[r][8 + 16], right[r][8]);
}

TEST(TerrainGeometryPatch, MeshNormalsMatchThePlaneTheHeightsDescribe)
{
	// A plane with no level changes: every vertex normal is the plane's, every
	// vertex lies on it, and the fan covers each tile with four triangles.
	NVisit::STerrainInfo info = Flat(32, 32);
	for (int y = 0; y <= 32; ++y)
		for (int x = 0; x <= 32; ++x)
			info.heights[y][x] = 2.0f + 0.25f * 2 * x - 0.5f * 2 * y;
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 8, 8);
	CObj<CTerrainGeometryPatch> patch = new CTerrainGeometryPatch(snapshot, Grid(PATCH_TILE_SIDE, TILE_PLAIN), Grid(PATCH_CORNER_SIDE, 200));
	CMeshData mesh;
	ASSERT_TRUE(patch->BuildMesh(&mesh));
	EXPECT_EQ(mesh.vertices.size(), 81u + 64u);
	EXPECT_EQ(mesh.triangles.size(), 256u);
	CVec3 expected(-0.25f, 0.5f, 1);
	Normalize(&expected);
	for (const SMeshVertex &vertex : mesh.vertices)
	{
		ExpectNear(vertex.normal, expected, 1e-5f);
		EXPECT_NEAR(vertex.position.z, 2.0f + 0.25f * vertex.position.x - 0.5f * vertex.position.y, 1e-4f);
	}
	for (const STriangle &triangle : mesh.triangles)
	{
		const CVec3 a = mesh.vertices[triangle.i1].position;
		const CVec3 n = Cross(mesh.vertices[triangle.i2].position - a, mesh.vertices[triangle.i3].position - a);
		EXPECT_GT(n.z, 0) << "every triangle faces up";
	}
	ASSERT_EQ(mesh.keyedArrays.size(), 1u);
	EXPECT_EQ(mesh.keyedArrays[0].key, VERTEX_COLOUR_KEY);
	EXPECT_EQ(mesh.keyedArrays[0].values[0], 0xC8FFFFFFu);

	// The built description: the welded mesh of the same tiles.
	NGScene::CObjectInfo *built = patch->GetValue();
	ASSERT_NE(built, nullptr);
	EXPECT_EQ(built->triangles.size(), 256u);
	EXPECT_EQ(built->positions.size(), 145u);
}

TEST(TerrainGeometryPatch, OneTileIsFiveVerticesAndACentreOnTheDiagonal)
{
	NVisit::STerrainInfo info = Flat(16, 16);
	// Corners (c + 1, r) and (c, r + 1) of tile (2, 3) raised: the centre stays on the other diagonal.
	info.heights[3][3] = 10;
	info.heights[4][2] = 10;
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 0, 0);
	CArray2D<uint8_t> classes = Grid(PATCH_TILE_SIDE, TILE_LEFT_OUT);
	classes[3 + PATCH_TILE_MARGIN][2 + PATCH_TILE_MARGIN] = TILE_PLAIN;
	CArray2D<uint8_t> weights = Grid(PATCH_CORNER_SIDE, 0);
	weights[3 + 5][2 + 5] = 40;
	weights[3 + 5][3 + 5] = 80;
	weights[4 + 5][2 + 5] = 120;
	weights[4 + 5][3 + 5] = 161;
	CTerrainGeometryPatch patch(snapshot, classes, weights);
	CMeshData mesh;
	ASSERT_TRUE(patch.BuildMesh(&mesh));
	ASSERT_EQ(mesh.vertices.size(), 5u);
	ASSERT_EQ(mesh.triangles.size(), 4u);
	const SMeshVertex &centre = mesh.vertices[4];
	EXPECT_EQ(centre.position, CVec3(5, 7, 2));
	EXPECT_FLOAT_EQ(centre.u, 2.5f * 0.125f);
	EXPECT_EQ(mesh.keyedArrays[0].values[4] >> 24, (40u + 80 + 120 + 161) / 4);
	EXPECT_EQ(mesh.vertices[0].position, CVec3(4, 6, 2));
	EXPECT_EQ(mesh.vertices[1].position, CVec3(6, 6, 10));
	EXPECT_EQ(mesh.triangles[0], STriangle(4, 0, 1));
	EXPECT_EQ(mesh.triangles[3], STriangle(4, 2, 0));
	// Each corner keeps its own weight, also where it borders a tile left out.
	EXPECT_EQ(mesh.keyedArrays[0].values[1] >> 24, 80u);
}

// The layer programs drop every pixel of weight 0.375 or less: a triangle
// of the fan whose three weights (two corners and the centre, their mean)
// are all at most 95 is left out.
TEST(TerrainGeometryPatch, TrianglesTooLightToShowAPixelAreLeftOut)
{
	struct SCase
	{
		// Corners (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1).
		uint8_t corners[4];
		uint8_t shown;
	};
	const SCase cases[] = {
		{{255, 255, 255, 255}, 0xF},
		{{95, 95, 95, 95}, 0x0},
		{{96, 95, 95, 95}, 0x9},
		{{0, 0, 255, 0}, 0x6},
		{{0, 0, 0, 96}, 0xC},
		// A light centre (380 / 4 = 95): every triangle still has a heavy corner.
		{{190, 0, 190, 0}, 0xF},
		{{0, 0, 0, 0}, 0x0},
	};
	const NVisit::STerrainInfo info = Flat(16, 16);
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 0, 0);
	CArray2D<uint8_t> classes = Grid(PATCH_TILE_SIDE, TILE_LEFT_OUT);
	classes[2 + PATCH_TILE_MARGIN][1 + PATCH_TILE_MARGIN] = TILE_PLAIN;
	for (const SCase &test : cases)
	{
		CArray2D<uint8_t> weights = Grid(PATCH_CORNER_SIDE, 0);
		weights[2 + 5][1 + 5] = test.corners[0];
		weights[2 + 5][2 + 5] = test.corners[1];
		weights[3 + 5][2 + 5] = test.corners[2];
		weights[3 + 5][1 + 5] = test.corners[3];
		TShownTriangles shown;
		GetShownTriangles(&shown, classes, weights);
		EXPECT_EQ(shown[PATCH_SIDE * 2 + 1], test.shown) << int(test.corners[0]) << " " << int(test.corners[1]);
		CMeshData mesh;
		EXPECT_EQ(CTerrainGeometryPatch(snapshot, classes, weights).BuildMesh(&mesh), test.shown != 0);
		size_t count = 0;
		for (int k = 0; k < 4; ++k)
			count += (test.shown >> k) & 1;
		EXPECT_EQ(mesh.triangles.size(), count);
	}
}

// The triangles marked as cast elsewhere keep their mark through the
// build's reordering and welding: each triangle is told by the middle of
// its corners (a third of the way from the tile's centre to the fan's edge).
TEST(TerrainGeometryPatch, TrianglesCastElsewhereAreMarkedWhereverTheBuildPutsThem)
{
	NVisit::STerrainInfo info = Flat(24, 24);
	for (int y = 0; y < info.heights.GetSizeY(); ++y)
		for (int x = 0; x < info.heights.GetSizeX(); ++x)
			info.heights[y][x] = float((x * 7 + y * 3) % 5);
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 8, 8);
	TShownTriangles elsewhere;
	for (int t = 0; t < PATCH_SIDE * PATCH_SIDE; ++t)
		elsewhere[t] = uint8_t((t * 5 + t / 3) & 0xF);
	CObj<CTerrainGeometryPatch> patch =
		new CTerrainGeometryPatch(snapshot, Grid(PATCH_TILE_SIDE, TILE_PLAIN), Grid(PATCH_CORNER_SIDE, 255));
	patch->SetCastElsewhere(elsewhere);
	const NGScene::CObjectInfo *built = patch->GetValue();
	ASSERT_EQ(built->triangles.size(), 256u);
	ASSERT_EQ(built->castElsewhere.size(), built->triangles.size());
	int marked = 0;
	for (size_t t = 0; t < built->triangles.size(); ++t)
	{
		const STriangle &triangle = built->triangles[t];
		CVec3 middle(0, 0, 0);
		for (uint16_t vertex : {triangle.i1, triangle.i2, triangle.i3})
			middle += built->positions[built->positionMap[vertex]] * (1.0f / 3);
		// Tiles are 2 units a side, from tile 8 of the terrain.
		const float u = middle.x * 0.5f - 8, v = middle.y * 0.5f - 8;
		const int c = int(std::floor(u)), r = int(std::floor(v));
		const float du = u - c - 0.5f, dv = v - r - 0.5f;
		const int k = std::fabs(dv) > std::fabs(du) ? (dv < 0 ? 0 : 2) : (du > 0 ? 1 : 3);
		EXPECT_EQ(built->castElsewhere[t], (elsewhere[PATCH_SIDE * r + c] >> k) & 1) << "tile " << c << " " << r << " edge " << k;
		marked += built->castElsewhere[t];
	}
	int expected = 0;
	for (uint8_t bits : elsewhere)
		expected += __builtin_popcount(bits);
	EXPECT_EQ(marked, expected);

	// Without the mark every triangle casts.
	CObj<CTerrainGeometryPatch> plain = new CTerrainGeometryPatch(snapshot, Grid(PATCH_TILE_SIDE, TILE_PLAIN), Grid(PATCH_CORNER_SIDE, 255));
	EXPECT_TRUE(plain->GetValue()->castElsewhere.empty());
}

TEST(TerrainGeometryPatch, ALayerThatDrawsNothingGivesAnEmptyDescription)
{
	const NVisit::STerrainInfo info = Flat(16, 16);
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 0, 0);
	CObj<CTerrainGeometryPatch> patch = new CTerrainGeometryPatch(snapshot, Grid(PATCH_TILE_SIDE, TILE_LEFT_OUT), Grid(PATCH_CORNER_SIDE, 0));
	NGScene::CObjectInfo *built = patch->GetValue();
	ASSERT_NE(built, nullptr);
	EXPECT_TRUE(built->triangles.empty());
}

TEST(TerrainPatchInfo, FactoryConstructorResetAndSavedForm)
{
	CObj<CObjectBase> made(NClassRegistry::CreateObjectById(CTerrainPatchInfo::CLASS_ID));
	ASSERT_NE(dynamic_cast<CTerrainPatchInfo *>(made.GetPtr()), nullptr);

	NVisit::STerrainInfo info = Flat(16, 8);
	info.heights[2][3] = 7.5f;
	info.levels[1][1] = 32;
	CObj<CTerrainPatchInfo> snapshot = Snapshot(info, 8, 0);
	info.heights[2][3] = 0;
	EXPECT_EQ(snapshot->heights[2][3], 7.5f);
	EXPECT_EQ(snapshot->GetHeight(-4, 100), info.heights[8][0]);

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &snapshot);
	}
	stream.Seek(0);
	CObj<CTerrainPatchInfo> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->x0, 8);
	EXPECT_EQ(loaded->tileColumns, 16);
	EXPECT_EQ(loaded->tileRows, 8);
	EXPECT_EQ(loaded->heights[2][3], 7.5f);
	EXPECT_EQ(loaded->levels[1][1], 32);
	EXPECT_EQ(loaded->normals.GetSizeX(), PATCH_NORMALS_SIDE);
	EXPECT_EQ(loaded->normals[8][8], snapshot->normals[8][8]);

	CPtr<CTerrainPatchInfo> watcher(loaded.GetPtr());
	loaded = nullptr;
	ASSERT_TRUE(watcher->IsContentsDestroyed());
	EXPECT_EQ(watcher->heights.GetSizeX(), 0);
}

TEST(TerrainPatchInfo, AWindowedSnapshotBuildsTheSameGroundAsTheWholeGrids)
{
	NVisit::STerrainInfo info = Flat(40, 24);
	for (int y = 0; y <= 24; ++y)
		for (int x = 0; x <= 40; ++x)
			info.heights[y][x] = float((x * 7 + y * 13) % 11) * 0.3f;
	const CArray2D<uint8_t> classes = Grid(PATCH_TILE_SIDE, TILE_PLAIN);
	const CArray2D<uint8_t> weights = Grid(PATCH_CORNER_SIDE, 255);
	for (int py = 0; py < 3; ++py)
		for (int px = 0; px < 5; ++px)
		{
			SCOPED_TRACE(testing::Message() << "patch " << px << "," << py);
			const int x0 = 8 * px, y0 = 8 * py;
			CObj<CTerrainPatchInfo> whole = Snapshot(info, x0, y0);
			CObj<CTerrainPatchInfo> window = CTerrainPatchInfo::MakeWindow(info.nColumns, info.nRows, x0, y0, info.heights,
				info.levels, info.ramps, whole->normals, info.decorations);
			EXPECT_LE(window->heights.GetSizeX(), 19);
			for (int y = y0 - 5; y <= y0 + 13; ++y)
				for (int x = x0 - 5; x <= x0 + 13; ++x)
					ASSERT_EQ(window->GetHeight(x, y), whole->GetHeight(x, y)) << x << "," << y;
			CMeshData a, b;
			ASSERT_TRUE(CTerrainGeometryPatch(whole, classes, weights).BuildMesh(&a));
			ASSERT_TRUE(CTerrainGeometryPatch(window, classes, weights).BuildMesh(&b));
			ASSERT_EQ(a.vertices.size(), b.vertices.size());
			for (size_t i = 0; i < a.vertices.size(); ++i)
				EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
		}
}
