// The wind map reader against TGA files written by ImageMagick: plain and
// run-length, colour-mapped, true colour and grey, with the origin at the
// bottom and at the top. Each must give the grey of what ImageMagick itself
// decodes from the same file; damaged files are refused with a reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terrain/ambience/wind_map_image.h"

namespace fs = std::filesystem;
using NRender::ReadWindMapImage;

namespace
{
std::vector<uint8_t> ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Convert(const std::string &arguments) { return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0; }

class CWindMapImageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		folder = fs::temp_directory_path() / ("wind_map_test_" + std::to_string(getpid()));
		fs::create_directories(folder);
		if (!Convert("-version >/dev/null"))
			GTEST_SKIP() << "ImageMagick's convert is not installed";
	}
	void TearDown() override { fs::remove_all(folder); }

	// The top-down RGB rows ImageMagick decodes from the file, made grey by the rule.
	std::vector<uint8_t> ExpectedGrey(const fs::path &file)
	{
		const fs::path raw = folder / "decoded.rgb";
		EXPECT_TRUE(Convert(file.string() + " -auto-orient -depth 8 rgb:" + raw.string()));
		const std::vector<uint8_t> rgb = ReadFile(raw);
		std::vector<uint8_t> grey;
		for (size_t i = 0; i + 2 < rgb.size(); i += 3)
			grey.push_back(uint8_t(std::lround(0.3 * rgb[i] + 0.59 * rgb[i + 1] + 0.11 * rgb[i + 2])));
		return grey;
	}

	fs::path folder;
};

struct SMadeFile
{
	const char *name;
	const char *options;
	uint8_t type;
	bool topOrigin;
};
} // namespace

TEST_F(CWindMapImageTest, FilesOfImageMagickReadAsTheGreyOfTheirColours)
{
	// A picture with colours in both directions so that row and column order both show.
	const std::string source = "-size 13x7 gradient:#FF2010-#10A0F0 -fx \"u*(0.6+0.4*i/w)\"";
	const SMadeFile cases[] = {
		{"true_bottom.tga", "-type TrueColor", 2, false},
		{"true_top.tga", "-type TrueColor -orient TopLeft", 2, true},
		{"true_alpha.tga", "-type TrueColorAlpha", 2, false},
		{"true_rle.tga", "-type TrueColor -compress RLE", 10, false},
		{"true_rle_top.tga", "-type TrueColor -compress RLE -orient TopLeft", 10, true},
		{"palette.tga", "-colors 9 -type Palette", 1, false},
		{"palette_rle.tga", "-colors 9 -type Palette -compress RLE", 9, false},
		{"palette_rle_top.tga", "-colors 9 -type Palette -compress RLE -orient TopLeft", 9, true},
		{"grey.tga", "-colorspace Gray -type Grayscale", 3, false},
		{"grey_rle_top.tga", "-colorspace Gray -type Grayscale -compress RLE -orient TopLeft", 11, true},
	};
	for (const SMadeFile &made : cases)
	{
		const fs::path file = folder / made.name;
		ASSERT_TRUE(Convert(source + " " + made.options + " " + file.string())) << made.name;
		const std::vector<uint8_t> bytes = ReadFile(file);
		ASSERT_GE(bytes.size(), 18u) << made.name;
		// The file is of the kind the case is about.
		EXPECT_EQ(bytes[2], made.type) << made.name;
		EXPECT_EQ((bytes[17] & 0x20) != 0, made.topOrigin) << made.name;

		CArray2D<uint8_t> map;
		std::string error;
		ASSERT_TRUE(ReadWindMapImage(bytes.data(), bytes.size(), &map, &error)) << made.name << ": " << error;
		ASSERT_EQ(map.GetSizeX(), 13) << made.name;
		ASSERT_EQ(map.GetSizeY(), 7) << made.name;
		const std::vector<uint8_t> expected = ExpectedGrey(file);
		ASSERT_EQ(expected.size(), size_t(13 * 7)) << made.name;
		int wrong = 0;
		for (int y = 0; y < 7; ++y)
			for (int x = 0; x < 13; ++x)
				wrong += map[y][x] != expected[size_t(y * 13 + x)];
		EXPECT_EQ(wrong, 0) << made.name;
	}
}

