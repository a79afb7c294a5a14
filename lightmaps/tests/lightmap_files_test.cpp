// Lightmap files: a holder written and read back byte for byte, whatever
// its map's bucket layout; damaged files refused with a line, never used;
// file names that cannot leave the lightmap folder; the colour conversions
// (full intensity stays 255) and the completion of single-triangle quads;
// the chessboard of gfx_lm_chess.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_files.h"
#include "lightmaps/lightmap_texture.h"

using namespace NGScene;

namespace
{
// Builds the undamaged holder the tests start from: atlas 0 is 8 x 4 texels, atlas 1 is 9 x 4, and
// three parts point into them. The bucket count changes just the map's table, not what the map
// holds.
CObj<CLightmapsHolder> MakeHolder(size_t buckets)
{
	CObj<CLightmapsHolder> holder = new CLightmapsHolder;
	holder->map = nstl::hash_map<int32_t, SLightmapInfo>(buckets);
	for (int i = 0; i < 2; ++i)
	{
		CArray2D<uint32_t> image;
		image.SetSizes(8 + i, 4);
		// Within an atlas no two texels are equal, so a shifted or transposed row shows up. The
		// largest value, 8 x 16 + 3 + 100 = 231 in atlas 1, still fits the low byte and leaves the
		// other channels alone.
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 8 + i; ++x)
				image[y][x] = 0xFF000000u | uint32_t(x * 16 + y + i * 100);
		holder->images.push_back(image);
	}
	// The values are atlas, x, y and density. Ids 7 and 0x03000007 agree in their low 24 bits and
	// -5 is negative, so a key that was cut short or lost its sign would merge or lose an entry.
	holder->map[7] = SLightmapInfo{0, 2, 1, 10.0f};
	holder->map[0x03000007] = SLightmapInfo{1, 4, 0, 5.0f};
	holder->map[-5] = SLightmapInfo{1, 0, 3, 2.5f};
	return holder;
}

// Writes the holder to memory and copies the result out, because the stream's buffer goes away
// with the stream on return.
std::vector<char> Bytes(CLightmapsHolder *holder)
{
	CMemoryStream stream;
	WriteLightmapsHolder(holder, &stream);
	return std::vector<char>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

std::vector<std::string> TakeLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}
} // namespace

TEST(LightmapFiles, HoldersReadBackByteForByteWhateverTheBuckets)
{
	for (size_t buckets : {1u, 10u, 97u})
	{
		CObj<CLightmapsHolder> holder = MakeHolder(buckets);
		const std::vector<char> bytes = Bytes(holder);
		nstl::string error;
		CObj<CLightmapsHolder> loaded = ReadLightmapsHolder(bytes.data(), int32_t(bytes.size()), &error);
		ASSERT_TRUE(loaded) << error.c_str();
		ASSERT_EQ(loaded->map.size(), 3u);
		for (int32_t id : {7, 0x03000007, -5})
		{
			// Indexing the map adds an entry for an id it lacks, so the size has to be checked
			// before these lookups, not after them.
			const SLightmapInfo &a = holder->map[id];
			const SLightmapInfo &b = loaded->map[id];
			EXPECT_EQ(a.atlas, b.atlas);
			EXPECT_EQ(a.x, b.x);
			EXPECT_EQ(a.y, b.y);
			EXPECT_EQ(a.density, b.density);
		}
		ASSERT_EQ(loaded->images.size(), 2u);
		for (size_t i = 0; i < 2; ++i)
		{
			// The loops below take their limits from the written holder; a smaller loaded atlas
			// has to stop the test here, before it is indexed past its end.
			ASSERT_EQ(loaded->images[i].GetSizeX(), holder->images[i].GetSizeX());
			ASSERT_EQ(loaded->images[i].GetSizeY(), holder->images[i].GetSizeY());
			for (int y = 0; y < holder->images[i].GetSizeY(); ++y)
				for (int x = 0; x < holder->images[i].GetSizeX(); ++x)
					EXPECT_EQ(loaded->images[i][y][x], holder->images[i][y][x]);
		}
		// This second write goes from the map the reader filled, so an entry order that depended
		// on how that map was filled would show here even where the lookups above agree.
		EXPECT_EQ(Bytes(loaded), bytes);
	}
	// LIGHTMAP_SEED_WRITE=path writes the file the fuzz target starts from.
	if (const char *path = std::getenv("LIGHTMAP_SEED_WRITE"))
	{
		// The temporary holder lives until the end of this statement, long enough for Bytes to
		// read it through a plain pointer.
		const std::vector<char> bytes = Bytes(MakeHolder(10));
		std::FILE *file = std::fopen(path, "wb");
		ASSERT_TRUE(file);
		std::fwrite(bytes.data(), 1, bytes.size(), file);
		std::fclose(file);
	}
}

