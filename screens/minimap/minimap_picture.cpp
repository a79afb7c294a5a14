/*
 * Computes the minimap's pixels and converts its points, with no window or world state.
 * MakeTerrainPicture picks an owner's colour or else the terrain's for each tile, then darkens it
 * by the fog; MakeCameraFrame draws a yellow outline on a transparent picture of the same size.
 * Tile rows count upwards and picture rows downwards, so both builders and WindowPointToWorld flip
 * y and must stay in step.
 */
#include "screens/minimap/minimap_picture.h"

#include <algorithm>
#include <cmath>

#include "main/game_messages.h"

namespace NUI
{
namespace
{
// Entry 9 of the colour table is black, so a tile without terrain shows black.
constexpr uint8_t NO_TERRAIN = 9;

constexpr uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

// Free and covered colours of kinds 0 to 15.
struct STerrainColours
{
	uint32_t free;
	uint32_t covered;
};
constexpr STerrainColours TERRAIN_COLOURS[16] = {
	{Opaque(200, 200, 100), Opaque(100, 100, 50)},
	{Opaque(0, 200, 0), Opaque(0, 100, 0)},
	{Opaque(200, 200, 0), Opaque(100, 100, 0)},
	{Opaque(200, 200, 200), Opaque(100, 100, 100)},
	{Opaque(200, 50, 0), Opaque(100, 25, 0)},
	{Opaque(50, 50, 50), Opaque(25, 25, 25)},
	// Roads stay light under objects.
	{Opaque(220, 220, 220), Opaque(220, 220, 220)},
	{Opaque(220, 220, 220), Opaque(220, 220, 220)},
	{Opaque(220, 220, 220), Opaque(220, 220, 220)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
	{Opaque(0, 0, 200), Opaque(0, 0, 100)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
	{Opaque(0, 0, 0), Opaque(0, 0, 0)},
};

bool IsExplored(const CArray2D<bool> *explored, int32_t x, int32_t y)
{
	// The bounds test lets the explored map be smaller than the floor: tiles beyond it count as
	// unexplored.
	return explored != nullptr && explored->IsInside(x, y) && explored->Get(x, y);
}
} // namespace

void SMinimapTiles::SetSize(int32_t newWidth, int32_t newHeight)
{
	width = std::max(newWidth, 0);
	height = std::max(newHeight, 0);
	if (width == 0 || height == 0)
		width = height = 0;
	kinds.SetSizes(width, height);
	covered.SetSizes(width, height);
	owners.SetSizes(width, height);
	if (width == 0)
		return;
	kinds.FillEvery(NO_TERRAIN);
	covered.FillEvery(0);
	owners.FillEvery(0);
}

uint32_t GetTerrainColour(int32_t kind, bool covered)
{
	if (kind < 0 || kind >= static_cast<int32_t>(std::size(TERRAIN_COLOURS)))
		return Opaque(0, 0, 0);
	return covered ? TERRAIN_COLOURS[kind].covered : TERRAIN_COLOURS[kind].free;
}

uint32_t GetOwnerColour(int32_t owner)
{
	switch (owner)
	{
	case 1:
		return Opaque(255, 0, 0);
	case 2:
		return Opaque(0, 255, 0);
	case 3:
		return Opaque(0, 0, 255);
	default:
		// Owners 4 to 8 share one colour. The result 0 cannot be mistaken for a colour, since
		// opaque ones have their alpha bits set.
		return owner >= 4 && owner <= MINIMAP_MAX_OWNER ? Opaque(255, 0, 255) : 0;
	}
}

uint32_t ApplyFog(uint32_t colour, int32_t shift)
{
	// Channels are shifted apart so that no bits spill into the next one, and alpha stays. A red
	// of 200 becomes 100 at shift 1 and 0 at shift 8.
	const uint32_t red = ((colour >> 16) & 0xFF) >> shift;
	const uint32_t green = ((colour >> 8) & 0xFF) >> shift;
	const uint32_t blue = (colour & 0xFF) >> shift;
	return (colour & 0xFF000000u) | red << 16 | green << 8 | blue;
}

int32_t GetFogShift(const CArray2D<bool> *explored, int32_t x, int32_t y)
{
	const bool here = IsExplored(explored, x, y);
	// Only the neighbours at x - 1 and y - 1 are compared, so a border is one tile wide and can
	// fall on an unexplored tile next to an explored one. Column 0 and row 0 have no such
	// neighbours and are either full or black.
	if (x > 0 && y > 0 &&
		(here != IsExplored(explored, x - 1, y) || here != IsExplored(explored, x, y - 1) || here != IsExplored(explored, x - 1, y - 1)))
		return 1;
	return here ? 0 : 8;
}

CArray2D<uint32_t> MakeTerrainPicture(const SMinimapTiles &tiles, const CArray2D<bool> *explored)
{
	CArray2D<uint32_t> picture(tiles.width, tiles.height);
	for (int32_t y = 0; y < tiles.height; ++y)
		for (int32_t x = 0; x < tiles.width; ++x)
		{
			const uint32_t ownerColour = GetOwnerColour(tiles.owners.Get(x, y));
			const uint32_t colour = ownerColour != 0 ? ownerColour : GetTerrainColour(tiles.kinds.Get(x, y), tiles.covered.Get(x, y) != 0);
			// Tile row 0 goes to the last picture row: 127 on a map 128 high.
			picture.Get(x, tiles.height - 1 - y) = ApplyFog(colour, GetFogShift(explored, x, y));
		}
	return picture;
}

void GetFrameSpan(int32_t n, float camera, int32_t *first, int32_t *last)
{
	const float reach = static_cast<float>(MINIMAP_FRAME_REACH);
	float from = 0, to = 0;
	// Near an edge the span shifts instead of shrinking. With n = 128, camera 50 gives 40 to 60,
	// camera 5 gives 0 to 20 and camera 120 gives 107 to 127. With fewer than 21 tiles one end
	// lies off the map.
	if (static_cast<float>(n) * 0.5f > camera)
	{
		from = std::max(camera - reach, 0.0f);
		to = from + 2 * reach;
	}
	else
	{
		to = std::min(camera + reach, static_cast<float>(n - 1));
		from = to - 2 * reach;
	}
	*first = static_cast<int32_t>(from);
	*last = static_cast<int32_t>(to);
}

CArray2D<uint32_t> MakeCameraFrame(int32_t width, int32_t height, int32_t cameraX, int32_t cameraY)
{
	CArray2D<uint32_t> frame(width, height);
	if (frame.GetData() == nullptr)
		return frame;
	frame.FillEvery(0);
	int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
	GetFrameSpan(width, static_cast<float>(cameraX), &x0, &x1);
	GetFrameSpan(height, static_cast<float>(cameraY), &y0, &y1);
	// The flip swaps the ends: on a height of 128, tile rows 40 to 60 become picture rows 67 to
	// 87.
	const int32_t top = height - y1 - 1;
	const int32_t bottom = height - y0 - 1;
	// The check drops frame sides that fall off a small map, while the sides still on it are
	// drawn.
	auto mark = [&frame](int32_t column, int32_t row) {
		if (frame.IsInside(column, row))
			frame.Get(column, row) = MINIMAP_FRAME_COLOUR;
	};
	for (int32_t column = std::max(x0, 0); column <= std::min(x1, width - 1); ++column)
	{
		mark(column, top);
		mark(column, bottom);
	}
	for (int32_t row = std::max(top, 0); row <= std::min(bottom, height - 1); ++row)
	{
		mark(x0, row);
		mark(x1, row);
	}
	return frame;
}

bool WindowPointToWorld(const CVec2 &point, int32_t mapWidth, int32_t mapHeight, CVec2 *world)
{
	const CVec2 p(point.x - MINIMAP_BORDER, point.y - MINIMAP_BORDER);
	// Written as a negated test so that a NaN is refused too. Both edges of the square count as on
	// the map.
	if (!(p.x >= 0 && p.x <= MINIMAP_SIDE && p.y >= 0 && p.y <= MINIMAP_SIDE))
		return false;
	// The square spans the whole map: 2 world units a tile over 128 units.
	*world = CVec2(static_cast<float>(mapWidth) * p.x / 64, static_cast<float>(mapHeight) * (MINIMAP_SIDE - p.y) / 64);
	return true;
}

int32_t PackWorldPosition(const CVec2 &world)
{
	return NInput::PackMousePosition(static_cast<int32_t>(std::nearbyint(world.x)), static_cast<int32_t>(std::nearbyint(world.y)));
}
} // namespace NUI
