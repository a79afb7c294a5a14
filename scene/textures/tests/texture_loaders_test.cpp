// The texture loaders on the recording device: ImageMagick-made DDS files
// (plain, DXT1, DXT5, mip chains) read into textures whose texels decode
// (libsquish) to exactly what ImageMagick decodes from the same files; the
// mip rules; 16-bit conversion; missing records, missing or damaged files
// and cube textures giving the missing-texture pattern with a console line;
// colour textures.
#include <gtest/gtest.h>

#include <squish.h>

#include <unistd.h>

#include <algorithm>

#include "gfx/tests/texture_test_support.h"

#include "fileio/data_storage.h"
#include "gfx/device_state.h"
#include "scene/scene_registration.h"
#include "scene/textures/color_texture.h"
#include "scene/textures/dds_texture.h"
#include "scene/textures/file_cube_texture.h"
#include "scene/textures/file_texture.h"
#include "scene/textures/missing_texture.h"
#include "scene/textures/tests/dds_test_files.h"

using namespace NGScene;
using namespace NDDSTest;
using NGfxDevice::CRecordingCubeTexture;
using NGfxDevice::CRecordingImage;

namespace
{
namespace fs = std::filesystem;

// Each test makes its files in a folder of its own, then mounts that folder, then creates records
// and asks for loaders; tests that call LoadDDSTexture on bytes need no mount. The flags, the
// record cache and the loader shares are global, so SetUp and TearDown bring them back to a known
// state.
class TextureLoadersTest : public NGfxTest::CTextureTest
{
protected:
	fs::path folder;

	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
		// The process id keeps test processes that run at the same time out of each other's files.
		folder = fs::temp_directory_path() / ("texture_loaders_" + std::to_string(getpid()));
		fs::create_directories(folder / "Textures");
		NDb::ClearCache();
		GetSceneFlags().textureMip = 0;
		// Drops the lines printed during set-up, so that a test counting console lines sees its
		// own.
		TakeConsoleLines();
	}
	void TearDown() override
	{
		// Shared loaders outlive a test unless cleared here. They go first, while the records, the
		// storage and the device they were built on still exist.
		GetFileTextureShare().Clear();
		GetFileCubeTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		fs::remove_all(folder);
		GetSceneFlags().textureMip = 0;
		// Also covers a test that switched S3TC off and left early through a failed ASSERT, before
		// its own reset.
		GetSceneFlags().textureUseDXT = true;
		CTextureTest::TearDown();
	}

	// The data storage lists its files when mounted: after the test made them.
	void MountData() { ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str())); }
	// An ImageMagick-made file in the data folder: convert <source> <options> Textures/<name>.
	fs::path Make(const std::string &name, const std::string &source, const std::string &options)
	{
		// The pieces are pasted into one shell command, so whatever the shell treats specially in
		// source or options must be escaped by the caller. A failure is recorded by EXPECT and the
		// path is returned all the same.
		const fs::path path = folder / "Textures" / name;
		EXPECT_TRUE(Convert(source + " " + options + " " + path.string())) << name;
		return path;
	}
	void Write(const std::string &name, const std::vector<uint8_t> &bytes)
	{
		std::ofstream out(folder / "Textures" / name, std::ios::binary);
		out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
	}
	// What ImageMagick decodes from a file: its first level as bytes in the given order ("rgba", "bgra").
	std::vector<uint8_t> Decode(const fs::path &path, const char *order)
	{
		// Each call overwrites the same raw file, so the bytes are read back before returning.
		// With 8 bits a channel and four channels in the order, a 64 x 64 picture gives 16384
		// bytes.
		const fs::path raw = folder / "decoded.raw";
		EXPECT_TRUE(Convert(path.string() + " -depth 8 " + order + ":" + raw.string()));
		return ReadFile(raw);
	}
	// The number is the record's identity: a second call with the same one rewrites the existing
	// record. An addressMode of 1 makes the texture wrap; the default 0 makes it clamp.
	static NDb::STexture *Record(int32_t number, const char *fileName, int32_t addressMode = 0)
	{
		NDb::STexture *record = NDb::GetOrCreate<NDb::STexture>(number);
		record->FileName = fileName;
		record->AddressMode = addressMode;
		return record;
	}
	// The rows of one level of a recorded texture, packed.
	static std::vector<uint8_t> LevelBytes(NGfx::CTexture *texture, int32_t level, size_t rowBytes, int32_t rows)
	{
		// Rows are copied one at a time because the pitch may be larger than rowBytes. For S3TC a
		// row is a row of blocks, so a 64 x 64 DXT1 level is 16 rows of 128 bytes.
		CRecordingImage &image = Recorded(texture)->Level(uint32_t(level));
		std::vector<uint8_t> bytes;
		for (int32_t row = 0; row < rows; ++row)
			bytes.insert(bytes.end(), image.GetBits() + size_t(row) * image.GetPitch(), image.GetBits() + size_t(row) * image.GetPitch() + rowBytes);
		return bytes;
	}
	// Good for 32-bit textures alone, as it steps 4 bytes a texel. The result reads as ARGB with
	// alpha in the top byte.
	static uint32_t Texel(NGfx::CTexture *texture, int32_t x, int32_t y)
	{
		CRecordingImage &image = Recorded(texture)->Level(0);
		uint32_t value;
		memcpy(&value, image.GetBits() + size_t(y) * image.GetPitch() + size_t(x) * 4, 4);
		return value;
	}
	static bool IsMissingPattern(NGfx::CTexture *texture)
	{
		// Size and format are tested before the texels, so the reads stay inside a 32-bit image.
		// The points chosen fit a board of 4 x 4 squares: (3, 3) is still in the first white
		// square, (4, 0) is in the black one beside it, and (8, 8) is two squares along and two
		// down, white again.
		return texture != nullptr && texture->GetWidth() == 128 && texture->GetHeight() == 128 && texture->GetLevels() == 1 &&
			texture->GetFormat() == NGfx::TFK_A8R8G8B8 && Texel(texture, 0, 0) == 0xFFFFFFFFu && Texel(texture, 4, 0) == 0xFF000000u &&
			Texel(texture, 3, 3) == 0xFFFFFFFFu && Texel(texture, 8, 8) == 0xFFFFFFFFu && Texel(texture, 8, 4) == 0xFF000000u;
	}
};

