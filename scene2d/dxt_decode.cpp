/*
 * Unpacks S3TC blocks into ARGB pixels. Each block is decoded into a row-by-row array of 16 pixels
 * and then copied to its 4 x 4 square of the image. For 16-byte blocks the colour step runs first
 * with full alpha, and an alpha step then replaces only the top byte.
 */
#include "scene2d/dxt_decode.h"

namespace NGScene
{
namespace
{
uint32_t Expand565(uint16_t c)
{
	// The top bits are repeated in the freed low bits so that full intensity stays full: 31
	// becomes 248 | 7 = 255.
	const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
	return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t total)
{
	uint32_t out = 0;
	for (int shift = 0; shift < 24; shift += 8)
		out |= (((((a >> shift) & 255) * wa + ((b >> shift) & 255) * wb) / total) & 255) << shift;
	return out;
}

// The colour part (8 bytes): two 5:6:5 end points and 2-bit indices. The
// three-colour mode with transparent black applies only to DXT1.
void DecodeColours(const uint8_t *block, bool allowTransparent, uint32_t *pixels)
{
	const uint16_t c0 = uint16_t(block[0] | block[1] << 8);
	const uint16_t c1 = uint16_t(block[2] | block[3] << 8);
	uint32_t palette[4];
	palette[0] = Expand565(c0) | 0xFF000000u;
	palette[1] = Expand565(c1) | 0xFF000000u;
	// In DXT1 the order of the end points selects the mode: c0 > c1 gives two blends at thirds,
	// otherwise one midpoint and transparent black. Other kinds always get the thirds.
	if (c0 > c1 || !allowTransparent)
	{
		palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
		palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
	}
	else
	{
		palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
		palette[3] = 0;
	}
	const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
	for (int i = 0; i < 16; ++i)
		pixels[i] = palette[(indices >> (2 * i)) & 3];
}

void SetAlpha(uint32_t *pixel, uint32_t alpha) { *pixel = (*pixel & 0x00FFFFFFu) | (alpha << 24); }

// Explicit 4-bit alpha (DXT2, DXT3).
void DecodeExplicitAlpha(const uint8_t *block, uint32_t *pixels)
{
	for (int i = 0; i < 16; ++i)
	{
		// The low nibble comes first; times 17 spreads 0 to 15 over 0 to 255, so 8 becomes 136.
		const uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
		SetAlpha(&pixels[i], nibble * 17);
	}
}

// Interpolated alpha (DXT4, DXT5): two end points and 3-bit indices.
void DecodeInterpolatedAlpha(const uint8_t *block, uint32_t *pixels)
{
	const uint32_t a0 = block[0], a1 = block[1];
	uint32_t palette[8] = {a0, a1};
	// a0 > a1 gives six blends in sevenths (255 and 0 give 218 at index 2); otherwise there are
	// four in fifths plus fixed 0 and 255.
	if (a0 > a1)
		for (uint32_t i = 1; i < 7; ++i)
			palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
	else
	{
		for (uint32_t i = 1; i < 5; ++i)
			palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
		palette[6] = 0;
		palette[7] = 255;
	}
	// Sixteen 3-bit indices fill 48 bits and cross byte borders, so all six bytes are joined
	// first.
	uint64_t bits = 0;
	for (int i = 0; i < 6; ++i)
		bits |= uint64_t(block[2 + i]) << (8 * i);
	for (int i = 0; i < 16; ++i)
		SetAlpha(&pixels[i], palette[(bits >> (3 * i)) & 7]);
}
} // namespace

int GetDXTBlockBytes(int kind)
{
	if (kind == 1)
		return 8;
	return kind >= 2 && kind <= 5 ? 16 : 0;
}

void DecodeDXTImage(int kind, const uint8_t *blocks, int blocksX, int blocksY, CArray2D<uint32_t> *target)
{
	target->SetSizes(blocksX * 4, blocksY * 4);
	const int bytes = GetDXTBlockBytes(kind);
	if (bytes == 0)
		return;
	for (int by = 0; by < blocksY; ++by)
		for (int bx = 0; bx < blocksX; ++bx)
		{
			const uint8_t *block = blocks + (size_t(by) * size_t(blocksX) + size_t(bx)) * size_t(bytes);
			uint32_t pixels[16];
			if (kind == 1)
				DecodeColours(block, true, pixels);
			else
			{
				DecodeColours(block + 8, false, pixels);
				if (kind <= 3)
					DecodeExplicitAlpha(block, pixels);
				else
					DecodeInterpolatedAlpha(block, pixels);
			}
			for (int i = 0; i < 16; ++i)
				(*target)[by * 4 + i / 4][bx * 4 + i % 4] = pixels[i];
		}
}
} // namespace NGScene
