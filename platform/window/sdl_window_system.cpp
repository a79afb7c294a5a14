#include "platform/window/sdl_window_system.h"

#include <SDL2/SDL.h>
#include <string>

#include "platform/debug_output.h"
#include "platform/window/sdl_clipboard.h"
#include "platform/window/sdl_message_translator.h"

namespace NPlatform
{
namespace
{
void ReportSdlError(const char *what)
{
	const std::string text = std::string(what) + ": " + SDL_GetError() + "\n";
	OutputDebugText(text.c_str());
}

class CSdlGameWindow : public IGameWindow
{
public:
	explicit CSdlGameWindow(SDL_Window *sdlWindow) : window(sdlWindow) {}
	~CSdlGameWindow() override
	{
		SDL_SetWindowGrab(window, SDL_FALSE);
		SDL_DestroyWindow(window);
	}
	CSdlGameWindow(const CSdlGameWindow &) = delete;
	CSdlGameWindow &operator=(const CSdlGameWindow &) = delete;

	void *GetHandle() const override { return window; }
	void Show() override { SDL_ShowWindow(window); }
	void Minimise() override { SDL_MinimizeWindow(window); }
	bool GetWindowRect(SWindowRect *rect) const override
	{
		int x = 0;
		int y = 0;
		int width = 0;
		int height = 0;
		SDL_GetWindowPosition(window, &x, &y);
		SDL_GetWindowSize(window, &width, &height);
		*rect = SWindowRect{x, y, x + width, y + height};
		return true;
	}
	bool IsCaptionActive() const override { return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0; }
	// SDL confines the pointer to the whole window; the rectangle given is
	// always the window's own.
	void ClipCursor(const SWindowRect *rect) override { SDL_SetWindowGrab(window, rect != nullptr ? SDL_TRUE : SDL_FALSE); }
	bool GetCursorPosition(int32_t *x, int32_t *y) const override
	{
		// On X11 SDL answers the global position from a copy that only the
		// devices' raw input renews: a warped pointer (the game's own warp,
		// or xdotool's) reads where it was until the next press. Over the
		// window, the position SDL follows from the window's motion events
		// is current.
		if (SDL_GetMouseFocus() == window)
		{
			int windowX = 0;
			int windowY = 0;
			int pointerX = 0;
			int pointerY = 0;
			SDL_GetWindowPosition(window, &windowX, &windowY);
			SDL_GetMouseState(&pointerX, &pointerY);
			*x = windowX + pointerX;
			*y = windowY + pointerY;
			return true;
		}
		int globalX = 0;
		int globalY = 0;
		SDL_GetGlobalMouseState(&globalX, &globalY);
		*x = globalX;
		*y = globalY;
		return true;
	}
	void SetCursorPosition(int32_t x, int32_t y) override
	{
		// Warping where the pointer already is would only add a motion event.
		int32_t currentX = 0;
		int32_t currentY = 0;
		GetCursorPosition(&currentX, &currentY);
		if (currentX != x || currentY != y)
			SDL_WarpMouseGlobal(x, y);
	}
	void HideSystemCursor() override { SDL_ShowCursor(SDL_DISABLE); }
	void SetMinimumTrackingSize(int32_t width, int32_t height) override { SDL_SetWindowMinimumSize(window, width, height); }

private:
	SDL_Window *window;
};

class CSdlWindowSystem : public CWindowSystemBase
{
public:
	CSdlWindowSystem() = default;
	~CSdlWindowSystem() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
	CSdlWindowSystem(const CSdlWindowSystem &) = delete;
	CSdlWindowSystem &operator=(const CSdlWindowSystem &) = delete;

	std::unique_ptr<IGameWindow> CreateGameWindow(const SWindowDesc &desc) override
	{
		// A pop-up window: no frame, no caption; hidden until shown.
		SDL_Window *window = SDL_CreateWindow(desc.title, desc.x, desc.y, desc.width, desc.height,
			SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
		if (window == nullptr)
		{
			ReportSdlError("Cannot create the game window");
			return nullptr;
		}
		// Tracking limits are asked for while the window is created.
		PostMessage({WINDOW_MSG_GETMINMAXINFO, 0, 0});
		return std::make_unique<CSdlGameWindow>(window);
	}

protected:
	void FetchEvents() override
	{
		SDL_Event event;
		std::vector<SWindowMessage> messages;
		while (SDL_PollEvent(&event))
			translator.Translate(event, &messages);
		for (const SWindowMessage &message : messages)
			Enqueue(message);
	}

private:
	CSdlMessageTranslator translator;
};
} // namespace

std::unique_ptr<IWindowSystem> CreateSdlWindowSystem()
{
	// The window closing is a message to the game, not an end of SDL's own.
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	// Losing the focus must not iconify the window behind the game's back:
	// the game decides that itself.
	SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		ReportSdlError("Cannot start SDL video");
		return nullptr;
	}
	SetClipboard(GetSdlClipboard());
	return std::make_unique<CSdlWindowSystem>();
}
} // namespace NPlatform
