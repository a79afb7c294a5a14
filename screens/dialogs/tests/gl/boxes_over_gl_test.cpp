// A titled message box with resource pictures and its two buttons over the
// demo boxes screen, with the screen's resource bar showing a player's
// amounts along the bottom, drawn through the 2D game view headless on EGL
// (llvmpipe) into a 1024 x 768 frame (a virtual unit a pixel) compared with a stored reference PNG.
// Skips where no EGL context can be made. With WIDGET_SCREEN_WRITE=1 in the
// environment the reference is written again (and the test fails, so that
// it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "screens/boxes/message_box.h"
#include "screens/dialogs/resource_bar.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/dialogs/tests/data/";
} // namespace

TEST(BoxesOverGl, ATitledMessageBoxAndTheResourceBar)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened =
		NGfxTest::OpenHeadlessGlDevice(&system, "1024x768", NGfxTest::EShaders::NO_PIXEL_SHADERS);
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
		CObj<NUI::IWindow> screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(2001), nullptr, nullptr);
		ASSERT_TRUE(screen);
		NUI::TResourceBar bar;
		NUI::InitResourceBar(&bar, screen->GetChild("ResourceBar", false));
		NWorld::SResources found;
		found.nWood = 10;
		found.nCrystal = 3;
		found.nGold = 1500;
		NUI::IWindow *box = NUI::ShowTitledMessageBox(screen, nstl::wstring(u"Treasure chest"),
			nstl::wstring(u"<font face=System size=16>Take the treasure for your kingdom?"), found, 12, 3001,
			NUI::CWindowMessageBox::BUTTON_OK | NUI::CWindowMessageBox::BUTTON_CANCEL);
		ASSERT_NE(box, nullptr);

		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF203040u);
		}
		view->BeginScreen(0);
		NUIText::CLayoutViewVisitor visitor(view);
		screen->Draw(&visitor);
		NUI::DrawResourceBar(&bar, NWorld::SResources(25, 12, 4, 3, 7, 2, 12345), &visitor);
		view->Flush();
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		bar.clear();
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "message_box_and_resource_bar.png", "message_box_and_resource_bar_actual.png",
				   "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
