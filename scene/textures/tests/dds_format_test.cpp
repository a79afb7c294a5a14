// The DDS header rules: the format of a description, the mip count clamp,
// level sizes in 64 bits, and damaged headers refused with a reason.
#include <gtest/gtest.h>

#include "scene/textures/dds_format.h"
#include "scene/textures/dds_texture.h"
#include "scene/textures/tests/dds_test_files.h"

using namespace NGScene;
using NDDSTest::MakeDDS;
using NDDSTest::SHeader;

namespace
{
// Builds a header with no pixel data behind it, 128 bytes in all, so the tests that use it rely on
// ReadDDSDescription accepting a bare header; whether the pixels are there is for CheckDDSFile to
// judge.
SDDSDescription Read(const SHeader &h)
{
	const std::vector<uint8_t> bytes = MakeDDS(h, 0);
	SDDSDescription desc;
	nstl::string reason;
	EXPECT_TRUE(ReadDDSDescription(bytes.data(), bytes.size(), &desc, &reason)) << reason.c_str();
	return desc;
}
} // namespace

// MakeDDS writes the flag 0x4 in place of pixelFlags when a fourCC is given, so a row takes either
// the fourCC path or the mask path. With 16 bits the green mask alone tells the layouts apart; an
// unknown fourCC or mask must come out as DDS_A8R8G8B8.
TEST(DDSFormat, FormatOfTheDescription)
{
	const struct
	{
		SHeader header;
		int32_t format;
	} cases[] = {
		{{.fourCC = "DXT1"}, DDS_DXT1},
		{{.fourCC = "DXT2"}, DDS_DXT2},
		{{.fourCC = "DXT3"}, DDS_DXT3},
		{{.fourCC = "DXT4"}, DDS_DXT4},
		{{.fourCC = "DXT5"}, DDS_DXT5},
		{{.fourCC = "ATI2"}, DDS_A8R8G8B8},
		{{.bitCount = 16, .greenMask = 0xF0}, DDS_A4R4G4B4},
		{{.bitCount = 16, .greenMask = 0x3E0}, DDS_A1R5G5B5},
		{{.bitCount = 16, .greenMask = 0x7E0}, DDS_R5G6B5},
		{{.bitCount = 16, .greenMask = 0xFF}, DDS_A8R8G8B8},
		{{.bitCount = 32}, DDS_A8R8G8B8},
		{{.pixelFlags = 0, .bitCount = 16, .greenMask = 0x7E0}, DDS_A8R8G8B8}, // not flagged RGB
	};
	for (const auto &c : cases)
		EXPECT_EQ(GetDDSFormat(Read(c.header)), c.format) << (c.header.fourCC ? c.header.fourCC : "rgb") << " " << std::hex << c.header.greenMask;
}

// The shorter side sets the limit: 64 x 16 keeps 64 x 16, 32 x 8, 16 x 4 and 8 x 2, hence 4 of its
// 7 levels. The first level stays however small it is, and a count of 0 becomes 1.
TEST(DDSFormat, MipCountIsClampedToTheEdges)
{
	const struct
	{
		SHeader header;
		int32_t mips;
	} cases[] = {
		{{.width = 256, .height = 256, .mipCount = 9, .fourCC = "DXT1"}, 6}, // down to 8 x 8
		{{.width = 256, .height = 256, .mipCount = 9}, 8},                   // down to 2 x 2
		{{.width = 64, .height = 64, .mipCount = 0}, 1},
		{{.width = 64, .height = 16, .mipCount = 7}, 4},
		{{.width = 4, .height = 4, .mipCount = 3, .fourCC = "DXT5"}, 1}, // one whole block stays
		{{.width = 1, .height = 1, .mipCount = 1}, 1},
	};
	for (const auto &c : cases)
	{
		SDDSDescription desc = Read(c.header);
		// The clamp changes the description in place, so the count is compared after it and not as
		// read from the header.
		ClampDDSMipCount(&desc);
		EXPECT_EQ(desc.mipCount, c.mips) << c.header.width << "x" << c.header.height;
	}
}

TEST(DDSFormat, LevelSizesRoundDXTUpToBlocksAndDoNotOverflow)
{
	EXPECT_EQ(GetDDSLevelBytes(DDS_DXT1, 256, 256), 64u * 64u * 8u);
	// A side of 6 takes two blocks, the second one partial, so 6 x 6 is 2 x 2 blocks of 16 bytes.
	EXPECT_EQ(GetDDSLevelBytes(DDS_DXT5, 6, 6), 4u * 16u);
	EXPECT_EQ(GetDDSLevelBytes(DDS_A4R4G4B4, 3, 5), 30u);
	EXPECT_EQ(GetDDSLevelBytes(DDS_A8R8G8B8, 8192, 8192), uint64_t(8192) * 8192 * 4);
}

