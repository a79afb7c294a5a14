/*
 * Expands S3TC blocks into an image of 32-bit texels. DecodeDXTImage sizes and clears the image,
 * then walks the blocks row by row, decoding each into a 16-texel scratch array and copying out
 * the part that lies inside the image. The colour half fills the scratch array first; for the
 * 16-byte formats an alpha decoder then overwrites the top byte of each texel, so that order must
 * hold.
 */
#include "scene/textures/dxt_image.h"

#include <algorithm>

namespace NGScene
{
namespace
{
struct SRGB
{
	uint32_t r, g, b;
};

// The red shift needs no mask because c holds only 16 bits. For example 0xFFFF gives 31 * 8 = 248,
// 63 * 4 = 252 and 248.
SRGB Expand565(uint32_t c) { return SRGB{(c >> 11) * 8, ((c >> 5) & 63) * 4, (c & 31) * 8}; }

uint32_t Pack(uint32_t a, const SRGB &c) { return (a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

// The four colours of a colour half (8 bytes) and its 16 2-bit indices.
void DecodeColours(const uint8_t *half, uint32_t texels[16])
{
	const uint32_t c0 = uint32_t(half[0]) | (uint32_t(half[1]) << 8);
	const uint32_t c1 = uint32_t(half[2]) | (uint32_t(half[3]) << 8);
	const SRGB a = Expand565(c0);
	const SRGB b = Expand565(c1);
	uint32_t palette[4];
	palette[0] = Pack(255, a);
	palette[1] = Pack(255, b);
	// Equal endpoints take the three-colour branch too, where index 3 is transparent black.
	if (c0 > c1)
	{
		palette[2] = Pack(255, SRGB{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3});
		palette[3] = Pack(255, SRGB{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3});
	}
	else
	{
		palette[2] = Pack(255, SRGB{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2});
		palette[3] = 0;
	}
	for (int row = 0; row < 4; ++row)
	{
		const uint32_t bits = half[4 + row];
		for (int column = 0; column < 4; ++column)
			texels[row * 4 + column] = palette[(bits >> (2 * column)) & 3];
	}
}

void ReplaceAlpha(uint32_t &texel, uint32_t alpha) { texel = (texel & 0x00FFFFFFu) | (alpha << 24); }

// One 16-bit little-endian word per row, four bits per texel with the leftmost lowest. Times 17
// spreads 0..15 over 0..255 exactly: 8 gives 136, 15 gives 255.
void DecodeExplicitAlpha(const uint8_t *half, uint32_t texels[16])
{
	for (int row = 0; row < 4; ++row)
	{
		const uint32_t bits = uint32_t(half[2 * row]) | (uint32_t(half[2 * row + 1]) << 8);
		for (int column = 0; column < 4; ++column)
			ReplaceAlpha(texels[row * 4 + column], ((bits >> (4 * column)) & 15) * 17);
	}
}

void DecodeInterpolatedAlpha(const uint8_t *half, uint32_t texels[16])
{
	const uint32_t a0 = half[0];
	const uint32_t a1 = half[1];
	uint32_t palette[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
	if (a0 > a1)
	{
		// Six steps between the endpoints: with a0 = 70 and a1 = 0, index 2 gives 6 * 70 / 7 = 60
		// and index 7 gives 10.
		for (uint32_t i = 1; i <= 6; ++i)
			palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
	}
	else
	{
		for (uint32_t i = 1; i <= 4; ++i)
			palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
		palette[6] = 0;
		palette[7] = 255;
	}
	// The 16 three-bit indices take 48 bits, read as two 24-bit groups of eight texels, so each
	// group covers two rows.
	for (int group = 0; group < 2; ++group)
	{
		const uint8_t *bytes = half + 2 + 3 * group;
		const uint32_t bits = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16);
		for (int i = 0; i < 8; ++i)
			ReplaceAlpha(texels[group * 8 + i], palette[(bits >> (3 * i)) & 7]);
	}
}
} // namespace

int32_t GetDXTImageBlockBytes(int32_t format)
{
	switch (format)
	{
	case 1:
		return 8;
	case 2:
	case 3:
	case 4:
	case 5:
		return 16;
	default:
		return 0;
	}
}

void DecodeDXTImage(int32_t format, int32_t width, int32_t height, const uint8_t *data, int32_t dataSize, CArray2D<uint32_t> *image)
{
	if (width < 0)
		width = 0;
	if (height < 0)
		height = 0;
	if (image->GetSizeX() != width || image->GetSizeY() != height)
		image->SetSizes(width, height);
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
			(*image)[y][x] = 0;
	const int32_t blockBytes = GetDXTImageBlockBytes(format);
	if (blockBytes == 0 || data == nullptr || dataSize <= 0)
		return;
	// The data's rows hold every block the width needs, partial ones included;
	// a partial block at the right or bottom edge gives the texels that exist.
	const int32_t blocksX = (width + 3) / 4;
	const int32_t blocksY = (height + 3) / 4;
	uint32_t texels[16];
	for (int32_t by = 0; by < blocksY; ++by)
		for (int32_t bx = 0; bx < blocksX; ++bx)
		{
			const int64_t offset = (int64_t(by) * blocksX + bx) * blockBytes;
			// Short data ends the decoding here; the texels not reached keep the 0 written above.
			if (offset + blockBytes > dataSize)
				return;
			const uint8_t *block = data + offset;
			if (format == 1)
				DecodeColours(block, texels);
			else
			{
				// In 16-byte blocks the alpha half comes first and the colour half second.
				DecodeColours(block + 8, texels);
				if (format <= 3)
					DecodeExplicitAlpha(block, texels);
				else
					DecodeInterpolatedAlpha(block, texels);
			}
			// A 2 x 2 level still decodes one whole block, but only its first two rows and columns
			// are copied.
			const int32_t rows = std::min(4, height - 4 * by);
			const int32_t columns = std::min(4, width - 4 * bx);
			for (int32_t r = 0; r < rows; ++r)
				for (int32_t c = 0; c < columns; ++c)
					(*image)[4 * by + r][4 * bx + c] = texels[r * 4 + c];
		}
}
} // namespace NGScene
