// The movie player on the demo movies over the recording device: texture
// sizes and copy flags, pictures in 32-bit and 16-bit textures compared with
// the ffmpeg program's decode, playing to the end or looping, slide shows
// that change only when told, length and frame count, failures to open, and
// the saved form.
#include <gtest/gtest.h>

#include "gfx/tests/texture_test_support.h"

#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "platform/clock.h"
#include "platform/movie/tests/ffmpeg_reference.h"
#include "scene2d/video_player.h"

namespace
{
using namespace NGScene;
using NMovieTest::DemoMoviePath;
using namespace NGfxDevice;

// Runs the movies on a fake clock, so a test decides how much time passes between two drawn frames
// and can expect an exact frame number.
class VideoPlayerTest : public NGfxTest::CTextureTest
{
protected:
	// Declared before scoped, which takes its address: members are destroyed in reverse order, so
	// the clock outlives the object that points to it.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock scoped{&clock};

	void SetUp() override
	{
		CTextureTest::SetUp();
		UseProfile(SRecordingProfile::Default());
		ASSERT_TRUE(StartWith());
	}
	// One drawn frame: the frame stamp moves and the window refreshes the node.
	static void DrawFrame(IVideoPlayer *player)
	{
		AdvanceFrameRing();
		player->Refresh();
	}
	static CObj<CBinkVideoPlayer> Open(const char *name, uint32_t flags)
	{
		CObj<CBinkVideoPlayer> player = new CBinkVideoPlayer(nstl::string(DemoMoviePath(name).c_str()), flags);
		player->Open();
		return player;
	}
	// The texture's texels of the picture as 32-bit 0xAARRGGBB.
	std::vector<uint32_t> Picture(CBinkVideoPlayer *player)
	{
		// The texture can be larger than the picture, so the loops run over the picture's size.
		// The texel of (x, y) lands at y * width + x, the order of the ffmpeg bytes.
		const CRecordingImage &image = Recorded(player->GetValue())->Level(0);
		std::vector<uint32_t> texels;
		for (int32_t y = 0; y < player->GetSize().y; ++y)
			for (int32_t x = 0; x < player->GetSize().x; ++x)
				texels.push_back(image.ReadPixel(uint32_t(x), uint32_t(y)));
		return texels;
	}
	// The largest difference of a channel from ffmpeg's picture, in steps of `bits` bits per channel.
	static int Difference(const std::vector<uint32_t> &ours, const std::vector<uint8_t> &bgra, int bits)
	{
		// Channel 0 is blue on both sides: the low byte of 0xAARRGGBB and the first byte of a bgra
		// texel. Alpha is left out. The walk ends with the shorter input, so the sizes have to be
		// compared separately.
		int worst = 0;
		for (size_t i = 0; i < ours.size() && i * 4 + 3 < bgra.size(); ++i)
			for (int channel = 0; channel < 3; ++channel)
			{
				// Both values lose their low bits before they are compared. With 5 bits 200 and
				// 207 both become 25 and differ by 0, while 207 and 208 become 25 and 26.
				const int a = int((ours[i] >> (8 * channel)) & 0xFF) >> (8 - bits);
				const int b = int(bgra[i * 4 + size_t(channel)]) >> (8 - bits);
				worst = std::max(worst, std::abs(a - b));
			}
		return worst;
	}
};

TEST_F(VideoPlayerTest, TexturesArePowersOfTwoAndOddSizesCopyEverything)
{
	struct SCase
	{
		const char *name;
		uint32_t flags;
		int32_t textureWidth, textureHeight;
		bool copyAll;
	};
	// Intro appears with flags 8 and 9, which differ in the lowest bit alone, and that bit turns
	// copying everything on. Banner gets it without the bit.
	const SCase cases[] = {{"Intro", 8, 512, 256, false}, {"Intro", 9, 512, 256, true}, {"Banner", 8, 1024, 512, true},
		{"Slides", 16, 256, 256, false}};
	for (const SCase &c : cases)
	{
		CObj<CBinkVideoPlayer> player = Open(c.name, c.flags);
		ASSERT_TRUE(player->IsPlaying()) << c.name;
		DrawFrame(player);
		NGfx::CTexture *texture = player->GetValue();
		ASSERT_TRUE(IsValid(texture)) << c.name;
		EXPECT_EQ(texture->GetWidth(), c.textureWidth) << c.name;
		EXPECT_EQ(texture->GetHeight(), c.textureHeight) << c.name;
		EXPECT_EQ(texture->GetFormat(), NGfx::TFK_A8R8G8B8);
		EXPECT_EQ((player->GetCopyFlags() & 0x80000000u) != 0, c.copyAll) << c.name << " " << c.flags;
	}
}

TEST_F(VideoPlayerTest, PicturesReachTheTextureIn32And16Bits)
{
	for (bool sixteen : {false, true})
	{
		// Set before the player opens, since the texture format expected below follows this
		// variable.
		NGlobal::SetVar("gfx_16bit_textures", NGlobal::CValue(sixteen ? 1 : 0), -1);
		ASSERT_EQ(NGfx::IsTexture16BitAllowed(), sixteen);
		CObj<CBinkVideoPlayer> player = Open("Intro", 9);
		player->GotoFrame(40);
		DrawFrame(player);
		EXPECT_EQ(player->GetFrame(), 40);
		EXPECT_EQ(player->GetValue()->GetFormat(), sixteen ? NGfx::TFK_A1R5G5B5 : NGfx::TFK_A8R8G8B8);
		const std::vector<uint32_t> picture = Picture(player);
		const std::vector<uint8_t> reference = NMovieTest::ReferenceFrame(DemoMoviePath("Intro"), "webm", 40, "bgra");
		ASSERT_EQ(reference.size(), picture.size() * 4);
		// Allowed are 2 steps of 255 per channel in 32 bits and 1 step of 31 in 16 bits, where a
		// step is eight times as coarse.
		EXPECT_LE(Difference(picture, reference, sixteen ? 5 : 8), sixteen ? 1 : 2) << sixteen;
		EXPECT_EQ(picture[0] >> 24, 0xFFu) << "opaque";
	}
	// The variable is global, so it goes back to 0 or tests run later would get 16-bit textures.
	NGlobal::SetVar("gfx_16bit_textures", NGlobal::CValue(0), -1);
}

TEST_F(VideoPlayerTest, AMovieFinishesAfterItsLastFrameUnlessItLoops)
{
	for (uint32_t flags : {9u, 9u | VIDEO_LOOP})
	{
		CObj<CBinkVideoPlayer> player = Open("Banner", flags); // 20 frames at 10 a second
		EXPECT_EQ(player->GetLength(), 2000);
		EXPECT_EQ(player->GetFrameCount(), 20);
		int versions = player->GetVersion();
		// The first draw shows frame 1 with no time passed, and each 100 ms step makes one more
		// frame due. The loop leaves the clock 1900 ms after the first draw with frame 19 shown,
		// so the next draw is the one for frame 20.
		for (int frame = 1; frame <= 19; ++frame)
		{
			DrawFrame(player);
			EXPECT_EQ(player->GetFrame(), frame) << flags;
			clock.AdvanceMs(100);
		}
		EXPECT_EQ(player->GetVersion(), versions + 19);
		DrawFrame(player);
		versions = player->GetVersion();
		// A frame drawn before the next picture is due changes nothing.
		DrawFrame(player);
		EXPECT_EQ(player->GetVersion(), versions);
		if (flags & VIDEO_LOOP)
		{
			EXPECT_TRUE(player->IsPlaying());
			// The last frame keeps its 100 ms as well; after that the looping movie starts again
			// at frame 1, not 0.
			clock.AdvanceMs(100);
			DrawFrame(player);
			EXPECT_EQ(player->GetFrame(), 1);
		}
		else
		{
			// The clock has not moved since the last frame was drawn: without looping the movie
			// counts as finished before that frame's 100 ms are over, and its frame number is -1.
			EXPECT_TRUE(player->IsFinished());
			EXPECT_FALSE(player->IsPlaying());
			EXPECT_EQ(player->GetFrame(), -1);
		}
	}
}

TEST_F(VideoPlayerTest, ASlideShowChangesOnlyWhenTold)
{
	CObj<CBinkVideoPlayer> player = Open("Slides", 17);
	player->GotoFrame(1);
	DrawFrame(player);
	const std::vector<uint32_t> first = Picture(player);
	for (int i = 0; i < 3; ++i)
	{
		clock.AdvanceMs(1500);
		DrawFrame(player);
		EXPECT_EQ(player->GetFrame(), 1);
	}
	EXPECT_EQ(Picture(player), first);
	player->GotoFrame(3);
	DrawFrame(player);
	EXPECT_EQ(player->GetFrame(), 3);
	const std::vector<uint8_t> reference = NMovieTest::ReferenceFrame(DemoMoviePath("Slides"), "ogg", 3, "bgra");
	EXPECT_LE(Difference(Picture(player), reference, 8), 2);
	EXPECT_NE(Picture(player), first);
	// Pausing a slide show answers the new state; going to a frame still works.
	EXPECT_TRUE(player->Pause(true));
	player->GotoFrame(2);
	DrawFrame(player);
	EXPECT_EQ(player->GetFrame(), 2);
	EXPECT_FALSE(player->Pause(false));

	// Going to a frame ends whether the target lies ahead, behind or outside the movie.
	const std::pair<int32_t, int32_t> jumps[] = {{4, 4}, {1, 1}, {99, 4}, {-5, 1}, {3, 3}, {2, 2}};
	// Targets past either end are clamped to the four slides, 99 to 4 and -5 to 1. The same player
	// makes the jumps in turn, so 1 after 4 is a step back.
	for (const auto &[target, shown] : jumps)
	{
		player->GotoFrame(target);
		DrawFrame(player);
		EXPECT_EQ(player->GetFrame(), shown) << target;
	}
}

TEST_F(VideoPlayerTest, AMovieThatDoesNotOpenIsNotPlayingAndSaysWhy)
{
	const std::string bad = std::string(ENGINE_BINARY_DIR) + "/data/Movies/Demo.xml"; // a play list, not a movie
	struct SCase
	{
		std::string file;
		uint32_t flags;
	};
	const SCase cases[] = {{"/no/such/movie.bik", 9}, {"/no/such/movie.bik", 4}, {bad, 9}, {bad, 4}};
	for (const SCase &c : cases)
	{
		// Empties the console so that the single line expected below can only come from this
		// player.
		TakeConsoleLines();
		CObj<CBinkVideoPlayer> player = new CBinkVideoPlayer(nstl::string(c.file.c_str()), c.flags);
		player->Open();
		EXPECT_FALSE(player->IsPlaying());
		EXPECT_EQ(player->GetSize(), CTPoint<int32_t>(0, 0));
		EXPECT_EQ(player->GetLength(), 0);
		EXPECT_EQ(player->GetFrameCount(), 0);
		EXPECT_EQ(player->GetFrame(), -1);
		// A closed player answers false even when asked to pause. GotoFrame and the draw must add
		// no message either, as the count of one line below includes them.
		EXPECT_FALSE(player->Pause(true));
		player->GotoFrame(3);
		DrawFrame(player);
		EXPECT_FALSE(IsValid(player->GetValue()));
		const std::vector<std::string> lines = TakeConsoleLines();
		ASSERT_EQ(lines.size(), 1u) << c.file;
		EXPECT_NE(lines[0].find("movie"), std::string::npos) << lines[0];
	}
	CObj<IVideoPlayer> closed = CreateVideoPlayer("x", 9);
	EXPECT_EQ(closed->GetLength(), 0);
}

TEST_F(VideoPlayerTest, APlayerIsSavedClosedWithItsFlagsAndBytes)
{
	CObj<CBinkVideoPlayer> player = Open("Slides", 17 | VIDEO_IN_MEMORY);
	ASSERT_TRUE(player->IsPlaying());
	player->GotoFrame(2);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		CObj<CBinkVideoPlayer> held = player;
		saver.Add(1, &held);
	}
	stream.Seek(0);
	CObj<CBinkVideoPlayer> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	// Loading brings back the file name and flags but not the open movie, so Open has to be called
	// again before it plays.
	EXPECT_FALSE(loaded->IsPlaying());
	EXPECT_EQ(loaded->GetOpenFlags(), 17u | VIDEO_IN_MEMORY);
	EXPECT_EQ(loaded->GetFileName(), player->GetFileName());
	loaded->Open();
	EXPECT_TRUE(loaded->IsPlaying());
	EXPECT_EQ(loaded->GetFrameCount(), 4);
}
} // namespace
