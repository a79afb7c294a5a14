#pragma once
// A texture node over a stored picture: the picture goes into the top-left
// corner of a texture of the next powers of two, in colour or as a darkened
// grey (half the weighted sum 0.3086 R + 0.6094 G + 0.082 B), each channel
// scaled by its multiplier and alpha set to the alpha multiplier. Made when
// a reader finds no texture (after a load, too); never on its own.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/array2d.h"

namespace NGScene
{
class CScreenshotTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_BASIC_METHODS(CScreenshotTexture);

public:
	enum EMode : int32_t
	{
		MODE_COLOUR = 0,
		MODE_GREY = 1,
	};
	CScreenshotTexture() = default;
	// picture: pixels with blue in the lowest byte, then green, red, alpha.
	CScreenshotTexture(const CArray2D<uint32_t> &picture, int32_t mode, const CVec4 &multipliers);

	bool NeedUpdate() override { return false; }
	void Recalc() override;
	int32_t GetMode() const { return mode; }
	const CVec4 &GetMultipliers() const { return multipliers; }
	const CArray2D<uint32_t> &GetPicture() const { return picture; }
	// 2 mode, 3 multipliers, 4 picture.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t mode = MODE_COLOUR;
	CVec4 multipliers{1, 1, 1, 1};
	CArray2D<uint32_t> picture;
};

// One texel of the texture from one pixel of the picture; other modes give nothing (false).
bool ConvertScreenshotPixel(uint32_t pixel, int32_t mode, const CVec4 &multipliers, uint32_t *texel);
} // namespace NGScene
