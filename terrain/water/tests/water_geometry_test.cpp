// The water of a patch: which cells it covers (exactly the flooded ones that
// no model stands in), the transparencies of shore cells from the table and
// of other cells from the depths, shared corners, and the vertex layout.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gfx/mesh_data.h"
#include "terrain/water/water_geometry_patch.h"

using NRender::CWaterGeometryPatch;

namespace NWaterGeometryTest
{
namespace
{
constexpr int SIDE = 8;

CArray2D<uint8_t> Depths(uint8_t fill = 0)
{
	CArray2D<uint8_t> depths(SIDE + 1, SIDE + 1);
	depths.FillEvery(fill);
	return depths;
}
CArray2D<uint8_t> NoOccupancy()
{
	CArray2D<uint8_t> grid(64, 64);
	grid.FillEvery(0);
	return grid;
}
CArray2D<float> Heights()
{
	CArray2D<float> heights(65, 65);
	heights.FillEvery(0.5f);
	return heights;
}

uint8_t Alpha(uint32_t colour) { return uint8_t(colour >> 24); }

// The cells the mesh covers: the centre of every fan of four triangles.
std::set<std::pair<int, int>> CoveredCells(const CMeshData &mesh, int x0, int y0)
{
	std::set<std::pair<int, int>> cells;
	for (size_t i = 0; i < mesh.triangles.size(); i += 4)
	{
		const CVec3 &centre = mesh.vertices[mesh.triangles[i].i1].position;
		cells.insert({int(centre.x / 2.0f) - x0, int((centre.y - 0.1f) / 2.0f) - y0});
	}
	return cells;
}
} // namespace

TEST(WaterGeometry, WaterCoversExactlyTheFloodedCellsNoModelStandsIn)
{
	// A lake in patch (1, 2) of the terrain, a puddle at one corner, and a model standing in the lake.
	const int x0 = 8, y0 = 16;
	CArray2D<uint8_t> depths = Depths();
	for (int i = 2; i <= 5; ++i)
		for (int j = 1; j <= 6; ++j)
			depths[i][j] = (i == 2 || i == 5 || j == 1 || j == 6) ? 128 : 255;
	depths[7][7] = 40;
	CArray2D<uint8_t> occupancy = NoOccupancy();
	occupancy[y0 + 3][x0 + 3] = 1;

	// By hand: the lake's corners touch cells 0-6 of rows 1-5 (35), the
	// puddle four more, and the model takes one.
	std::set<std::pair<int, int>> expected;
	for (int y = 1; y <= 5; ++y)
		for (int x = 0; x <= 6; ++x)
			expected.insert({x, y});
	for (auto cell : {std::pair{6, 6}, std::pair{7, 6}, std::pair{6, 7}, std::pair{7, 7}})
		expected.insert(cell);
	expected.erase({3, 3});
	ASSERT_EQ(expected.size(), 38u);

	CObj<CWaterGeometryPatch> water = new CWaterGeometryPatch(x0, y0, SIDE, SIDE, Heights(), depths, occupancy);
	CMeshData mesh;
	water->BuildMesh(&mesh);
	EXPECT_EQ(CoveredCells(mesh, x0, y0), expected);
	EXPECT_EQ(mesh.triangles.size(), 4 * expected.size());
	// Every vertex lies on the water level inside the covered cells.
	for (const SMeshVertex &vertex : mesh.vertices)
		EXPECT_FLOAT_EQ(vertex.position.z, NRender::WATER_LEVEL);
	// The built description draws the same triangles.
	NGScene::CObjectInfo *built = water->GetValue();
	ASSERT_NE(built, nullptr);
	EXPECT_EQ(built->triangles.size(), 4 * expected.size());
}

TEST(WaterGeometry, APatchWithoutWaterBuildsAnEmptyMesh)
{
	CObj<CWaterGeometryPatch> water = new CWaterGeometryPatch(0, 0, SIDE, SIDE, Heights(), Depths(), NoOccupancy());
	CMeshData mesh;
	water->BuildMesh(&mesh);
	EXPECT_TRUE(mesh.triangles.empty());
	EXPECT_TRUE(mesh.vertices.empty());
	ASSERT_NE(water->GetValue(), nullptr);
	EXPECT_TRUE(water->GetValue()->triangles.empty());
}

TEST(WaterGeometry, CellTransparenciesComeFromTheTableOrTheDepths)
{
	struct SCase
	{
		uint8_t a, b, c, d;
		uint8_t corners[4];
		uint8_t centre;
		bool inTable;
	};
	const SCase cases[] = {
		{255, 255, 255, 0, {255, 255, 255, 128}, 212, true},
		{0, 0, 255, 128, {0, 0, 255, 1}, 1, true},
		{128, 255, 255, 255, {1, 255, 255, 255}, 196, true},
		{255, 128, 0, 255, {255, 1, 0, 255}, 128, true},
		{40, 80, 120, 160, {40, 80, 120, 160}, 100, false},
		{255, 255, 255, 255, {255, 255, 255, 255}, 255, false},
		{200, 0, 0, 0, {200, 0, 0, 0}, 50, false},
	};
	for (const SCase &c : cases)
	{
		uint8_t corners[4];
		uint8_t centre = 0;
		EXPECT_EQ(NRender::LookUpWaterCell(c.a, c.b, c.c, c.d, corners, &centre), c.inTable) << int(c.a) << " " << int(c.b) << " " << int(c.c) << " " << int(c.d);
		for (int k = 0; k < 4; ++k)
			EXPECT_EQ(corners[k], c.corners[k]);
		EXPECT_EQ(centre, c.centre);
	}
}

TEST(WaterGeometry, AShoreCellKeepsItsOwnCornersAndItsNeighboursShareTheirs)
{
	// Cell (1, 0) is the table's (255, 255, 255, 0); cells (2, 0) and (3, 0) are deep water.
	CArray2D<uint8_t> depths = Depths();
	depths[0][1] = depths[0][2] = depths[1][2] = 255;
	depths[0][3] = depths[1][3] = depths[0][4] = depths[1][4] = 255;
	CObj<CWaterGeometryPatch> water = new CWaterGeometryPatch(0, 0, SIDE, SIDE, Heights(), depths, NoOccupancy());
	CMeshData mesh;
	water->BuildMesh(&mesh);
	ASSERT_EQ(mesh.keyedArrays.size(), 1u);
	const nstl::vector<uint32_t> &colours = mesh.keyedArrays[0].values;
	ASSERT_EQ(colours.size(), mesh.vertices.size());
	ASSERT_EQ(mesh.secondTexCoords.size(), mesh.vertices.size());
	auto alphaAt = [&](size_t triangle, int corner) {
		const STriangle &t = mesh.triangles[triangle];
		return Alpha(colours[corner == 0 ? t.i1 : (corner == 1 ? t.i2 : t.i3)]);
	};
	// Cells in row order: (0, 0) has corner (1, 0) under water and comes first; then the shore cell.
	// The shore cell (second fan): centre 212, its corners 255 255 255 128.
	EXPECT_EQ(alphaAt(4, 0), 212);
	EXPECT_EQ(alphaAt(4, 1), 255);
	EXPECT_EQ(alphaAt(8 + 2, 0), 255); // fan of (2, 0): centre of four 255 corners
	// The fans of (2, 0) and (3, 0) share their common corners (one vertex each).
	const STriangle &b = mesh.triangles[8 + 1];  // (centre, B, C) of cell (2, 0)
	const STriangle &a = mesh.triangles[12 + 3]; // (centre, D, A) of cell (3, 0)
	EXPECT_EQ(b.i2, a.i3);
	EXPECT_EQ(b.i3, a.i2);
	// 4 + 1 new vertices for the shore cell, shared corners elsewhere.
	for (const SMeshVertex &vertex : mesh.vertices)
	{
		// Water lies 0.1 further along y than its tile corners and centres.
		const float along = vertex.position.y - 0.1f;
		EXPECT_NEAR(along - 1.0f * float(int(along + 0.01f)), 0.0f, 1e-5f) << vertex.position.y;
	}
	// The second coordinates: a noise value in [0, 1] and 1.1.
	for (const CVec2 &pair : mesh.secondTexCoords)
	{
		EXPECT_GE(pair.x, 0.0f);
		EXPECT_LE(pair.x, 1.0f);
		EXPECT_FLOAT_EQ(pair.y, 1.1f);
	}
}
} // namespace NWaterGeometryTest
