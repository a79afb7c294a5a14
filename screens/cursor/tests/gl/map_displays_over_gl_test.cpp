// The adventure screen's map displays in the real game view, headless on EGL
// (llvmpipe): demo map 46 mirrored into a render world, seen from the
// strategy camera, with the first player's fog of war (explored ground
// clear, the unexplored darkened, the border shaded between) and a row of
// walk-path markers standing on the terrain (straight and diagonal steps,
// reachable and not, and the destination). The frame is compared with its
// stored reference PNG; with MAP_DISPLAYS_WRITE=1 in the environment the
// reference is written again (and the test fails, so it is looked at).
// Then a newly explored block fades in: halfway through the fade's second
// the picture lies between the two masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
#include "screens/base/base_screen.h"
#include "screens/cameras/camera_factory.h"
#include "screens/cursor/fog_display.h"
#include "screens/cursor/game_map_display_view.h"
#include "screens/cursor/path_display.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/player.h"

using namespace NGfxDevice;

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/screens/cursor/tests/data/map_displays.png";

struct SChannels
{
	int c[3];
};
SChannels Channels(uint32_t pixel) { return SChannels{{int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)}}; }

class MapDisplaysOverGl : public NDemoWorldTest::CDemoMapTest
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

TEST_F(MapDisplaysOverGl, FogOfWarAndPathMarkersOverTheDemoMapAndTheFadeBetweenTwoMasks)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	// The river's water and shore effects run on the effect clock: a clock
	// that stands still draws them alike on every run.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock useClock(&clock);
	std::vector<uint32_t> shown, before, half, after;
	int32_t heroX = 0, heroY = 0;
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

		// The strategy camera over the first hero.
		const nstl::vector<CPtr<NWorld::IAdvMapHero>> &heroes = game.setup.pWorld->GetHeroesOnMap();
		ASSERT_FALSE(heroes.empty());
		auto *hero = dynamic_cast<NWorld::IAdvMapObject *>(heroes[0].GetPtr());
		ASSERT_NE(hero, nullptr);
		const CVec3 at = hero->GetPosition();
		const NWorld::TCell tile = NWorld::WorldToTile(at.x, at.y);
		heroX = tile.x;
		heroY = tile.y;
		CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
		SCameraPlacement placement;
		placement.distance = 45;
		placement.target = CVec3(at.x + 14, at.y + 8, 0);
		camera->SetPlacement(placement, true);
		request.camera = camera->GetViewMatrix();
		request.fovDegrees = camera->GetFOV();
		camera->GetNearFar(&request.nearZ, &request.farZ);
		request.screen = CVec2(WIDTH, HEIGHT);
		request.clearColour = 0xFF405070u;

		NUI::SCameraView cameraView;
		cameraView.gameView = view;
		std::unique_ptr<NUI::IMapDisplayView> display = NUI::MakeCameraViewMapDisplay(&cameraView, floor->GetTerrain());
		ASSERT_NE(display, nullptr);

		// A row of markers east of the hero, one step diagonal, as the path display chooses them.
		std::vector<CObj<CObjectBase>> markers;
		const NWorld::TCell steps[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
		CVec3 previous = at;
		const int count = static_cast<int>(std::size(steps));
		for (int i = 0; i < count; ++i)
		{
			const CVec3 point = NWorld::TileToWorldOnFloor(NWorld::TCell(heroX + steps[i].x, heroY + steps[i].y), floor->GetTerrain());
			int32_t heading = 0;
			bool diagonal = false;
			NUI::GetStepHeading(CVec2(point.x - previous.x, point.y - previous.y), &heading, &diagonal);
			const bool reachable = i < 3;
			int32_t model = diagonal ? (reachable ? NUI::SPathMarkerModels::DIAGONAL_REACHABLE : NUI::SPathMarkerModels::DIAGONAL_UNREACHABLE)
									 : (reachable ? NUI::SPathMarkerModels::STEP_REACHABLE : NUI::SPathMarkerModels::STEP_UNREACHABLE);
			if (i == count - 1)
				model = NUI::SPathMarkerModels::DESTINATION_UNREACHABLE, heading = 0;
			CObj<CObjectBase> marker = display->CreateMarker(model, CVec3(point.x, point.y, 0), heading);
			ASSERT_TRUE(marker) << "marker model " << model;
			markers.push_back(marker);
			previous = point;
		}

		// The player's fog, faded in whole.
		NWorld::IPlayer *player = game.setup.players[0];
		NUI::SFogDisplay fog;
		fog.Update(player, 0, display.get(), 0);
		fog.Update(player, 0, display.get(), 1500);
		shown = Draw(game.pTransceiver->GetDisplayTime());

		// The unexplored block of 6 x 6 tiles nearest the camera's target is explored: its fade starts.
		CRMBoolArray2D *explored = player->GetExploredMap(0);
		ASSERT_NE(explored, nullptr);
		const NWorld::TCell aim = NWorld::WorldToTile(placement.target.x, placement.target.y);
		int bestX = -1, bestY = -1, best = 1 << 30;
		for (int y = 0; y + 6 <= explored->GetHeight(); ++y)
			for (int x = 0; x + 6 <= explored->GetWidth(); ++x)
			{
				bool open = true;
				for (int j = 0; j < 6 && open; ++j)
					for (int i = 0; i < 6 && open; ++i)
						open = !explored->IsExplored(x + i, y + j);
				const int distance = std::abs(x + 3 - aim.x) + std::abs(y + 3 - aim.y);
				if (open && distance < best)
					best = distance, bestX = x, bestY = y;
			}
		ASSERT_GE(bestX, 0) << "no unexplored block";
		for (int y = bestY; y < bestY + 6; ++y)
			for (int x = bestX; x < bestX + 6; ++x)
				explored->SetCell(x, y, true);
		fog.Update(player, 0, display.get(), 2000);
		before = Draw(game.pTransceiver->GetDisplayTime());
		fog.Update(player, 0, display.get(), 2500);
		EXPECT_FLOAT_EQ(view->GetFogOfWar().GetBlend(), 0.5f);
		half = Draw(game.pTransceiver->GetDisplayTime());
		fog.Update(player, 0, display.get(), 3100);
		after = Draw(game.pTransceiver->GetDisplayTime());

		// The fog switch off: nothing is darkened.
		NGScene::ToggleViewFlag(view);
		const std::vector<uint32_t> clear = Draw(game.pTransceiver->GetDisplayTime());
		NGScene::ToggleViewFlag(view);
		EXPECT_GT(NGfxTest::CountDiffering(after, clear), 1000) << "the fog darkens the unexplored ground";

		markers.clear();
		world = nullptr;
		view = nullptr;
	}
	EXPECT_TRUE(NGfxTest::MatchesReference(shown, {REFERENCE, "map_displays_actual.png", "MAP_DISPLAYS_WRITE", WIDTH, HEIGHT}));

	// Halfway: every pixel the fade changes by much lies between the two masks' pictures.
	int changed = 0, between = 0;
	for (size_t i = 0; i < before.size(); ++i)
	{
		const SChannels b = Channels(before[i]), h = Channels(half[i]), a = Channels(after[i]);
		if (std::abs(a.c[1] - b.c[1]) < 24)
			continue;
		++changed;
		bool inside = true;
		for (int c = 0; c < 3; ++c)
		{
			const int low = std::min(a.c[c], b.c[c]) - 3, high = std::max(a.c[c], b.c[c]) + 3;
			const int middle = (a.c[c] + b.c[c]) / 2;
			inside = inside && h.c[c] >= low && h.c[c] <= high && std::abs(h.c[c] - middle) <= std::abs(a.c[c] - b.c[c]) / 4 + 3;
		}
		between += inside ? 1 : 0;
	}
	EXPECT_GT(changed, 200) << "the explored block lies in the picture";
	EXPECT_GE(between, changed * 95 / 100);
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
