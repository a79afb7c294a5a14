// The movie window and the statistics window drawn through the 2D game view,
// headless on EGL (llvmpipe), into a 640 x 480 frame compared with a stored
// reference PNG: a slide show (the demo movie "Slides", 256 x 192) stepped to
// its third picture and fitted between black bars into a wide window, and
// three coloured statistics lines in the demo font over it. The slide is
// also checked on its own against the ffmpeg program's decode of that frame.
// Skips where no EGL context can be made. With MOVIE_STATS_WRITE=1 in the
// environment the reference is written again (and the test fails, so that
// it is looked at).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "platform/movie/tests/ffmpeg_reference.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/virtual_screen.h"
#include "widgets/window_player.h"
#include "widgets/window_stats_system.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/";

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, const std::vector<NUI::IWindow *> &windows)
{
	AdvanceFrameRing();
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	for (NUI::IWindow *window : windows)
		window->Draw(&visitor);
	view->Flush();
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST(MovieAndStatsOverGl, ASlideBetweenBarsUnderStatisticsLines)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	const std::filesystem::path overrides = std::filesystem::temp_directory_path() / ("movie_gl_test_" + std::to_string(getpid()));
	std::filesystem::create_directories(overrides);
	std::ofstream(overrides / "slides.xml") << "<Base><Movies><Item><FileName>Movies\\Slides</FileName>"
											   "<SlideShowMode>1</SlideShowMode></Item></Movies></Base>";
	NFile::SetOverrideFolder(overrides.string().c_str());
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	std::vector<uint32_t> frame;
	std::vector<uint32_t> slide;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);

		NDb::SWindowPlayer *playerRecord = NDb::GetOrCreate<NDb::SWindowPlayer>(7201);
		playerRecord->szPlayList = "slides.xml";
		playerRecord->bKeepAspect = 1;
		playerRecord->placement.position.Set(CVec2(64, 160));
		playerRecord->placement.size.Set(CVec2(896, 448));
		CObj<NWidgets::CWindowPlayer> player = new NWidgets::CWindowPlayer;
		player->InitByDesc(playerRecord);
		player->Reposition(CTRect<float>(0, 0, 1024, 768));

		NDb::SWindowStatsSystem *statsRecord = NDb::GetOrCreate<NDb::SWindowStatsSystem>(7202);
		statsRecord->placement.position.Set(CVec2(32, 24));
		statsRecord->placement.size.Set(CVec2(600, 100));
		CObj<NWidgets::CWindowStatsSystem> stats = new NWidgets::CWindowStatsSystem;
		stats->InitByDesc(statsRecord);
		stats->Reposition(CTRect<float>(0, 0, 1024, 768));
		stats->SetStat(u"frames", u"60 a second", 0xFF40FF40);
		stats->SetStat(u"triangles", u"12800", 0xFFFFD040);
		stats->SetStat(u"movie", u"slide 3 of 4", 0xFFFF6060);

		DrawFrame(view, {player, stats}); // the first draw opens the slide show
		ASSERT_TRUE(player->HasMovie());
		EXPECT_EQ(player->GetFrameCount(), 4);
		player->GotoFrame(3);
		frame = DrawFrame(view, {player, stats});
		EXPECT_EQ(player->GetFrame(), 3);

		// The texture's picture against ffmpeg's decode of the same frame.
		NGfx::CTexture *texture = player->GetMovie()->GetValue();
		ASSERT_TRUE(IsValidObject(texture));
		std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_READ));
		ASSERT_TRUE(lock && lock->GetData());
		const uint8_t *base = static_cast<const uint8_t *>(lock->GetData());
		for (int y = 0; y < 192; ++y)
			for (int x = 0; x < 256; ++x)
				slide.push_back(reinterpret_cast<const uint32_t *>(base + ptrdiff_t(y) * lock->GetPitch())[x]);
		lock.reset();
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NFile::SetOverrideFolder("");
	std::filesystem::remove_all(overrides);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ClearFrameRing();
	NUI::SetScreenSizeGlobal(1024, 768);

	const std::vector<uint8_t> reference = NMovieTest::ReferenceFrame(NMovieTest::DemoMoviePath("Slides"), "ogg", 3, "bgra");
	ASSERT_EQ(reference.size(), slide.size() * 4);
	int worst = 0;
	for (size_t i = 0; i < slide.size(); ++i)
		for (int channel = 0; channel < 3; ++channel)
			worst = std::max(worst, std::abs(int((slide[i] >> (8 * channel)) & 0xFF) - int(reference[i * 4 + size_t(channel)])));
	EXPECT_LE(worst, 2);

	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "movie_and_stats.png", "movie_and_stats_actual.png", "MOVIE_STATS_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