TEST(LightmapFiles, DamagedFilesAreRefusedWithTheReason)
{
	TakeLines();
	// The damage is done to a good holder before it is written, so the bytes are laid out properly
	// and just one content rule is broken. The text in what must appear somewhere in the reader's
	// error.
	struct SCase
	{
		const char *what;
		void (*damage)(CLightmapsHolder *);
	};
	// The values sit right at the limits: with atlases 0 and 1, both 2 and -1 name none, and x = 8
	// is the first column outside the 8 wide atlas 0. Shrinking atlas 1 to one row also leaves
	// part -5 at y = 3 outside it, yet the error has to name the size.
	const SCase cases[] = {
		{"names no atlas", [](CLightmapsHolder *h) { h->map[9] = SLightmapInfo{2, 0, 0, 1}; }},
		{"names no atlas", [](CLightmapsHolder *h) { h->map[9] = SLightmapInfo{-1, 0, 0, 1}; }},
		{"outside its atlas", [](CLightmapsHolder *h) { h->map[9] = SLightmapInfo{0, 8, 0, 1}; }},
		{"wrong density", [](CLightmapsHolder *h) { h->map[9] = SLightmapInfo{0, 0, 0, -1}; }},
		{"wrong size", [](CLightmapsHolder *h) { h->images[1].SetSizes(1025, 1); }},
		{"too many atlases", [](CLightmapsHolder *h) { h->images.resize(MAX_LIGHTMAP_ATLASES + 1, h->images[0]); }},
	};
	for (const SCase &c : cases)
	{
		// Each case gets a fresh holder, so that the damage of one case cannot cause the refusal
		// of the next.
		CObj<CLightmapsHolder> holder = MakeHolder(10);
		c.damage(holder);
		const std::vector<char> bytes = Bytes(holder);
		nstl::string error;
		EXPECT_FALSE(ReadLightmapsHolder(bytes.data(), int32_t(bytes.size()), &error));
		EXPECT_NE(std::string(error.c_str()).find(c.what), std::string::npos) << error.c_str();
	}
	// Every cut of a good file is refused or read whole, never used half-read.
	const std::vector<char> bytes = Bytes(MakeHolder(10));
	// The first cut is an empty file. A step of 7 bytes shifts the cut against four-byte values:
	// 0, 7, 14 and 21 leave remainders 0, 3, 2 and 1.
	for (size_t cut = 0; cut < bytes.size(); cut += 7)
	{
		nstl::string error;
		CObj<CLightmapsHolder> loaded = ReadLightmapsHolder(bytes.data(), int32_t(cut), &error);
		if (loaded)
			EXPECT_TRUE(CheckLightmapsHolder(*loaded).empty());
		else
			EXPECT_FALSE(error.empty());
	}
}

TEST(LightmapFiles, NamesStayInTheLightmapFolder)
{
	EXPECT_EQ(std::string(MakeLightmapFileName(1234).c_str()), "bin\\lightmaps\\1234");
	nstl::string name;
	ASSERT_TRUE(MakeLightmapStateFileName(12, "gate", 1, 2, &name));
	EXPECT_EQ(std::string(name.c_str()), "bin\\lightmaps\\12_gate_1_2");
	for (const char *bad : {"", "..", "../x", "a/b", "a\\b", "c:", "a..b", "tab\there", "0123456789012345678901234567890123456789012345678901234567890123456789"})
	{
		// A refused name must leave the output as it was, which the text put in beforehand makes
		// visible.
		nstl::string out = "unchanged";
		EXPECT_FALSE(MakeLightmapStateFileName(12, bad, 0, 1, &out)) << bad;
		EXPECT_EQ(std::string(out.c_str()), "unchanged");
	}
}

