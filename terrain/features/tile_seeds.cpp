/*
 * Keeps one process-wide grid of random seeds, drawn so that the variants of neighbouring tiles
 * differ where possible. EnsureTileSeeds grows the grid through MakeTileSeeds, and GetTileSeed
 * reads it. Filling draws from the shared generator, so the generator's state at that moment
 * decides the seeds.
 */
#include "terrain/features/tile_seeds.h"

#include <algorithm>

#include "misc/geometry_random.h"
#include "misc/nstl/array2d.h"

namespace NRender
{
namespace
{
CArray2D<int32_t> &Seeds()
{
	static CArray2D<int32_t> seeds;
	return seeds;
}

// The variant the seed's first draw picks: 1, 2 or 3.
int FirstVariant(int32_t seed)
{
	// The trial reseeds the shared generator, so its state is put back; otherwise the next draw in
	// MakeTileSeeds would follow from the candidate just tested.
	const uint32_t kept = GetRandomLCGSeed();
	SeedRandomLCG(uint32_t(seed));
	const int variant = RandomLCG() % 3 + 1;
	SeedRandomLCG(kept);
	return variant;
}
} // namespace

void MakeTileSeeds(int32_t rows, int32_t columns)
{
	CArray2D<int32_t> &seeds = Seeds();
	if (seeds.GetSizeX() == columns && seeds.GetSizeY() == rows)
		return;
	seeds.SetSizes(columns, rows);
	if (columns <= 0 || rows <= 0)
		return;
	// The variants only serve the acceptance test.
	CArray2D<int> variants(columns, rows);
	for (int y = 0; y < rows; ++y)
		for (int x = 0; x < columns; ++x)
		{
			int32_t seed = 0;
			int variant = 0;
			for (int attempt = 0; attempt < 1000; ++attempt)
			{
				seed = RandomLCG() % 1000001;
				variant = FirstVariant(seed);
				// Tiles in the first row or column take their first draw. Elsewhere, the last draw
				// stays if all attempts clash.
				if (y == 0 || x == 0 || (variant != variants[y][x - 1] && variant != variants[y - 1][x]))
					break;
			}
			seeds[y][x] = seed;
			variants[y][x] = variant;
		}
}

void EnsureTileSeeds(int32_t rows, int32_t columns)
{
	const CArray2D<int32_t> &seeds = Seeds();
	if (seeds.GetSizeX() > 0 && seeds.GetSizeX() >= columns && seeds.GetSizeY() >= rows)
		return;
	// Neither side shrinks: a 16 x 64 grid asked for 32 x 32 becomes 32 x 64, with all seeds
	// redrawn.
	MakeTileSeeds(std::max(rows, seeds.GetSizeY()), std::max(columns, seeds.GetSizeX()));
}

bool HasTileSeeds() { return Seeds().GetSizeX() > 0 && Seeds().GetSizeY() > 0; }

int32_t GetTileSeed(int32_t x, int32_t y)
{
	const CArray2D<int32_t> &seeds = Seeds();
	if (seeds.GetSizeX() == 0 || seeds.GetSizeY() == 0)
		return 0;
	return seeds[std::clamp(y, 0, seeds.GetSizeY() - 1)][std::clamp(x, 0, seeds.GetSizeX() - 1)];
}
} // namespace NRender
