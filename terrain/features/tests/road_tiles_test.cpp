// Road auto-tiling and road geometry: the neighbour codes, the merges into
// larger pieces and the look-alike variants of straight pieces, checked
// against expected pieces worked out by hand and by a separate model of the
// rules; the patch geometry on the atlas and the terrain heights.
#include <gtest/gtest.h>

#include <vector>

#include "terrain/features/road_tiles.h"
#include "terrain/features/roads_geometry_patch.h"

using namespace NRender;

namespace
{
struct SCell
{
	int x, y;
};

CArray2D<uint8_t> Mask(int side, const std::vector<SCell> &cells)
{
	CArray2D<uint8_t> mask(side, side);
	mask.FillEvery(0);
	for (const SCell &cell : cells)
		mask[cell.y][cell.x] = 1;
	return mask;
}

std::vector<SCell> Row(int x0, int x1, int y)
{
	std::vector<SCell> cells;
	for (int x = x0; x <= x1; ++x)
		cells.push_back({x, y});
	return cells;
}

std::vector<SCell> Column(int x, int y0, int y1)
{
	std::vector<SCell> cells;
	for (int y = y0; y <= y1; ++y)
		cells.push_back({x, y});
	return cells;
}

std::vector<SCell> Ring(int low, int high)
{
	std::vector<SCell> cells;
	for (int y = low; y <= high; ++y)
		for (int x = low; x <= high; ++x)
			if (x == low || x == high || y == low || y == high)
				cells.push_back({x, y});
	return cells;
}

std::vector<SRoadTile> Classify(const CArray2D<uint8_t> &mask)
{
	nstl::vector<SRoadTile> pieces;
	ClassifyRoadTiles(&pieces, mask);
	return std::vector<SRoadTile>(pieces.begin(), pieces.end());
}

std::string Show(const std::vector<SRoadTile> &pieces)
{
	std::string text;
	for (const SRoadTile &p : pieces)
		text += "(" + std::to_string(p.code) + " @ " + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
	return text;
}
} // namespace

TEST(RoadTiles, NeighbourCodes)
{
	EXPECT_EQ(GetRoadNeighbourCode(0, 0, 0, 0), 1);
	EXPECT_EQ(GetRoadNeighbourCode(1, 0, 1, 0), 7);
	EXPECT_EQ(GetRoadNeighbourCode(0, 1, 0, 1), 10);
	EXPECT_EQ(GetRoadNeighbourCode(1, 1, 1, 1), 16);
	EXPECT_EQ(GetRoadNeighbourCode(0, 0, 1, 1), 11);
	EXPECT_EQ(GetRoadNeighbourCode(1, 1, 0, 0), 6);
}

TEST(RoadTiles, TheCasesAreTiledIntoTheirPiecesInTheSetsOrder)
{
	struct SCase
	{
		const char *name;
		std::vector<SCell> cells;
		std::vector<SRoadTile> pieces;
	} cases[] = {
		{"a lone tile", {{3, 3}}, {{1, 3, 3}}},
		// The straights draw 7, 33 and 34 from the sequence in the set's order.
		{"a horizontal run", Row(1, 6, 2), {{7, 2, 2}, {34, 3, 2}, {2, 6, 2}, {7, 4, 2}, {33, 5, 2}, {4, 1, 2}}},
		{"a vertical run", Column(4, 0, 5), {{10, 4, 2}, {35, 4, 1}, {36, 4, 4}, {3, 4, 5}, {5, 4, 0}, {10, 4, 3}}},
		// 11 at (3, 3) over 6 at (3, 4) merge into one 1 x 2 piece anchored at the top.
		{"a bend of 1 x 2", {{3, 3}, {4, 3}, {3, 4}, {2, 4}}, {{17, 3, 3}, {4, 2, 4}, {2, 4, 3}}},
		// ... and with a straight beside it into a 2 x 2 piece.
		{"a bend of 2 x 2", {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {2, 4}}, {{21, 3, 3}, {4, 2, 4}, {2, 5, 3}}},
		// 9 (north and east) with 8 (west and south) east of it make the two-wide piece 20.
		{"a bend of 2 x 1", {{3, 2}, {3, 3}, {4, 3}, {4, 4}}, {{3, 4, 4}, {5, 3, 2}, {20, 3, 3}}},
		{"a straight into a bend", {{3, 2}, {3, 3}, {3, 4}, {2, 4}}, {{27, 3, 3}, {5, 3, 2}, {4, 2, 4}}},
		{"a crossing", {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}}, {{16, 3, 3}, {4, 2, 3}, {3, 3, 4}, {5, 3, 2}, {2, 4, 3}}},
		{"a square", {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, {{11, 2, 2}, {9, 2, 3}, {8, 3, 2}, {6, 3, 3}}},
		{"a ring", Ring(1, 4), {{7, 2, 1}, {34, 2, 4}, {7, 3, 1}, {28, 1, 3}, {27, 4, 3}, {33, 3, 4}, {26, 1, 1}, {25, 4, 1}}},
	};
	for (const SCase &c : cases)
	{
		const std::vector<SRoadTile> pieces = Classify(Mask(8, c.cells));
		EXPECT_EQ(pieces, c.pieces) << c.name << ": " << Show(pieces);
	}
}

