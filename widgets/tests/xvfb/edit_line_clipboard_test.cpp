// The edit line's copy, cut and paste through SDL's clipboard on a real X
// server (Xvfb, started round the test by ctest): what the edit line copies
// is what SDL reads back from the X selection, and what SDL put there is
// pasted under the same filter and bounds as typed text. Skips where SDL's
// X11 video cannot start.
#include <SDL2/SDL.h>

#include "platform/window/sdl_clipboard.h"
#include "widgets/edit_line.h"
#include "widgets/tests/text_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

#ifdef ENGINE_SANITIZE
// SDL's X11 and desktop integration leave buffers of the system libraries
// allocated at exit; they are not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}
#endif

namespace
{
class EditLineClipboardTest : public NWidgetsTest::TextScreenTest
{
protected:
	void SetUp() override
	{
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
			GTEST_SKIP() << "no X display for SDL: " << SDL_GetError();
		NPlatform::SetClipboard(NPlatform::GetSdlClipboard());
		TextScreenTest::SetUp();
	}
	void TearDown() override
	{
		TextScreenTest::TearDown();
		NPlatform::SetClipboard(nullptr);
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
	NWidgets::CWindowEditLine *Focus(const char *name)
	{
		NWidgets::CWindowEditLine *line = Find<NWidgets::CWindowEditLine>(name);
		const CTRect<float> r = line->GetAbsoluteRect();
		Click(r.right - 1, r.top + 5);
		return line;
	}
	static std::string Clipboard()
	{
		char *text = SDL_GetClipboardText();
		std::string copy = text ? text : "";
		SDL_free(text);
		return copy;
	}
};

TEST_F(EditLineClipboardTest, CopyAndCutPutTheSelectionOnTheXClipboard)
{
	NWidgets::CWindowEditLine *line = Focus("NameLine");
	ASSERT_TRUE(line->HasFocus());
	Type(u"caf\u00e9 au lait");
	ASSERT_EQ(SDL_SetClipboardText("before"), 0);
	// Nothing selected: the clipboard is left alone.
	Key("editline_copy");
	Key("editline_cut");
	EXPECT_EQ(Clipboard(), "before");
	line->SetSelection(0, 4);
	Key("editline_copy");
	EXPECT_EQ(Clipboard(), "caf\xC3\xA9");
	EXPECT_EQ(line->GetText().size(), 12u);
	line->SetSelection(4, 12);
	Key("editline_cut");
	EXPECT_EQ(Clipboard(), " au lait");
	EXPECT_TRUE(line->GetText() == nstl::wstring(u"caf\u00e9"));
	EXPECT_EQ(line->GetCaret(), 4);
	// Without the focus the commands do nothing.
	Click(700, 600);
	line->SetSelection(0, 2);
	Key("editline_copy");
	EXPECT_EQ(Clipboard(), " au lait");
}

TEST_F(EditLineClipboardTest, PastedTextMeetsTheFilterAndTheLimits)
{
	NWidgets::CWindowEditLine *digits = Focus("DigitsLine");
	ASSERT_TRUE(digits->HasFocus());
	struct SCase
	{
		const char *clipboard;
		const char *after;
	};
	const SCase cases[] = {
		{"12a", ""},     // a letter: nothing of it
		{"12", "12"},    // inserted at the caret
		{"3456", "12"},  // six digits in all: refused whole
		{"34", "1234"},
		{"9\n", "1234"}, // a control character is never pasted
		{"5", "12345"},
		{"6", "12345"},
	};
	for (const SCase &c : cases)
	{
		ASSERT_EQ(SDL_SetClipboardText(c.clipboard), 0);
		Key("editline_paste");
		EXPECT_EQ(Narrow(digits->GetText()), c.after) << c.clipboard;
	}
	// Pasting over a selection replaces it.
	digits->SetSelection(1, 4);
	ASSERT_EQ(SDL_SetClipboardText("0"), 0);
	Key("editline_paste");
	EXPECT_EQ(Narrow(digits->GetText()), "105");
	EXPECT_EQ(digits->GetCaret(), 2);

	// A line with no limit still takes no more than a bounded paste.
	NWidgets::CWindowEditLine *scroll = Focus("ScrollLine");
	ASSERT_TRUE(scroll->HasFocus());
	const std::string longText(NWidgets::CWindowEditLine::PASTE_LIMIT + 1, 'x');
	ASSERT_EQ(SDL_SetClipboardText(longText.c_str()), 0);
	Key("editline_paste");
	EXPECT_EQ(Narrow(scroll->GetText()), "");
	ASSERT_EQ(SDL_SetClipboardText(longText.substr(1).c_str()), 0);
	Key("editline_paste");
	EXPECT_EQ(Narrow(scroll->GetText()).size(), size_t(NWidgets::CWindowEditLine::PASTE_LIMIT));
}
} // namespace
