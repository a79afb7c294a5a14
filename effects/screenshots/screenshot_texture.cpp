/*
 * Builds a managed texture from a stored picture when the node is recalculated. Recalc checks the
 * size, makes a texture with power-of-two sides, and fills it through ConvertScreenshotPixel while
 * holding a write lock. Only the mode, multipliers and picture are saved, so a loaded node has to
 * build its texture again.
 */
#include "effects/screenshots/screenshot_texture.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0xB2030101, NGScene::CScreenshotTexture)
DEFINE_REGISTRATION_UNIT(EffectsScreenshots)

namespace NGScene
{
namespace
{
// Pictures come from saved games: a side beyond this is refused.
constexpr int MAX_SIDE = 8192;

// Gives 128 for 100 and leaves 64 as it is. Recalc's limit on the sides keeps the shift far from
// overflow.
int NextPowerOfTwo(int value)
{
	if (value <= 0)
		return 0;
	int result = 1;
	while (result < value)
		result <<= 1;
	return result;
}

// Rounded half away from zero and kept within a byte: a multiplier above 1
// saturates instead of wrapping round to a dark value.
uint32_t ToByte(float value) { return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }
} // namespace

// Writes the texel only on success; for an unknown mode the caller's value stays as it was.
bool ConvertScreenshotPixel(uint32_t pixel, int32_t mode, const CVec4 &multipliers, uint32_t *texel)
{
	// The pixel's own alpha is not read, as the texel's alpha comes from multipliers.w alone.
	float red = static_cast<float>((pixel >> 16) & 0xFF), green = static_cast<float>((pixel >> 8) & 0xFF), blue = static_cast<float>(pixel & 0xFF);
	if (mode == CScreenshotTexture::MODE_GREY)
	{
		// The grey is rounded before the multipliers apply: white gives 127.5, so 128, and a red
		// multiplier of 0.9 then gives 115.
		const float grey = static_cast<float>(ToByte(0.5f * (0.3086f * red + 0.6094f * green + 0.082f * blue)));
		red = green = blue = grey;
	}
	else if (mode != CScreenshotTexture::MODE_COLOUR)
		return false;
	*texel = ToByte(multipliers.w * 255.0f) << 24 | ToByte(red * multipliers.x) << 16 | ToByte(green * multipliers.y) << 8 |
		ToByte(blue * multipliers.z);
	return true;
}

CScreenshotTexture::CScreenshotTexture(const CArray2D<uint32_t> &picture, int32_t mode, const CVec4 &multipliers)
	: mode(mode), multipliers(multipliers), picture(picture)
{
}

void CScreenshotTexture::Recalc()
{
	const int width = picture.GetSizeX(), height = picture.GetSizeY();
	// Leaving here keeps both the old value and the version, so readers see no change.
	if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE)
		return;
	CObj<NGfx::CTexture> texture =
		NGfx::MakeTexture(NextPowerOfTwo(width), NextPowerOfTwo(height), 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 0);
	if (!IsValid(texture))
		return;
	pValue = texture;
	{
		NGfx::CTextureLock lock(texture, 0, NGfx::LOCK_WRITE);
		if (lock.GetData())
		{
			// Copies no more than both the picture and the locked area hold; texels beyond the
			// picture are not written.
			const int rows = std::min(height, lock.GetRowCount()), columns = std::min(width, lock.GetWidth());
			for (int y = 0; y < rows; ++y)
			{
				uint32_t *row = lock.GetRow<uint32_t>(y);
				for (int x = 0; x < columns; ++x)
					ConvertScreenshotPixel(picture[y][x], mode, multipliers, &row[x]);
			}
		}
	}
	// Raised after the lock's scope has ended, so the new version stands for a filled texture.
	IncrementVersion();
}

int CScreenshotTexture::Serialize(IBinSaver &saver)
{
	// These numbers identify the fields in saved games, so changing one breaks reading of existing
	// saves.
	saver.Add(2, &mode);
	saver.Add(3, &multipliers);
	saver.Add(4, &picture);
	return 0;
}
} // namespace NGScene
