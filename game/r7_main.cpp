// The game's executable. It runs in a folder beside "data\" and "Profiles\":
// the data storage mounts "..\data\" and the profiles are in "..\Profiles\".
#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>

#include "anim/model_file_loaders.h"
#include "transport/figure_timing.h"
#include "game/r7_command_line.h"
#include "game/world_view_screen.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "main/program_entry.h"
#include "platform/input/sdl/sdl_input_system.h"
#include "platform/window/sdl_window_system.h"
#include "sound/fm_layer.h"
#include "sound/sound_mode.h"
#include "ui/ui_factory.h"
#include "world/view/figure_animator.h"
#include "misc/class_registry.h"
#include "screens/cameras/camera_settings.h"
#include "screens/cameras/mission_camera.h"
#include "screens/adventure/adv_screen_command.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/combat/info/combat_info_windows.h"
#include "screens/combat/shots/simple_combat_controller.h"
#include "screens/base/screen_notice.h"
#include "screens/cursor/cursor.h"
#include "screens/cutscene/cutscene_screen.h"
#include "game/sdl_system_cursors.h"
#include "screens/hero/hero_screens_install.h"
#include "screens/menu/main_menu_command.h"
#include "screens/lobby/join_screen.h"
#include "screens/lobby/multiplayer_screen_command.h"
#include "screens/fort/fort_install.h"
#include "screens/town/town_registration.h"
#include "widgets/debug_windows.h"
#ifdef ENGINE_HAS_GL_BACKEND
#include "platform/gfxdevice/gl/gl_backend.h"
#endif

// Every class the game makes by id (game/game_classes.cpp).
LINK_REGISTRATION_UNIT(GameClasses)

#ifdef ENGINE_SANITIZE
// SDL's desktop integration leaves a buffer of the D-Bus library allocated at
// exit; it is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
#endif

namespace
{
SEntryServices MakeServices()
{
	SEntryServices services;
	services.createWindowSystem = &NPlatform::CreateSdlWindowSystem;
	services.inputSystemFactory = &NPlatform::CreateSdlInputSystem;
	services.gfxInit = &NGfx::Init;
	// The shell asks for no render targets of its own.
	services.gfxSetMode = [](bool recreate, SDisplayMode *) { return NGfx::SetMode(recreate, NGfx::SDisplayMode()); };
	services.gfxCheckWindowSize = &NGfx::CheckWindowSize;
	services.gfxUpdateGamma = &NGfx::UpdateGamma;
	services.gfxShutdown = &NGfx::Shutdown;
	// With no audio device the mixer runs silent, so the game goes on.
	services.soundSetWindow = &NFMSound::SetWindow;
	services.soundSetMode = &NSound::SetSoundMode;
	services.soundClose = &NFMSound::Close;
	services.createDebugSingleton = []() -> CObjectBase * { return new NWidgets::CDebugSingleton(); };
	services.createUIFactory = []() -> CObjectBase * { return new NUI::CUIFactory(); };
	// Tooltips, the shared console and the debug windows come from the data.
	services.dataLoaded = &NUI::InstallGameConsts;
	return services;
}
} // namespace

int main(int argc, char **argv)
{
	// Nothing starts without its folders: a player who ran the program
	// elsewhere is told what is missing.
	NGame::SStartCheck check = NGame::CheckCommandLine(argc, argv);
	if (check.exitCode < 0)
	{
		std::error_code error;
		check = NGame::CheckGameFolders(std::filesystem::current_path(error));
	}
	if (check.exitCode >= 0)
	{
		std::fputs(check.text.c_str(), check.exitCode == 0 ? stdout : stderr);
		return check.exitCode;
	}
#ifdef ENGINE_HAS_GL_BACKEND
	// The device draws through OpenGL where a context can be made, else it
	// records without drawing.
	NGfxDevice::SetBackendFactory(NGfxDevice::GFX_BACKEND_OPENGL, &NGfxDevice::CreateGlSystem);
#endif
	// The start-up configuration opens the main menu through "mainmenu".
	NUI::RegisterMainMenuCommand();
	// "server" opens the multiplayer lobby, which hosts a network game.
	NUI::RegisterServerCommand();
	// A joining client ("connect") waits on a screen that stays drawn and can be given up.
	NUI::InstallJoinScreen();
	NUI::InstallGameCursor();
	// Saves and loads tell their outcome on the screen, not only on the console.
	NUI::InstallSavedGameNotices();
	NGame::InstallSdlSystemCursors();
	NGame::RegisterWorldViewCommand();
	// The player's camera settings and the adventure camera's tuning commands.
	NCamera::RegisterCameraSettings();
	NCamera::RegisterMissionCameraCommands();
	// Every game start opens the adventure screen.
	NUI::InstallAdventureScreen();
	// The human player's battles are fought on the arena screen.
	NUI::InstallCombatArenaScreen();
	// The arena shows events from cinematic shots and units in information windows.
	NUI::InstallCombatCameraShots();
	NUI::InstallCombatInfoWindows();
	// The town's fort opens the fort screen.
	NUI::InstallFortScreen();
	// The adventure screen opens the cut-scene screen while a scene plays.
	NUI::InstallCutsceneScreen();
	// The hero screen and the spell book open from the adventure screen.
	NUI::InstallHeroScreens();
	// Entering a town opens the town screen; its town hall opens over it.
	NUI::InstallTownScreens();
	// The world times its animated figures by the animation files.
	NAnimation::InstallModelFileReaders();
	NWorld::SetFigureAnimatorFactory(&NWorld::CreateFileFigureAnimator);
	const int exitCode = RunProgram(MakeServices());
	DestroyMainWindow();
	SDL_Quit();
	return exitCode;
}
