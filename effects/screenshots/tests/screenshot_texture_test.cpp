// The screenshot texture: a picture made by ImageMagick turned into a
// texture in colour and in grey with multipliers, checked against
// ImageMagick's own conversion of the same picture (its channel products and
// colour matrix); the sizes, the pixel rules at their edges, and a save and
// load that makes the texture again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "effects/screenshots/screenshot_texture.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/texture_test_support.h"
#include "gfx/texture_lock.h"

using namespace NGScene;

namespace
{
// The base class is set up before StartWith runs, and a failure there is fatal, so no test body
// runs without a started device. ReadBack copies the texels out, which lets tests compare them
// after the lock has gone.
class ScreenshotTextureTest : public NGfxTest::CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
	}
	// The texels of level 0, row by row.
	static std::vector<std::vector<uint32_t>> ReadBack(NGfx::CTexture *texture)
	{
		std::vector<std::vector<uint32_t>> rows;
		NGfx::CTextureLock lock(texture, 0, NGfx::LOCK_READ);
		// A row is as wide as the texture, not the picture: 128 texels for a picture 100 wide.
		for (int y = 0; y < lock.GetRowCount(); ++y)
			rows.emplace_back(lock.GetRow<uint32_t>(y), lock.GetRow<uint32_t>(y) + lock.GetWidth());
		return rows;
	}
};

// A file that cannot be opened gives an empty vector, which is why callers check the size before
// indexing.
std::vector<uint8_t> ReadBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shell's exit status is 0 only when it finds the command; its output is discarded.
bool HasImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

TEST_F(ScreenshotTextureTest, ColourAndGreyAsImageMagickConvertsThePicture)
{
	if (!HasImageMagick())
		GTEST_SKIP() << "ImageMagick (convert) is not installed";
	// The process id keeps test runs going on at the same time out of each other's files.
	const std::string dir = "/tmp/screenshot_texture_test_" + std::to_string(getpid());
	ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
	const std::string source = dir + "/source.png";
	const int W = 100, H = 60;
	// The fixed seed makes the random plasma repeatable, and without alpha the source is opaque.
	ASSERT_EQ(std::system(("convert -seed 7 -size 100x60 plasma:red-blue -alpha off '" + source + "' >/dev/null 2>&1").c_str()), 0);
	// Raw RGBA has no header, so the file is exactly 100 * 60 * 4 = 24000 bytes.
	ASSERT_EQ(std::system(("convert '" + source + "' -depth 8 'RGBA:" + dir + "/source.rgba' >/dev/null 2>&1").c_str()), 0);
	const std::vector<uint8_t> rgba = ReadBytes(dir + "/source.rgba");
	ASSERT_EQ(rgba.size(), size_t(W * H * 4));
	CArray2D<uint32_t> picture(W, H);
	for (int y = 0; y < H; ++y)
		for (int x = 0; x < W; ++x)
		{
			const uint8_t *p = &rgba[size_t(y * W + x) * 4];
			// The file's bytes run red, green, blue, alpha, while the picture wants blue in the
			// lowest byte, so the channels are moved one by one.
			picture[y][x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
		}

	struct SCase
	{
		const char *name;
		int32_t mode;
		CVec4 multipliers;
		// ImageMagick's options for the same conversion.
		const char *convert;
	};
	// These options mirror the multipliers 0.9, 0.5, 1 and 0.5. Blue needs none because its
	// multiplier is 1, and alpha is set rather than multiplied, as in the node.
	const char *multiply = " -channel R -evaluate multiply 0.9 -channel G -evaluate multiply 0.5 +channel -alpha set -channel A -evaluate set 50% +channel";
	const SCase cases[] = {
		{"colour", CScreenshotTexture::MODE_COLOUR, CVec4(0.9f, 0.5f, 1, 0.5f), multiply},
		{"grey", CScreenshotTexture::MODE_GREY, CVec4(0.9f, 0.5f, 1, 0.5f), ""},
	};
	// Each row holds the grey weights already halved, 0.3086 / 2 = 0.1543 and so on; three equal
	// rows give the same grey in all channels.
	const std::string greyMatrix = " -color-matrix '0.1543 0.3047 0.041 0.1543 0.3047 0.041 0.1543 0.3047 0.041'";
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string out = dir + "/" + c.name + ".rgba";
		// The matrix has to come before the multiplications, because the node also makes the grey
		// first and scales it afterwards.
		const std::string options = (c.mode == CScreenshotTexture::MODE_GREY ? greyMatrix + multiply : std::string(c.convert));
		const std::string command = "convert '" + source + "'" + options + " -depth 8 'RGBA:" + out + "'";
		ASSERT_EQ(std::system(("(" + command + ") >/dev/null 2>&1").c_str()), 0) << command;
		const std::vector<uint8_t> expected = ReadBytes(out);
		ASSERT_EQ(expected.size(), size_t(W * H * 4));

		CObj<CScreenshotTexture> node = new CScreenshotTexture(picture, c.mode, c.multipliers);
		// The first read finds no texture and so makes it.
		NGfx::CTexture *texture = node->GetValue();
		ASSERT_TRUE(IsValid(texture));
		// 100 and 60 go up to the next powers of two, 128 and 64.
		EXPECT_EQ(texture->GetWidth(), 128);
		EXPECT_EQ(texture->GetHeight(), 64);
		const std::vector<std::vector<uint32_t>> texels = ReadBack(texture);
		ASSERT_GE(texels.size(), size_t(H));
		// Gathering the largest difference gives one failure per case instead of one for every
		// differing texel.
		int worst = 0;
		for (int y = 0; y < H; ++y)
			for (int x = 0; x < W; ++x)
			{
				const uint32_t t = texels[size_t(y)][size_t(x)];
				// Taken apart in the file's order of red, green, blue, alpha, so that index k
				// means the same channel on both sides.
				const int ours[4] = {int((t >> 16) & 255), int((t >> 8) & 255), int(t & 255), int(t >> 24)};
				const uint8_t *p = &expected[size_t(y * W + x) * 4];
				for (int k = 0; k < 4; ++k)
					worst = std::max(worst, std::abs(ours[k] - int(p[k])));
			}
		// ImageMagick keeps the grey unrounded before the multipliers: a unit apart at most.
		EXPECT_LE(worst, 1);
	}
	std::system(("rm -rf " + dir).c_str());
}