const char *const SWIRL = "-size 64x64 gradient:yellow-navy -swirl 120";
// The parentheses are ImageMagick's own grouping and carry backslashes because the command goes
// through the shell. The inner gradient becomes the alpha, so alpha varies across the picture
// independently of the colour.
const char *const SWIRL_WITH_ALPHA = "-size 64x64 gradient:yellow-navy -swirl 120 \\( -size 64x64 gradient:white-black -rotate 90 \\) -alpha off -compose copy_opacity -composite";

// Two checks for each file: the first level against ImageMagick's own decode, then the raw bytes
// of all levels against the file. The expected counts follow the clamp: a 64 x 64 plain chain ends
// at 2 x 2 after 6 levels, an S3TC one at 8 x 8 after 4.
TEST_F(TextureLoadersTest, ImageMagickFilesDecodeToWhatImageMagickDecodes)
{
	const struct
	{
		const char *name;
		const char *source;
		const char *options;
		int32_t format;
		int32_t levels;
		int squishFlag; // 0: compared as B, G, R, A bytes
	} cases[] = {
		{"plain.dds", SWIRL_WITH_ALPHA, "-define dds:compression=none -define dds:mipmaps=0", NGfx::TFK_A8R8G8B8, 1, 0},
		{"plain_mips.dds", SWIRL_WITH_ALPHA, "-define dds:compression=none", NGfx::TFK_A8R8G8B8, 6, 0},
		{"dxt1.dds", SWIRL, "-define dds:compression=dxt1 -define dds:mipmaps=0", NGfx::TFK_DXT1, 1, squish::kDxt1},
		{"dxt1_mips.dds", SWIRL, "-define dds:compression=dxt1", NGfx::TFK_DXT1, 4, squish::kDxt1},
		{"dxt5.dds", SWIRL_WITH_ALPHA, "-define dds:compression=dxt5 -define dds:mipmaps=0", NGfx::TFK_DXT5, 1, squish::kDxt5},
		{"dxt5_mips.dds", SWIRL_WITH_ALPHA, "-define dds:compression=dxt5", NGfx::TFK_DXT5, 4, squish::kDxt5},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		const fs::path path = Make(c.name, c.source, c.options);
		const std::vector<uint8_t> file = ReadFile(path);
		nstl::string reason;
		CObj<NGfx::CTexture> texture = LoadDDSTexture({file.data(), file.size()}, 0, NGfx::TEXTURE_MANAGED, 1, false, &reason);
		ASSERT_TRUE(texture) << reason.c_str();
		EXPECT_EQ(texture->GetFormat(), c.format);
		EXPECT_EQ(texture->GetLevels(), c.levels);
		EXPECT_EQ(texture->GetWidth(), 64);
		EXPECT_EQ(texture->GetHeight(), 64);

		std::vector<uint8_t> ours;
		if (c.squishFlag == 0)
			ours = LevelBytes(texture, 0, 64 * 4, 64);
		else
		{
			// The texture keeps its blocks as they are, so they are decoded here by libsquish: 16
			// blocks a row, 16 rows, 8 bytes a block for DXT1 and 16 for DXT5.
			const std::vector<uint8_t> blocks = LevelBytes(texture, 0, 16 * (c.squishFlag == squish::kDxt1 ? 8 : 16), 16);
			ours.resize(64 * 64 * 4);
			squish::DecompressImage(ours.data(), 64, 64, blocks.data(), c.squishFlag);
		}
		// Plain texels lie in memory as B, G, R, A while libsquish writes R, G, B, A, so
		// ImageMagick is asked for whichever order our bytes have.
		const std::vector<uint8_t> theirs = Decode(path, c.squishFlag == 0 ? "bgra" : "rgba");
		ASSERT_EQ(ours.size(), theirs.size());
		EXPECT_TRUE(ours == theirs);

		// Every smaller level holds the file's next bytes, in the file's order.
		size_t offset = 128;
		// The offset starts after the 128-byte header and grows by each level's packed size: level
		// 1 of the DXT1 file starts at 128 + 2048 = 2176, that of the plain one at 128 + 16384 =
		// 16512.
		for (int32_t level = 0; level < texture->GetLevels(); ++level)
		{
			const int32_t edge = 64 >> level;
			// Dividing by 4 loses nothing here, since the smallest S3TC level kept is 8 x 8.
			const size_t rowBytes = c.squishFlag == 0 ? size_t(edge) * 4 : size_t(edge / 4) * (c.squishFlag == squish::kDxt1 ? 8 : 16);
			const int32_t rows = c.squishFlag == 0 ? edge : edge / 4;
			const std::vector<uint8_t> level_bytes = LevelBytes(texture, level, rowBytes, rows);
			EXPECT_TRUE(std::equal(level_bytes.begin(), level_bytes.end(), file.begin() + std::ptrdiff_t(offset))) << "level " << level;
			offset += rowBytes * size_t(rows);
		}
	}
}

