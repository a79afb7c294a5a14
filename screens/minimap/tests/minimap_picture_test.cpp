// The minimap's pictures as plain grids: tile colours, owners, the fog, a
// map that is not square, the camera frame and the square's world positions.
#include <gtest/gtest.h>

#include <cmath>

#include "main/game_messages.h"
#include "screens/minimap/minimap_picture.h"

namespace
{
constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, MAGENTA = 0xFFFF00FFu;
constexpr uint32_t GRASS = 0xFF00C800u, GRASS_COVERED = 0xFF006400u, BLACK = 0xFF000000u;

CArray2D<bool> AllExplored(int width, int height)
{
	CArray2D<bool> explored(width, height);
	explored.FillEvery(true);
	return explored;
}
} // namespace

TEST(MinimapPicture, TerrainColoursFreeAndCovered)
{
	struct SCase
	{
		int32_t kind;
		uint32_t free;
		uint32_t covered;
	};
	const SCase cases[] = {
		{0, 0xFFC8C864u, 0xFF646432u},
		{1, GRASS, GRASS_COVERED},
		{4, 0xFFC83200u, 0xFF641900u},
		{6, 0xFFDCDCDCu, 0xFFDCDCDCu},
		{8, 0xFFDCDCDCu, 0xFFDCDCDCu},
		{9, BLACK, BLACK},
		{10, 0xFF0000C8u, 0xFF000064u},
		{15, BLACK, BLACK},
		{16, BLACK, BLACK},
		{-1, BLACK, BLACK},
	};
	for (const SCase &test : cases)
	{
		EXPECT_EQ(NUI::GetTerrainColour(test.kind, false), test.free) << "kind " << test.kind;
		EXPECT_EQ(NUI::GetTerrainColour(test.kind, true), test.covered) << "kind " << test.kind;
	}
}

TEST(MinimapPicture, OwnersOneToEightHaveColoursOthersShowTheGround)
{
	const struct
	{
		int32_t owner;
		uint32_t colour;
	} cases[] = {{1, RED}, {2, GREEN}, {3, BLUE}, {4, MAGENTA}, {8, MAGENTA}, {9, GRASS_COVERED}, {200, GRASS_COVERED},
		{-3, GRASS_COVERED}, {0, GRASS_COVERED}};
	for (const auto &test : cases)
	{
		NUI::SMinimapTiles tiles;
		tiles.SetSize(1, 1);
		tiles.kinds.Get(0, 0) = 1;
		tiles.covered.Get(0, 0) = 1;
		tiles.owners.Get(0, 0) = test.owner;
		const CArray2D<bool> explored = AllExplored(1, 1);
		EXPECT_EQ(NUI::MakeTerrainPicture(tiles, &explored).Get(0, 0), test.colour) << "owner " << test.owner;
	}
}

// A 5 x 3 map: each tile's own kind lands at its column and at row
// height - 1 - y of the picture, with nothing read past the map's height.
TEST(MinimapPicture, NonSquareMapIsIndexedByItsWidthAndHeight)
{
	NUI::SMinimapTiles tiles;
	tiles.SetSize(5, 3);
	ASSERT_EQ(tiles.width, 5);
	ASSERT_EQ(tiles.height, 3);
	tiles.kinds.Get(4, 0) = 10; // bottom-right tile of the map: water
	tiles.kinds.Get(0, 2) = 4;  // top-left: lava
	tiles.owners.Get(2, 1) = 3; // the middle: blue
	const CArray2D<bool> explored = AllExplored(5, 3);
	const CArray2D<uint32_t> picture = NUI::MakeTerrainPicture(tiles, &explored);
	ASSERT_EQ(picture.GetSizeX(), 5);
	ASSERT_EQ(picture.GetSizeY(), 3);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 5; ++x)
		{
			uint32_t expected = BLACK; // kind 9 elsewhere
			if (x == 4 && y == 0)
				expected = 0xFF0000C8u;
			else if (x == 0 && y == 2)
				expected = 0xFFC83200u;
			else if (x == 2 && y == 1)
				expected = BLUE;
			EXPECT_EQ(picture.Get(x, 2 - y), expected) << "tile " << x << ", " << y;
		}
}

// Unexplored tiles are black, explored ones full, and tiles on the border
// of the explored area (against their left, lower-row or diagonal
// neighbour) half as bright; row 0 and column 0 have no such border.
TEST(MinimapPicture, FogDarkensUnexploredTilesAndHalvesTheBorder)
{
	NUI::SMinimapTiles tiles;
	tiles.SetSize(4, 2);
	tiles.kinds.FillEvery(1);
	CArray2D<bool> explored(4, 2);
	explored.FillEvery(false);
	explored.Get(0, 0) = explored.Get(1, 0) = true;
	explored.Get(0, 1) = explored.Get(1, 1) = true;
	const CArray2D<uint32_t> picture = NUI::MakeTerrainPicture(tiles, &explored);
	const uint32_t half = 0xFF006400u;
	// Picture row 1 is tile row 0, row 0 tile row 1.
	const uint32_t expected[2][4] = {{GRASS, GRASS, half, BLACK}, {GRASS, GRASS, BLACK, BLACK}};
	for (int row = 0; row < 2; ++row)
		for (int column = 0; column < 4; ++column)
			EXPECT_EQ(picture.Get(column, row), expected[row][column]) << column << ", " << row;
	// Without an explored map every tile is dark.
	EXPECT_EQ(NUI::MakeTerrainPicture(tiles, nullptr).Get(1, 1), BLACK);
	// An explored map of another size counts the tiles outside it unexplored.
	const CArray2D<bool> small = AllExplored(1, 1);
	EXPECT_EQ(NUI::MakeTerrainPicture(tiles, &small).Get(0, 1), GRASS);
	EXPECT_EQ(NUI::MakeTerrainPicture(tiles, &small).Get(3, 1), BLACK);
}

