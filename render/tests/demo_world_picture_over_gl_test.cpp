// Map 46 of the demo data mirrored into a render world and drawn headless on
// EGL (llvmpipe) from a fixed camera into 320 x 240 frames at two world
// times: at the start, and after the computer has played the first moves of
// the day (heroes stand elsewhere): the objects' models, roads, cliffs, and
// the river with its water, surf, waves, foam and sloping shores. The
// effect clock runs on a fake clock, a frame's time a frame, so the animated
// water and the shore's effects draw the same every run. Each frame is compared
// with its stored reference PNG. Skips where no EGL context can be made. With
// RENDER_PICTURE_WRITE=1 in the environment the references are written
// again (and the test fails, so new references are looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "platform/clock.h"
#include "render/render_world.h"
#include "render/tests/figure_test_support.h"
#include "scene/view/game_view.h"
#include "transport/adventure_frame.h"
#include "transport/game_start.h"
#include "transport/single_player_transceiver.h"
#include "transport/tests/replay_test_folder.h"
#include "world/state/sync_source.h"
#include "world/state/version_tracker.h"
#include "world/view/arena_town_base.h"
#include "world/game/tests/demo_world_test_support.h"

using namespace NGfxDevice;

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t FRAME_MS = 150;
// Frames of computer play before the second picture.
constexpr int PLAYED_FRAMES = 400;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/render/tests/data/";

NGScene::SDrawRequest Request(SHMatrix *camera)
{
	NGScene::SDrawRequest request;
	CVec3 dir(0.0f, 0.75f, -0.66f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(32, -14, 46), dir);
	*camera = request.camera;
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 300;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF405070u;
	return request;
}

std::vector<uint32_t> DrawFrame(NGScene::CGameView *view, NRender::CSetRender *world, uint32_t time)
{
	SHMatrix camera;
	const NGScene::SDrawRequest request = Request(&camera);
	world->Update(&camera, time);
	view->Draw(request);
	// Every program the materials ask for exists: the only lines name the placeholders.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		EXPECT_NE(std::string(line).find("shown as a placeholder"), std::string::npos) << line;
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

class DemoWorldPictureTest : public NDemoWorldTest::CDemoMapTest
{
};

TEST_F(DemoWorldPictureTest, TheDemoMapDrawsItsReferencePicturesAtTwoWorldTimes)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	std::vector<uint32_t> start, later;
	NPlatform::CFakeClock clock;
	NPlatform::IClock *realClock = NPlatform::SetClock(&clock);
	SeedRandomLCG(4646);
	{
		NTransportTest::CGameFolder folder;
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(NDemoWorldTest::DEMO_MAP, 2, true, &game));
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
		CObj<NRender::CSetRender> world = new NRender::CSetRender(game.setup.pWorld->GetFloor(0)->GetSyncSource(), view);
		start = DrawFrame(view, world, game.pTransceiver->GetDisplayTime());
		NWorld::CAdventureFrame frame(game.pTransceiver, game.setup.pWorld, NWorld::CAdventureFrame::PLAYS_EVERY_PLAYER);
		uint32_t now = 1000;
		for (int i = 0; i < PLAYED_FRAMES; ++i, now += FRAME_MS)
		{
			frame.Frame(now);
			clock.AdvanceMs(FRAME_MS);
			world->Update(nullptr, game.pTransceiver->GetDisplayTime());
			AdvanceFrameRing();
		}
		later = DrawFrame(view, world, game.pTransceiver->GetDisplayTime());
		world = nullptr;
		view = nullptr;
	}
	NPlatform::SetClock(realClock);
	EXPECT_TRUE(NGfxTest::MatchesReference(start, {REFERENCES + "demo_world_start.png", "demo_world_start_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(later, {REFERENCES + "demo_world_later.png", "demo_world_later_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	EXPECT_GT(NGfxTest::CountDiffering(start, later), 50) << "the heroes stand elsewhere";
	NGfxTest::CloseHeadlessGlDevice();
}

// Arena 13, whose cells are hexagons in rows, seen from above: its grid's
// lines run around the hexagonal cells where the combat puts them, over the
// battles' ground, beside the banner pole.
TEST_F(DemoWorldPictureTest, TheHexagonalArenaDrawsItsGridAroundItsCells)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	std::vector<uint32_t> frame;
	{
		const CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
		const CObj<NWorld::CArenaTownBase> arena = new NWorld::CArenaTownBase(tracker);
		ASSERT_NE(arena->CreateObjectSet(13, false), nullptr);
		tracker->CommitVersion();
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
		CObj<NRender::CSetRender> world = new NRender::CSetRender(arena->GetSyncSource(), view);
		NGScene::SDrawRequest request;
		// South of the cells' first rows, looking down over them to the north.
		CVec3 dir(0.0f, 0.8f, -1.0f);
		Normalize(&dir);
		MakeMatrixLookDir(&request.camera, CVec3(310, 290, 22), dir);
		request.fovDegrees = 70;
		request.nearZ = 1;
		request.farZ = 200;
		request.screen = CVec2(WIDTH, HEIGHT);
		request.clearColour = 0xFF405070u;
		for (uint32_t time : {0u, 100u, 200u})
		{
			world->Update(&request.camera, time);
			view->Draw(request);
			EXPECT_EQ(GFX_OK, NGfx::EndFrame());
			AdvanceFrameRing();
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		world = nullptr;
		view = nullptr;
	}
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "hexagonal_arena.png", "hexagonal_arena_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}

// The heroes' figure walking on the spot, seen from its side at two times
// of its walk: its skeleton bends the mesh, so legs and arms stand apart
// differently in the two frames.
TEST_F(DemoWorldPictureTest, AWalkingHeroMovesItsLimbsBetweenTwoFrames)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	std::vector<std::vector<uint32_t>> frames;
	{
		const CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.4f, 0.5f, -0.75f));
		CObj<NRender::CSetRender> world = new NRender::CSetRender(source, view);
		const CObj<NRenderTest::CFigure> figure = new NRenderTest::CFigure;
		figure->keys = {NRenderTest::FigureKey(0, NVisit::ANIMATION_MOVE, CVec3(0, 0, 0))};
		source->Add(figure);
		NGScene::SDrawRequest request;
		MakeMatrixLookDir(&request.camera, CVec3(-5, 0, 1.2f), CVec3(1, 0, -0.05f));
		request.fovDegrees = 50;
		request.nearZ = 0.5f;
		request.farZ = 50;
		request.screen = CVec2(WIDTH, HEIGHT);
		request.clearColour = 0xFF405070u;
		// The skinned part waits for its mesh a frame or two.
		for (uint32_t time : {0u, 50u, 100u, 250u, 400u, 550u})
		{
			world->Update(&request.camera, time);
			view->Draw(request);
			while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
				ADD_FAILURE() << line;
			EXPECT_EQ(GFX_OK, NGfx::EndFrame());
			if (time == 250u || time == 550u)
				frames.push_back(NGfxTest::CaptureFrame(WIDTH, HEIGHT));
			AdvanceFrameRing();
		}
		EXPECT_EQ(view->GetScene()->GetPendingSkinnedCount(), 0);
		world = nullptr;
		view = nullptr;
	}
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_TRUE(NGfxTest::MatchesReference(frames[0], {REFERENCES + "walking_hero_250.png", "walking_hero_250_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(frames[1], {REFERENCES + "walking_hero_550.png", "walking_hero_550_actual.png", "RENDER_PICTURE_WRITE", WIDTH, HEIGHT}));
	EXPECT_GT(NGfxTest::CountDiffering(frames[0], frames[1]), 150) << "the limbs stand where they stood";
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
