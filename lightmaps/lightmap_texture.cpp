/*
 * Keeps a baked image and, in Recalc, uploads it to a device texture with one level, passing each
 * texel through the function that makes it opaque or swaps in the chessboard.
 */
#include "lightmaps/lightmap_texture.h"

#include <memory>

#include "console/console_registry.h"
#include "fileio/bin_saver.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x201183c0, NGScene::CLightmapTexture)

namespace NGScene
{
namespace
{
// Read at upload time, so a texture already built keeps its look until its next Recalc.
bool chess = false;

struct SChessRegistration
{
	SChessRegistration() { NGlobal::RegisterVar("gfx_lm_chess", &NGlobal::FloatIsOne, &chess, NGlobal::CValue(0), NGlobal::STORE_NONE); }
};
SChessRegistration chessRegistration;

constexpr uint32_t OPAQUE = 0xFF000000u;
} // namespace

bool IsLightmapChessOn() { return chess; }

uint32_t GetUploadedLightmapTexel(uint32_t texel, int32_t x, int32_t y)
{
	// Direct neighbours differ in the lowest bit of x ^ y: (2, 3) is white, (2, 2) black.
	if (chess)
		return ((x ^ y) & 1) != 0 ? 0xFFFFFFFFu : OPAQUE;
	return texel | OPAQUE;
}

CLightmapTexture::CLightmapTexture()
{
	image.SetSizes(1, 1);
	image[0][0] = 0;
}

void CLightmapTexture::Recalc()
{
	const int32_t width = image.GetSizeX();
	const int32_t height = image.GetSizeY();
	if (width <= 0 || height <= 0)
	{
		pValue = nullptr;
		return;
	}
	pValue = NGfx::MakeTexture(width, height, 1, NGfx::TFK_A8R8G8B8, 0, 0);
	if (!IsValid(pValue))
		return;
	NGfx::CTextureLock lock(pValue.GetPtr(), 0, NGfx::LOCK_WRITE);
	if (lock.GetData() == nullptr || lock.GetRowCount() < height)
		return;
	for (int32_t y = 0; y < height; ++y)
	{
		uint32_t *row = lock.GetRow<uint32_t>(y);
		for (int32_t x = 0; x < width; ++x)
			row[x] = GetUploadedLightmapTexel(image[y][x], x, y);
	}
}

int CLightmapTexture::Serialize(IBinSaver &saver)
{
	// Only the image is saved; the texture can be rebuilt from it.
	saver.Add(2, &image);
	return 0;
}
} // namespace NGScene
