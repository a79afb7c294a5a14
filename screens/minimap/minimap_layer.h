#pragma once
// One picture of the minimap: a grid of ARGB pixels, one per map tile, that
// is also the texture node the minimap draws. The pixels go into the
// top-left corner of a square texture (side the next power of two) when the
// grid changed or the device lost the texture.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/array2d.h"

namespace NUI
{
class CMiniMapLayer : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_BASIC_METHODS(CMiniMapLayer);

public:
	static constexpr uint32_t CLASS_ID = 0x16148380;
	// Floors are at most this many tiles along a side; larger sizes are cut.
	static constexpr int32_t MAX_SIDE = 256;

	CMiniMapLayer() = default;

	// Width and height in tiles (a map need not be square); the pixels are
	// undefined until cleared, the texture is made again.
	void SetSize(int32_t width, int32_t height);
	void Clear();
	// Writes outside the grid are ignored.
	void SetPixel(int32_t column, int32_t row, uint32_t colour);
	uint32_t GetPixel(int32_t column, int32_t row) const;
	// Takes a whole picture of the layer's size (others are refused).
	bool SetPixels(const CArray2D<uint32_t> &picture);
	void MarkDirty() { dirty = true; }

	int32_t GetWidth() const { return width; }
	int32_t GetHeight() const { return height; }
	bool IsDirty() const { return dirty; }
	const CArray2D<uint32_t> &GetPixels() const { return pixels; }

	bool NeedUpdate() override { return dirty; }
	void Recalc() override;
	// 2 pixels, 3 width, 4 dirty, 5 height.
	int Serialize(IBinSaver &saver) override;

private:
	CArray2D<uint32_t> pixels;
	int32_t width = 0;
	int32_t height = 0;
	bool dirty = false;
};
} // namespace NUI
