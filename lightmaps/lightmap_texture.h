#pragma once
// One baked atlas image as a device texture, built on first use (and again
// when the device lost it). The debug variable gfx_lm_chess shows a
// chessboard instead of every lightmap.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/nstl/array2d.h"

namespace NGScene
{
class CLightmapTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CLightmapTexture);

public:
	CLightmapTexture();
	explicit CLightmapTexture(const CArray2D<uint32_t> &image) : image(image) {}
	const CArray2D<uint32_t> &GetImage() const { return image; }

	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CArray2D<uint32_t> image;
};

// The texel the texture gets for an image texel at (x, y): opaque, or the
// chessboard when gfx_lm_chess is on.
uint32_t GetUploadedLightmapTexel(uint32_t texel, int32_t x, int32_t y);
// Whether gfx_lm_chess is on.
bool IsLightmapChessOn();
} // namespace NGScene