// A texture on the transparent page has the page's levels. A file of fewer
// levels gets the rest made from its last level, each texel the plain mean
// of the texels above it (checked against ImageMagick's box shrink of that
// level's colour and, apart, of its alpha): a texture of alpha 0 throughout (added
// to the frame) keeps its colour in every level, and a one-level texture
// of S3TC blocks expanded to 32 bits gets its levels the same way.
TEST_F(TextureLoadersTest, APageTextureHasEveryLevelOfThePageFilled)
{
	// The channel setting limits the evaluate step to alpha, which becomes 0 throughout while the
	// gradient's colour stays.
	const char *const ADDED_GLOW = "-size 32x32 radial-gradient:#fff4d8-#203040 -alpha set -channel A -evaluate set 0 +channel";
	const struct
	{
		const char *name;
		const char *source;
		const char *options;
		bool s3tc;
	} cases[] = {
		{"added.dds", ADDED_GLOW, "-define dds:compression=none -define dds:mipmaps=0", false},
		{"swirl.dds", "-size 32x32 gradient:yellow-navy -swirl 120 \\( -size 32x32 gradient:white-black -rotate 90 \\) -alpha off -compose copy_opacity -composite",
			"-define dds:compression=none -define dds:mipmaps=0", false},
		{"blocks.dds", "-size 32x32 gradient:yellow-navy -swirl 120", "-define dds:compression=dxt1 -define dds:mipmaps=0", true},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		const fs::path path = Make(c.name, c.source, c.options);
		const std::vector<uint8_t> file = ReadFile(path);
		nstl::string reason;
		CObj<NGfx::CTexture> texture;
		if (c.s3tc)
		{
			SDDSDescription desc;
			// ExpandDDSToARGB works from a description, so the check has to run first to fill it
			// in.
			ASSERT_TRUE(CheckDDSFile(file.data(), file.size(), &desc, &reason));
			texture = ExpandDDSToARGB(desc, {file.data(), file.size()}, 0, NGfx::TEXTURE_TRANSP_PAGE, 1);
		}
		else
			texture = LoadDDSTexture({file.data(), file.size()}, 0, NGfx::TEXTURE_TRANSP_PAGE, 1, false, &reason);
		ASSERT_TRUE(texture) << reason.c_str();
		ASSERT_EQ(texture->GetFormat(), NGfx::TFK_A8R8G8B8);
		// With a single level the loop below would not run once, and the test would pass without
		// checking anything.
		ASSERT_GT(texture->GetLevels(), 1) << "the page has levels";
		// The level the file gave, as the page holds it, shrunk by ImageMagick's box.
		const fs::path given = folder / "given.bgra";
		{
			CRecordingImage &first = Recorded(texture)->Level(0);
			std::ofstream out(given, std::ios::binary);
			// The texture is a rectangle within the page, so each row starts at its X0, Y0 and not
			// at the corner of the image.
			for (int32_t y = 0; y < 32; ++y)
				out.write(reinterpret_cast<const char *>(first.GetBits() + size_t(texture->GetY0() + y) * first.GetPitch() + size_t(texture->GetX0()) * 4), 32 * 4);
		}
		// Raw texels carry no header, so the size and depth have to be stated ahead of the file
		// name.
		const std::string source = "-size 32x32 -depth 8 bgra:" + given.string();
		for (int32_t level = 1; level < texture->GetLevels(); ++level)
		{
			SCOPED_TRACE(level);
			const int32_t edge = 32 >> level;
			// The exclamation mark asks for exactly this size, whatever the proportions.
			const std::string shrink = " -filter box -resize " + std::to_string(edge) + "x" + std::to_string(edge) + "! -depth 8 ";
			const fs::path colour = folder / "colour.raw", alpha = folder / "alpha.raw";
			// Colour and alpha are shrunk in two separate runs. In one run ImageMagick would weigh
			// the colour by alpha, which is not the plain mean that the page levels hold.
			ASSERT_TRUE(Convert(source + " -alpha off" + shrink + "rgb:" + colour.string()));
			ASSERT_TRUE(Convert(source + " -alpha extract" + shrink + "gray:" + alpha.string()));
			const std::vector<uint8_t> rgb = ReadFile(colour), a = ReadFile(alpha);
			ASSERT_EQ(rgb.size(), size_t(edge * edge * 3));
			ASSERT_EQ(a.size(), size_t(edge * edge));
			CRecordingImage &image = Recorded(texture)->Level(uint32_t(level));
			int worst = 0;
			for (int32_t y = 0; y < edge; ++y)
				for (int32_t x = 0; x < edge; ++x)
				{
					// The rectangle's corner halves along with its size: a texture at X0 = 64
					// starts at 32 in level 1 and at 16 in level 2.
					const uint8_t *ours = image.GetBits() + size_t((texture->GetY0() >> level) + y) * image.GetPitch() + size_t((texture->GetX0() >> level) + x) * 4;
					const size_t i = size_t(y * edge + x);
					// Our bytes run B, G, R, A against R, G, B from ImageMagick, hence the crossed
					// indices. The largest difference is kept so that a level reports one failure
					// and not one for each texel.
					worst = std::max({worst, std::abs(ours[2] - rgb[i * 3]), std::abs(ours[1] - rgb[i * 3 + 1]), std::abs(ours[0] - rgb[i * 3 + 2]),
						std::abs(ours[3] - a[i])});
				}
			// Means of means round twice; ImageMagick's box of the whole level rounds once.
			EXPECT_LE(worst, 1 + level);
			if (c.name == std::string("added.dds"))
			{
				// The gradient is brightest at its centre, so red must stay well above 0 there
				// even after shrinking. Had the colour been weighed by the alpha of 0, it would be
				// lost.
				const uint8_t *centre = image.GetBits() + size_t((texture->GetY0() >> level) + edge / 2) * image.GetPitch() + size_t((texture->GetX0() >> level) + edge / 2) * 4;
				EXPECT_GT(centre[2], 120) << "the colour of a texture of alpha 0 is kept";
				EXPECT_EQ(centre[3], 0);
			}
		}
	}
}