TEST_F(CWindMapImageTest, ABottomUpImageAndItsTopDownTwinGiveTheSameMap)
{
	// ImageMagick's plain file with the origin at the bottom, and its twin:
	// the same rows stored the other way round with the top-origin bit set.
	const fs::path bottom = folder / "b.tga";
	ASSERT_TRUE(Convert("-size 8x4 gradient:white-black -type TrueColor " + bottom.string()));
	const std::vector<uint8_t> bytesA = ReadFile(bottom);
	ASSERT_GE(bytesA.size(), 18u + 8 * 4 * 3);
	ASSERT_EQ(bytesA[17] & 0x20, 0);
	std::vector<uint8_t> bytesB = bytesA;
	bytesB[17] |= 0x20;
	const size_t start = 18 + bytesA[0];
	for (int row = 0; row < 4; ++row)
		std::copy_n(bytesA.begin() + long(start + size_t(3 - row) * 24), 24, bytesB.begin() + long(start + size_t(row) * 24));
	CArray2D<uint8_t> a, b;
	std::string error;
	ASSERT_TRUE(ReadWindMapImage(bytesA.data(), bytesA.size(), &a, &error)) << error;
	ASSERT_TRUE(ReadWindMapImage(bytesB.data(), bytesB.size(), &b, &error)) << error;
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 8; ++x)
			EXPECT_EQ(a[y][x], b[y][x]);
	// The rows differ from one another, so a reversal would show.
	EXPECT_NE(a[0][0], a[3][0]);
}

namespace
{
std::vector<uint8_t> Header(uint8_t mapType, uint8_t type, uint16_t mapLength, uint8_t mapBits, uint16_t width, uint16_t height, uint8_t depth)
{
	return {0, mapType, type, 0, 0, uint8_t(mapLength), uint8_t(mapLength >> 8), mapBits, 0, 0, 0, 0,
		uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), depth, 0x20};
}
std::vector<uint8_t> Append(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

struct SDamaged
{
	const char *name;
	std::vector<uint8_t> bytes;
	const char *reason;
};
} // namespace

TEST(WindMapImage, DamagedFilesAreRefusedWithAReason)
{
	const std::vector<uint8_t> palette = {0, 0, 0, 255, 255, 255}; // two 24-bit entries
	const SDamaged cases[] = {
		{"short header", {0, 0, 2}, "shorter than a TGA header"},
		{"unknown type", Append(Header(0, 4, 0, 0, 2, 2, 8), {1, 2, 3, 4}), "image type 4"},
		{"sizes beyond the file", Append(Header(0, 3, 0, 0, 300, 300, 8), {1, 2, 3, 4}), "past the end"},
		{"zero width", Header(0, 3, 0, 0, 0, 2, 8), "size of 0 x 2"},
		{"huge", Header(0, 3, 0, 0, 65535, 65535, 8), "size of"},
		{"palette index", Append(Append(Header(1, 1, 2, 24, 2, 1, 8), palette), {1, 2}), "index of 2"},
		{"run palette index", Append(Append(Header(1, 9, 2, 24, 2, 1, 8), palette), {0x81, 7}), "index of 7"},
		{"palette beyond the file", Append(Header(1, 1, 200, 24, 2, 1, 8), palette), "colour map runs past"},
		{"16-bit palette", Append(Header(1, 1, 2, 16, 2, 1, 8), {0, 0, 0, 0, 0, 1}), "16-bit entries"},
		{"16-bit colour", Append(Header(0, 2, 0, 0, 1, 1, 16), {0, 0}), "16 bits"},
		{"run past the end", Append(Header(0, 11, 0, 0, 4, 4, 8), {0x83, 9, 0x05, 1, 2}), "run-length data runs past"},
	};
	for (const SDamaged &damaged : cases)
	{
		CArray2D<uint8_t> map(3, 3);
		std::string error;
		EXPECT_FALSE(ReadWindMapImage(damaged.bytes.data(), damaged.bytes.size(), &map, &error)) << damaged.name;
		EXPECT_NE(error.find(damaged.reason), std::string::npos) << damaged.name << ": " << error;
		EXPECT_EQ(map.GetSizeX(), 0) << damaged.name;
	}
}

TEST(WindMapImage, APacketLongerThanTheMapIsCutAtItsEnd)
{
	// One run of 128 pixels over a 3 x 1 grey map.
	const std::vector<uint8_t> bytes = Append(Header(0, 11, 0, 0, 3, 1, 8), {0xFF, 77});
	CArray2D<uint8_t> map;
	std::string error;
	ASSERT_TRUE(ReadWindMapImage(bytes.data(), bytes.size(), &map, &error)) << error;
	for (int x = 0; x < 3; ++x)
		EXPECT_EQ(map[0][x], 77);
}
