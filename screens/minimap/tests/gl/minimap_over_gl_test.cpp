// The minimap of demo map 149 drawn through the 2D game view headless on EGL
// (llvmpipe): the terrain in its kinds' colours, player 1's objects red and
// player 2's green, the bottom-right of the map unexplored (black, its
// border half bright), and the yellow camera frame round the camera's tile.
// The window stands at (8, 8) of a 1024 x 768 frame (a virtual unit a
// pixel); its 152 x 152 corner is compared with a stored reference PNG.
// Skips where no EGL context can be made. With MINIMAP_WRITE=1 in the
// environment the reference is written again (and the test fails, so that
// it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "screens/cameras/camera_factory.h"
#include "screens/minimap/adv_minimap.h"
#include "screens/minimap/tests/minimap_test_world.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int CROP = 152;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/minimap/tests/data/";

class MinimapOverGl : public NMinimapTest::CMinimapWorldTest
{
};

TEST_F(MinimapOverGl, TheMinimapOfDemoMap149)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "1024x768", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	std::vector<uint32_t> frame;
	{
		CObj<ICamera> camera = CreateCamera(0, 1.0f);
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target = CVec3(13, 15, 0); // tile (6, 7)
		camera->SetPlacement(placement, true);
		CObj<NUI::CAdvMinimap> minimap = new NUI::CAdvMinimap(setup.pMap, setup.pWorld, camera, screen);
		minimap->SetPlacement(8, 8, 136, 136, 0xFFFF);
		minimap->SetFloor(0, Human());
		NMinimapTest::Explore(Human(), 0, [](int x, int y) { return !(x >= 20 && y < 12); });

		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF305030u);
		}
		view->BeginScreen(0);
		NUIText::CLayoutViewVisitor visitor(view);
		minimap->Draw(&visitor);
		view->Flush();
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> whole = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(whole.size(), size_t(WIDTH * HEIGHT));
		for (int y = 0; y < CROP; ++y)
			frame.insert(frame.end(), whole.begin() + y * WIDTH, whole.begin() + y * WIDTH + CROP);
		NUI::SetMLFontTable(previous);
	}
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "minimap_149.png", "minimap_149_actual.png", "MINIMAP_WRITE", CROP, CROP}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
