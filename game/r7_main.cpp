// The game's executable. It runs in a folder beside "data\" and "Profiles\":
// the data storage mounts "..\data\" and the profiles are in "..\Profiles\".
#include <SDL2/SDL.h>

#include "game/graphics_standin.h"
#include "game/interface_standins.h"
#include "main/program_entry.h"
#include "platform/input/sdl/sdl_input_system.h"
#include "platform/window/sdl_window_system.h"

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
	services.gfxInit = &NGfxStandIn::Init;
	services.gfxSetMode = &NGfxStandIn::SetMode;
	services.gfxCheckWindowSize = &NGfxStandIn::CheckWindowSize;
	services.gfxUpdateGamma = &NGfxStandIn::UpdateGamma;
	services.gfxShutdown = &NGfxStandIn::Shutdown;
	// Sound has no library to check or start yet: every sound step succeeds.
	services.createDebugSingleton = &NInterfaceStandIn::CreateDebugSingleton;
	services.createUIFactory = &NInterfaceStandIn::CreateUIFactory;
	return services;
}
} // namespace

int main(int, char **)
{
	NGfxStandIn::RegisterCommands();
	NInterfaceStandIn::RegisterCommands();
	const int exitCode = RunProgram(MakeServices());
	DestroyMainWindow();
	SDL_Quit();
	return exitCode;
}
