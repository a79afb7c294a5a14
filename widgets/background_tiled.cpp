/*
 * Fills a rectangle with a nine-piece frame built from repeated tiles. InitByDesc clones the
 * record; SetRect writes the rectangle of each piece into that clone and turns the pieces into one
 * list of tiles, which Draw sends out. InitByDesc must come before SetRect, since without a record
 * no tiles are built.
 */
#include "widgets/background_tiled.h"

#include <algorithm>
#include <cmath>

namespace NWidgets
{
namespace
{
float Truncated(float value) { return std::trunc(value); }
// A tile edge below one unit could never advance the stepping.
float AtLeastOne(float value) { return value < 1 ? 1 : value; }
// More tiles than this in one piece come only from a damaged record (a screen
// covered in one-unit tiles is a few million); such a piece is left empty, as
// is one whose rectangle is not finite.
constexpr double maxPieceTiles = 1 << 20;
bool TileCountSound(const CTRect<float> &dst, float w, float h)
{
	if (!std::isfinite(dst.left) || !std::isfinite(dst.right) || !std::isfinite(dst.top) || !std::isfinite(dst.bottom) ||
		!std::isfinite(w) || !std::isfinite(h))
		return false;
	// The extra 1 allows for a cut tile at the end: 100 units in tiles of 32 count as 4.125
	// columns. Doubles keep the product from overflowing on huge rectangles.
	const double columns = std::max(0.0, (double(dst.right) - std::trunc(dst.left)) / w + 1);
	const double rows = std::max(0.0, (double(dst.bottom) - std::trunc(dst.top)) / h + 1);
	return columns * rows <= maxPieceTiles;
}
} // namespace

void CBackgroundTiledTexture::InitByDesc(const NDb::SUIDesc *record)
{
	CBackground::InitByDesc(record);
	pRecordCopy = nullptr;
	if (record != nullptr)
	{
		// LayOutPieces writes into the record, so a shared one must not be used. A clone of
		// another type casts to null, and SetRect then builds no tiles.
		CObj<CObjectBase> copy = record->Clone();
		pRecordCopy = dynamic_cast<NDb::SBackgroundTiledTexture *>(copy.GetPtr());
	}
}

void CBackgroundTiledTexture::SetRect(const CVec2 &position, const CVec2 &size)
{
	CBackground::SetRect(position, size);
	tiles.rects.clear();
	if (!pRecordCopy)
		return;
	LayOutPieces();
	NDb::SBackgroundTiledTexture &r = *pRecordCopy;
	for (const NDb::SBackgroundTile *piece :
		{&r.topLeft, &r.top, &r.topRight, &r.left, &r.centre, &r.right, &r.bottomLeft, &r.bottom, &r.bottomRight})
		AddPieceTiles(*piece);
}

void CBackgroundTiledTexture::LayOutPieces()
{
	NDb::SBackgroundTiledTexture &r = *pRecordCopy;
	const float l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
	// The four edge pieces alone set the border thickness; the corners' own tile sizes play no
	// part in it. With a rectangle from 0 to 100, L = 10 and R = 20, the centre runs from 10 to
	// 80. In a rectangle 20 wide it would run from 10 to 0 and get no tiles.
	const float L = r.left.tileSize.x, T = r.top.tileSize.y, R = r.right.tileSize.x, B = r.bottom.tileSize.y;
	r.topLeft.screenRect = CTRect<float>(l, t, l + L, t + T);
	r.top.screenRect = CTRect<float>(l + L, t, rt - R, t + T);
	r.topRight.screenRect = CTRect<float>(rt - R, t, rt, t + T);
	r.left.screenRect = CTRect<float>(l, t + T, l + L, b - B);
	r.centre.screenRect = CTRect<float>(l + L, t + T, rt - R, b - B);
	r.right.screenRect = CTRect<float>(rt - R, t + T, rt, b - B);
	r.bottomLeft.screenRect = CTRect<float>(l, b - B, l + L, b);
	r.bottom.screenRect = CTRect<float>(l + L, b - B, rt - R, b);
	r.bottomRight.screenRect = CTRect<float>(rt - R, b - B, rt, b);
}

void CBackgroundTiledTexture::AddPieceTiles(const NDb::SBackgroundTile &piece)
{
	// Tested before the clamp below, which would turn a zero size into one-unit tiles.
	if (piece.tileSize.x == 0 || piece.tileSize.y == 0)
		return;
	const float w = AtLeastOne(piece.tileSize.x);
	const float h = AtLeastOne(piece.tileSize.y);
	const CTRect<float> &src = piece.textureRect;
	const CTRect<float> &dst = piece.screenRect;
	if (!TileCountSound(dst, w, h))
		return;
	// Far from the origin a float step of one unit is lost: stop where it no longer advances.
	for (float y = Truncated(dst.top); y < dst.bottom && y + h > y; y = Truncated(y + h))
	{
		float rowHeight = h;
		float sourceBottom = src.bottom;
		// The last row is cut together with its source: with h = 16, y = 32 and a bottom of 40, 8
		// units remain and half the source height is used.
		if (y + h > dst.bottom)
		{
			rowHeight = dst.bottom - y;
			sourceBottom = src.top + (src.bottom - src.top) * (rowHeight / h);
		}
		for (float x = Truncated(dst.left); x < dst.right && x + w > x; x = Truncated(x + w))
		{
			float tileWidth = w;
			float sourceRight = src.right;
			if (x + w > dst.right)
			{
				tileWidth = dst.right - x;
				sourceRight = src.left + (src.right - src.left) * (tileWidth / w);
			}
			tiles.Add(x, y, tileWidth, rowHeight, src.left, src.top, sourceRight, sourceBottom, pRecordCopy->colour);
		}
	}
}

void CBackgroundTiledTexture::Draw(NUI::IUIVisitor *visitor)
{
	if (tiles.rects.empty())
		return;
	// The kept tiles stay in virtual units; converted in place, they would be converted again at
	// the next draw.
	SRectList copy = tiles;
	VirtualToScreenRects(&copy);
	visitor->DrawElement(pRecordCopy ? pRecordCopy->texture.GetPtr() : nullptr, 3, copy);
}

int CBackgroundTiledTexture::Serialize(IBinSaver &saver)
{
	saver.Add(1, &pRecordCopy);
	saver.Add(2, &tiles);
	if (saver.StartChunk(11, 1))
	{
		SerializeRect(saver);
		saver.FinishChunk();
	}
	return 0;
}
} // namespace NWidgets
