/*
 * Fills the lower levels of a texture by halving the level above, working in 32-bit ARGB whatever
 * the texture's format. ReadLevelAsARGB turns stored rows into an ARGB level, and FillLowerLevels
 * takes such a level, halves it once per step and writes each result back in the texture's own
 * format. Four uncompressed formats are handled; others are refused before anything is read or
 * written.
 */
#include "scene/textures/page_levels.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "scene/textures/dds_texture.h"

namespace NGScene
{
namespace
{
// A channel of n bits widened to 8 by repeating its high bits.
uint32_t Widen(uint32_t value, int bits)
{
	switch (bits)
	{
	case 1: return value != 0 ? 255u : 0u;
	case 4: return value * 17u;
	// The five bits 10000 become 128 | 4 = 132, and 31 becomes 255, so full intensity stays full.
	case 5: return (value << 3) | (value >> 2);
	case 6: return (value << 2) | (value >> 4);
	default: return value;
	}
}

uint32_t ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

uint32_t Read16(uint16_t v, int32_t format)
{
	switch (format)
	{
	case DDS_A4R4G4B4: return ARGB(Widen(v >> 12, 4), Widen((v >> 8) & 15, 4), Widen((v >> 4) & 15, 4), Widen(v & 15, 4));
	case DDS_A1R5G5B5: return ARGB(Widen(v >> 15, 1), Widen((v >> 10) & 31, 5), Widen((v >> 5) & 31, 5), Widen(v & 31, 5));
	default: return ARGB(255, Widen(v >> 11, 5), Widen((v >> 5) & 63, 6), Widen(v & 31, 5));
	}
}

bool IsFilledFormat(int32_t format)
{
	return format == DDS_A8R8G8B8 || format == DDS_A4R4G4B4 || format == DDS_A1R5G5B5 || format == DDS_R5G6B5;
}

// The size of a level of the texture: of its rectangle on a page, which
// halves with the page and may come out smaller than the halved image.
void GetLevelSize(NGfx::I2DBuffer *texture, int32_t level, int32_t *width, int32_t *height)
{
	// Both edges are shifted before subtracting, so the position matters as well as the width:
	// columns 4 to 7 give 3 - 2 = 1 at level 1, 5 to 8 give 4 - 2 = 2, and 4 to 5 give 0.
	if (auto *placed = dynamic_cast<NGfx::CTexture *>(texture))
	{
		*width = (placed->GetX1() >> level) - (placed->GetX0() >> level);
		*height = (placed->GetY1() >> level) - (placed->GetY0() >> level);
		return;
	}
	*width = std::max(texture->GetWidth() >> level, 1);
	*height = std::max(texture->GetHeight() >> level, 1);
}

void WriteLevel(NGfx::I2DBufferLock *lock, int32_t format, const SARGBLevel &level, int32_t width, int32_t height)
{
	uint8_t *to = static_cast<uint8_t *>(lock->GetData());
	const int32_t texelBytes = format == DDS_A8R8G8B8 ? 4 : 2;
	// The rectangle and the halved image can differ by rounding, so only the part they share is
	// written.
	width = std::min(width, level.width);
	height = std::min(height, level.height);
	if (to == nullptr || lock->GetPitch() < width * texelBytes)
		return;
	for (int32_t y = 0; y < height; ++y)
	{
		uint8_t *row = to + size_t(y) * size_t(lock->GetPitch());
		const uint32_t *from = level.texels.data() + size_t(y) * size_t(level.width);
		if (format == DDS_A8R8G8B8)
		{
			memcpy(row, from, size_t(width) * 4);
			continue;
		}
		for (int32_t x = 0; x < width; ++x)
		{
			uint8_t bgra[4];
			memcpy(bgra, &from[x], 4);
			const uint16_t texel = ConvertPixelTo16Bit(bgra, format);
			memcpy(row + size_t(x) * 2, &texel, 2);
		}
	}
}
} // namespace

// Averages each 2 x 2 group, or each pair once one side is down to 1. An odd side loses its last
// row or column: width 5 gives 2, from columns 0 to 3.
SARGBLevel HalveARGBLevel(const SARGBLevel &level)
{
	SARGBLevel half;
	half.width = std::max(level.width / 2, 1);
	half.height = std::max(level.height / 2, 1);
	half.texels.resize(size_t(half.width) * size_t(half.height));
	// Too few texels for the stated size gives a level of zeros instead of reading past the end.
	if (level.width < 1 || level.height < 1 || level.texels.size() < size_t(level.width) * size_t(level.height))
		return half;
	const int32_t stepX = level.width > 1 ? 2 : 1;
	const int32_t stepY = level.height > 1 ? 2 : 1;
	const uint32_t count = uint32_t(stepX * stepY);
	for (int32_t y = 0; y < half.height; ++y)
		for (int32_t x = 0; x < half.width; ++x)
		{
			uint32_t sums[4] = {0, 0, 0, 0};
			for (int32_t dy = 0; dy < stepY; ++dy)
				for (int32_t dx = 0; dx < stepX; ++dx)
				{
					const uint32_t texel = level.texels[size_t(y * stepY + dy) * size_t(level.width) + size_t(x * stepX + dx)];
					for (int c = 0; c < 4; ++c)
						sums[c] += (texel >> (8 * c)) & 255;
				}
			uint32_t mean = 0;
			// Adding half the count rounds to nearest: a sum of 7 over 4 texels gives (7 + 2) / 4
			// = 2.
			for (int c = 0; c < 4; ++c)
				mean |= ((sums[c] + count / 2) / count) << (8 * c);
			half.texels[size_t(y) * size_t(half.width) + size_t(x)] = mean;
		}
	return half;
}

// The pitch is in bytes and must cover a row of the given width, which is not checked here. On
// failure the level is left untouched.
bool ReadLevelAsARGB(const uint8_t *rows, int32_t pitch, int32_t format, int32_t width, int32_t height, SARGBLevel *level)
{
	if (rows == nullptr || width < 1 || height < 1 || !IsFilledFormat(format))
		return false;
	level->width = width;
	level->height = height;
	level->texels.resize(size_t(width) * size_t(height));
	for (int32_t y = 0; y < height; ++y)
	{
		const uint8_t *row = rows + size_t(y) * size_t(pitch);
		uint32_t *to = level->texels.data() + size_t(y) * size_t(width);
		if (format == DDS_A8R8G8B8)
		{
			memcpy(to, row, size_t(width) * 4);
			continue;
		}
		for (int32_t x = 0; x < width; ++x)
		{
			uint16_t texel;
			// Copied bytewise, so the rows need no 16-bit alignment.
			memcpy(&texel, row + size_t(x) * 2, 2);
			to[x] = Read16(texel, format);
		}
	}
	return true;
}

// Expects last to hold the image of level first - 1. It is taken by value, so the caller's image
// is not changed, and the return value counts the levels really written.
int32_t FillLowerLevels(NGfx::I2DBuffer *texture, int32_t first, SARGBLevel last)
{
	if (texture == nullptr || first < 1 || !IsFilledFormat(texture->GetFormat()))
		return 0;
	const int32_t format = texture->GetFormat();
	int32_t written = 0;
	for (int32_t level = first; level < texture->GetLevels(); ++level)
	{
		// Halved before the lock is tried, so that a level that cannot be locked is passed over
		// without putting the later ones out of step.
		last = HalveARGBLevel(last);
		int32_t width = 0, height = 0;
		GetLevelSize(texture, level, &width, &height);
		// A page rectangle that has shrunk to nothing ends the work; the levels below it are not
		// tried.
		if (width < 1 || height < 1)
			break;
		std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(level, NGfx::LOCK_WRITE));
		if (!lock)
			continue;
		WriteLevel(lock.get(), format, last, width, height);
		++written;
	}
	return written;
}
} // namespace NGScene
