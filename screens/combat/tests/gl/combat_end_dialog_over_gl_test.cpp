// The end of a battle drawn headless on EGL (llvmpipe) at 640 x 480 from the
// demo data: the first hero of demo map 149 has beaten the first monster band
// of the map, and the end dialog with the awards (victory, the hero's
// experience, the losses of both sides) and its button back to the map stands
// in the middle of the arena, held against a stored reference picture. The
// demo creatures and the arena's rocks have no models yet: they stand as the
// render world's magenta placeholder boxes. Skips where no EGL context can be
// made.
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
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/combat/combat_end_dialog.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"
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
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/combat/tests/data/";

NWorld::CAdvMapMonster *FirstMonster(NWorld::IWorld *world)
{
	for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
			return monster;
	return nullptr;
}

TEST(CombatEndDialogOverGl, TheAwardsOverTheArena)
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
		// The band dies at once; out of turn-based play the battle runs to its end.
		game.pTransceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, screen->GetEnemyArmy()));
		game.pTransceiver->AddCommand(new NWorld::CSetCombatTurnBased(combat, false));
		NUI::CCombatEndDialog *dialog = nullptr;
		uint32_t now = 1000;
		for (int i = 0; i < 400 && dialog == nullptr; ++i, now += 100)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
			dialog = dynamic_cast<NUI::CCombatEndDialog *>(screen->GetScreenWindow()->GetChild("Options", true));
		}
		ASSERT_NE(dialog, nullptr) << "the end dialog opens";
		// Frames past the fade, with the dialog up.
		for (int i = 0; i < 12; ++i, now += 100)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NUI::SetMLFontTable(previous);
		screen = nullptr;
		game = NWorld::SLocalGame();
	}
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "combat_end_dialog.png", "combat_end_dialog_actual.png", "COMBAT_END_DIALOG_WRITE", WIDTH, HEIGHT}));
}
} // namespace
