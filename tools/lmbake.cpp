// The lightmap baker of the data build: opens, headless on EGL (llvmpipe),
// the combat arena of the first battle of a demo map (its first hero against
// its first monster band), exactly as the game opens it, and bakes the
// arena's lightmap files in preview quality into the data folder, as the
// arena screen's developer command "lm_calc" does:
//
//     lmbake DATA_FOLDER MAP STAMP
//
// writes DATA_FOLDER/bin/lightmaps/<arena> (and one file per other look of
// each changeable object), then STAMP naming the arena and the time the
// bake took. Where no EGL context can be made it bakes nothing and says so
// (the game runs without the files). Fails (exit 1) without a stamp when
// the battle cannot start or the arena's file is not written.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/model_file_loaders.h"
#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/combat/arena_lightmaps.h"
#include "screens/combat/combat_arena_screen.h"
#include "transport/game_start.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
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
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)
// The arena's scene is built as the game builds it: with faders, particle
// effects and projected decals.
LINK_REGISTRATION_UNIT(EffectsFaders)
LINK_REGISTRATION_UNIT(EffectsParticles)
LINK_REGISTRATION_UNIT(EffectsDecals)

namespace
{
constexpr int EXIT_FAILED = 1;

int Fail(const std::string &why)
{
	std::fprintf(stderr, "lmbake: %s\n", why.c_str());
	return EXIT_FAILED;
}

// The console's lines (the bake's own and any refusal) on standard output.
void PrintConsole()
{
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		std::printf("%s\n", line);
}

NWorld::CAdvMapMonster *FirstMonster(NWorld::IWorld *world)
{
	for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
			return monster;
	return nullptr;
}

// A throw-away game folder: the game writes its replay to "..\Profiles\".
class CScratchFolder
{
public:
	CScratchFolder()
	{
		char pattern[] = "/tmp/lmbake_XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			return;
		root = pattern;
		std::filesystem::create_directories(root / "bin");
		previous = std::filesystem::current_path();
		std::filesystem::current_path(root / "bin");
	}
	~CScratchFolder()
	{
		if (root.empty())
			return;
		std::filesystem::current_path(previous);
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}

private:
	std::filesystem::path root, previous;
};

int Bake(const std::string &dataFolder, int32_t map, const std::string &stamp)
{
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
	{
		// A machine without EGL builds its data without lightmap files: the
		// arena then keeps its per-vertex light, as the game allows.
		std::printf("lmbake: no OpenGL context can be made here: no lightmaps baked\n");
		std::ofstream(stamp, std::ios::trunc) << "no lightmaps: no OpenGL context\n";
		return 0;
	}
	if (opened != NGfxTest::EDeviceOpen::OPENED)
		return Fail("the OpenGL device could not be opened");
	NAnimation::InstallModelFileReaders();
	if (!NDataStorage::Mount((dataFolder + "/").c_str()))
		return Fail("the data folder " + dataFolder + " cannot be mounted");
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(640, 480);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	int result = EXIT_FAILED;
	{
		CScratchFolder scratch;
		NWorld::SLocalGame game;
		if (!NWorld::CreateLocalGame(map, 1, true, &game))
			return Fail("map " + std::to_string(map) + " cannot start");
		NWorld::IWorld *world = game.setup.pWorld;
		NWorld::IPlayer *player = game.setup.players[0];
		NWorld::IAdvMapHero *hero = player->GetHeroes().empty() ? nullptr : world->FindHero(player->GetHeroes()[0]);
		NWorld::CAdvMapMonster *monster = FirstMonster(world);
		if (hero == nullptr || monster == nullptr || !NWorld::StartAdventureCombat(world, monster, hero))
			return Fail("the first battle of map " + std::to_string(map) + " cannot start");
		NWorld::ICombat *combat = player->GetCombat();
		world->GetVersionTracker()->CommitVersion();
		CObj<NUI::CCombatArenaScreen> screen = new NUI::CCombatArenaScreen();
		if (combat == nullptr || combat->GetArenaDesc() == nullptr || !screen->Init(world, combat, player, game.pTransceiver))
			return Fail("the arena screen cannot open");
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previousFonts = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		// The arena's first ambient light (the screen picks one at random):
		// the same light, the same files, on every build.
		NDb::SArenaDesc *desc = combat->GetArenaDesc();
		NUI::SCameraView *view = screen->GetCameraView(0);
		if (!desc->ambientLights.empty())
			view->gameView->SetAmbientLight(desc->ambientLights[0], view->renderWorld->GetTime());
		// Frames until the arena's scenery stands in the view.
		for (uint32_t now = 100; now <= 1000; now += 100)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
		const int32_t arena = desc->GetRecordNumber();
		const auto start = std::chrono::steady_clock::now();
		const bool written = NUI::BakeArenaLightmaps(combat, view->renderWorld.GetPtr(), view->gameView.GetPtr(), 1000);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		PrintConsole();
		if (written)
		{
			std::ofstream out(stamp, std::ios::trunc);
			out << "arena " << arena << " of map " << map << " baked in " << seconds << " s\n";
			std::printf("lmbake: the lightmaps of arena %d baked in %.1f s\n", int(arena), seconds);
			result = 0;
		}
		else
			Fail("the lightmaps of arena " + std::to_string(arena) + " were not written");
		screen = nullptr;
		NUI::SetMLFontTable(previousFonts);
	}
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	return result;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc != 4)
	{
		std::fprintf(stderr, "usage: lmbake DATA_FOLDER MAP STAMP\n");
		return EXIT_FAILED;
	}
	setenv("LP_NUM_THREADS", "2", 0);
	const std::string folder = std::filesystem::absolute(argv[1]).string();
	const std::string stamp = std::filesystem::absolute(argv[3]).string();
	return Bake(folder, std::atoi(argv[2]), stamp);
}
