/*
 * Holds a pixel grid that code can write to and shows it through a texture. CBitmap changes its
 * array and raises a flag; Recalc later copies the whole array into the texture and lowers the
 * flag. CBitmapWindow turns positions into columns and rows of a bitmap made by Create, and before
 * that call its pixel methods and Draw have no effect.
 */
#include "widgets/bitmap.h"

#include <cstring>
#include <memory>

#include "widgets/background.h"
#include "widgets/background_mutable.h"


namespace NWidgets
{
bool CBitmap::IsInside(int32_t column, int32_t row) const
{
	return column >= 0 && row >= 0 && column < nWidth && row < nHeight && pixels.IsInside(column, row);
}

void CBitmap::SetSize(int32_t width, int32_t height)
{
	nWidth = width > 0 ? width : 0;
	nHeight = height > 0 ? height : 0;
	if (pixels.GetSizeX() != nWidth || pixels.GetSizeY() != nHeight)
	{
		pixels.Clear();
		if (nWidth > 0 && nHeight > 0)
			pixels.SetSizes(nWidth, nHeight);
	}
	if (pixels.GetData() != nullptr)
		pixels.FillEvery(0);
	// Recalc keeps a live texture, so it must be dropped here for one of the new size to be made.
	pValue = nullptr;
	bChanged = 1;
}

void CBitmap::SetPixel(int32_t column, int32_t row, uint32_t colour)
{
	if (!IsInside(column, row))
		return;
	pixels.Get(column, row) = colour;
	bChanged = 1;
}

uint32_t CBitmap::GetPixel(int32_t column, int32_t row) const { return IsInside(column, row) ? pixels.Get(column, row) : 0; }

void CBitmap::Fill(uint32_t colour)
{
	if (pixels.GetData() != nullptr)
		pixels.FillEvery(colour);
}

void CBitmap::Recalc()
{
	if (!IsValid(pValue))
		pValue = NGfx::MakeTexture(
			NextPowerOfTwo(nWidth), NextPowerOfTwo(nHeight), 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_DYNAMIC, 1);
	if (!IsValid(pValue))
		return;
	std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
	if (!lock || lock->GetData() == nullptr)
		return;
	uint8_t *base = static_cast<uint8_t *>(lock->GetData());
	const int32_t width = pixels.GetSizeX();
	// Rows are copied one by one because the pitch may be wider than the 4 bytes per pixel of the
	// data.
	for (int32_t y = 0; y < pixels.GetSizeY(); ++y)
		memcpy(base + static_cast<ptrdiff_t>(y) * lock->GetPitch(), pixels[y], static_cast<size_t>(width) * 4);
	// Reached only after the copy, so a failed texture or lock leaves a raised flag up for another
	// try.
	bChanged = 0;
}

int CBitmap::Serialize(IBinSaver &saver)
{
	saver.Add(1, &pixels);
	saver.Add(2, &nWidth);
	saver.Add(3, &nHeight);
	saver.Add(4, &bChanged);
	if (saver.IsReading())
	{
		// A damaged save cannot name a size its pixels do not have.
		if (nWidth != pixels.GetSizeX() || nHeight != pixels.GetSizeY())
			SetSize(pixels.GetSizeX(), pixels.GetSizeY());
		// Needed even when the saved flag was 0, as the texture itself is not saved.
		bChanged = 1;
	}
	return 0;
}

void CBitmapWindow::Create(const CVec2 &size)
{
	if (pBitmap)
		return;
	vSize = size;
	pBitmap = new CBitmap;
	pBitmap->SetSize(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
}

void CBitmapWindow::SetPixel(const CVec2 &position, uint32_t colour)
{
	if (pBitmap)
		pBitmap->SetPixel(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y), colour);
}

uint32_t CBitmapWindow::GetPixel(const CVec2 &position) const
{
	return pBitmap ? pBitmap->GetPixel(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y)) : 0;
}

void CBitmapWindow::Fill(uint32_t colour)
{
	if (pBitmap)
		pBitmap->Fill(colour);
}

void CBitmapWindow::Draw(NUI::IUIVisitor *visitor)
{
	if (!pBitmap)
		return;
	SRectList list;
	// vSize is both the drawn size and the source size, so one pixel covers one virtual unit.
	list.Add(vPosition.x, vPosition.y, vSize.x, vSize.y, 0, 0, vSize.x, vSize.y, 0xFFFFFFFFu);
	VirtualToScreenRects(&list);
	visitor->DrawTexture(pBitmap.GetPtr(), 3, list);
}

int CBitmapWindow::Serialize(IBinSaver &saver)
{
	saver.Add(1, &pBitmap);
	saver.Add(2, &vPosition);
	saver.Add(3, &vSize);
	return 0;
}
} // namespace NWidgets