// With S3TC switched off (a device without it) the loader expands every
// S3TC level to 32-bit texels: each level holds what libsquish decodes from
// the file's blocks of that level, within the low bits in which our
// shift-only expansion of 5-6-5 colours differs from libsquish's.
TEST_F(TextureLoadersTest, WithoutS3TCTheLevelsAreExpandedTo32Bits)
{
	GetSceneFlags().textureUseDXT = false;
	const struct
	{
		const char *name;
		const char *source;
		const char *options;
		int squishFlag;
	} cases[] = {
		{"dxt1_mips.dds", SWIRL, "-define dds:compression=dxt1", squish::kDxt1},
		{"dxt5_mips.dds", SWIRL_WITH_ALPHA, "-define dds:compression=dxt5", squish::kDxt5},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		const fs::path path = Make(c.name, c.source, c.options);
		const std::vector<uint8_t> file = ReadFile(path);
		nstl::string reason;
		CObj<NGfx::CTexture> texture = LoadDDSTexture({file.data(), file.size()}, 1, NGfx::TEXTURE_MANAGED, 1, false, &reason);
		ASSERT_TRUE(texture) << reason.c_str();
		EXPECT_EQ(texture->GetFormat(), NGfx::TFK_A8R8G8B8);
		// One level skipped: 32 x 32 down to 8 x 8.
		ASSERT_EQ(texture->GetLevels(), 3);
		EXPECT_EQ(texture->GetWidth(), 32);
		// Steps over the header and the skipped 64 x 64 level of 16 x 16 blocks: 128 + 2048 = 2176
		// for DXT1, 128 + 4096 = 4224 for DXT5.
		size_t offset = 128 + 16 * 16 * (c.squishFlag == squish::kDxt1 ? 8 : 16);
		for (int32_t level = 0; level < 3; ++level)
		{
			const int32_t edge = 32 >> level;
			std::vector<uint8_t> theirs(size_t(edge * edge * 4));
			squish::DecompressImage(theirs.data(), edge, edge, file.data() + offset, c.squishFlag);
			offset += size_t(edge / 4) * size_t(edge / 4) * (c.squishFlag == squish::kDxt1 ? 8 : 16);
			const std::vector<uint8_t> ours = LevelBytes(texture, level, size_t(edge) * 4, edge);
			int worst = 0;
			for (int32_t i = 0; i < edge * edge; ++i)
			{
				// Ours B, G, R, A; libsquish's R, G, B, A.
				const uint8_t *o = &ours[size_t(i) * 4];
				const uint8_t *t = &theirs[size_t(i) * 4];
				// A full 5-bit channel expands to 248 here and to 255 in libsquish, a difference
				// of 7; truncating the in-between colours can add one more, hence the limit of 8
				// below.
				worst = std::max({worst, std::abs(o[2] - t[0]), std::abs(o[1] - t[1]), std::abs(o[0] - t[2])});
				EXPECT_LE(std::abs(o[3] - t[3]), 1) << "level " << level << " texel " << i;
			}
			EXPECT_LE(worst, 8) << "level " << level;
		}
	}
	GetSceneFlags().textureUseDXT = true;
}

