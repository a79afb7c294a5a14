#include "game/graphics_standin.h"

#include <SDL2/SDL.h>

#include "main/console_registry.h"
#include "main/console_stream.h"

namespace NGfxStandIn
{
namespace
{
constexpr Uint32 FRAME_INTERVAL_MS = 16;
// The colour of an empty frame: a dark slate blue.
constexpr Uint8 CLEAR_RED = 0x20;
constexpr Uint8 CLEAR_GREEN = 0x30;
constexpr Uint8 CLEAR_BLUE = 0x58;

SDL_Window *deviceWindow = nullptr;
Uint32 lastPresent = 0;

void AutodetectCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	const char *driver = SDL_GetCurrentVideoDriver();
	GetConsoleOut() << "AUTODETECTED: " << (driver != nullptr ? driver : "no video") << CConsoleStream::EndLine;
}
} // namespace

bool Init(void *window)
{
	// Drawing through an accelerated renderer would make SDL re-create the
	// window with other flags, under a new handle that the input and sound
	// layers do not know; the system's own framebuffer keeps the window.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	deviceWindow = static_cast<SDL_Window *>(window);
	return deviceWindow != nullptr;
}

bool SetMode(bool, SDisplayMode *)
{
	if (deviceWindow == nullptr)
		return false;
	SDL_DisplayMode desktop;
	const int display = SDL_GetWindowDisplayIndex(deviceWindow);
	if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0)
		return false;
	SDL_SetWindowSize(deviceWindow, desktop.w, desktop.h);
	SDL_SetWindowPosition(deviceWindow, 0, 0);
	return true;
}

void CheckWindowSize()
{
}

void UpdateGamma(bool)
{
}

void Shutdown()
{
	deviceWindow = nullptr;
}

void PresentFrame()
{
	if (deviceWindow == nullptr)
		return;
	SDL_Surface *surface = SDL_GetWindowSurface(deviceWindow);
	if (surface != nullptr)
	{
		SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, CLEAR_RED, CLEAR_GREEN, CLEAR_BLUE));
		SDL_UpdateWindowSurface(deviceWindow);
	}
	// A device waits for the display's refresh; so does this one.
	const Uint32 now = SDL_GetTicks();
	if (now - lastPresent < FRAME_INTERVAL_MS)
		SDL_Delay(FRAME_INTERVAL_MS - (now - lastPresent));
	lastPresent = SDL_GetTicks();
}

void RegisterCommands()
{
	NGlobal::RegisterCommand("gfx_autodetect", &AutodetectCommand, nullptr);
}
} // namespace NGfxStandIn
