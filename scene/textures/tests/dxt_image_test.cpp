// The S3TC decoder against libsquish: on random blocks whose colours expand
// the same by either rule (5-bit values below 4, 6-bit below 16) every
// texel matches exactly, alphas always do; on any block the shift-only
// expansion stays within the low bits of libsquish's. Then the rules of our
// own: white is 248, 252, 248, the interpolation truncates, the colour half
// of DXT3 and DXT5 keeps the three-colour mode, partial edge blocks give
// the texels that exist, and nothing is read past the data given.
#include <gtest/gtest.h>

#include <squish.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "scene/textures/dxt_image.h"

using namespace NGScene;

namespace
{
struct SRGBA
{
	int r, g, b, a;
};

SRGBA Ours(uint32_t texel) { return SRGBA{int((texel >> 16) & 255), int((texel >> 8) & 255), int(texel & 255), int(texel >> 24)}; }

std::vector<SRGBA> DecodeOne(int32_t format, const uint8_t *block)
{
	CArray2D<uint32_t> image;
	DecodeDXTImage(format, 4, 4, block, GetDXTImageBlockBytes(format), &image);
	std::vector<SRGBA> texels;
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			texels.push_back(Ours(image[y][x]));
	return texels;
}

std::vector<SRGBA> Squish(int32_t format, const uint8_t *block)
{
	const int flags = format == 1 ? squish::kDxt1 : (format <= 3 ? squish::kDxt3 : squish::kDxt5);
	uint8_t rgba[64];
	squish::Decompress(rgba, block, flags);
	std::vector<SRGBA> texels;
	for (int i = 0; i < 16; ++i)
		texels.push_back(SRGBA{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
	return texels;
}

uint16_t Colour565(int r, int g, int b) { return uint16_t((r << 11) | (g << 5) | b); }

// A block of the format with the two colours in its colour half (c0 first).
std::vector<uint8_t> RandomBlock(std::mt19937 &random, int32_t format, uint16_t c0, uint16_t c1)
{
	std::vector<uint8_t> block(size_t(GetDXTImageBlockBytes(format)));
	for (uint8_t &b : block)
		b = uint8_t(random());
	uint8_t *colour = block.data() + (format == 1 ? 0 : 8);
	colour[0] = uint8_t(c0);
	colour[1] = uint8_t(c0 >> 8);
	colour[2] = uint8_t(c1);
	colour[3] = uint8_t(c1 >> 8);
	return block;
}

uint16_t SmallColour(std::mt19937 &random) { return Colour565(int(random() % 4), int(random() % 16), int(random() % 4)); }
} // namespace

TEST(DxtImage, MatchesLibsquishWhereBothExpansionsAgree)
{
	std::mt19937 random(34);
	for (int32_t format : {1, 3, 5})
		for (int i = 0; i < 2000; ++i)
		{
			uint16_t c0 = SmallColour(random), c1 = SmallColour(random);
			if (c0 == c1)
				continue;
			if (c0 < c1)
				std::swap(c0, c1);
			const std::vector<uint8_t> block = RandomBlock(random, format, c0, c1);
			const std::vector<SRGBA> ours = DecodeOne(format, block.data());
			const std::vector<SRGBA> theirs = Squish(format, block.data());
			for (int t = 0; t < 16; ++t)
			{
				ASSERT_EQ(ours[t].r, theirs[t].r) << format << " " << i << " " << t;
				ASSERT_EQ(ours[t].g, theirs[t].g);
				ASSERT_EQ(ours[t].b, theirs[t].b);
				ASSERT_EQ(ours[t].a, theirs[t].a);
			}
		}
}

TEST(DxtImage, StaysWithinTheLowBitsOfLibsquishOnAnyBlock)
{
	std::mt19937 random(35);
	for (int32_t format : {1, 3, 5})
		for (int i = 0; i < 2000; ++i)
		{
			uint16_t c0 = uint16_t(random()), c1 = uint16_t(random());
			if (c0 <= c1)
				std::swap(c0, c1);
			if (c0 == c1)
				continue;
			const std::vector<uint8_t> block = RandomBlock(random, format, c0, c1);
			const std::vector<SRGBA> ours = DecodeOne(format, block.data());
			const std::vector<SRGBA> theirs = Squish(format, block.data());
			for (int t = 0; t < 16; ++t)
			{
				// Bit replication adds at most 7 (5 bits) or 3 (6 bits); the
				// truncated thirds of the sums can add one more.
				ASSERT_LE(ours[t].r, theirs[t].r);
				ASSERT_LE(theirs[t].r - ours[t].r, 8);
				ASSERT_LE(ours[t].g, theirs[t].g);
				ASSERT_LE(theirs[t].g - ours[t].g, 4);
				ASSERT_LE(ours[t].b, theirs[t].b);
				ASSERT_LE(theirs[t].b - ours[t].b, 8);
				ASSERT_EQ(ours[t].a, theirs[t].a);
			}
		}
}

TEST(DxtImage, ExpansionAndPaletteRules)
{
	struct SCase
	{
		uint16_t c0, c1;
		uint8_t indexByte; // the same for every row: texels 0-3 take indices 0, 1, 2, 3
		SRGBA expected[4];
	};
	const SCase cases[] = {
		// Full white shifts to 248, 252, 248; thirds truncate: 496 / 3 = 165, 248 / 3 = 82.
		{0xFFFF, 0x0000, 0xE4, {{248, 252, 248, 255}, {0, 0, 0, 255}, {165, 168, 165, 255}, {82, 84, 82, 255}}},
		{0xF800, 0x001F, 0xE4, {{248, 0, 0, 255}, {0, 0, 248, 255}, {165, 0, 82, 255}, {82, 0, 165, 255}}},
		// c0 = c1: three colours and transparent black.
		{0x07E0, 0x07E0, 0xE4, {{0, 252, 0, 255}, {0, 252, 0, 255}, {0, 252, 0, 255}, {0, 0, 0, 0}}},
		// c0 < c1: the halves truncate, (248 + 0) / 2 = 124.
		{0x0000, 0xF81F, 0xE4, {{0, 0, 0, 255}, {248, 0, 248, 255}, {124, 0, 124, 255}, {0, 0, 0, 0}}},
	};
	for (const SCase &c : cases)
	{
		const uint8_t block[8] = {uint8_t(c.c0), uint8_t(c.c0 >> 8), uint8_t(c.c1), uint8_t(c.c1 >> 8), c.indexByte, c.indexByte, c.indexByte, c.indexByte};
		const std::vector<SRGBA> texels = DecodeOne(1, block);
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(texels[size_t(i)].r, c.expected[i].r) << c.c0 << " " << i;
			EXPECT_EQ(texels[size_t(i)].g, c.expected[i].g) << c.c0 << " " << i;
			EXPECT_EQ(texels[size_t(i)].b, c.expected[i].b) << c.c0 << " " << i;
			EXPECT_EQ(texels[size_t(i)].a, c.expected[i].a) << c.c0 << " " << i;
		}
	}
}

TEST(DxtImage, ColourHalvesOfDxt3AndDxt5KeepTheThreeColourMode)
{
	// c0 < c1 in a DXT3 block with alpha 0xF everywhere: index 3 is black
	// under the block's alpha, where libsquish would give the four-colour third.
	uint8_t block[16];
	for (int i = 0; i < 8; ++i)
		block[i] = 0xFF;
	const uint16_t c0 = 0x0000, c1 = 0xFFFF;
	block[8] = uint8_t(c0);
	block[9] = uint8_t(c0 >> 8);
	block[10] = uint8_t(c1);
	block[11] = uint8_t(c1 >> 8);
	for (int i = 12; i < 16; ++i)
		block[i] = 0xE4;
	const std::vector<SRGBA> ours = DecodeOne(3, block);
	EXPECT_EQ(ours[3].r, 0);
	EXPECT_EQ(ours[3].g, 0);
	EXPECT_EQ(ours[3].b, 0);
	EXPECT_EQ(ours[3].a, 255);
	EXPECT_EQ(ours[2].r, 124);
	EXPECT_EQ(ours[2].g, 126);
	const std::vector<SRGBA> theirs = Squish(3, block);
	EXPECT_NE(theirs[3].r, 0);
	// DXT5 too, with a0 = 0, a1 = 255: the six-value palette with explicit 0 and 255.
	uint8_t block5[16] = {0, 255};
	// Indices 0..7 for the first eight texels: 3 bits each from the lowest.
	uint32_t bits = 0;
	for (uint32_t i = 0; i < 8; ++i)
		bits |= i << (3 * i);
	block5[2] = uint8_t(bits);
	block5[3] = uint8_t(bits >> 8);
	block5[4] = uint8_t(bits >> 16);
	for (int i = 8; i < 16; ++i)
		block5[i] = block[i];
	const std::vector<SRGBA> alpha = DecodeOne(5, block5);
	const int expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(alpha[size_t(i)].a, expected[i]) << i;
	EXPECT_EQ(alpha[3].r, 0);
}

TEST(DxtImage, PartialEdgeBlocksMatchLibsquish)
{
	// The small levels of a mip chain and sizes with partial blocks at the
	// right and bottom: every texel that exists equals libsquish's decode.
	struct SSize
	{
		int32_t width, height;
	};
	const SSize sizes[] = {{1, 1}, {2, 2}, {2, 1}, {3, 3}, {6, 6}, {6, 8}, {5, 9}, {8, 2}};
	std::mt19937 random(36);
	for (int32_t format : {1, 3, 5})
		for (const SSize &size : sizes)
		{
			const int blocks = ((size.width + 3) / 4) * ((size.height + 3) / 4);
			std::vector<uint8_t> data;
			for (int b = 0; b < blocks; ++b)
			{
				uint16_t c0 = SmallColour(random), c1 = SmallColour(random);
				if (c0 < c1)
					std::swap(c0, c1);
				if (c0 == c1)
					c0 = uint16_t(c1 + 1);
				const std::vector<uint8_t> block = RandomBlock(random, format, c0, c1);
				data.insert(data.end(), block.begin(), block.end());
			}
			CArray2D<uint32_t> image;
			DecodeDXTImage(format, size.width, size.height, data.data(), int32_t(data.size()), &image);
			ASSERT_EQ(image.GetSizeX(), size.width);
			ASSERT_EQ(image.GetSizeY(), size.height);
			const int flags = format == 1 ? squish::kDxt1 : (format <= 3 ? squish::kDxt3 : squish::kDxt5);
			std::vector<uint8_t> rgba(size_t(4 * size.width * size.height));
			squish::DecompressImage(rgba.data(), size.width, size.height, data.data(), flags);
			for (int32_t y = 0; y < size.height; ++y)
				for (int32_t x = 0; x < size.width; ++x)
				{
					const SRGBA ours = Ours(image[y][x]);
					const uint8_t *theirs = &rgba[size_t(4 * (y * size.width + x))];
					ASSERT_EQ(ours.r, theirs[0]) << format << " " << size.width << "x" << size.height << " " << x << "," << y;
					ASSERT_EQ(ours.g, theirs[1]);
					ASSERT_EQ(ours.b, theirs[2]);
					ASSERT_EQ(ours.a, theirs[3]);
				}
		}
}

TEST(DxtImage, BlocksPastTheDataOrOfAnotherFormatStayZero)
{
	// A 6 x 8 image: two blocks a row (the second partial), two rows.
	std::vector<uint8_t> data(4 * 8);
	const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
	for (int b = 0; b < 4; ++b)
	{
		data[size_t(8 * b)] = uint8_t(colours[b]);
		data[size_t(8 * b + 1)] = uint8_t(colours[b] >> 8);
	}
	CArray2D<uint32_t> image;
	DecodeDXTImage(1, 6, 8, data.data(), int32_t(data.size()), &image);
	EXPECT_EQ(image[0][0], 0xFFF80000u);
	EXPECT_EQ(image[0][5], 0xFF00FC00u);
	// The second block row starts at the third block of the data.
	EXPECT_EQ(image[4][0], 0xFF0000F8u);
	// Data that ends inside the second row: that row stays 0.
	DecodeDXTImage(1, 6, 8, data.data(), 20, &image);
	EXPECT_EQ(image[0][0], 0xFFF80000u);
	EXPECT_EQ(image[4][0], 0u);
	// An unknown format: nothing.
	DecodeDXTImage(9, 4, 4, data.data(), int32_t(data.size()), &image);
	EXPECT_EQ(image[0][0], 0u);
}