// Each size is chosen just past a limit: 8193 against 8192, 1023 bytes against 1024, and 4080
// against the 4096 of 16 x 16 DXT5 blocks. "mips missing" has 1280 bytes, enough for 16 x 16 and 8
// x 8 but not for the 64 bytes of the 4 x 4 level.
TEST(DDSFormat, DamagedFilesAreRefusedWithAReason)
{
	const struct
	{
		const char *what;
		std::vector<uint8_t> bytes;
		const char *reasonPart;
	} cases[] = {
		{"empty", {}, "shorter than the DDS header"},
		{"header cut", std::vector<uint8_t>(100, 0), "shorter than the DDS header"},
		{"zero width", MakeDDS({.width = 0}, 1024), "width"},
		{"zero height", MakeDDS({.height = 0}, 1024), "height"},
		{"oversized width", MakeDDS({.width = 8193}, 1024), "width"},
		{"huge height", MakeDDS({.height = 0xFFFFFFFFu}, 1024), "height"},
		{"one byte short", MakeDDS({.width = 16, .height = 16}, 16 * 16 * 4 - 1), "too short"},
		{"mips missing", MakeDDS({.width = 16, .height = 16, .mipCount = 3}, 16 * 16 * 4 + 8 * 8 * 4), "too short"},
		{"DXT cut", MakeDDS({.width = 64, .height = 64, .fourCC = "DXT5"}, 16 * 16 * 16 - 16), "too short"},
	};
	for (const auto &c : cases)
	{
		SDDSDescription desc;
		nstl::string reason;
		EXPECT_FALSE(CheckDDSFile(c.bytes.data(), c.bytes.size(), &desc, &reason)) << c.what;
		EXPECT_NE(std::string(reason.c_str()).find(c.reasonPart), std::string::npos) << c.what << ": " << reason.c_str();
	}
	SDDSDescription desc;
	nstl::string reason;
	// The same three levels with all 1344 bytes present: a file of exactly the needed size must
	// pass, and its count of 3 must survive.
	const std::vector<uint8_t> whole = MakeDDS({.width = 16, .height = 16, .mipCount = 3}, (256 + 64 + 16) * 4);
	EXPECT_TRUE(CheckDDSFile(whole.data(), whole.size(), &desc, &reason)) << reason.c_str();
	EXPECT_EQ(desc.mipCount, 3);
}

namespace
{
// A 16 x 16 DXT1 file of two levels (16 + 4 blocks), every block four-colour
// (c0 > c1) with all indices 3, but block `threeColour` (-1 none) in the
// three-colour mode (c0 <= c1) with the indices given.
std::vector<uint8_t> MakeDXT1(int threeColour, uint32_t indices)
{
	NDDSTest::SHeader h;
	h.fourCC = "DXT1";
	h.mipCount = 2;
	std::vector<uint8_t> bytes = NDDSTest::MakeDDS(h, 20 * 8);
	for (int b = 0; b < 20; ++b)
	{
		// Blocks 0 to 15 are the first level and 16 to 19 the second, so a threeColour of 17
		// touches the second level alone.
		uint8_t *block = bytes.data() + 128 + 8 * b;
		const bool three = b == threeColour;
		const uint16_t c0 = three ? 0x1000 : 0xF800, c1 = three ? 0xF800 : 0x1000;
		block[0] = uint8_t(c0), block[1] = uint8_t(c0 >> 8), block[2] = uint8_t(c1), block[3] = uint8_t(c1 >> 8);
		// All bits set gives index 3 to all 16 texels. In four-colour mode that is an opaque
		// colour, so a check that looked at indices without comparing c0 and c1 would fail on
		// these blocks.
		NDDSTest::Put32(&bytes, 128 + 8 * size_t(b) + 4, three ? indices : 0xFFFFFFFFu);
	}
	return bytes;
}

// A single 4 x 4 level, opaque but for its last texel, so a scan that stops early would miss
// lastAlpha.
std::vector<uint8_t> MakeARGB(uint8_t lastAlpha)
{
	NDDSTest::SHeader h;
	h.width = h.height = 4;
	std::vector<uint8_t> bytes = NDDSTest::MakeDDS(h, 4 * 16);
	for (size_t i = 0; i < 16; ++i)
		bytes[128 + 4 * i + 3] = i == 15 ? lastAlpha : 0xFF;
	return bytes;
}
} // namespace

TEST(DDSFormat, OpaqueFilesAreThoseWhoseEveryTexelSamplesAlphaOne)
{
	NDDSTest::SHeader rgb565;
	rgb565.pixelFlags = 0x40;
	rgb565.bitCount = 16;
	rgb565.greenMask = 0x7E0;
	NDDSTest::SHeader dxt5;
	dxt5.fourCC = "DXT5";
	// Without the cut these blocks count as opaque, so the false expected below comes from the
	// missing byte alone.
	std::vector<uint8_t> truncated = MakeDXT1(-1, 0);
	truncated.resize(truncated.size() - 1);
	// Indices are 2 bits each from the lowest bit: 0xAAAA5500 gives the rows 0, 1, 2 and 2, with
	// no 3 in them, while 0x00000003 puts 3 in the first texel and 0xC0000000 in the last.
	const struct
	{
		const char *name;
		std::vector<uint8_t> bytes;
		bool opaque;
	} cases[] = {
		{"four-colour DXT1", MakeDXT1(-1, 0), true},
		{"three-colour DXT1 block without index 3", MakeDXT1(1, 0xAAAA5500u), true},
		{"three-colour DXT1 block with one texel at 3", MakeDXT1(2, 0x00000003u), false},
		{"transparent texel in the second level only", MakeDXT1(17, 0xC0000000u), false},
		{"truncated DXT1", truncated, false},
		{"DXT5, alpha not read", NDDSTest::MakeDDS(dxt5, 16 * 4), false},
		{"32-bit, every alpha 255", MakeARGB(0xFF), true},
		{"32-bit, one alpha 254", MakeARGB(0xFE), false},
		{"R5G6B5", NDDSTest::MakeDDS(rgb565, 16 * 16 * 2), true},
	};
	for (const auto &c : cases)
		EXPECT_EQ(NGScene::IsDDSFileOpaque({c.bytes.data(), c.bytes.size()}), c.opaque) << c.name;
}
