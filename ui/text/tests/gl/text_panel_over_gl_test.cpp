// The demo window tree (compiled from its record source into the demo data)
// with the panel's caption in three fonts, drawn through the 2D game view
// over a cleared 3D view, headless on EGL (llvmpipe), into a 640 x 480 frame
// compared with the stored reference PNG. Skips where no EGL context can be
// made. With TEXT_PANEL_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/tests/ui_test_window.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIText)
REGISTER_CLASS(0x110772C1, NUITest::CTestWindow)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/ui/text/tests/data/text_panel.png";

const char16_t PANEL_TEXT[] = u"<font face=Impact size=24><color=FFFFD060>Tower of the Vale<br>"
							  u"<font face=System size=16><color=FFFFFFFF>Gold: 12 500  Wood: 20<br>"
							  u"<font face=Courier size=16><color=FF80FF80>spawn hero 7";
} // namespace

TEST(TextPanelOverGl, PanelCaptionInThreeFontsOverTheClearedView)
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

		CObj<NUI::CWindow> root = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(1));
		ASSERT_TRUE(root);
		root->Reposition(CTRect<float>(0, 0, 1024, 768));
		NUI::CWindow *panel = dynamic_cast<NUI::CWindow *>(root->GetChild("Panel", true));
		ASSERT_NE(panel, nullptr);
		panel->SetText(PANEL_TEXT);
		ASSERT_GT(panel->GetTextWidth(), 0.0f);
		{
			// The 3D view's clear.
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF305070u);
		}
		view->BeginScreen(0);
		// The panel's body, then the tree's texts over it.
		const CTRect<float> body = NUI::VirtualToScreenRect(panel->GetScreenRect());
		SRectList rects;
		rects.Add(body.left, body.top, body.GetSizeX(), body.GetSizeY(), 0, 0, 1, 1, 0xC0201810u);
		rects.Add(body.left, body.top, body.GetSizeX(), 2, 0, 0, 1, 1, 0xFFD0A040u);
		view->DrawRects(nullptr, rects, CVec2(0, 0), NGScene::SClipRect{0, 0, WIDTH, HEIGHT});
		NUIText::CLayoutViewVisitor visitor(view);
		root->Draw(&visitor);
		view->Flush();
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);

	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "text_panel_actual.png", "TEXT_PANEL_WRITE", WIDTH, HEIGHT}));

	NGfxTest::CloseHeadlessGlDevice();
}
