/*
 * Splits a box into tiles of at most 32 by 32 units and passes the whole set to a visitor once for
 * each of two textures. The corners of the box are limited first, because the tile counts follow
 * from them. The edges and corners of the frame lie one cell outside the box, so the drawn area is
 * larger than the rectangle passed in.
 */
#include "screens/boxes/box_frame.h"

#include <cmath>

#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"

namespace NUI
{
namespace
{
constexpr float CELL = 32;

// Source and destination sizes are equal, so a cut tile shows the left or top part of its cell
// instead of a squeezed one.
void AddTile(nstl::vector<SBoxFrameTile> *tiles, float x, float y, float w, float h, float srcX, float srcY)
{
	tiles->push_back(SBoxFrameTile{x, y, w, h, srcX, srcY, w, h});
}

// A box is never larger than the screen it is drawn on: a text measured from
// damaged data (a font's metrics, a saved window) must not make the frame
// count its tiles by the billion.
void FitToScreen(float *low, float *high, float screen)
{
	// The negated comparisons are also true for NaN, which a plain "less than" test would let
	// through. The low end has to be settled first, since the high end is limited against it.
	if (!(*low >= -screen))
		*low = -screen;
	if (!(*low <= screen))
		*low = screen;
	if (!(*high >= *low))
		*high = *low;
	if (!(*high <= *low + screen))
		*high = *low + screen;
}
} // namespace

nstl::vector<SBoxFrameTile> MakeBoxFrameTiles(float x1, float y1, float x2, float y2)
{
	FitToScreen(&x1, &x2, VIRTUAL_WIDTH);
	FitToScreen(&y1, &y2, VIRTUAL_HEIGHT);
	nstl::vector<SBoxFrameTile> tiles;
	// A width of 100 gives 100 / 32 + 1 = 4 columns, the last one 100 % 32 = 4 wide. A width of 64
	// gives 3 columns, the last one 0 wide.
	const int columns = static_cast<int>((x2 - x1) / CELL + 1);
	const int rows = static_cast<int>((y2 - y1) / CELL + 1);
	const float lastWidth = static_cast<float>(static_cast<int>(x2 - x1) % static_cast<int>(CELL));
	const float lastHeight = static_cast<float>(static_cast<int>(y2 - y1) % static_cast<int>(CELL));
	auto columnWidth = [&](int i) { return i == columns - 1 ? lastWidth : CELL; };
	auto rowHeight = [&](int j) { return j == rows - 1 ? lastHeight : CELL; };
	for (int j = 0; j < rows; ++j)
		for (int i = 0; i < columns; ++i)
			AddTile(&tiles, x1 + i * CELL, y1 + j * CELL, columnWidth(i), rowHeight(j), CELL, CELL);
	for (int j = 0; j < rows; ++j)
	{
		AddTile(&tiles, x1 - CELL, y1 + j * CELL, CELL, rowHeight(j), 0, CELL);
		AddTile(&tiles, x2, y1 + j * CELL, CELL, rowHeight(j), 2 * CELL, CELL);
	}
	for (int i = 0; i < columns; ++i)
	{
		AddTile(&tiles, x1 + i * CELL, y1 - CELL, columnWidth(i), CELL, CELL, 0);
		AddTile(&tiles, x1 + i * CELL, y2, columnWidth(i), CELL, CELL, 2 * CELL);
	}
	AddTile(&tiles, x1 - CELL, y1 - CELL, CELL, CELL, 0, 0);
	AddTile(&tiles, x2, y1 - CELL, CELL, CELL, 2 * CELL, 0);
	AddTile(&tiles, x1 - CELL, y2, CELL, CELL, 0, 2 * CELL);
	AddTile(&tiles, x2, y2, CELL, CELL, 2 * CELL, 2 * CELL);
	return tiles;
}

void DrawBoxFrame(float x1, float y1, float x2, float y2, NDb::STexture *first, NDb::STexture *second,
	IUIVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	const nstl::vector<SBoxFrameTile> tiles = MakeBoxFrameTiles(x1, y1, x2, y2);
	for (NDb::STexture *texture : {first, second})
		for (const SBoxFrameTile &tile : tiles)
		{
			// Both corners are converted and the size is taken afterwards, so neighbouring tiles
			// meet at the same screen edge.
			const CTRect<float> rect = VirtualToScreenRect(CTRect<float>(tile.x, tile.y, tile.x + tile.w, tile.y + tile.h));
			SRectList list;
			list.Add(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, tile.srcX, tile.srcY,
				tile.srcX + tile.srcW, tile.srcY + tile.srcH, 0xFFFFFFFFu);
			visitor->DrawElement(texture, 3, list);
		}
}
} // namespace NUI