// Both records name the same file in different letter case, and each gets a loader with its own
// address mode.
TEST_F(TextureLoadersTest, RecordLoaderIsSharedAndAddressModeWraps)
{
	Make("ground.dds", SWIRL, "-define dds:compression=dxt1 -define dds:mipmaps=0");
	MountData();
	NDb::STexture *wrapped = Record(5, "Textures/ground.dds", 1);
	// Differs from the name on disk in case alone, so its texture loads if the storage ignores
	// case.
	NDb::STexture *clamped = Record(6, "textures/GROUND.dds");
	CObj<CFileTexture> a = GetTextureLoader(wrapped);
	EXPECT_EQ(a.GetPtr(), GetTextureLoader(wrapped));
	EXPECT_EQ(a->GetKey(), (STextureKey{5, TEXTURE_KEY_WRAP}));
	NGfx::CTexture *texture = a->GetValue();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->GetFormat(), NGfx::TFK_DXT1);
	EXPECT_EQ(texture->GetClamp(), 0);
	CObj<CFileTexture> b = GetTextureLoader(clamped);
	ASSERT_NE(b->GetValue(), nullptr);
	EXPECT_EQ(b->GetValue()->GetClamp(), 1);
	// Records 5 and 6 both match when case is ignored; the answer expected is record 5.
	EXPECT_EQ(FindTextureRecord("TEXTURES/Ground.dds"), wrapped);
	EXPECT_EQ(FindTextureRecord("Textures/none.dds"), nullptr);
	// Looking up by name ends at the very loader made from the record, wrap flag included, and
	// does not build a second one. An unknown name gives null and, as the last check shows, no
	// console line.
	EXPECT_EQ(GetTextureLoaderByName("Textures/ground.dds"), a.GetPtr());
	EXPECT_EQ(GetTextureLoaderByName("Textures/none.dds"), nullptr);
	EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(TextureLoadersTest, MipRulesOfTheLoader)
{
	// 256 x 256 DXT1 with 9 levels: 6 levels kept (down to 8 x 8).
	const size_t dxtBytes = (32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8);
	Write("big.dds", MakeDDS({.width = 256, .height = 256, .mipCount = 9, .fourCC = "DXT1"}, dxtBytes));
	Write("one.dds", MakeDDS({.width = 32, .height = 32, .mipCount = 0}, 32 * 32 * 4));
	Write("chain.dds", MakeDDS({.width = 32, .height = 32, .mipCount = 3}, (1024 + 256 + 64) * 4));
	MountData();
	Record(1, "Textures/big.dds");
	CObj<CFileTexture> full = GetTextureLoader(STextureKey{1, 0});
	EXPECT_EQ(full->GetValue()->GetLevels(), 6);
	EXPECT_EQ(full->GetValue()->GetWidth(), 256);

	// gfx_texture_mip 2: 64 x 64, 4 levels, the first two levels passed over in the file.
	GetSceneFlags().textureMip = 2;
	// Another key for the same record: the loader of {1, 0} has already built its texture with no
	// levels skipped, so a separate one is needed to see the new setting.
	CObj<CFileTexture> skipped = GetTextureLoader(STextureKey{1, TEXTURE_KEY_WRAP});
	NGfx::CTexture *small = skipped->GetValue();
	EXPECT_EQ(small->GetWidth(), 64);
	EXPECT_EQ(small->GetLevels(), 4);
	const std::vector<uint8_t> file = MakeDDS({.width = 256, .height = 256, .mipCount = 9, .fourCC = "DXT1"}, dxtBytes);
	const std::vector<uint8_t> level0 = LevelBytes(small, 0, 16 * 8, 16);
	// MakeDDS fills byte i with i mod 251, so a wrong offset shows. The third level begins at data
	// byte 40960, which holds 47, while the second begins with 138 and the first with 0.
	EXPECT_TRUE(std::equal(level0.begin(), level0.end(), file.begin() + 128 + 32768 + 8192));

	// A skip past the last level keeps exactly the smallest kept level; a
	// mip count of 0 reads as one level.
	GetSceneFlags().textureMip = 20;
	Record(2, "Textures/one.dds");
	NGfx::CTexture *one = GetTextureLoader(STextureKey{2, 0})->GetValue();
	EXPECT_EQ(one->GetLevels(), 1);
	EXPECT_EQ(one->GetWidth(), 32);
	Record(3, "Textures/chain.dds");
	// The chain is 32, 16 and 8 wide, so a skip of 20 stops at the 8 x 8 level and does not fail.
	NGfx::CTexture *last = GetTextureLoader(STextureKey{3, 0})->GetValue();
	EXPECT_EQ(last->GetLevels(), 1);
	EXPECT_EQ(last->GetWidth(), 8);
}

