// The arena's information window drawn headless on EGL (llvmpipe) at 640 x
// 480 from the demo data: in the battle of the first hero of demo map 149
// against the first monster band of the map, the right button held over the
// band shows its creature window at the enemy's side of the arena, with the
// band's figures, held against a stored reference picture. Skips where no EGL
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "misc/transform_stack.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/combat/combat_seams.h"
#include "screens/combat/info/combat_info_windows.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/records/db_arena.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(CombatInfo)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t DEMO_MAP = 149;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/combat/info/tests/data/";

NWorld::CAdvMapMonster *FirstMonster(NWorld::IWorld *world)
{
	for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
			return monster;
	return nullptr;
}

// Where a point of the arena lies on the screen under the arena's camera.
CVec2 PixelOf(NUI::CCombatArenaScreen *arena, const CVec3 &position)
{
	NGScene::SDrawRequest request;
	arena->UpdateCamera(&request, CVec2(0, 0));
	CTransformStack stack;
	stack.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
	stack.SetCamera(request.camera);
	CVec2 pixel(0, 0);
	EXPECT_TRUE(stack.ProjectToScreen(position, request.screen, &pixel));
	return pixel;
}

void Frames(NUI::CCombatArenaScreen *screen, uint32_t from, uint32_t to)
{
	for (uint32_t now = from; now <= to; now += 100)
	{
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
		screen->Step(true);
	}
}

TEST(CombatInfoWindowsOverGl, TheBandsWindowWhileTheRightButtonIsHeldOverIt)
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
	NUI::InstallCombatInfoWindows();
	std::vector<uint32_t> frame;
	{
		NTransportTest::CGameFolder folder;
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		NWorld::IWorld *world = game.setup.pWorld;
		NWorld::IPlayer *player = game.setup.players[0];
		ASSERT_FALSE(player->GetHeroes().empty());
		NWorld::IAdvMapHero *hero = world->FindHero(player->GetHeroes()[0]);
		NWorld::CAdvMapMonster *monster = FirstMonster(world);
		ASSERT_NE(hero, nullptr);
		ASSERT_NE(monster, nullptr);
		ASSERT_TRUE(NWorld::StartAdventureCombat(world, monster, hero));
		NWorld::ICombat *combat = player->GetCombat();
		ASSERT_NE(combat, nullptr);
		world->GetVersionTracker()->CommitVersion();

		CObj<NUI::CCombatArenaScreen> screen = new NUI::CCombatArenaScreen();
		ASSERT_TRUE(screen->Init(world, combat, player, game.pTransceiver));
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		NDb::SArenaDesc *arena = combat->GetArenaDesc();
		ASSERT_NE(arena, nullptr);
		NUI::SCameraView *view = screen->GetCameraView(0);
		if (!arena->ambientLights.empty())
			view->gameView->SetAmbientLight(arena->ambientLights[0], view->renderWorld->GetTime());
		Frames(screen, 1000, 3000);
		nstl::vector<CPtr<NWorld::ICombatBase>> enemies;
		screen->GetEnemyArmy()->GetActiveUnits(&enemies);
		ASSERT_FALSE(enemies.empty());
		int32_t cx = 0, cy = 0;
		enemies[0]->GetCell(&cx, &cy);
		const CVec2 pixel = PixelOf(screen, combat->CellToPosition(NWorld::TCombatCell(cx, cy)));
		const int32_t packed = NInput::PackMousePosition(static_cast<int32_t>(pixel.x + 0.5f), static_cast<int32_t>(pixel.y + 0.5f));
		// The right button held (flag 2) while the mouse moves over the band.
		EXPECT_TRUE(screen->ProcessMessage(NInput::MakeMessage("win_mouse_move", packed, 0x2, GMK_MOUSE_WINDOW_EVENT)));
		ASSERT_NE(screen->GetScreenWindow()->GetVisibleChild("CreatureInfo", false), nullptr) << "the band's window is up";
		Frames(screen, 3100, 3600);
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NUI::SetMLFontTable(previous);
		screen = nullptr;
		game = NWorld::SLocalGame();
	}
	NUI::SetCombatInfoWindowMaker(nullptr);
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "combat_info_window.png", "combat_info_window_actual.png", "COMBAT_INFO_WINDOW_WRITE", WIDTH, HEIGHT}));
}
} // namespace