TEST(LightmapFiles, ColoursConvertAt255AndSingleTrianglesAreCompleted)
{
	EXPECT_EQ(Vec4ToARGB(CVec4(1, 1, 1, 1)), 0xFFFFFFFFu);
	// Channels are clamped to 0..1 first: 2 gives 255 and -1 gives 0. Half intensity, 0.5 x 255 =
	// 127.5, comes out as 128, which is 0x80.
	EXPECT_EQ(Vec4ToARGB(CVec4(2, -1, 0.5f, 1)), 0xFFFF0080u);
	for (uint32_t b = 0; b < 256; ++b)
	{
		// Each channel runs through all 256 byte values over the loop; b = 0, for example, gives
		// 0x0000FF5A. The round trip must not lose a single step.
		const uint32_t texel = (b << 24) | (b << 16) | ((255 - b) << 8) | (b ^ 0x5A);
		EXPECT_EQ(Vec4ToARGB(ARGBToVec4(texel)), texel);
	}
	// A 4 x 3 quad with one triangle: column j gets row t + 1 from its left
	// neighbour's step, t = truncate(2 - (j / 3) x 2).
	CArray2D<uint32_t> image;
	image.SetSizes(4, 3);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 4; ++x)
			image[y][x] = 0xFF000000u | uint32_t(10 * x + 20 * y);
	// The texels lie on the plane 10x + 20y, so completion should give the plane back. Clearing
	// (1, 2) proves that its 50 was computed; the other two checked texels already hold their
	// expected values and must keep them.
	image[2][1] = 0xFF000000u;
	nstl::vector<NLightmap::SQuadPlace> quads;
	quads.push_back(NLightmap::SQuadPlace{0, 0, 4, 3, false});
	CompleteSingleTriangleQuads(quads, &image);
	// j = 1: t = 1, texel (1, 2) = (1, 1) + (0, 2) - (0, 1) = 30 + 40 - 20.
	EXPECT_EQ(image[2][1], 0xFF000000u | 50u);
	// j = 2: t = 0, texel (2, 1) = (2, 0) + (1, 1) - (1, 0) = 20 + 30 - 10.
	EXPECT_EQ(image[1][2], 0xFF000000u | 40u);
	// j = 3: t = 0, texel (3, 1) = (3, 0) + (2, 1) - (2, 0).
	EXPECT_EQ(image[1][3], 0xFF000000u | 50u);
}

TEST(LightmapFiles, ChessboardReplacesEveryLightmapWhenAsked)
{
	// With the chessboard off the colour passes through and the alpha is forced to 255.
	EXPECT_EQ(GetUploadedLightmapTexel(0x00123456u, 0, 0), 0xFF123456u);
	NGlobal::SetVar("gfx_lm_chess", NGlobal::CValue(1), NGlobal::STORE_NONE);
	EXPECT_TRUE(IsLightmapChessOn());
	EXPECT_EQ(GetUploadedLightmapTexel(0x00123456u, 0, 0), 0xFF000000u);
	EXPECT_EQ(GetUploadedLightmapTexel(0x00123456u, 1, 0), 0xFFFFFFFFu);
	EXPECT_EQ(GetUploadedLightmapTexel(0x00123456u, 1, 1), 0xFF000000u);
	// The variable is global to the program, so it is put back for the tests that run after this
	// one. The checks above are EXPECT, which lets the test get here even when one fails.
	NGlobal::SetVar("gfx_lm_chess", NGlobal::CValue(0), NGlobal::STORE_NONE);
	EXPECT_FALSE(IsLightmapChessOn());
}
