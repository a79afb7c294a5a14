// The SDL backend without a display: SDL events made by hand become the
// window's messages, the window opens on the offscreen driver, and a video
// driver that cannot start is reported instead of crashing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/window/sdl_message_translator.h"
#include "platform/window/sdl_virtual_keys.h"
#include "platform/window/sdl_window_system.h"

using namespace NPlatform;

namespace
{
// Only the scancode identifies the key, keysym.sym is not filled in, so the translation under test
// has to work from the physical key.
SDL_Event KeyEvent(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
	SDL_Event event{};
	event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.keysym.scancode = scancode;
	event.key.keysym.mod = mod;
	event.key.repeat = repeat;
	return event;
}

// clicks is SDL's running count of presses in quick succession: 1 for a single click, 2 for a
// double click, 3 for the press after that.
SDL_Event ButtonEvent(Uint8 button, bool down, Uint8 clicks, Sint32 x, Sint32 y)
{
	SDL_Event event{};
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.button = button;
	event.button.clicks = clicks;
	event.button.x = x;
	event.button.y = y;
	return event;
}

// What data1 and data2 mean depends on the kind; for a size change they are width and height.
// windowID is left to the caller, which needs it once the event goes through SDL's own queue.
SDL_Event WindowEvent(Uint8 kind, Sint32 data1 = 0, Sint32 data2 = 0)
{
	SDL_Event event{};
	event.type = SDL_WINDOWEVENT;
	event.window.event = kind;
	event.window.data1 = data1;
	event.window.data2 = data2;
	return event;
}

// Every call starts with an empty vector, so the result holds this event's messages alone, while
// the translator is the caller's and keeps its state from one event to the next.
std::vector<SWindowMessage> Translate(CSdlMessageTranslator &translator, const SDL_Event &event)
{
	std::vector<SWindowMessage> out;
	translator.Translate(event, &out);
	return out;
}

// Dropping the parameters lets a test compare a whole sequence, its length and order included, in
// one expectation.
std::vector<EWindowMessage> Ids(const std::vector<SWindowMessage> &messages)
{
	std::vector<EWindowMessage> ids;
	for (const SWindowMessage &message : messages)
		ids.push_back(message.id);
	return ids;
}
} // namespace

TEST(SdlVirtualKeys, KeysMapToTheirVirtualKeyCodes)
{
	// Letters and digits expect their ASCII codes. Function keys count up from 0x70, so F12 is
	// 0x70 + 11 = 0x7B, and keypad digits from 0x60. SDL places 0 after 9 in its scancodes, so
	// both zeros are checked apart from the ones. Left Alt and right Shift give codes that do not
	// tell the sides apart, and an unknown key gives 0.
	const std::pair<SDL_Scancode, uint32_t> cases[] = {{SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_Z, 'Z'},
		{SDL_SCANCODE_1, '1'}, {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_F1, 0x70}, {SDL_SCANCODE_F12, 0x7B},
		{SDL_SCANCODE_KP_1, 0x61}, {SDL_SCANCODE_KP_0, 0x60}, {SDL_SCANCODE_ESCAPE, 0x1B}, {SDL_SCANCODE_UP, 0x26},
		{SDL_SCANCODE_LALT, 0x12}, {SDL_SCANCODE_RSHIFT, 0x10}, {SDL_SCANCODE_UNKNOWN, 0}};
	for (const auto &[scancode, virtualKey] : cases)
		EXPECT_EQ(virtualKey, VirtualKeyFromScancode(scancode)) << scancode;
}

TEST(SdlMessageTranslator, KeysCarryRepeatScanCodeAndStateFlags)
{
	CSdlMessageTranslator translator;
	std::vector<SWindowMessage> down = Translate(translator, KeyEvent(SDL_SCANCODE_A, true));
	ASSERT_EQ(1u, down.size());
	EXPECT_EQ(WINDOW_MSG_KEYDOWN, down[0].id);
	EXPECT_EQ(uint32_t('A'), down[0].first);
	EXPECT_EQ(0x001E0001u, down[0].second) << "repeat 1, scan code 30";

	std::vector<SWindowMessage> repeat = Translate(translator, KeyEvent(SDL_SCANCODE_A, true, KMOD_NONE, 1));
	ASSERT_EQ(1u, repeat.size());
	EXPECT_EQ(KEY_FLAG_WAS_DOWN, repeat[0].second & KEY_FLAG_WAS_DOWN);

	std::vector<SWindowMessage> up = Translate(translator, KeyEvent(SDL_SCANCODE_A, false));
	ASSERT_EQ(1u, up.size());
	EXPECT_EQ(WINDOW_MSG_KEYUP, up[0].id);
	// Released (bit 31) and was-down (bit 30) make 0xC0000000; scan code 0x1E in bits 16-23 and a
	// repeat count of 1 complete the value.
	EXPECT_EQ(0xC01E0001u, up[0].second);

	std::vector<SWindowMessage> arrow = Translate(translator, KeyEvent(SDL_SCANCODE_UP, true));
	ASSERT_EQ(1u, arrow.size());
	// Arrow keys share their scan codes with the keypad, so the extended bit is what tells them
	// apart.
	EXPECT_EQ(KEY_FLAG_EXTENDED, arrow[0].second & KEY_FLAG_EXTENDED);
}

