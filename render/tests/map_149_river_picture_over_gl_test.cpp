// The river of demo map 149 mirrored into a render world and drawn headless
// on EGL (llvmpipe) from above into a 320 x 240 frame: its shores slope into
// it, so the ground shows under the water everywhere (no hole lets the clear
// colour through) and the water and its surf lie over it. A file of its own:
// the water's noise tables are made on their first use in the process, and
// here that use is this picture's. The effect clock runs on a fake clock.
// Skips where no EGL context can be made; RENDER_PICTURE_WRITE=1 writes the
// reference again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "platform/clock.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/render_world.h"
#include "scene/view/game_view.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "world/game/tests/demo_world_test_support.h"

using namespace NGfxDevice;

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)

namespace NMap149RiverPictureTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/render/tests/data/";

class Map149RiverPictureTest : public NDemoWorldTest::CDemoMapTest
{
};

TEST_F(Map149RiverPictureTest, TheShoresHaveGroundUnderTheWater)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	constexpr int32_t RIVER_MAP = 149;
	std::vector<uint32_t> frame;
	NPlatform::CFakeClock clock;
	NPlatform::IClock *realClock = NPlatform::SetClock(&clock);
	SeedRandomLCG(149);
	{
		NTransportTest::CGameFolder folder;
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(RIVER_MAP, 2, true, &game));
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
		CObj<NRender::CSetRender> world = new NRender::CSetRender(game.setup.pWorld->GetFloor(0)->GetSyncSource(), view);
		NGScene::SDrawRequest request;
		// Over the river's bend around tile (10, 14).
		CVec3 dir(0.0f, 0.6f, -0.8f);
		Normalize(&dir);
		MakeMatrixLookDir(&request.camera, CVec3(21, 10, 22), dir);
		request.fovDegrees = 60;
		request.nearZ = 1;
		request.farZ = 200;
		request.screen = CVec2(WIDTH, HEIGHT);
		request.clearColour = 0xFF405070u;
		for (uint32_t time : {0u, 150u, 300u})
		{
			world->Update(&request.camera, time);
			view->Draw(request);
			while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
				;
			EXPECT_EQ(GFX_OK, NGfx::EndFrame());
			clock.AdvanceMs(150);
			AdvanceFrameRing();
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		world = nullptr;
		view = nullptr;
	}
	NPlatform::SetClock(realClock);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	// The clear colour in either channel order the capture may hand back.
	size_t clearPixels = 0;
	for (uint32_t clear : {0xFF405070u, 0xFF705040u})
		clearPixels = std::max(clearPixels, frame.size() - size_t(NGfxTest::CountDiffering(frame, std::vector<uint32_t>(frame.size(), clear), 4)));
	EXPECT_LT(clearPixels, 20u) << "the clear colour shows through the river";
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "map_149_river.png", "map_149_river_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
} // namespace NMap149RiverPictureTest
