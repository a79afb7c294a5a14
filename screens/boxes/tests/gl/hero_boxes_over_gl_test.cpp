// The chest box and the level-up box of the human hero of demo map 149 over
// the demo boxes screen, each with a choice made, drawn through the 2D game
// view headless on EGL (llvmpipe) into a 1024 x 768 frame (a virtual unit a
// pixel) and compared with a stored reference PNG. Skips where no EGL
// context can be made. With WIDGET_SCREEN_WRITE=1 in the environment the
// references are written again (and the test fails, so that they are
// looked at).
#include <gtest/gtest.h>

#include <functional>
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
#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"
#include "world/advmap/adv_map_hero.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int32_t BOXES_SCREEN = 2001;
constexpr int32_t HUMAN_HERO = 14903;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/boxes/tests/data/";

// Opens a box in the screen for the map hero and makes its choice.
using TOpenBox = std::function<void(NUI::IWindow *screen, NWorld::CAdvMapHero *hero)>;

void Press(NUI::IWindow *window)
{
	const CTRect<float> rect = window->GetAbsoluteRect();
	window->GetParent()->OnButtonDown(CVec2((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), 1);
}

// The frame of the demo boxes screen with the box open, or empty where no
// EGL context can be made.
void DrawBox(const TOpenBox &open, const std::string &reference)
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
		CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
		CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, 149, false);
		NWorld::CAdvMapHero *hero = nullptr;
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (auto *found = dynamic_cast<NWorld::CAdvMapHero *>(object.GetPtr()))
				if (found->GetRecordNumber() == HUMAN_HERO)
					hero = found;
		ASSERT_NE(hero, nullptr);

		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> screen =
			factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(BOXES_SCREEN), nullptr, nullptr);
		ASSERT_TRUE(screen);
		open(screen, hero);
		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF203040u);
		}
		view->BeginScreen(0);
		NUIText::CLayoutViewVisitor visitor(view);
		screen->Draw(&visitor);
		view->Flush();
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + reference + ".png", reference + "_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace

TEST(HeroBoxesOverGl, TheChestBoxWithTheGoldChosen)
{
	DrawBox(
		[](NUI::IWindow *screen, NWorld::CAdvMapHero *hero) {
			auto *box = dynamic_cast<NUI::CChestBox *>(NUI::ShowChestBox(screen, nullptr, hero, 1500, 2000));
			ASSERT_NE(box, nullptr);
			Press(box->GetGoldPicture());
		},
		"chest_box");
}

TEST(HeroBoxesOverGl, TheLevelUpBoxWithTheSecondSkillChosen)
{
	DrawBox(
		[](NUI::IWindow *screen, NWorld::CAdvMapHero *hero) {
			// Level 2 of a knight: Defence rises; three skills offered.
			const nstl::vector<nstl::pair<int32_t, int32_t>> offers = {{22, 1}, {5, 2}, {41, 1}};
			ASSERT_TRUE(NUI::ShowLevelUpBox(screen, nullptr, hero->GetHero(), 2, 0, offers, nullptr));
			auto *box = dynamic_cast<NUI::CLevelUpBox *>(screen->GetChild("LevelUpBox", false));
			ASSERT_NE(box, nullptr);
			Press(box->GetChoiceWindows()[1]);
		},
		"level_up_box");
}
