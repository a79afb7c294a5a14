/*
 * Holds a picture in memory and copies it into a texture on demand. Changes to the size or the
 * whole picture set the dirty flag, NeedUpdate reports it, and Recalc clears it and uploads the
 * pixels. The texture can be dropped at any time, because the pixel grid is enough to make it
 * again.
 */
#include "screens/minimap/minimap_layer.h"

#include <algorithm>
#include <cstring>

#include "fileio/bin_saver.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NUI::CMiniMapLayer::CLASS_ID, NUI::CMiniMapLayer)

namespace NUI
{
namespace
{
// Gives 128 for 100, 128 for 128 and 1 for 0. Callers pass sides of at most 256, far from where
// the shift would overflow.
int32_t PowerOfTwoAtLeast(int32_t value)
{
	int32_t result = 1;
	while (result < value)
		result <<= 1;
	return result;
}

int32_t ClampSide(int32_t side) { return std::clamp(side, 0, CMiniMapLayer::MAX_SIDE); }
} // namespace

void CMiniMapLayer::SetSize(int32_t newWidth, int32_t newHeight)
{
	width = ClampSide(newWidth);
	height = ClampSide(newHeight);
	// An empty side empties both, so testing one of them is enough afterwards.
	if (width == 0 || height == 0)
		width = height = 0;
	if (pixels.GetSizeX() != width || pixels.GetSizeY() != height)
	{
		pixels.Clear();
		if (width > 0)
			pixels.SetSizes(width, height);
	}
	// The texture's side depends on the size, so the old texture cannot be kept.
	pValue = nullptr;
	dirty = true;
}

void CMiniMapLayer::Clear()
{
	if (pixels.GetData() != nullptr)
		pixels.FillEvery(0);
	dirty = true;
}

void CMiniMapLayer::SetPixel(int32_t column, int32_t row, uint32_t colour)
{
	// Single writes leave the dirty flag alone; call MarkDirty after a series of them.
	if (pixels.IsInside(column, row))
		pixels.Get(column, row) = colour;
}

uint32_t CMiniMapLayer::GetPixel(int32_t column, int32_t row) const
{
	return pixels.IsInside(column, row) ? pixels.Get(column, row) : 0;
}

bool CMiniMapLayer::SetPixels(const CArray2D<uint32_t> &picture)
{
	if (picture.GetSizeX() != width || picture.GetSizeY() != height)
		return false;
	pixels = picture;
	dirty = true;
	return true;
}

void CMiniMapLayer::Recalc()
{
	dirty = false;
	if (width <= 0 || height <= 0)
		return;
	if (!IsValid(pValue))
	{
		const int32_t side = PowerOfTwoAtLeast(std::max(width, height));
		pValue = NGfx::MakeTexture(side, side, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_DYNAMIC, 1);
	}
	if (!IsValid(pValue))
		return;
	NGfx::CTextureLock lock(pValue, 0, NGfx::LOCK_WRITE);
	if (lock.GetData() == nullptr)
		return;
	const int32_t rows = std::min(height, lock.GetRowCount());
	const int32_t columns = std::min(width, lock.GetWidth());
	// Rows are copied one by one because a texture row is usually longer than a picture row, such
	// as 128 texels for 100 pixels.
	for (int32_t row = 0; row < rows; ++row)
		memcpy(lock.GetRow<uint32_t>(row), pixels[row], static_cast<size_t>(columns) * sizeof(uint32_t));
}

int CMiniMapLayer::Serialize(IBinSaver &saver)
{
	saver.Add(2, &pixels);
	saver.Add(3, &width);
	saver.Add(4, &dirty);
	saver.Add(5, &height);
	if (saver.IsReading())
	{
		// A damaged save cannot give sizes its pixels do not have.
		if (pixels.GetSizeX() != width || pixels.GetSizeY() != height || width > MAX_SIDE || height > MAX_SIDE)
		{
			SetSize(0, 0);
			pixels.Clear();
		}
		// The texture is not part of the save, so it is made again from the loaded pixels.
		pValue = nullptr;
		dirty = true;
	}
	return 0;
}
} // namespace NUI
