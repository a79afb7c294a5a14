// The S3TC block decoder of the device layer against libsquish's decode of
// the same blocks: random blocks of every format (DXT1 in both of its colour
// modes, both DXT5 alpha modes), a level smaller than a block, and rows of
// blocks with a pitch wider than the image.
#include <gtest/gtest.h>

#include <squish.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gfxdevice/gfx_types.h"
#include "platform/gfxdevice/gfx_block_decode.h"

using namespace NGfxDevice;

namespace
{
struct SCase
{
	const char *name;
	uint32_t format;
	int squishFlag;
	uint32_t blockBytes;
	uint32_t width, height;
	uint32_t padBytes; // beyond the blocks of a row
};

// libsquish's texels of the blocks (it writes whole blocks, RGBA).
std::vector<uint8_t> SquishDecode(const SCase &c, const std::vector<uint8_t> &blocks, uint32_t pitch)
{
	std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4, 0);
	for (uint32_t by = 0; by < (c.height + 3) / 4; ++by)
		for (uint32_t bx = 0; bx < (c.width + 3) / 4; ++bx)
		{
			uint8_t texels[16 * 4];
			squish::Decompress(texels, blocks.data() + by * pitch + bx * c.blockBytes, c.squishFlag);
			for (uint32_t y = 0; y < 4 && 4 * by + y < c.height; ++y)
				for (uint32_t x = 0; x < 4 && 4 * bx + x < c.width; ++x)
					std::memcpy(&rgba[(size_t(4 * by + y) * c.width + 4 * bx + x) * 4], &texels[(4 * y + x) * 4], 4);
		}
	return rgba;
}
} // namespace

TEST(BlockDecode, MatchesLibsquishForEveryFormat)
{
	const SCase cases[] = {
		{"DXT1", FMT_DXT1, squish::kDxt1, 8, 16, 12, 0},
		{"DXT1 2x2", FMT_DXT1, squish::kDxt1, 8, 2, 2, 0},
		{"DXT1 padded rows", FMT_DXT1, squish::kDxt1, 8, 8, 8, 24},
		{"DXT3", FMT_DXT3, squish::kDxt3, 16, 12, 8, 0},
		{"DXT2 as DXT3", FMT_DXT2, squish::kDxt3, 16, 8, 4, 0},
		{"DXT5", FMT_DXT5, squish::kDxt5, 16, 16, 16, 0},
		{"DXT4 as DXT5", FMT_DXT4, squish::kDxt5, 16, 4, 8, 16},
		{"DXT5 1x1", FMT_DXT5, squish::kDxt5, 16, 1, 1, 0},
	};
	std::mt19937 random(46);
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const uint32_t blocksWide = (c.width + 3) / 4, blockRows = (c.height + 3) / 4;
		const uint32_t pitch = blocksWide * c.blockBytes + c.padBytes;
		std::vector<uint8_t> blocks(size_t(pitch) * blockRows);
		for (uint8_t &b : blocks)
			b = uint8_t(random());
		// Both orders of the two colour words and of the two DXT5 alphas.
		for (uint32_t by = 0; by < blockRows; ++by)
			for (uint32_t bx = 0; bx < blocksWide; ++bx)
			{
				uint8_t *block = &blocks[by * pitch + bx * c.blockBytes];
				uint8_t *colour = c.blockBytes == 16 ? block + 8 : block;
				if (((bx + by) & 1) != 0)
				{
					std::swap(colour[0], colour[2]);
					std::swap(colour[1], colour[3]);
					std::swap(block[0], block[1]);
				}
				if (bx == 0 && by == 0)
					std::memcpy(colour + 2, colour, 2); // equal words: the three-colour mode of DXT1
			}
		std::vector<uint8_t> decoded;
		DecodeBlocks(c.format, blocks.data(), pitch, c.width, c.height, &decoded);
		EXPECT_EQ(decoded, SquishDecode(c, blocks, pitch));
	}
}

TEST(BlockDecode, OnlyS3tcFormatsAreDecoded)
{
	for (uint32_t format : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5})
		EXPECT_TRUE(IsDecodableBlockFormat(format));
	for (uint32_t format : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_L8})
		EXPECT_FALSE(IsDecodableBlockFormat(format));
	std::vector<uint8_t> out;
	const uint8_t block[8] = {};
	DecodeBlocks(FMT_A8R8G8B8, block, 8, 4, 4, &out);
	EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
}