// Alpha picks the format: 255 throughout gives R5G6B5, a mix of 0 and 255 gives A1R5G5B5, and a
// value between them gives A4R4G4B4. Channels are cut to their high bits, so the first texels are
// 0xF423, 0x7A03 (top bit clear for alpha 0) and 0x8F81.
TEST_F(TextureLoadersTest, SixteenBitConversionFollowsTheAlpha)
{
	const struct
	{
		uint8_t alphas[2];
		int32_t format;
		uint16_t firstTexel; // of the texel B 0x18, G 0x84, R 0xF7 and the first alpha
	} cases[] = {
		{{255, 255}, NGfx::TFK_R5G6B5, uint16_t((0xF7 >> 3) << 11 | (0x84 >> 2) << 5 | 0x18 >> 3)},
		{{0, 255}, NGfx::TFK_A1R5G5B5, uint16_t((0xF7 >> 3) << 10 | (0x84 >> 3) << 5 | 0x18 >> 3)},
		{{128, 255}, NGfx::TFK_A4R4G4B4, uint16_t(0x8 << 12 | 0xF << 8 | 0x8 << 4 | 0x1)},
	};
	for (const auto &c : cases)
	{
		std::vector<uint8_t> file = MakeDDS({.width = 8, .height = 8, .mipCount = 2}, (64 + 16) * 4);
		for (size_t texel = 0; texel < 80; ++texel)
		{
			uint8_t *p = file.data() + 128 + texel * 4;
			p[0] = 0x18;
			p[1] = 0x84;
			p[2] = 0xF7;
			// One texel of the 80 differs, which must be enough to decide the format of the whole
			// texture, second level included.
			p[3] = c.alphas[texel == 0 ? 0 : 1];
		}
		nstl::string reason;
		CObj<NGfx::CTexture> texture = LoadDDSTexture({file.data(), file.size()}, 0, NGfx::TEXTURE_MANAGED, 1, true, &reason);
		ASSERT_TRUE(texture) << reason.c_str();
		EXPECT_EQ(texture->GetFormat(), c.format);
		EXPECT_EQ(texture->GetLevels(), 2);
		uint16_t first;
		memcpy(&first, Recorded(texture)->Level(0).GetBits(), 2);
		EXPECT_EQ(first, c.firstTexel) << int(c.alphas[0]);
	}
}

