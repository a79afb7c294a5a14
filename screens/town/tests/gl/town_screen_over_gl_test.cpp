// The town screen drawn headless on EGL (llvmpipe) at 640 x 480 from the demo
// data: the demo town of map 149 in its scene (the buildings at the levels
// built) under the town camera, with the panel, the lists and the resource
// bar, held against a stored reference picture; then the same town in build
// mode, dimmed, with the next levels shown; then build mode again with too
// little money, where every next level shows tinted red over the dimmed
// town. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/town/town_screen.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/kingdom/town.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TownScreens)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t DEMO_MAP = 149;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/town/tests/data/";

TEST(TownScreenOverGl, TheTownAndItsPanelThenBuildMode)
{
	setenv("LP_NUM_THREADS", "2", 1);
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NAnimation::InstallModelFileReaders();
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	std::vector<uint32_t> normal;
	std::vector<uint32_t> building;
	std::vector<uint32_t> tooPoor;
	{
		auto folder = std::make_unique<NTransportTest::CGameFolder>();
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		NWorld::IPlayer *human = game.setup.players[0];
		ASSERT_FALSE(human->GetTowns().empty());
		CObj<NWorld::ITown> town = new NWorld::CTown(game.setup.pWorld->GetVersionTracker(), human->GetTowns()[0]);
		human->SetTown(town);
		human->SetResources(NWorld::SResources(20, 20, 5, 5, 5, 5, 7500));

		CObj<NUI::CTownScreen> screen = new NUI::CTownScreen();
		ASSERT_TRUE(screen->Init(game.setup.pWorld, human, game.pTransceiver));
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		auto frames = [&](uint32_t from) {
			for (uint32_t now = from; now < from + 3000; now += 500)
			{
				SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
				tick.time = now;
				screen->ProcessMessage(tick);
				game.setup.pWorld->GetVersionTracker()->CommitVersion();
				screen->Step(true);
			}
		};
		frames(1000);
		normal = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		screen->EnterBuildMode();
		frames(4000);
		building = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		// Too little for any next level: each preview gets its red copy.
		screen->LeaveBuildMode();
		human->SetResources(NWorld::SResources(0, 0, 0, 0, 0, 0, 100));
		frames(7000);
		screen->EnterBuildMode();
		frames(10000);
		tooPoor = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		EXPECT_TRUE(screen->IsTinted("fort"));

		NUI::SetMLFontTable(previous);
		screen = nullptr;
		human->SetTown(nullptr);
	}
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(normal.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(normal, {REFERENCES + "town_screen.png", "town_screen_actual.png", "TOWN_SCREEN_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(building, {REFERENCES + "town_build_mode.png", "town_build_mode_actual.png", "TOWN_SCREEN_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(tooPoor, {REFERENCES + "town_build_mode_too_poor.png", "town_build_mode_too_poor_actual.png", "TOWN_SCREEN_WRITE", WIDTH, HEIGHT}));
}
} // namespace
