/*
 * Expands S3TC blocks into tightly packed RGBA rows. DecodeBlocks walks the grid of 4x4 blocks,
 * has DecodeBlock fill a 16-texel scratch array for each, and copies out the texels that lie
 * inside the image. Colours come from a four-entry palette built per block; for the 16-byte
 * formats the alpha is then overwritten from the block's first eight bytes.
 */
#include "platform/gfxdevice/gfx_block_decode.h"

#include <algorithm>
#include <cstring>

#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice
{
namespace
{
uint16_t Word(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// The four colours of a colour block, RGBA.
void BlockColours(const uint8_t *block, bool threeColourMode, uint8_t colours[4][4])
{
	const uint16_t words[2] = {Word(block), Word(block + 2)};
	for (int i = 0; i < 2; ++i)
	{
		// Repeating the high bits maps the full range exactly: 31 becomes 248 | 7 = 255, and 0
		// stays 0.
		const uint32_t r = (words[i] >> 11) & 31, g = (words[i] >> 5) & 63, b = words[i] & 31;
		colours[i][0] = uint8_t((r << 3) | (r >> 2));
		colours[i][1] = uint8_t((g << 2) | (g >> 4));
		colours[i][2] = uint8_t((b << 3) | (b >> 2));
		colours[i][3] = 255;
	}
	// The order of the two raw words selects the mode, equal words included; the 16-byte formats
	// ignore that order.
	const bool three = threeColourMode && words[0] <= words[1];
	for (int c = 0; c < 3; ++c)
	{
		const uint32_t a = colours[0][c], b = colours[1][c];
		colours[2][c] = uint8_t(three ? (a + b) / 2 : (2 * a + b) / 3);
		colours[3][c] = uint8_t(three ? 0 : (a + 2 * b) / 3);
	}
	colours[2][3] = 255;
	colours[3][3] = three ? 0 : 255;
}

// The 16 texels of a block in row order, RGBA.
void DecodeBlock(uint32_t format, const uint8_t *block, uint8_t texels[16][4])
{
	const uint8_t *colourBlock = format == FMT_DXT1 ? block : block + 8;
	uint8_t colours[4][4];
	BlockColours(colourBlock, format == FMT_DXT1, colours);
	const uint32_t indices = uint32_t(colourBlock[4]) | (uint32_t(colourBlock[5]) << 8) | (uint32_t(colourBlock[6]) << 16) |
		(uint32_t(colourBlock[7]) << 24);
	for (int t = 0; t < 16; ++t)
		std::memcpy(texels[t], colours[(indices >> (2 * t)) & 3], 4);
	if (format == FMT_DXT2 || format == FMT_DXT3)
	{
		for (int t = 0; t < 16; ++t)
		{
			// The low nibble belongs to the earlier texel; 10 widens to 0xAA, 170.
			const uint32_t nibble = (block[t / 2] >> (4 * (t & 1))) & 15;
			texels[t][3] = uint8_t(nibble | (nibble << 4));
		}
	}
	else if (format == FMT_DXT4 || format == FMT_DXT5)
	{
		const uint32_t a0 = block[0], a1 = block[1];
		uint8_t alphas[8] = {uint8_t(a0), uint8_t(a1)};
		// With 255 and 0 the first blend is 6 * 255 / 7 = 218.
		if (a0 > a1)
			for (uint32_t i = 1; i < 7; ++i)
				alphas[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
		else
		{
			for (uint32_t i = 1; i < 5; ++i)
				alphas[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
			alphas[6] = 0;
			alphas[7] = 255;
		}
		// Indices are three bits wide and can straddle bytes (texel 2 uses bits 6 to 8), so all 48
		// bits are joined first.
		uint64_t bits = 0;
		for (int i = 0; i < 6; ++i)
			bits |= uint64_t(block[2 + i]) << (8 * i);
		for (int t = 0; t < 16; ++t)
			texels[t][3] = alphas[(bits >> (3 * t)) & 7];
	}
}
} // namespace

bool IsDecodableBlockFormat(uint32_t format)
{
	return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 || format == FMT_DXT5;
}

void DecodeBlocks(uint32_t format, const uint8_t *blocks, uint32_t pitch, uint32_t width, uint32_t height, std::vector<uint8_t> *rgba)
{
	// Filled before the format check, so a refused format still yields a full-sized, zeroed image.
	rgba->assign(size_t(width) * height * 4, 0);
	if (!IsDecodableBlockFormat(format))
		return;
	const uint32_t blockBytes = format == FMT_DXT1 ? 8 : 16;
	uint8_t texels[16][4];
	for (uint32_t by = 0; by < (height + 3) / 4; ++by)
	{
		for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx)
		{
			DecodeBlock(format, blocks + size_t(by) * pitch + size_t(bx) * blockBytes, texels);
			// Blocks over the edge of a level smaller than 4 keep only their texels inside it.
			const uint32_t rows = std::min(4u, height - 4 * by), columns = std::min(4u, width - 4 * bx);
			for (uint32_t y = 0; y < rows; ++y)
				std::memcpy(rgba->data() + (size_t(4 * by + y) * width + 4 * bx) * 4, texels[4 * y], size_t(columns) * 4);
		}
	}
}
} // namespace NGfxDevice
