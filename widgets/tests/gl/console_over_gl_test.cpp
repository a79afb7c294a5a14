// The console window drawn through the 2D game view, headless on EGL
// (llvmpipe), into a 640 x 480 frame compared with a stored reference PNG:
// the demo console, brought into view, with coloured output lines in the
// demo font above its input line, which holds a typed line. Skips where no
// EGL context can be made. With CONSOLE_GL_WRITE=1 in the environment the
// reference is written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_stream.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "widgets/console_window.h"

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

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, NUI::IWindow *window)
{
	AdvanceFrameRing();
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	window->Draw(&visitor);
	view->Flush();
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

TEST(ConsoleOverGl, ColouredLinesAboveTheInputLine)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	IConsoleBuffer *buffer = GetConsoleBuffer();
	while (buffer->ReadW(CONSOLE_CHANNEL_GENERAL))
	{
	}
	std::vector<uint32_t> frame;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);

		CObj<NWidgets::CWindowConsole> console = dynamic_cast<NWidgets::CWindowConsole *>(
			NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowConsole>(1901)));
		ASSERT_TRUE(console);
		console->Reposition(CTRect<float>(0, 0, 1024, 768));
		// Where the console's sequence brings it: shown at the top of the screen.
		console->SetPlacement(0, 0, 0, 0, 2);
		console->Show(true);
		buffer->WriteW(CONSOLE_CHANNEL_GENERAL, u"Console ready", CONSOLE_WHITE, false);
		GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Red << "Failed: texture 17 is missing" << CConsoleStream::EndLine;
		buffer->WriteW(CONSOLE_CHANNEL_GENERAL, u"<color=FF60FF60>Saved game 'quick'", CONSOLE_GREEN, false);
		buffer->WriteW(CONSOLE_CHANNEL_GENERAL, u"<color=FFFFE040>gfx_gamma = 1.2", CONSOLE_YELLOW, false);
		console->Segment(20);
		ASSERT_EQ(console->GetLines().size(), 4u);
		console->GetEditLine()->SetText(u"setvar gfx_gamma 1.2");
		frame = DrawFrame(view, console);
		NUI::SetMLFontTable(previous);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ClearFrameRing();
	NUI::SetScreenSizeGlobal(1024, 768);

	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "console.png", "console_actual.png", "CONSOLE_GL_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
