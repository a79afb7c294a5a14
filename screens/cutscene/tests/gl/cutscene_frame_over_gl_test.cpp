// A frame of the demo's cut-scene drawn headless on EGL (llvmpipe) at
// 640 x 480: map 149 seen through the camera rig two seconds into its flight,
// the two actors at the scene's place, and the first subtitle in its line
// along the bottom, held against a stored reference picture. Skips where no
// EGL context can be made. With CUTSCENE_FRAME_WRITE=1 in the environment the
// reference is written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/cutscene/cutscene_screen.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/advmap/dialog_entries.h"
#include "world/game/game_control_commands.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/world_log.h"
#include "world/view/figure_animator.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t DEMO_MAP = 149;
constexpr int32_t DEMO_SCENE = 2;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/cutscene/tests/data/";

// The actors act for the scene's eight seconds.
class CSceneLengthAnimator : public NWorld::IFigureAnimator
{
	OBJECT_BASIC_METHODS(CSceneLengthAnimator);

public:
	int32_t PlayAnimation(uint32_t, NDb::SBasicSkelAnim *, float, int32_t) override { return 0; }
	float GetDuration(int32_t) override { return 8.0f; }
	int GetTextKeyTimes(nstl::vector<float> *times, int32_t, const char *) override
	{
		times->clear();
		return 0;
	}
};

NWorld::IFigureAnimator *MakeSceneLengthAnimator(NDb::SModel *) { return new CSceneLengthAnimator(); }

TEST(CutsceneFrameOverGl, TheDemoSceneTwoSecondsInWithItsFirstSubtitle)
{
	setenv("LP_NUM_THREADS", "2", 1);
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NAnimation::InstallModelFileReaders();
	ASSERT_TRUE(NDemoWorldTest::MountDemoDatabase(DEMO_MAP));
	const NWorld::TFigureAnimatorFactory previousFactory = NWorld::SetFigureAnimatorFactory(&MakeSceneLengthAnimator);
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	std::vector<uint32_t> frame;
	nstl::wstring subtitle;
	{
		auto folder = std::make_unique<NTransportTest::CGameFolder>();
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		NWorld::IPlayer *player = game.setup.players[0];
		// The scene entered at once, as the map does when its log says so.
		CObj<NWorld::CEnterCutsceneCmd> enter = new NWorld::CEnterCutsceneCmd(player, DEMO_SCENE, game.setup.pWorld->GetWorldTime());
		ASSERT_TRUE(enter->Execute());
		CObj<NUI::CCutsceneScreen> screen = new NUI::CCutsceneScreen(game.pTransceiver, player->GetCutscene(), player);
		ASSERT_TRUE(screen->Init());
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		// Two seconds of the scene on the screen's clock, 50 ms a frame; the
		// view draws 200 ms behind the world.
		for (uint32_t now = 1000; now <= 3200; now += 50)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		EXPECT_EQ(screen->GetShownSubtitle(), 0);
		NUI::SetMLFontTable(previous);
		screen = nullptr;
		game = NWorld::SLocalGame();
	}
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NWorld::SetFigureAnimatorFactory(previousFactory);
	NDemoWorldTest::UnmountDemoDatabase();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "cutscene_frame.png", "cutscene_frame_actual.png", "CUTSCENE_FRAME_WRITE", WIDTH, HEIGHT}));
}
} // namespace
