#include "game/sdl_system_cursors.h"

#include <SDL.h>

#include "screens/cursor/system_cursors.h"

namespace NGame
{
namespace
{
class CSdlSystemCursors : public NUI::ISystemCursors
{
public:
	NUI::THWCursorHandle Create(const NUI::SCursorImage &image) override
	{
		if (image.width <= 0 || image.height <= 0 ||
			image.pixels.size() != size_t(image.width) * size_t(image.height))
			return nullptr;
		// SDL copies the pixels into the cursor; the surface only lends them.
		SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t *>(image.pixels.data()),
			image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
		if (surface == nullptr)
			return nullptr;
		SDL_Cursor *cursor = SDL_CreateColorCursor(surface, image.hotSpotX, image.hotSpotY);
		SDL_FreeSurface(surface);
		return cursor;
	}
	void Destroy(NUI::THWCursorHandle handle) override
	{
		if (handle == nullptr)
			return;
		if (shown == handle)
		{
			SDL_ShowCursor(SDL_DISABLE);
			shown = nullptr;
		}
		SDL_FreeCursor(static_cast<SDL_Cursor *>(handle));
	}
	void Show(NUI::THWCursorHandle handle) override
	{
		shown = handle;
		if (handle == nullptr)
		{
			SDL_ShowCursor(SDL_DISABLE);
			return;
		}
		SDL_SetCursor(static_cast<SDL_Cursor *>(handle));
		SDL_ShowCursor(SDL_ENABLE);
	}

private:
	NUI::THWCursorHandle shown = nullptr;
};
} // namespace

void InstallSdlSystemCursors()
{
	// Never destroyed: the game cursor, a static object, releases its
	// hardware cursors through it at exit. After SDL's shutdown SDL no
	// longer knows those cursors and frees nothing.
	static CSdlSystemCursors *cursors = new CSdlSystemCursors();
	NUI::SetSystemCursors(cursors);
}
} // namespace NGame