TEST(SdlMessageTranslator, AltCombinationsAndF10AreSystemKeys)
{
	CSdlMessageTranslator translator;
	// No press of Alt itself was translated before, so the Alt state has to come from the event's
	// modifier field.
	std::vector<SWindowMessage> alt = Translate(translator, KeyEvent(SDL_SCANCODE_X, true, KMOD_LALT));
	ASSERT_EQ(1u, alt.size());
	EXPECT_EQ(WINDOW_MSG_SYSKEYDOWN, alt[0].id);
	EXPECT_EQ(KEY_FLAG_ALT, alt[0].second & KEY_FLAG_ALT);
	EXPECT_EQ(WINDOW_MSG_SYSKEYDOWN, Translate(translator, KeyEvent(SDL_SCANCODE_F10, true))[0].id);
	// The release of Alt carries no modifier any more, yet it must still count as a system key.
	EXPECT_EQ(WINDOW_MSG_SYSKEYUP, Translate(translator, KeyEvent(SDL_SCANCODE_LALT, false))[0].id);
}

TEST(SdlMessageTranslator, TextBecomesCodePageBytesAndControlKeysTheirCharacters)
{
	CSdlMessageTranslator translator;
	SDL_Event text{};
	text.type = SDL_TEXTINPUT;
	// The six UTF-8 bytes hold three characters of one, two and three bytes, hence three messages
	// below.
	std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC"); // a, e acute, euro sign
	std::vector<SWindowMessage> chars = Translate(translator, text);
	ASSERT_EQ(3u, chars.size());
	EXPECT_EQ(uint32_t('a'), chars[0].first);
	EXPECT_EQ(0xE9u, chars[1].first);
	// The euro sign is U+20AC, which does not fit a byte: cutting the code point down would give
	// 0xAC, so this value proves a real code page lookup.
	EXPECT_EQ(0x80u, chars[2].first) << "the euro sign's byte in the system code page";
	EXPECT_EQ(1u, chars[0].second & 0xFFFF);

	// SDL sends no text event for Return, so the key press itself has to yield the character
	// message.
	EXPECT_EQ((std::vector<EWindowMessage>{WINDOW_MSG_KEYDOWN, WINDOW_MSG_CHAR}),
		Ids(Translate(translator, KeyEvent(SDL_SCANCODE_RETURN, true))));
	std::vector<SWindowMessage> ctrlC = Translate(translator, KeyEvent(SDL_SCANCODE_C, true, KMOD_LCTRL));
	ASSERT_EQ(2u, ctrlC.size());
	// Ctrl with a letter gives the letter's place in the alphabet, so C gives 3.
	EXPECT_EQ(3u, ctrlC[1].first);
}

TEST(SdlMessageTranslator, EverySecondClickIsADoubleClick)
{
	CSdlMessageTranslator translator;
	const std::vector<SWindowMessage> press = Translate(translator, ButtonEvent(SDL_BUTTON_LEFT, true, 1, 5, 7));
	ASSERT_EQ(1u, press.size());
	EXPECT_EQ(WINDOW_MSG_LBUTTONDOWN, press[0].id);
	// The flags describe the buttons after the event: a press includes its own button, and the
	// release below no longer does.
	EXPECT_EQ(KEY_STATE_LBUTTON, press[0].first & KEY_STATE_LBUTTON);
	EXPECT_EQ(PackWords(5, 7), press[0].second);
	const std::vector<SWindowMessage> release = Translate(translator, ButtonEvent(SDL_BUTTON_LEFT, false, 1, 5, 7));
	EXPECT_EQ(WINDOW_MSG_LBUTTONUP, release[0].id);
	EXPECT_EQ(0u, release[0].first & KEY_STATE_LBUTTON);
	EXPECT_EQ(WINDOW_MSG_LBUTTONDBLCLK, Translate(translator, ButtonEvent(SDL_BUTTON_LEFT, true, 2, 5, 7))[0].id);
	// Three presses in a row with counts 1, 2 and 3 come out as down, double click, down. No
	// release is sent between the last two, so the click count alone decides.
	EXPECT_EQ(WINDOW_MSG_LBUTTONDOWN, Translate(translator, ButtonEvent(SDL_BUTTON_LEFT, true, 3, 5, 7))[0].id);
	EXPECT_EQ(WINDOW_MSG_RBUTTONDBLCLK, Translate(translator, ButtonEvent(SDL_BUTTON_RIGHT, true, 2, 1, 1))[0].id);
	EXPECT_TRUE(Translate(translator, ButtonEvent(SDL_BUTTON_MIDDLE, true, 1, 1, 1)).empty());
}

