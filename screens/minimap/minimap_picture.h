#pragma once
// What the minimap shows, as plain functions over grids: the colour of a
// tile (terrain kind, covered by an object, owner, fog of war), the terrain
// picture of a whole floor, the camera frame, and the conversion between the
// minimap's square and world positions. The map is width x height tiles;
// picture rows run from the top of the map (row 0 is tile row height - 1).
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/vectors.h"

namespace NUI
{
// The square the map is drawn in: its offset inside the window and its side,
// in virtual-screen units.
constexpr float MINIMAP_BORDER = 4;
constexpr float MINIMAP_SIDE = 128;
// Owners 1 to 8 have colours; other ids show as nobody's.
constexpr int32_t MINIMAP_MAX_OWNER = 8;
// The camera frame: a square of this many tiles each way from the camera's tile.
constexpr int32_t MINIMAP_FRAME_REACH = 10;
constexpr uint32_t MINIMAP_FRAME_COLOUR = 0xFFFFFF00u;

// What one floor holds, tile by tile, [row = tile y][column = tile x].
struct SMinimapTiles
{
	int32_t width = 0;
	int32_t height = 0;
	CArray2D<uint8_t> kinds;   // terrain kind of each tile (9: none)
	CArray2D<uint8_t> covered; // non-zero where an object stands
	CArray2D<int32_t> owners;  // owner id of the ownable object there, 0 for none

	// Sizes every grid and clears it (kinds to 9).
	void SetSize(int32_t newWidth, int32_t newHeight);
};

// Opaque colour of a free or covered tile of a terrain kind (black for kinds
// without a colour).
uint32_t GetTerrainColour(int32_t kind, bool covered);
// Opaque colour of an owner; 0 (no colour) outside 1 to 8.
uint32_t GetOwnerColour(int32_t owner);
// The colour of tile (x, y) of the explored map, shifted for the fog: black
// where unexplored, half bright on the border of the explored area.
uint32_t ApplyFog(uint32_t colour, int32_t shift);
int32_t GetFogShift(const CArray2D<bool> *explored, int32_t x, int32_t y);

// The terrain picture of a floor: width x height pixels. A null or
// differently sized explored map counts every tile outside it unexplored.
CArray2D<uint32_t> MakeTerrainPicture(const SMinimapTiles &tiles, const CArray2D<bool> *explored);

// The camera frame over a width x height map around the camera's tile:
// every pixel 0 except the frame's border, kept inside the map at its edges.
CArray2D<uint32_t> MakeCameraFrame(int32_t width, int32_t height, int32_t cameraX, int32_t cameraY);
// The frame's columns (x0, x1) or rows (y0, y1) along one side of n tiles.
void GetFrameSpan(int32_t n, float camera, int32_t *first, int32_t *last);

// A point relative to the window's top-left corner (virtual units) to the
// world position under it; false off the map's square.
bool WindowPointToWorld(const CVec2 &point, int32_t mapWidth, int32_t mapHeight, CVec2 *world);
// The world position packed as a mouse position (nearest integers, halves to even).
int32_t PackWorldPosition(const CVec2 &world);
} // namespace NUI