TEST(RoadTiles, AMaskOfManyPiecesKeepsTheOrderThroughTheSetsGrowth)
{
	std::vector<SCell> cells;
	for (int y = 0; y < 12; ++y)
		for (int x = 0; x < 12; ++x)
			if ((x * 7 + y * 3) % 5 < 3)
				cells.push_back({x, y});
	const std::vector<SRoadTile> expected = {{1, 10, 2}, {18, 7, 1}, {3, 11, 11}, {1, 3, 10}, {9, 0, 10}, {1, 8, 10}, {1, 0, 7}, {18, 5, 9}, {8, 11, 0}, {1, 5, 7}, {18, 2, 6}, {18, 10, 9}, {1, 10, 7}, {1, 2, 4}, {18, 7, 6}, {1, 7, 4}, {18, 4, 3}, {2, 2, 11}, {1, 4, 1}, {18, 9, 3}, {18, 1, 0}, {8, 11, 5}, {2, 7, 11}, {1, 9, 1}, {18, 6, 0}, {1, 2, 9}, {1, 7, 9}, {18, 4, 8}, {1, 4, 6}, {4, 0, 0}, {18, 1, 5}, {18, 9, 8}, {8, 11, 10}, {1, 9, 6}, {1, 1, 3}, {4, 5, 0}, {18, 6, 5}, {1, 6, 3}, {4, 10, 0}, {18, 3, 2}, {3, 11, 1}, {1, 3, 0}, {1, 11, 3}, {18, 8, 2}, {1, 4, 11}, {5, 0, 4}, {1, 8, 0}, {18, 1, 10}, {1, 9, 11}, {1, 1, 8}, {18, 6, 10}, {1, 6, 8}, {18, 3, 7}, {3, 11, 6}, {1, 11, 8}, {9, 0, 5}, {1, 3, 5}, {18, 8, 7}, {5, 0, 9}, {1, 8, 5}, {1, 0, 2}, {18, 5, 4}, {1, 5, 2}, {18, 10, 4}, {18, 2, 1}};
	const std::vector<SRoadTile> pieces = Classify(Mask(12, cells));
	EXPECT_EQ(pieces, expected) << Show(pieces);
}

TEST(RoadGeometry, PiecesAnchoredInThePatchLieOnTheAtlasAboveTheGround)
{
	CArray2D<float> heights(17, 17);
	for (int y = 0; y <= 16; ++y)
		for (int x = 0; x <= 16; ++x)
			heights[y][x] = 1.0f + 0.25f * float(x) + 0.5f * float(y % 3);
	// A 2 x 2 piece at the patch's last column, a lone tile, and a piece of the next patch.
	const nstl::vector<SRoadTile> pieces = {{21, 7, 2}, {1, 0, 0}, {7, 8, 2}};
	CObj<CRoadsGeometryPatch> patch = new CRoadsGeometryPatch(pieces, 0, 0, 8, 8, heights);
	ASSERT_EQ(patch->GetPieces().size(), size_t(2));
	CMeshData mesh;
	ASSERT_TRUE(patch->BuildMesh(&mesh));
	// Four quads of the 2 x 2 piece and one of the lone tile.
	ASSERT_EQ(mesh.vertices.size(), size_t(5 * 5));
	ASSERT_EQ(mesh.triangles.size(), size_t(5 * 4));
	for (size_t q = 0; q < 5; ++q)
	{
		const SMeshVertex *v = &mesh.vertices[5 * q];
		for (int k = 0; k < 4; ++k)
		{
			const int x = int(v[k].position.x * 0.5f);
			const int y = int(v[k].position.y * 0.5f);
			EXPECT_FLOAT_EQ(v[k].position.z, heights[y][x] + 0.06f);
			EXPECT_EQ(v[k].normal.z, 1.0f);
		}
		// The centre takes the mean of one diagonal, not the ground under it.
		EXPECT_FLOAT_EQ(v[4].position.z, (v[0].position.z + v[2].position.z) * 0.5f);
		EXPECT_FLOAT_EQ(v[4].position.x, v[0].position.x + 1.0f);
	}
	// The piece's atlas cells: code 21 from column 0, row 0, two by two; code 1 at column 0, row 4.
	EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0.0f);
	EXPECT_FLOAT_EQ(mesh.vertices[0].v, 1.0f);
	EXPECT_FLOAT_EQ(mesh.vertices[5 * 3 + 2].u, 2.0f / 8.0f);
	EXPECT_FLOAT_EQ(mesh.vertices[5 * 3 + 2].v, 1.0f - 2.0f / 8.0f);
	EXPECT_FLOAT_EQ(mesh.vertices[5 * 4].v, 1.0f - 4.0f / 8.0f);
	EXPECT_FLOAT_EQ(mesh.vertices[5 * 4 + 4].u, 0.5f / 8.0f);
	// Built into a geometry description on first read.
	EXPECT_EQ(patch->GetValue()->triangles.size(), size_t(20));
}
