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
#include "gfx/tests/gl/headless_gl_system.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/png_file.h"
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

int CountDiffering(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
	int count = 0;
	for (size_t i = 0; i < a.size(); ++i)
		for (int shift = 0; shift < 24; shift += 8)
			if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 8)
			{
				++count;
				break;
			}
	return count;
}

std::vector<uint32_t> Capture()
{
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	std::vector<uint32_t> pixels;
	if (image.GetSizeX() != WIDTH || image.GetSizeY() != HEIGHT)
		return pixels;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
			pixels.push_back(image[y][x] | 0xFF000000u);
	return pixels;
}

const char16_t PANEL_TEXT[] = u"<font face=Impact size=24><color=FFFFD060>Heroes of the Realm<br>"
							  u"<font face=System size=16><color=FFFFFFFF>Gold: 12 500  Wood: 20<br>"
							  u"<font face=Courier size=16><color=FF80FF80>spawn hero 7";
} // namespace

TEST(TextPanelOverGl, PanelCaptionInThreeFontsOverTheClearedView)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("640x480");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();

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
	frame = Capture();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);

	const char *write = std::getenv("TEXT_PANEL_WRITE");
	std::vector<uint32_t> reference;
	if ((write != nullptr && std::string(write) == "1") || !NGfxTest::ReadPng(REFERENCE, &reference, WIDTH, HEIGHT))
	{
		ASSERT_TRUE(NGfxTest::WritePng(REFERENCE, frame, WIDTH, HEIGHT));
		FAIL() << "reference picture written to " << REFERENCE << "; look at it and run again";
	}
	const int differing = CountDiffering(frame, reference);
	// At most 0.5 % of the pixels may differ by more than 8 in a channel.
	if (differing > WIDTH * HEIGHT / 200)
	{
		NGfxTest::WritePng(std::string(ENGINE_BINARY_DIR) + "/text_panel_actual.png", frame, WIDTH, HEIGHT);
		ADD_FAILURE() << differing << " pixels differ from the reference; this frame is in text_panel_actual.png";
	}

	NGfx::ReleaseContextTargets();
	NGfx::ReleasePrograms();
	NGfx::ReleaseLayerResources();
	NGfx::ReleaseLayerManagedList();
	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}