// A 32-bit picture is known to be opaque when every texel of every level it
// loads has alpha 255 (the 2D drawing then leaves blending off); a texel
// below 255 in any loaded level, a level skipped, or S3TC blocks decide it.
TEST_F(TextureLoadersTest, OpaqueThirtyTwoBitPicturesAreMarkedOpaque)
{
	const struct
	{
		const char *name;
		int32_t spoiledTexel; // -1: none; 0-63 level 0, 64-79 level 1
		int32_t skip;
		const char *fourCC;
		bool opaque;
	} cases[] = {
		{"every alpha 255", -1, 0, nullptr, true},
		{"one texel of level 0 at 254", 17, 0, nullptr, false},
		{"one texel of level 1 at 254", 70, 0, nullptr, false},
		{"the spoiled level 0 skipped", 17, 1, nullptr, true},
		{"S3TC blocks", -1, 0, "DXT5", false},
	};
	for (const auto &c : cases)
	{
		std::vector<uint8_t> file = c.fourCC != nullptr ? MakeDDS({.width = 8, .height = 8, .mipCount = 2, .fourCC = c.fourCC}, 4 * 16 + 16)
														: MakeDDS({.width = 8, .height = 8, .mipCount = 2}, (64 + 16) * 4);
		// The fill from MakeDDS leaves arbitrary alphas, so each one is set here, in both levels:
		// texel 17 lies in level 0, and texel 70 is the seventh of level 1.
		if (c.fourCC == nullptr)
			for (int32_t texel = 0; texel < 80; ++texel)
				file[128 + size_t(texel) * 4 + 3] = texel == c.spoiledTexel ? 254 : 255;
		nstl::string reason;
		// With a skip of 1 only the 4 x 4 level is loaded, so the spoiled texel 17 of level 0 no
		// longer counts.
		CObj<NGfx::CTexture> texture = LoadDDSTexture({file.data(), file.size()}, c.skip, NGfx::TEXTURE_MANAGED, 1, false, &reason);
		ASSERT_TRUE(texture) << c.name << ": " << reason.c_str();
		EXPECT_EQ(texture->IsOpaque(), c.opaque) << c.name;
	}
}

TEST_F(TextureLoadersTest, MissingRecordsAndMissingOrDamagedFilesGiveThePatternAndALine)
{
	// A file of no bytes is reported as missing, just like an absent one, and not as a damaged
	// header.
	Write("empty.dds", {});
	Write("zero_width.dds", MakeDDS({.width = 0}, 1024));
	Write("zero_height.dds", MakeDDS({.height = 0}, 1024));
	Write("oversized.dds", MakeDDS({.width = 9000, .height = 16}, 1024));
	// Three DXT5 levels need 4096 + 1024 + 256 bytes; the file has 4196, so the first level is
	// whole and the second is cut.
	Write("truncated.dds", MakeDDS({.width = 64, .height = 64, .mipCount = 3, .fourCC = "DXT5"}, 16 * 16 * 16 + 100));
	Write("header_cut.dds", std::vector<uint8_t>(60, 'D'));
	MountData();
	const struct
	{
		int32_t record; // 0: no record
		const char *file;
		const char *line; // part of the console line; null: none
	} cases[] = {
		{0, nullptr, "Texture record 99 names no file"},
		{11, "Textures/absent.dds", "Textures/absent.dds missing"},
		{12, "Textures/empty.dds", "Textures/empty.dds missing"},
		{13, "Textures/zero_width.dds", "width outside 1..8192"},
		{14, "Textures/zero_height.dds", "height outside 1..8192"},
		{15, "Textures/oversized.dds", "width outside 1..8192"},
		{16, "Textures/truncated.dds", "too short for its mip levels"},
		{17, "Textures/header_cut.dds", "shorter than the DDS header"},
		{18, "../outside.dds", "outside the data folder"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.file ? c.file : "no record");
		const int32_t number = c.record != 0 ? c.record : 99;
		if (c.record != 0)
			Record(c.record, c.file);
		// Asked for by key and not by record, so that number 99, which has no record, goes the
		// same way as the others.
		CObj<CFileTexture> loader = GetTextureLoader(STextureKey{number, 0});
		EXPECT_TRUE(IsMissingPattern(loader->GetValue()));
		const std::vector<std::string> lines = TakeConsoleLines();
		if (c.line == nullptr)
			EXPECT_TRUE(lines.empty());
		else
		{
			// The lines are taken anew for each case, so exactly one proves that the failure was
			// reported, once, and belongs to this file.
			ASSERT_EQ(lines.size(), 1u);
			EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
		}
	}
}

class CubeTextureTest : public TextureLoadersTest
{
protected:
	static constexpr const char *FACE_COLOURS[6] = {"red", "lime", "blue", "yellow", "cyan", "magenta"};
	// The same colours as ARGB, index for index with FACE_COLOURS; a face put in the wrong place
	// shows as the wrong colour. The two arrays must be changed together.
	static constexpr uint32_t FACE_TEXELS[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};

