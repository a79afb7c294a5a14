// The developer's blocked-cell markers in the real game view, headless on
// EGL (llvmpipe): demo map 46 mirrored into a render world, seen from the
// strategy camera over the first hero, with the light blue spheres of mode 0 (the map's frame, the objects' active cells, the
// monsters' zones) and then those of mode 1 added (footprints, steep ground
// and the first player's unexplored cells). The mode 0 frame is compared
// with its stored reference PNG; with BLOCKED_CELLS_WRITE=1 in the
// environment the reference is written again (and the test fails, so it is
// looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/clock.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/render_world.h"
#include "scene/view/game_view.h"
#include "screens/adventure/blocked_cell_markers.h"
#include "screens/cameras/camera_factory.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "world/game/tests/demo_world_test_support.h"

using namespace NGfxDevice;

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/screens/adventure/tests/data/blocked_cells.png";

class BlockedCellsOverGl : public NDemoWorldTest::CDemoMapTest
{
protected:
	std::vector<uint32_t> Draw(uint32_t time)
	{
		world->Update(&request.camera, time);
		view->Draw(request);
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	}

	NGScene::SDrawRequest request;
	CObj<NGScene::CGameView> view;
	CObj<NRender::CSetRender> world;
};

TEST_F(BlockedCellsOverGl, MarkersOfModeZeroAndThenOfModeOneOverTheDemoMap)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	// The river's animated water runs on the effect clock: a clock that
	// stands still draws it alike on every run.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock useClock(&clock);
	std::vector<uint32_t> none, modeZero, both;
	size_t zeroCount = 0, bothCount = 0;
	{
		NTransportTest::CGameFolder folder;
		NWorld::SLocalGame game;
		const bool created = NWorld::CreateLocalGame(NDemoWorldTest::DEMO_MAP, 2, true, &game);
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_TRUE(created);
		NWorld::IAdvMapFloor *floor = game.setup.pWorld->GetFloor(0);
		view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
		world = new NRender::CSetRender(floor->GetSyncSource(), view);

		const nstl::vector<CPtr<NWorld::IAdvMapHero>> &heroes = game.setup.pWorld->GetHeroesOnMap();
		ASSERT_FALSE(heroes.empty());
		auto *hero = dynamic_cast<NWorld::IAdvMapObject *>(heroes[0].GetPtr());
		ASSERT_NE(hero, nullptr);
		const CVec3 at = hero->GetPosition();
		CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
		SCameraPlacement placement;
		placement.distance = 45;
		placement.target = CVec3(at.x + 6, at.y + 4, 0);
		camera->SetPlacement(placement, true);
		request.camera = camera->GetViewMatrix();
		request.fovDegrees = camera->GetFOV();
		camera->GetNearFar(&request.nearZ, &request.farZ);
		request.screen = CVec2(WIDTH, HEIGHT);
		request.clearColour = 0xFF405070u;

		none = Draw(game.pTransceiver->GetDisplayTime());
		nstl::vector<CObj<CObjectBase>> markers;
		NWorld::IPlayer *player = game.setup.players[0];
		NUI::AddBlockedCellMarkers(view, game.setup.pWorld, 0, player, false, 0, &markers);
		zeroCount = markers.size();
		modeZero = Draw(game.pTransceiver->GetDisplayTime());
		NUI::AddBlockedCellMarkers(view, game.setup.pWorld, 0, player, false, 1, &markers);
		bothCount = markers.size();
		both = Draw(game.pTransceiver->GetDisplayTime());
		markers.clear();
		world = nullptr;
		view = nullptr;
	}
	EXPECT_GT(zeroCount, 0u);
	EXPECT_GT(bothCount, zeroCount) << "mode 1 marks more cells";
	EXPECT_GT(NGfxTest::CountDiffering(none, modeZero), 200) << "the markers show";
	EXPECT_GT(NGfxTest::CountDiffering(modeZero, both), 200) << "the full map's markers join them";
	EXPECT_TRUE(NGfxTest::MatchesReference(modeZero, {REFERENCE, "blocked_cells_actual.png", "BLOCKED_CELLS_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
