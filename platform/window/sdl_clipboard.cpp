/*
 * Passes text between the game's UTF-16 strings and SDL's UTF-8 clipboard. Both directions convert
 * in two passes: the first call gets the length, the second fills a string of that size. Reading
 * and writing both fail while SDL video is not running, and a failed read leaves the caller's
 * string as it was.
 */
#include "platform/window/sdl_clipboard.h"

#include <SDL2/SDL.h>

#include "platform/code_page.h"

namespace NPlatform
{
namespace
{
class CSdlClipboard : public IClipboard
{
public:
	bool HasText() const override { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText() == SDL_TRUE; }

	bool GetText(std::u16string *text) const override
	{
		if (!HasText())
			return false;
		char *utf8 = SDL_GetClipboardText();
		if (utf8 == nullptr)
			return false;
		const size_t length = SDL_strlen(utf8);
		std::u16string wide(NarrowToWide(CODE_PAGE_UTF8, utf8, length, nullptr, 0), u'\0');
		const size_t written = wide.empty() ? 0 : NarrowToWide(CODE_PAGE_UTF8, utf8, length, wide.data(), wide.size());
		// The buffer is SDL's, so it goes back before the length check can return.
		SDL_free(utf8);
		if (written != wide.size())
			return false;
		*text = wide;
		return true;
	}

	bool SetText(const std::u16string &text) override
	{
		if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
			return false;
		std::string utf8(WideToNarrow(CODE_PAGE_UTF8, text.data(), text.size(), nullptr, 0), '\0');
		if (!utf8.empty() && WideToNarrow(CODE_PAGE_UTF8, text.data(), text.size(), utf8.data(), utf8.size()) != utf8.size())
			return false;
		return SDL_SetClipboardText(utf8.c_str()) == 0;
	}
};
} // namespace

IClipboard *GetSdlClipboard()
{
	static CSdlClipboard clipboard;
	return &clipboard;
}
} // namespace NPlatform
