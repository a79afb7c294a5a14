// The movie layer on the demo movies: size, frame count and rate; pictures
// compared with the ffmpeg program's own decode of the same frame in both
// copy formats, going forward and back; the frame clock with pause, jumps
// and the wrap after the last frame; damaged and foreign files refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/movie/movie.h"
#include "platform/movie/tests/ffmpeg_reference.h"

namespace
{
using namespace NMovie;

using NMovieTest::ReferenceFrame;

std::string MoviePath(const char *name) { return NMovieTest::DemoMoviePath(name); }

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The largest difference of one channel between two 32-bit pictures.
int MaxDifference32(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
	int worst = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
	return worst;
}

std::vector<uint8_t> Copy32(SMovie *movie)
{
	std::vector<uint8_t> pixels(size_t(movie->nWidth) * movie->nHeight * 4, 0x55);
	EXPECT_TRUE(CopyMovieToBuffer(movie, pixels.data(), movie->nWidth * 4, movie->nHeight, 0, 0, COPY_32BIT_XRGB | COPY_ALL));
	return pixels;
}

class MovieTest : public ::testing::Test
{
protected:
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock scoped{&clock};
};

TEST_F(MovieTest, TheDemoMoviesTellTheirSizeFrameCountAndRate)
{
	struct SCase
	{
		const char *name;
		uint32_t width, height, frames, rate;
	};
	const SCase cases[] = {{"Intro", 320, 240, 75, 25}, {"Banner", 600, 400, 20, 10}, {"Slides", 256, 192, 4, 1}};
	for (const SCase &c : cases)
	{
		SMovie *movie = OpenMovie(MoviePath(c.name).c_str());
		ASSERT_NE(movie, nullptr) << c.name << ": " << GetOpenError();
		EXPECT_EQ(movie->nWidth, c.width) << c.name;
		EXPECT_EQ(movie->nHeight, c.height) << c.name;
		EXPECT_EQ(movie->nFrames, c.frames) << c.name;
		EXPECT_EQ(double(movie->nFrameRate) / movie->nFrameRateDiv, double(c.rate)) << c.name;
		EXPECT_EQ(movie->nFrameNum, 1u) << c.name;
		CloseMovie(movie);
	}
}

TEST_F(MovieTest, PicturesMatchFfmpegsDecodeGoingForwardAndBack)
{
	struct SCase
	{
		const char *name, *container;
		uint32_t frame;
	};
	// Intro has a key frame every 25 frames: 60 is reached from 51, 3 by starting over.
	const SCase cases[] = {{"Intro", "webm", 1}, {"Intro", "webm", 2}, {"Intro", "webm", 60}, {"Intro", "webm", 3},
		{"Intro", "webm", 75}, {"Slides", "ogg", 3}, {"Slides", "ogg", 1}, {"Banner", "webm", 17}};
	SMovie *movie = nullptr;
	std::string open;
	for (const SCase &c : cases)
	{
		if (open != c.name)
		{
			CloseMovie(movie);
			movie = OpenMovie(MoviePath(c.name).c_str());
			ASSERT_NE(movie, nullptr) << GetOpenError();
			open = c.name;
		}
		GotoFrame(movie, c.frame);
		EXPECT_EQ(WaitMovie(movie), 0);
		DoFrame(movie);
		EXPECT_EQ(movie->nFrameNum, c.frame);
		const std::vector<uint8_t> reference = ReferenceFrame(MoviePath(c.name), c.container, c.frame, "bgra");
		ASSERT_EQ(reference.size(), size_t(movie->nWidth) * movie->nHeight * 4) << c.name << " " << c.frame;
		const std::vector<uint8_t> picture = Copy32(movie);
		EXPECT_LE(MaxDifference32(picture, reference), 2) << c.name << " frame " << c.frame;
	}
	CloseMovie(movie);
}

TEST_F(MovieTest, SixteenBitCopiesAreFfmpegs555WithTheAlphaBitIntoAPitchedBuffer)
{
	SMovie *movie = OpenMovie(MoviePath("Intro").c_str());
	ASSERT_NE(movie, nullptr);
	GotoFrame(movie, 30);
	DoFrame(movie);
	const std::vector<uint8_t> reference = ReferenceFrame(MoviePath("Intro"), "webm", 30, "rgb555le");
	ASSERT_EQ(reference.size(), size_t(320 * 240 * 2));
	// A 512 x 256 texture: the picture in the top-left corner, the rest untouched.
	std::vector<uint16_t> texture(512 * 256, 0x1234);
	ASSERT_TRUE(CopyMovieToBuffer(movie, texture.data(), 512 * 2, 256, 0, 0, COPY_16BIT_1555));
	int worst = 0;
	for (uint32_t y = 0; y < 240; ++y)
		for (uint32_t x = 0; x < 320; ++x)
		{
			const uint16_t ours = texture[y * 512 + x];
			const uint16_t theirs = uint16_t(reference[(y * 320 + x) * 2] | reference[(y * 320 + x) * 2 + 1] << 8);
			ASSERT_TRUE(ours & 0x8000) << x << "," << y;
			for (int shift : {0, 5, 10})
				worst = std::max(worst, std::abs(int((ours >> shift) & 31) - int((theirs >> shift) & 31)));
		}
	EXPECT_LE(worst, 1);
	EXPECT_EQ(texture[100 * 512 + 400], 0x1234);
	EXPECT_EQ(texture[250 * 512 + 10], 0x1234);
	EXPECT_FALSE(CopyMovieToBuffer(movie, texture.data(), 512 * 2, 256, 0, 0, 3)) << "no such format";
	CloseMovie(movie);
}

TEST_F(MovieTest, TheFrameClockKeepsTheRateStopsWhilePausedAndWraps)
{
	SMovie *movie = OpenMovie(MoviePath("Intro").c_str());
	ASSERT_NE(movie, nullptr);
	// Frame 1 is due at once; frame 2 after 40 ms.
	EXPECT_EQ(WaitMovie(movie), 0);
	DoFrame(movie);
	NextFrame(movie);
	EXPECT_EQ(WaitMovie(movie), 1);
	clock.AdvanceMs(39);
	EXPECT_EQ(WaitMovie(movie), 1);
	clock.AdvanceMs(1);
	EXPECT_EQ(WaitMovie(movie), 0);

	// Paused for a second: nothing is due, and afterwards frame 2 is due as it was.
	EXPECT_EQ(PauseMovie(movie, 1), 1);
	EXPECT_TRUE(IsMoviePaused(movie));
	clock.AdvanceMs(1000);
	EXPECT_EQ(WaitMovie(movie), 1);
	EXPECT_EQ(PauseMovie(movie, 0), 0);
	EXPECT_EQ(WaitMovie(movie), 0);
	DoFrame(movie);
	EXPECT_EQ(movie->nFrameNum, 2u);
	NextFrame(movie);
	EXPECT_EQ(WaitMovie(movie), 1);

	// A jump is due at once, even while paused; targets outside the movie are clamped.
	PauseMovie(movie, 1);
	for (uint32_t target : {0u, 80u, 74u})
	{
		GotoFrame(movie, target);
		EXPECT_EQ(WaitMovie(movie), 0);
		DoFrame(movie);
		EXPECT_EQ(movie->nFrameNum, target == 0 ? 1u : target > 75 ? 75u : target);
	}
	PauseMovie(movie, 0);
	NextFrame(movie);
	clock.AdvanceMs(40);
	EXPECT_EQ(WaitMovie(movie), 0);
	DoFrame(movie);
	EXPECT_EQ(movie->nFrameNum, 75u);
	NextFrame(movie);
	clock.AdvanceMs(40);
	EXPECT_EQ(WaitMovie(movie), 0);
	DoFrame(movie);
	EXPECT_EQ(movie->nFrameNum, 1u) << "after the last frame playing starts over";
	// After a long absence the clock picks up where it stood: one frame, not a burst.
	NextFrame(movie);
	clock.AdvanceMs(5000);
	EXPECT_EQ(WaitMovie(movie), 0);
	DoFrame(movie);
	NextFrame(movie);
	EXPECT_EQ(WaitMovie(movie), 1);
	CloseMovie(movie);
}

TEST_F(MovieTest, FromMemoryIsTheSameMovie)
{
	const std::vector<uint8_t> bytes = ReadFile(MoviePath("Intro"));
	ASSERT_FALSE(bytes.empty());
	SMovie *fromFile = OpenMovie(MoviePath("Intro").c_str());
	SMovie *fromMemory = OpenMovieFromMemory(bytes.data(), bytes.size());
	ASSERT_NE(fromMemory, nullptr) << GetOpenError();
	EXPECT_EQ(fromMemory->nFrames, fromFile->nFrames);
	GotoFrame(fromFile, 44);
	GotoFrame(fromMemory, 44);
	DoFrame(fromFile);
	DoFrame(fromMemory);
	EXPECT_EQ(Copy32(fromFile), Copy32(fromMemory));
	CloseMovie(fromFile);
	CloseMovie(fromMemory);
}

TEST_F(MovieTest, DamagedAndForeignFilesAreRefusedWithAMessage)
{
	std::vector<uint8_t> intro = ReadFile(MoviePath("Intro"));
	ASSERT_GT(intro.size(), 1000u);
	std::vector<uint8_t> garbage(4096);
	for (size_t i = 0; i < garbage.size(); ++i)
		garbage[i] = uint8_t(i * 131 + 7);
	const std::vector<uint8_t> headerOnly(intro.begin(), intro.begin() + 200);
	const std::string wav = "RIFF\x24\x00\x00\x00WAVEfmt ";
	struct SCase
	{
		const char *what;
		std::vector<uint8_t> bytes;
	};
	const SCase cases[] = {{"empty", {}}, {"garbage", garbage}, {"header only", headerOnly},
		{"a sound file", std::vector<uint8_t>(wav.begin(), wav.end())}};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(OpenMovieFromMemory(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
		EXPECT_STRNE(GetOpenError(), "") << c.what;
	}
	EXPECT_EQ(OpenMovie("/no/such/movie.bik"), nullptr);
	EXPECT_STREQ(GetOpenError(), "cannot open the file");

	// Cut short: the frames before the cut play; the damaged frames keep the picture.
	std::vector<uint8_t> cut(intro.begin(), intro.begin() + intro.size() / 2);
	SMovie *movie = OpenMovieFromMemory(cut.data(), cut.size());
	ASSERT_NE(movie, nullptr) << GetOpenError();
	EXPECT_LT(movie->nFrames, 75u);
	EXPECT_GT(movie->nFrames, 10u);
	for (uint32_t frame = 1; frame <= movie->nFrames; ++frame)
	{
		GotoFrame(movie, frame);
		DoFrame(movie);
	}
	Copy32(movie);
	CloseMovie(movie);

	// Scribbled over after the header: opens or is refused, never crashes.
	for (size_t i = 400; i < intro.size(); i += 97)
		intro[i] ^= 0x5A;
	movie = OpenMovieFromMemory(intro.data(), intro.size());
	if (movie)
	{
		for (uint32_t frame = 1; frame <= movie->nFrames; frame += 7)
		{
			GotoFrame(movie, frame);
			DoFrame(movie);
			Copy32(movie);
		}
		CloseMovie(movie);
	}
}
} // namespace