TEST(SdlMessageTranslator, WheelCountsNotchesOf120)
{
	CSdlMessageTranslator translator;
	SDL_Event wheel{};
	wheel.type = SDL_MOUSEWHEEL;
	wheel.wheel.y = -2;
	const std::vector<SWindowMessage> out = Translate(translator, wheel);
	ASSERT_EQ(1u, out.size());
	EXPECT_EQ(WINDOW_MSG_MOUSEWHEEL, out[0].id);
	// Two notches towards the user are -2 * 120 = -240, stored as 0xFF10 in the high word; without
	// the signed 16-bit cast it would read as 65296.
	EXPECT_EQ(-240, static_cast<int16_t>(HighWord(out[0].first)));
}

TEST(SdlMessageTranslator, FocusCloseAndQuit)
{
	CSdlMessageTranslator translator;
	const std::vector<SWindowMessage> gained = Translate(translator, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
	// Gaining focus reports the application first and then the window; losing it, below, reports
	// them in the reverse order.
	EXPECT_EQ((std::vector<EWindowMessage>{WINDOW_MSG_ACTIVATEAPP, WINDOW_MSG_ACTIVATE}), Ids(gained));
	EXPECT_EQ(1u, gained[0].first);
	EXPECT_EQ(ACTIVATION_ACTIVE, gained[1].first);
	const std::vector<SWindowMessage> lost = Translate(translator, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
	EXPECT_EQ((std::vector<EWindowMessage>{WINDOW_MSG_ACTIVATE, WINDOW_MSG_ACTIVATEAPP}), Ids(lost));
	EXPECT_EQ(0u, lost[0].first);
	EXPECT_EQ(0u, lost[1].first);
	const std::vector<SWindowMessage> size = Translate(translator, WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480));
	ASSERT_EQ(1u, size.size());
	// Width goes in the low half and height in the high half: 640 and 480 pack to 0x01E00280.
	EXPECT_EQ(PackWords(640, 480), size[0].second);
	EXPECT_EQ(WINDOW_MSG_CLOSE, Translate(translator, WindowEvent(SDL_WINDOWEVENT_CLOSE))[0].id);
	SDL_Event quit{};
	quit.type = SDL_QUIT;
	EXPECT_EQ(WINDOW_MSG_QUIT, Translate(translator, quit)[0].id);
}

TEST(SdlWindowSystem, OpensTheWindowWithoutADisplay)
{
	// SDL reads the variable when video starts, so it must be set before the system is created.
	// Not every SDL build includes the offscreen driver, hence the second try with dummy.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	std::unique_ptr<IWindowSystem> system = CreateSdlWindowSystem();
	if (!system)
	{
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		system = CreateSdlWindowSystem();
	}
	ASSERT_NE(nullptr, system);
	SWindowDesc desc;
	desc.title = "R7";
	desc.width = 320;
	desc.height = 200;
	std::unique_ptr<IGameWindow> window = system->CreateGameWindow(desc);
	ASSERT_NE(nullptr, window);
	EXPECT_STREQ("R7", SDL_GetWindowTitle(static_cast<SDL_Window *>(window->GetHandle())));
	window->Show();
	SWindowRect rect;
	ASSERT_TRUE(window->GetWindowRect(&rect));
	EXPECT_EQ(320, rect.right - rect.left);
	// The window asks for its tracking limits as it is created.
	SWindowMessage message;
	bool askedLimits = false;
	// The loop empties the queue instead of stopping at the first match; a leftover message would
	// otherwise be taken in place of the close message checked further down.
	while (system->TakeMessage(&message))
		askedLimits = askedLimits || message.id == WINDOW_MSG_GETMINMAXINFO;
	EXPECT_TRUE(askedLimits);
	// A close posted by SDL comes out as the window's close message.
	SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
	// SDL window events name their window by ID, so the handmade event needs the ID of the window
	// just opened.
	close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(window->GetHandle()));
	SDL_PushEvent(&close);
	ASSERT_TRUE(system->TakeMessage(&message));
	EXPECT_EQ(WINDOW_MSG_CLOSE, message.id);
	// The window goes first, while the system that created it still exists.
	window.reset();
	system.reset();
}

TEST(SdlWindowSystem, VideoThatCannotStartIsReported)
{
	std::string reported;
	const TDebugSink previous = SetDebugSink([&](const char *text) { reported += text; });
	// The final 1 overwrites an existing value; with 0, a driver name set by an earlier test would
	// stay in force.
	setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
	EXPECT_EQ(nullptr, CreateSdlWindowSystem());
	// The sink refers to a local string, so the previous one must be back before this test
	// returns.
	SetDebugSink(previous);
	EXPECT_NE(std::string::npos, reported.find("Cannot start SDL video")) << reported;
}