// Calls the conversion directly, so no texture or device is needed. Pure green, for example, gives
// 0.5 * 0.6094 * 255 = 77.7, which rounds to 78 or 0x4E, and 200 doubled stops at 255.
TEST(ScreenshotPixelTest, EdgesOfThePixelRules)
{
	struct SCase
	{
		const char *name;
		uint32_t pixel;
		int32_t mode;
		CVec4 multipliers;
		uint32_t texel;
	};
	const SCase cases[] = {
		// The weights sum to 1: white is half of 255 exactly, rounded up.
		{"white to grey 128", 0xFFFFFFFFu, 1, CVec4(1, 1, 1, 1), 0xFF808080u},
		{"colour kept, alpha from the multiplier", 0x00123456u, 0, CVec4(1, 1, 1, 1), 0xFF123456u},
		{"a zero multiplier blanks its channel", 0xFF808080u, 0, CVec4(0, 1, 1, 1), 0xFF008080u},
		{"alpha 0.5 is 128", 0xFF000000u, 0, CVec4(1, 1, 1, 0.5f), 0x80000000u},
		{"above 1 saturates", 0xFFC8C8C8u, 0, CVec4(2, 1, 1, 1), 0xFFFFC8C8u},
		{"grey of pure green", 0xFF00FF00u, 1, CVec4(1, 1, 1, 1), 0xFF4E4E4Eu},
	};
	for (const SCase &c : cases)
	{
		uint32_t texel = 0;
		EXPECT_TRUE(ConvertScreenshotPixel(c.pixel, c.mode, c.multipliers, &texel)) << c.name;
		EXPECT_EQ(texel, c.texel) << c.name;
	}
	// A recognisable start value shows that a refused mode writes nothing.
	uint32_t untouched = 0x12345678u;
	EXPECT_FALSE(ConvertScreenshotPixel(0xFFFFFFFFu, 2, CVec4(1, 1, 1, 1), &untouched));
	EXPECT_EQ(untouched, 0x12345678u);
}

TEST_F(ScreenshotTextureTest, OtherModesMakeTheTextureWithoutPixelsAndEmptyPicturesNone)
{
	CArray2D<uint32_t> picture(3, 2);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 3; ++x)
			picture[y][x] = 0xFFFFFFFFu;
	// Mode 2 is neither colour nor grey: every pixel is refused, yet the texture is still made, 4
	// by 2 for a picture of 3 by 2.
	CObj<CScreenshotTexture> other = new CScreenshotTexture(picture, 2, CVec4(1, 1, 1, 1));
	ASSERT_TRUE(IsValid(other->GetValue()));
	EXPECT_EQ(other->GetValue()->GetWidth(), 4);
	EXPECT_EQ(other->GetValue()->GetHeight(), 2);
	// Checks only that white was not copied, since nothing here fixes what an unwritten texel
	// holds.
	EXPECT_NE(ReadBack(other->GetValue())[0][0], 0xFFFFFFFFu);

	CObj<CScreenshotTexture> empty = new CScreenshotTexture;
	// An empty picture makes Recalc return before it raises the version, so reading the value must
	// leave this number unchanged.
	const int version = empty->GetVersion();
	EXPECT_EQ(empty->GetValue(), nullptr);
	EXPECT_EQ(empty->GetVersion(), version);
}

TEST_F(ScreenshotTextureTest, SavedPictureMakesTheSameTextureAgain)
{
	CArray2D<uint32_t> picture(5, 3);
	// The channels reach at most 160, 160 and 6, so none spills into its neighbour, and each pixel
	// differs from the others.
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 5; ++x)
			picture[y][x] = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 80) << 8 | uint32_t(x + y);
	// Mode and multipliers differ from the defaults, so a field lost in saving or loading would
	// show.
	CObj<CScreenshotTexture> node = new CScreenshotTexture(picture, CScreenshotTexture::MODE_GREY, CVec4(1, 0.5f, 0.25f, 1));
	const std::vector<std::vector<uint32_t>> made = ReadBack(node->GetValue());
	CMemoryStream stream;
	{
		// The inner scope ends the writing saver before the stream is rewound for reading.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &node);
	}
	stream.Seek(0);
	CObj<CScreenshotTexture> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetMode(), CScreenshotTexture::MODE_GREY);
	EXPECT_EQ(loaded->GetMultipliers(), CVec4(1, 0.5f, 0.25f, 1));
	// The texture itself is not in the stream, so this read builds it from the loaded picture.
	ASSERT_TRUE(IsValid(loaded->GetValue()));
	const std::vector<std::vector<uint32_t>> again = ReadBack(loaded->GetValue());
	// Only the 5 by 3 picture area is compared, because the rest of the 8 by 4 texture is never
	// written.
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 5; ++x)
			EXPECT_EQ(again[size_t(y)][size_t(x)], made[size_t(y)][size_t(x)]);
}
} // namespace
