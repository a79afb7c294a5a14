/*
 * Shows an array of 32-bit pixels as a widget's background. SetPixels hands the array to a texture
 * node and marks it changed; the node's Recalc then makes a new dynamic texture and copies the
 * pixels in with full alpha. Draw passes the node to the visitor, or does nothing while no pixel
 * data is held.
 */
#include "widgets/background_mutable.h"

#include <cstring>
#include <memory>



namespace NWidgets
{
int32_t NextPowerOfTwo(int32_t value)
{
	// Doubles from 1, so 5 gives 8, 64 stays 64, and zero or less gives 1. The cap at 2^30 keeps
	// the signed shift from overflowing.
	int32_t result = 1;
	while (result < value && result < (1 << 30))
		result <<= 1;
	return result;
}

void CBackgroundMutableTexture::CTextureData::SetPixels(const CArray2D<uint32_t> &values)
{
	pixels = values;
	pValue = nullptr;
	bChanged = 1;
}

void CBackgroundMutableTexture::CTextureData::Recalc()
{
	if (pixels.GetData() == nullptr || pixels.GetSizeX() <= 0 || pixels.GetSizeY() <= 0)
	{
		pixels.SetSizes(1, 1);
		pixels.Get(0, 0) = 0;
	}
	const int32_t width = pixels.GetSizeX();
	const int32_t height = pixels.GetSizeY();
	pValue = NGfx::MakeTexture(NextPowerOfTwo(width), NextPowerOfTwo(height), 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_DYNAMIC, 1);
	// Without a live texture the flag stays set and the copy is tried again.
	if (!IsValid(pValue))
		return;
	std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
	if (!lock || lock->GetData() == nullptr)
		return;
	uint8_t *base = static_cast<uint8_t *>(lock->GetData());
	for (int32_t y = 0; y < height; ++y)
	{
		// The pitch counts bytes and may exceed width * 4, so the row address is worked out on the
		// byte pointer.
		uint32_t *row = reinterpret_cast<uint32_t *>(base + static_cast<ptrdiff_t>(y) * lock->GetPitch());
		for (int32_t x = 0; x < width; ++x)
			row[x] = pixels.Get(x, y) | 0xFF000000u;
	}
	bChanged = 0;
}

int CBackgroundMutableTexture::CTextureData::Serialize(IBinSaver &saver)
{
	saver.Add(1, &pixels);
	// The texture is not saved, so a loaded node has to build it again.
	if (saver.IsReading())
		bChanged = 1;
	return 0;
}

CBackgroundMutableTexture::CBackgroundMutableTexture() : pPixels(new CTextureData) {}

void CBackgroundMutableTexture::SetPixels(const CArray2D<uint32_t> &values)
{
	if (!IsValid(pPixels))
		pPixels = new CTextureData;
	pPixels->SetPixels(values);
}

void CBackgroundMutableTexture::Clear()
{
	if (IsValid(pPixels))
		pPixels->Clear();
}

void CBackgroundMutableTexture::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsValid(pPixels) || pPixels->GetPixels().GetData() == nullptr)
		return;
	const CArray2D<uint32_t> &pixels = pPixels->GetPixels();
	SRectList list;
	// The source size is that of the array, not of the rounded-up texture: 100 by 60 pixels in a
	// 128 by 64 texture show only those 100 by 60 texels.
	list.Add(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, static_cast<float>(pixels.GetSizeX()),
		static_cast<float>(pixels.GetSizeY()), 0xFFFFFFFFu);
	VirtualToScreenRects(&list);
	visitor->DrawTexture(pPixels.GetPtr(), 0, list);
}

int CBackgroundMutableTexture::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		SerializeRect(saver);
		saver.FinishChunk();
	}
	saver.Add(2, &pPixels);
	return 0;
}
} // namespace NWidgets
