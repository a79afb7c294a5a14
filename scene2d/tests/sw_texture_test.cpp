// Software textures: DDS files decoded into levels (32-bit and S3TC, the
// S3TC pictures checked against ImageMagick's own decoding of the same
// file), zero-size levels refused, the placeholder for other and damaged
// files and for a record whose file is missing, the resampling and the
// pixel conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileio/resource_db.h"
#include "scene/records/surface_records.h"
#include "scene2d/dds_image.h"
#include "scene2d/sw_texture.h"

namespace
{
using namespace NGScene;

std::vector<uint8_t> ReadBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

void ExpectPlaceholder(const CSWTextureData *data)
{
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(data->levels.size(), 1u);
	const CArray2D<uint32_t> &level = data->levels[0];
	ASSERT_EQ(level.GetSizeX(), 128);
	ASSERT_EQ(level.GetSizeY(), 128);
	EXPECT_EQ(level[0][0], 0xFFFFFFFFu);
	EXPECT_EQ(level[3][3], 0xFFFFFFFFu);
	EXPECT_EQ(level[0][4], 0xFF000000u);
	EXPECT_EQ(level[4][0], 0xFF000000u);
	EXPECT_EQ(level[8][8], 0xFFFFFFFFu);
}

TEST(SWTextureTest, ThirtyTwoBitLevelsStopBeforeAZeroSide)
{
	// 64 x 32 with 7 levels: 64x32 ... 2x1; the seventh (1 x 0) has no pixels.
	nstl::vector<nstl::vector<uint32_t>> levels;
	for (int i = 0; i < 7; ++i)
	{
		const int w = 64 >> i, h = 32 >> i;
		nstl::vector<uint32_t> pixels;
		for (int p = 0; p < w * h; ++p)
			pixels.push_back(0xFF000000u | uint32_t(i << 16) | uint32_t(p));
		levels.push_back(pixels);
	}
	nstl::vector<uint8_t> file;
	WriteDDSARGB(64, 32, levels, &file);
	CObj<CSWTextureData> data = DecodeSWTexture(file.data(), int(file.size()));
	ASSERT_EQ(data->levels.size(), 6u);
	for (size_t i = 0; i < 6; ++i)
	{
		EXPECT_EQ(data->levels[i].GetSizeX(), 64 >> i);
		EXPECT_EQ(data->levels[i].GetSizeY(), 32 >> i);
		EXPECT_EQ(data->levels[i][0][1], 0xFF000001u | uint32_t(i << 16));
	}
}

TEST(SWTextureTest, OtherAndDamagedFilesGiveThePlaceholder)
{
	nstl::vector<nstl::vector<uint32_t>> levels(1);
	levels[0].resize(16, 0xFF00FF00u);
	nstl::vector<uint8_t> file;
	WriteDDSARGB(4, 4, levels, &file);
	// 16-bit pixels.
	nstl::vector<uint8_t> sixteen = file;
	sixteen[88] = 16;
	ExpectPlaceholder(DecodeSWTexture(sixteen.data(), int(sixteen.size())));
	// Truncated pixels, a short header, a wrong magic, absurd sizes.
	ExpectPlaceholder(DecodeSWTexture(file.data(), int(file.size()) - 1));
	ExpectPlaceholder(DecodeSWTexture(file.data(), 100));
	nstl::vector<uint8_t> magic = file;
	magic[0] = 'X';
	ExpectPlaceholder(DecodeSWTexture(magic.data(), int(magic.size())));
	nstl::vector<uint8_t> huge = file;
	huge[14] = 0x7F;
	ExpectPlaceholder(DecodeSWTexture(huge.data(), int(huge.size())));
	CObj<CSWTextureData> good = DecodeSWTexture(file.data(), int(file.size()));
	ASSERT_EQ(good->levels.size(), 1u);
	EXPECT_EQ(good->levels[0][3][3], 0xFF00FF00u);
}

// The loader reads the file its texture record names: a record whose file
// is missing gives the placeholder, a number without a record no data.
TEST(SWTextureTest, TheLoaderAsksTheTextureRecordForItsFile)
{
	NDb::ClearCache();
	NDb::GetOrCreate<NDb::STexture>(990001)->FileName = "Textures/no_such_picture.dds";
	NDb::PostLoadAll(); // the database is complete: other numbers name no record
	CSWTexture *missingFile = GetSWTexture(990001);
	ASSERT_NE(missingFile, nullptr);
	missingFile->Refresh();
	ExpectPlaceholder(missingFile->GetValue());
	CSWTexture *noRecord = GetSWTexture(990002);
	ASSERT_NE(noRecord, nullptr);
	noRecord->Refresh();
	EXPECT_EQ(noRecord->GetValue(), nullptr);
	NDb::ClearCache();
}

TEST(SWTextureTest, S3TCDecodesAsImageMagickDoes)
{
	if (!HasImageMagick())
		GTEST_SKIP() << "ImageMagick (convert) is not installed";
	const std::string dir = "/tmp/sw_texture_test_" + std::to_string(getpid());
	ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
	struct SFormat
	{
		const char *compression;
		int kind;
		const char *picture;
	};
	// Opaque colours for DXT1; colours with an alpha ramp for DXT5 (the writer
	// makes no DXT3).
	const SFormat formats[] = {
		{"dxt1", 1, "-size 32x16 gradient:yellow-navy"},
		{"dxt5", 5, "-size 32x16 plasma:red-green -seed 4 \\( -size 16x32 gradient:white-none -rotate 90 \\) -compose copy_opacity -composite"},
	};
	for (const SFormat &format : formats)
	{
		SCOPED_TRACE(format.compression);
		const std::string dds = dir + "/" + format.compression + ".dds", raw = dir + "/" + format.compression + ".rgba";
		const std::string make = std::string("convert ") + format.picture + " -define dds:compression=" + format.compression +
			" -define dds:mipmaps=0 'DDS:" + dds + "' && convert 'DDS:" + dds + "' -depth 8 'RGBA:" + raw + "'";
		ASSERT_EQ(std::system(("(" + make + ") >/dev/null 2>&1").c_str()), 0) << make;
		const std::vector<uint8_t> file = ReadBytes(dds), rgba = ReadBytes(raw);
		SDDSHeader header;
		nstl::string reason;
		ASSERT_TRUE(ReadDDSHeader(file.data(), int(file.size()), &header, &reason)) << reason.c_str();
		ASSERT_EQ(header.kind, format.kind);
		CObj<CSWTextureData> data = DecodeSWTexture(file.data(), int(file.size()));
		ASSERT_EQ(data->levels[0].GetSizeX(), 32);
		ASSERT_EQ(data->levels[0].GetSizeY(), 16);
		ASSERT_EQ(rgba.size(), size_t(32 * 16 * 4));
		int worst = 0;
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 32; ++x)
			{
				const uint8_t *p = &rgba[size_t(y * 32 + x) * 4];
				const uint32_t pixel = data->levels[0][y][x];
				const int ours[4] = {int((pixel >> 16) & 255), int((pixel >> 8) & 255), int(pixel & 255), int(pixel >> 24)};
				for (int c = 0; c < 4; ++c)
					worst = std::max(worst, std::abs(ours[c] - int(p[c])));
			}
		// Decoders differ only in how they round the interpolated colours.
		EXPECT_LE(worst, 1);
	}
	std::system(("rm -rf " + dir).c_str());
}

