// The DDS header rules: the format of a description, the mip count clamp,
// level sizes in 64 bits, and damaged headers refused with a reason.
#include <gtest/gtest.h>

#include "scene/textures/dds_format.h"
#include "scene/textures/tests/dds_test_files.h"

using namespace NGScene;
using NDDSTest::MakeDDS;
using NDDSTest::SHeader;

namespace
{
SDDSDescription Read(const SHeader &h)
{
	const std::vector<uint8_t> bytes = MakeDDS(h, 0);
	SDDSDescription desc;
	nstl::string reason;
	EXPECT_TRUE(ReadDDSDescription(bytes.data(), bytes.size(), &desc, &reason)) << reason.c_str();
	return desc;
}
} // namespace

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
		ClampDDSMipCount(&desc);
		EXPECT_EQ(desc.mipCount, c.mips) << c.header.width << "x" << c.header.height;
	}
}

TEST(DDSFormat, LevelSizesRoundDXTUpToBlocksAndDoNotOverflow)
{
	EXPECT_EQ(GetDDSLevelBytes(DDS_DXT1, 256, 256), 64u * 64u * 8u);
	EXPECT_EQ(GetDDSLevelBytes(DDS_DXT5, 6, 6), 4u * 16u);
	EXPECT_EQ(GetDDSLevelBytes(DDS_A4R4G4B4, 3, 5), 30u);
	EXPECT_EQ(GetDDSLevelBytes(DDS_A8R8G8B8, 8192, 8192), uint64_t(8192) * 8192 * 4);
}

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
	const std::vector<uint8_t> whole = MakeDDS({.width = 16, .height = 16, .mipCount = 3}, (256 + 64 + 16) * 4);
	EXPECT_TRUE(CheckDDSFile(whole.data(), whole.size(), &desc, &reason)) << reason.c_str();
	EXPECT_EQ(desc.mipCount, 3);
}