TEST(MinimapPicture, FrameSpansTwentyOneTilesKeptInsideTheMap)
{
	const struct
	{
		int32_t n;
		float camera;
		int32_t first, last;
	} cases[] = {{72, 3, 0, 20}, {72, 40, 30, 50}, {72, 70, 51, 71}, {72, 36, 26, 46}, {72, 35, 25, 45}, {12, 3, 0, 20}, {12, 8, -9, 11}};
	for (const auto &test : cases)
	{
		int32_t first = -100, last = -100;
		NUI::GetFrameSpan(test.n, test.camera, &first, &last);
		EXPECT_EQ(first, test.first) << test.n << " tiles, camera " << test.camera;
		EXPECT_EQ(last, test.last) << test.n << " tiles, camera " << test.camera;
	}
}

TEST(MinimapPicture, CameraFrameOnTheLayerRows)
{
	// The camera at tile (3, 40) of a 72-tile map: columns 0 to 20, tile rows
	// 30 to 50, that is picture rows 21 to 41.
	const CArray2D<uint32_t> frame = NUI::MakeCameraFrame(72, 72, 3, 40);
	int marked = 0;
	for (int row = 0; row < 72; ++row)
		for (int column = 0; column < 72; ++column)
		{
			const bool border = ((row == 21 || row == 41) && column <= 20) || ((column == 0 || column == 20) && row >= 21 && row <= 41);
			EXPECT_EQ(frame.Get(column, row), border ? NUI::MINIMAP_FRAME_COLOUR : 0u) << column << ", " << row;
			marked += frame.Get(column, row) != 0 ? 1 : 0;
		}
	EXPECT_EQ(marked, 80);
	// A map 40 wide and 12 high: the rows are found from the height and
	// only the part of the square on the map is drawn.
	const CArray2D<uint32_t> flat = NUI::MakeCameraFrame(40, 12, 30, 2);
	ASSERT_EQ(flat.GetSizeX(), 40);
	ASSERT_EQ(flat.GetSizeY(), 12);
	// Columns 19 to 39; tile rows 0 to 20 of which 0 to 11 lie on the map:
	// the bottom edge is picture row 11, the top edge is off the map.
	for (int column = 0; column < 40; ++column)
		EXPECT_EQ(flat.Get(column, 11), column >= 19 ? NUI::MINIMAP_FRAME_COLOUR : 0u) << column;
	for (int row = 0; row < 12; ++row)
	{
		EXPECT_EQ(flat.Get(19, row), NUI::MINIMAP_FRAME_COLOUR) << row;
		EXPECT_EQ(flat.Get(39, row), NUI::MINIMAP_FRAME_COLOUR) << row;
		EXPECT_EQ(flat.Get(25, row), row == 11 ? NUI::MINIMAP_FRAME_COLOUR : 0u) << row;
	}
}

TEST(MinimapPicture, SquarePointsToWorldPositions)
{
	CVec2 world;
	// 32 right of and 36 below the window's corner of a 72-tile map.
	ASSERT_TRUE(NUI::WindowPointToWorld(CVec2(32, 36), 72, 72, &world));
	EXPECT_FLOAT_EQ(world.x, 31.5f);
	EXPECT_FLOAT_EQ(world.y, 108.0f);
	const int32_t packed = NUI::PackWorldPosition(world);
	EXPECT_EQ(NInput::GetPackedMouseX(packed), 32);
	EXPECT_EQ(NInput::GetPackedMouseY(packed), 108);
	EXPECT_EQ(packed & 0x40000000, 0x40000000);
	// The square's edges are on it; past them nothing is.
	EXPECT_TRUE(NUI::WindowPointToWorld(CVec2(132, 4), 72, 72, &world));
	EXPECT_FALSE(NUI::WindowPointToWorld(CVec2(132.5f, 4), 72, 72, &world));
	EXPECT_FALSE(NUI::WindowPointToWorld(CVec2(3.5f, 40), 72, 72, &world));
	EXPECT_FALSE(NUI::WindowPointToWorld(CVec2(40, 132.5f), 72, 72, &world));
	EXPECT_FALSE(NUI::WindowPointToWorld(CVec2(NAN, 40), 72, 72, &world));
	// A map 64 wide and 32 high: the square spans both sides whole.
	ASSERT_TRUE(NUI::WindowPointToWorld(CVec2(132, 4), 64, 32, &world));
	EXPECT_FLOAT_EQ(world.x, 128.0f);
	EXPECT_FLOAT_EQ(world.y, 64.0f);
	ASSERT_TRUE(NUI::WindowPointToWorld(CVec2(68, 68), 64, 32, &world));
	EXPECT_FLOAT_EQ(world.x, 64.0f);
	EXPECT_FLOAT_EQ(world.y, 32.0f);
	// Halves go to the even neighbour.
	EXPECT_EQ(NInput::GetPackedMouseX(NUI::PackWorldPosition(CVec2(30.5f, 0))), 30);
	EXPECT_EQ(NInput::GetPackedMouseX(NUI::PackWorldPosition(CVec2(31.5f, 0))), 32);
}