TEST(SWTextureTest, DXT1OfFourPixelsIsOneBlock)
{
	// One block: colour 0 pure red, colour 1 pure blue, indices 0,1,2,3 per row.
	nstl::vector<uint8_t> file;
	WriteDDSARGB(4, 4, nstl::vector<nstl::vector<uint32_t>>(1), &file);
	file.resize(128);
	file[80] = 0x4; // four-character code
	memcpy(&file[84], "DXT1", 4);
	file[28] = 3; // three levels; the smaller ones have no blocks
	const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
	file.insert(file.end(), block, block + 8);
	CObj<CSWTextureData> data = DecodeSWTexture(file.data(), int(file.size()));
	ASSERT_EQ(data->levels.size(), 1u);
	ASSERT_EQ(data->levels[0].GetSizeX(), 4);
	EXPECT_EQ(data->levels[0][0][0], 0xFFFF0000u);
	EXPECT_EQ(data->levels[0][0][1], 0xFF0000FFu);
	EXPECT_EQ(data->levels[0][2][2], 0xFFAA0055u);
	EXPECT_EQ(data->levels[0][3][3], 0xFF5500AAu);
}

TEST(SWTextureTest, ResamplingAndConversions)
{
	CArray2D<uint32_t> source(2, 2);
	source[0][0] = 0x80402010u;
	source[0][1] = 0xFFFFFFFFu;
	source[1][0] = 0x00000000u;
	source[1][1] = 0x12345678u;
	CArray2D<uint32_t> one;
	ResampleBilinear(source, 1, 1, &one);
	ASSERT_EQ(one.GetSizeX(), 1);
	// Weights 0: the source pixel (0, 0).
	EXPECT_EQ(one[0][0], 0x80402010u);
	CArray2D<uint32_t> same;
	ResampleBilinear(source, 2, 2, &same);
	EXPECT_EQ(same[0][0], 0x80402010u);
	// One column wide: repeats the column instead of reading past it.
	CArray2D<uint32_t> column(1, 2);
	column[0][0] = 0xFF00FF00u;
	column[1][0] = 0xFF00FF00u;
	CArray2D<uint32_t> wide;
	ResampleBilinear(column, 4, 4, &wide);
	EXPECT_EQ(wide[3][3], 0xFF00FF00u);

	EXPECT_EQ(ConvertToA4R4G4B4(0xFFFFFFFFu), 0xFFFFu);
	EXPECT_EQ(ConvertToA4R4G4B4(0x80F70800u), 0x8F10u);
	EXPECT_EQ(ConvertToR5G6B5(0xFFFF8040u), uint16_t((31 << 11) | (32 << 5) | 8));
}

TEST(SWTextureTest, OffsetsFromTheBlueByte)
{
	CObj<CSWTextureData> data = new CSWTextureData;
	CArray2D<uint32_t> level(3, 1);
	level[0][0] = 0xFF808080u; // blue 128: no offset
	level[0][1] = 0xFFA06082u; // blue 130: d = 2
	level[0][2] = 0xFF80807Fu; // blue 127: d wraps to 2^32 - 1
	data->levels.push_back(level);
	data->BuildOffsetLevels();
	ASSERT_EQ(data->offsetLevels.size(), 1u);
	EXPECT_EQ(data->offsetLevels[0][0][0], TSWOffset(0, 0));
	EXPECT_FLOAT_EQ(data->offsetLevels[0][0][1].first, 16.0f);
	EXPECT_FLOAT_EQ(data->offsetLevels[0][0][1].second, -16.0f);
	EXPECT_NEAR(data->offsetLevels[0][0][2].first, 0.0f, 1e-6f);
}
} // namespace
