#pragma once
// The lower levels of a texture on a shared page. A rectangle of a page has
// as many levels as the page; a file that brings fewer levels (one, often)
// would leave the rest of its rectangle as the texture placed there before
// left it, or empty, and a texture drawn smaller than its size would sample
// that. So every level the file lacks is made by halving the level above it.
//
// Each made texel is the plain mean of the 2 x 2 texels above it, colour
// not weighed by alpha: the page textures are added to the frame or hold
// colour already multiplied by their opacity, and a texture whose alpha is
// 0 throughout must keep its colour in every level.
#include <cstdint>
#include <vector>

#include "gfx/texture.h"

namespace NGScene
{
// A level of 32-bit ARGB texels (blue in the lowest byte), rows from the top.
struct SARGBLevel
{
	std::vector<uint32_t> texels;
	int32_t width = 0;
	int32_t height = 0;
};

// The next level: half the size (at least 1 texel on a side), each texel
// the rounded mean of the texels above it per channel. A side of 1 stays 1
// and averages only along the other side.
SARGBLevel HalveARGBLevel(const SARGBLevel &level);

// The rows of a level of 32-bit, A4R4G4B4, A1R5G5B5 or R5G6B5 texels read
// as ARGB (narrow channels widened by repeating their high bits); false for
// any other format.
bool ReadLevelAsARGB(const uint8_t *rows, int32_t pitch, int32_t format, int32_t width, int32_t height, SARGBLevel *level);

// Writes levels first .. the texture's last by halving `last` again and
// again (`last` is the level just above `first`). Textures of a format
// other than 32-bit or 16-bit ARGB are left as they are. Answers the
// number of levels written.
int32_t FillLowerLevels(NGfx::I2DBuffer *texture, int32_t first, SARGBLevel last);
} // namespace NGScene
