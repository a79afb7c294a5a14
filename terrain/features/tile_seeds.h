#pragma once
// The per-tile seeds of the geometry random generator: one seed for every
// tile, chosen so that neighbouring tiles tend to draw different look-alike
// variants of a piece. Made once for the process, at the size the first
// terrain asks for.
#include <cstdint>

namespace NRender
{
// Fills the grid (rows x columns) unless it has these sizes already; each
// seed is redrawn (up to 1000 times) until the variant it would pick first
// differs from the tiles to its left and above.
void MakeTileSeeds(int32_t rows, int32_t columns);
// Made at least as large as rows x columns: a grid made for a smaller
// terrain is made again at the larger size.
void EnsureTileSeeds(int32_t rows, int32_t columns);
bool HasTileSeeds();
// The seed of tile (x, y), read clamped into the grid; 0 without one.
int32_t GetTileSeed(int32_t x, int32_t y);
} // namespace NRender
