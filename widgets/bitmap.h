#pragma once
// A grid of 32-bit ARGB pixels that is also a texture node, and a drawable
// that shows one at a position. Writes outside the grid are ignored.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/array2d.h"
#include "misc/vectors.h"
#include "ui/window_interfaces.h"

namespace NWidgets
{
class CBitmap : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_BASIC_METHODS(CBitmap);

public:
	static constexpr uint32_t CLASS_ID = 0x170A6B80;

	// Every pixel 0; the texture is made again.
	void SetSize(int32_t width, int32_t height);
	void SetPixel(int32_t column, int32_t row, uint32_t colour);
	// 0 outside the bitmap.
	uint32_t GetPixel(int32_t column, int32_t row) const;
	// Does not mark the bitmap changed: the fill shows with the next change.
	void Fill(uint32_t colour);
	int32_t GetWidth() const { return nWidth; }
	int32_t GetHeight() const { return nHeight; }
	bool IsChanged() const { return bChanged != 0; }

	bool NeedUpdate() override { return bChanged != 0; }
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	bool IsInside(int32_t column, int32_t row) const;

	CArray2D<uint32_t> pixels;
	int32_t nWidth = 0;
	int32_t nHeight = 0;
	uint8_t bChanged = 0;
};

class CBitmapWindow : public CObjectBase
{
	OBJECT_BASIC_METHODS(CBitmapWindow);

public:
	static constexpr uint32_t CLASS_ID = 0x170A6B81;

	// Makes the bitmap once; later calls change nothing.
	void Create(const CVec2 &size);
	void SetPosition(const CVec2 &position) { vPosition = position; }
	// Positions give the column in x and the row in y, truncated.
	void SetPixel(const CVec2 &position, uint32_t colour);
	uint32_t GetPixel(const CVec2 &position) const;
	void Fill(uint32_t colour);
	void Draw(NUI::IUIVisitor *visitor);
	CBitmap *GetBitmap() const { return pBitmap.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<CBitmap> pBitmap;
	CVec2 vPosition;
	CVec2 vSize;
};
} // namespace NWidgets
