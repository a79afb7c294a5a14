// The demo text-widget screen (compiled from its record source into the demo
// data) drawn through the 2D game view, headless on EGL (llvmpipe), into a
// 640 x 480 frame compared with a stored reference PNG: the label and a text
// view in the demo fonts, the edit lines (one with a selection and the caret,
// one scrolled), the progress bar at a quarter and the row of pips, and the
// label's tooltip shown after the cursor rested on it. Everything is driven
// by the shell's mouse and keyboard messages. Skips where no EGL context can
// be made. With WIDGET_SCREEN_WRITE=1 in the environment the reference is
// written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"
#include "widgets/edit_line.h"
#include "widgets/text_view.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;

namespace NTextWidgetsOverGlTest
{
namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/";

int32_t Packed(float x, float y)
{
	return NInput::PackMousePosition(static_cast<int32_t>(x * WIDTH / 1024), static_cast<int32_t>(y * HEIGHT / 768));
}
void Mouse(NUI::IWindow *screen, const char *message, float x, float y)
{
	screen->ProcessMessage(NInput::MakeMessage(message, Packed(x, y), 0, GMK_MOUSE_WINDOW_EVENT));
}
void Type(NUI::IWindow *screen, const std::u16string &text)
{
	for (char16_t c : text)
		screen->ProcessMessage(NInput::MakeMessage("win_char", c, 0, GMK_KEY_WINDOW_EVENT));
}
void Click(NUI::IWindow *screen, float x, float y)
{
	Mouse(screen, "win_mouse_move", x, y);
	Mouse(screen, "win_left_button_down", x, y);
	Mouse(screen, "win_left_button_up", x, y);
}

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, NUI::IWindow *screen)
{
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	screen->Draw(&visitor);
	view->Flush();
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST(TextWidgetsOverGl, TheScreenWithTypedTextASelectionAndATooltip)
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
	std::vector<uint32_t> frame;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> made =
			factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(1701), NDb::Get<NDb::SUIGameConsts>(1701), nullptr);
		NUI::CWindowScreen *screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_NE(screen, nullptr);

		auto *notes = dynamic_cast<NWidgets::CWindowTextView *>(screen->GetChild("Notes", true));
		ASSERT_NE(notes, nullptr);
		notes->SetText(u"A text view as high as its text: <color=FFFFC040>three lines<br>at this width.");
		// The scrolling line typed past its width, then the name line with
		// its last word selected by keyboard and the caret shown.
		Click(screen, 340, 130);
		Type(screen, u"0123456789abcdef");
		Click(screen, 455, 50);
		Type(screen, u"Sir Galahad");
		auto *name = dynamic_cast<NWidgets::CWindowEditLine *>(screen->GetChild("NameLine", true));
		ASSERT_NE(name, nullptr);
		name->SetSelection(4, 11);
		// The cursor rests on the label until its tooltip shows.
		for (int i = 0; i < 3; ++i)
		{
			Mouse(screen, "win_mouse_move", 140, 50);
			screen->Segment(200);
		}
		ASSERT_NE(screen->GetTooltipTracker().pShown, nullptr);
		frame = DrawFrame(view, screen);
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "text_widgets.png", "text_widgets_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NTextWidgetsOverGlTest
