#pragma once
// Road auto-tiling: every road tile of a layer's mask gets a code from its
// four neighbours; fixed patterns of neighbouring codes are then merged
// into larger pieces (1 x 2, 2 x 1 and 2 x 2 tiles); straight pieces take
// one of three look-alike variants from a fixed sequence. Each code names a
// cell block of the road texture atlas (8 x 8 cells).
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"

namespace NRender
{
// One placed road piece: its code and the tile of its anchor (its first
// column and row). Twelve bytes, also in saved games.
struct SRoadTile
{
	int32_t code = 0;
	int32_t x = 0;
	int32_t y = 0;

	friend bool operator==(const SRoadTile &a, const SRoadTile &b) { return a.code == b.code && a.x == b.x && a.y == b.y; }
};
static_assert(sizeof(SRoadTile) == 12, "road pieces are saved as 12 bytes");

// Where a code's piece lies in the atlas (column and row of its first
// cell) and how many tiles it covers.
struct SRoadAtlasEntry
{
	int32_t column = 0;
	int32_t row = 0;
	int32_t width = 0;
	int32_t height = 0;
};
constexpr int ROAD_CODE_COUNT = 37;
// The entry of a code; code 0 and codes beyond the table cover nothing.
SRoadAtlasEntry GetRoadAtlasEntry(int32_t code);

// The code of a lone road tile from its neighbours (1 where the tile to the
// west, north, east or south carries a road).
int32_t GetRoadNeighbourCode(int west, int north, int east, int south);

// Appends the classified pieces of the whole mask (indexed [row][column],
// non-zero for road) to output.
void ClassifyRoadTiles(nstl::vector<SRoadTile> *output, const CArray2D<uint8_t> &mask);
} // namespace NRender