	// oddFace makes that face 16 x 16 among faces of 32 x 32, and emptyFace gives that face's
	// record an empty file name; -1 matches no face.
	NDb::SCubeTexture *MakeCube(int32_t number, int32_t oddFace = -1, int32_t emptyFace = -1)
	{
		NDb::SCubeTexture *cube = NDb::GetOrCreate<NDb::SCubeTexture>(number);
		for (int32_t face = 0; face < 6; ++face)
		{
			// The odd face gets its own file name, so it does not overwrite the 32 x 32 face that
			// other cubes in the same folder use.
			const std::string name = "face" + std::to_string(face) + (face == oddFace ? "_odd" : "") + ".dds";
			const int edge = face == oddFace ? 16 : 32;
			Make(name, "-size " + std::to_string(edge) + "x" + std::to_string(edge) + " xc:" + FACE_COLOURS[face] + " -alpha on",
				"-define dds:compression=none");
			// Ten numbers are set aside for each cube, so faces never share a record: face 3 of
			// cube 2 is record 123.
			cube->Faces[face] = Record(100 + number * 10 + face, face == emptyFace ? "" : ("Textures/" + name).c_str());
		}
		return cube;
	}
	static uint32_t FaceTexel(NGfx::CCubeTexture *cube, int32_t face)
	{
		auto *recorded = dynamic_cast<CRecordingCubeTexture *>(cube->GetHolder()->GetTexture());
		uint32_t value;
		// One texel is enough, as a face is either a single colour or the missing-texture pattern,
		// whose first texel is white.
		memcpy(&value, recorded->Level(NGfx::ToD3DCubeFace(face), 0).GetBits(), 4);
		return value;
	}
};

TEST_F(CubeTextureTest, SixImageMagickFacesMakeOneCube)
{
	MakeCube(1);
	MountData();
	CObj<CFileCubeTexture> loader = GetCubeTextureLoader(1);
	EXPECT_EQ(loader.GetPtr(), GetCubeTextureLoader(1));
	NGfx::CCubeTexture *cube = loader->GetValue();
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->GetSize(), 32);
	EXPECT_EQ(cube->GetLevels(), 5); // 32 down to 2 x 2 (ImageMagick writes 6)
	for (int32_t face = 0; face < 6; ++face)
		EXPECT_EQ(FaceTexel(cube, face), FACE_TEXELS[face]) << face;
	EXPECT_TRUE(TakeConsoleLines().empty());
}

// A single bad face spoils the whole cube: no good face is kept, and each of the six shows the 128
// x 128 pattern.
TEST_F(CubeTextureTest, BadCubesGiveThePatternOnEveryFaceAndALine)
{
	MakeCube(2, 3);
	MakeCube(3, -1, 4);
	MountData();
	const struct
	{
		int32_t record;
		const char *line;
	} cases[] = {
		{2, "differs from face 0"},
		{3, "a face names no file"},
		{4, "a face names no file"}, // no record: every name is empty
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.record);
		NGfx::CCubeTexture *cube = GetCubeTextureLoader(c.record)->GetValue();
		ASSERT_NE(cube, nullptr);
		EXPECT_EQ(cube->GetSize(), 128);
		EXPECT_EQ(cube->GetLevels(), 1);
		for (int32_t face = 0; face < 6; ++face)
			EXPECT_EQ(FaceTexel(cube, face), 0xFFFFFFFFu) << face;
		const std::vector<std::string> lines = TakeConsoleLines();
		ASSERT_EQ(lines.size(), 1u);
		EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
	}
}

TEST_F(TextureLoadersTest, ColourTextureIsFourByFourOfThePackedColour)
{
	CObj<CColorTexture> node = new CColorTexture(CVec4(1.0f, 0.5f, 0.0f, 0.25f));
	NGfx::CTexture *texture = node->GetValue();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->GetWidth(), 4);
	EXPECT_EQ(texture->GetLevels(), 1);
	EXPECT_EQ(texture->GetClamp(), 1);
	// The expected value comes from PackColor itself, so the test does not depend on how 0.5 and
	// 0.25 are rounded to bytes.
	const uint32_t packed = NGfx::PackColor(CVec4(1.0f, 0.5f, 0.0f, 0.25f));
	for (int32_t y = 0; y < 4; ++y)
		for (int32_t x = 0; x < 4; ++x)
			EXPECT_EQ(Texel(texture, x, y), packed);
	EXPECT_EQ(node->GetValue(), texture); // built once
}
} // namespace
