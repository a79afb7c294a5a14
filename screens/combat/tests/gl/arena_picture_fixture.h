#pragma once
// The arena of the first battle of demo map 149 (its first hero against the
// first monster band of the map), or of its second hero against the
// computer's first hero, opened headless on EGL (llvmpipe) at
// 640 x 480, for the picture tests of the arena and what stands over it.
// Skips where no EGL context can be made.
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
#include "screens/combat/combat_arena_screen.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/records/db_arena.h"

namespace NCombatPictureTest
{
class CArenaPictureTest : public ::testing::Test
{
protected:
	static constexpr int WIDTH = 640;
	static constexpr int HEIGHT = 480;
	static constexpr int32_t DEMO_MAP = 149;

	void SetUp() override
	{
		setenv("LP_NUM_THREADS", "2", 1);
		const NGfxTest::EDeviceOpen opened =
			NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		NAnimation::InstallModelFileReaders();
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		mounted = true;
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
		NUI::SetScreenOriginGlobal(0, 0);
		SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	}
	void TearDown() override
	{
		if (fonts != nullptr)
			NUI::SetMLFontTable(previousFonts);
		screen = nullptr;
		game = NWorld::SLocalGame();
		folder.reset();
		fonts.reset();
		if (mounted)
		{
			SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
			NDataStorage::Shutdown();
			NDb::ClearCache();
		}
	}

	// Starts the battle and opens the arena screen over it, lit by the
	// arena's first ambient light.
	void OpenArena() { OpenBattle(EFoe::FIRST_BAND); }

	// The player's second hero against the computer's first hero.
	void OpenHeroBattle() { OpenBattle(EFoe::FIRST_ENEMY_HERO); }

private:
	enum class EFoe
	{
		FIRST_BAND,
		FIRST_ENEMY_HERO
	};
	void OpenBattle(EFoe foe)
	{
		folder = std::make_unique<NTransportTest::CGameFolder>();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		world = game.setup.pWorld;
		player = game.setup.players[0];
		const size_t heroIndex = foe == EFoe::FIRST_BAND ? 0 : 1;
		ASSERT_GT(player->GetHeroes().size(), heroIndex);
		NWorld::IAdvMapHero *hero = world->FindHero(player->GetHeroes()[heroIndex]);
		CObjectBase *target = nullptr;
		if (foe == EFoe::FIRST_BAND)
			target = FirstMonster();
		else
		{
			ASSERT_GT(game.setup.players.size(), 1u);
			NWorld::IPlayer *enemy = game.setup.players[1];
			ASSERT_FALSE(enemy->GetHeroes().empty());
			target = dynamic_cast<CObjectBase *>(world->FindHero(enemy->GetHeroes()[0]));
		}
		ASSERT_NE(hero, nullptr);
		ASSERT_NE(target, nullptr);
		ASSERT_TRUE(NWorld::StartAdventureCombat(world, target, hero));
		combat = player->GetCombat();
		ASSERT_NE(combat, nullptr);
		world->GetVersionTracker()->CommitVersion();

		screen = new NUI::CCombatArenaScreen();
		ASSERT_TRUE(screen->Init(world, combat, player, game.pTransceiver));
		fonts = std::make_unique<NUIText::CMLFontTable>(screen->GetView2D()->GetTextLocaleInfo());
		previousFonts = NUI::GetMLFontTable();
		NUI::SetMLFontTable(fonts.get());
		NDb::SArenaDesc *arena = combat->GetArenaDesc();
		ASSERT_NE(arena, nullptr);
		NUI::SCameraView *view = screen->GetCameraView(0);
		if (!arena->ambientLights.empty())
			view->gameView->SetAmbientLight(arena->ambientLights[0], view->renderWorld->GetTime());
	}

protected:

	// Frames every 100 ms of screen time from `from` to `to`, both included.
	void Frames(uint32_t from, uint32_t to)
	{
		for (uint32_t now = from; now <= to; now += 100)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
	}

	// The frame on the display, held against the stored reference picture
	// (written instead where the environment variable is set).
	static void ExpectMatchesReference(const std::string &folder, const std::string &name, const char *writeVariable)
	{
		const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
		EXPECT_TRUE(NGfxTest::MatchesReference(frame, {std::string(ENGINE_SOURCE_DIR) + "/" + folder + "/" + name + ".png",
			name + "_actual.png", writeVariable, WIDTH, HEIGHT}));
	}

	NWorld::IWorld *world = nullptr;
	NWorld::IPlayer *player = nullptr;
	NWorld::ICombat *combat = nullptr;
	NWorld::SLocalGame game;
	CObj<NUI::CCombatArenaScreen> screen;

private:
	NWorld::CAdvMapMonster *FirstMonster() const
	{
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
				return monster;
		return nullptr;
	}

	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> system;
	bool mounted = false;
	std::unique_ptr<NTransportTest::CGameFolder> folder;
	std::unique_ptr<NUIText::CMLFontTable> fonts;
	NUI::IMLFontTable *previousFonts = nullptr;
};
} // namespace NCombatPictureTest
