// The console window driven by real key presses on an X server (Xvfb, started
// round the test by ctest): xdotool types into an SDL window, whose events go
// the program's road (window messages, window events, "win_char" and
// "win_key" messages) to the demo console screen. Typed lines are executed,
// Up brings the last one back and Tab completes a name. Skips where SDL's
// X11 video or xdotool is missing.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/console_registry.h"
#include "platform/window/sdl_window_system.h"
#include "platform/window_messages.h"
#include "widgets/tests/console_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

#ifdef ENGINE_SANITIZE
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}
#endif

namespace
{
constexpr const char *TITLE = "ConsoleKeysTest";

class ConsoleKeysTest : public NWidgetsTest::ConsoleScreenTest
{
protected:
	void SetUp() override
	{
		if (std::system("xdotool version > /dev/null 2>&1") != 0)
			GTEST_SKIP() << "no xdotool";
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		windows = NPlatform::CreateSdlWindowSystem();
		if (!windows)
			GTEST_SKIP() << "no X display for SDL";
		NPlatform::SWindowDesc desc;
		desc.className = TITLE;
		desc.title = TITLE;
		desc.width = 320;
		desc.height = 240;
		window = windows->CreateGameWindow(desc);
		ASSERT_TRUE(window);
		window->Show();
		ConsoleScreenTest::SetUp();
		NGlobal::RemoveVar("keys_var");
		const std::string focus = std::string("xdotool search --sync --name ") + TITLE + " windowfocus --sync";
		ASSERT_EQ(std::system(focus.c_str()), 0);
	}
	void TearDown() override
	{
		NGlobal::RemoveVar("keys_var");
		ConsoleScreenTest::TearDown();
		window.reset();
		windows.reset();
	}
	// Presses keys through xdotool, then hands what arrived to the screen
	// until the wanted state is reached (or two seconds passed).
	template <class TDone> bool Press(const std::string &keys, TDone done)
	{
		if (std::system(("xdotool " + keys).c_str()) != 0)
			return false;
		for (int i = 0; i < 200; ++i)
		{
			Pump();
			Run(20);
			if (done())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}
	void Pump()
	{
		NPlatform::SWindowMessage message;
		while (windows->TakeMessage(&message))
		{
			if (message.id == NPlatform::WINDOW_MSG_KEYDOWN)
				PushWindowEvent(WEK_KEY_DOWN, message.first, NPlatform::LowWord(message.second),
					NPlatform::HighWord(message.second));
			else if (message.id == NPlatform::WINDOW_MSG_CHAR)
				PushWindowEvent(WEK_CHAR, message.first, NPlatform::LowWord(message.second),
					NPlatform::HighWord(message.second));
		}
		NInput::ProcessWindowEvents();
		SGameMessage game;
		while (NInput::GetMessage(&game))
			screen->ProcessMessage(game);
	}
	bool HasLine(const std::string &text) const
	{
		for (const auto &line : console->GetLines())
			if (Narrow(line.text) == text)
				return true;
		return false;
	}

	std::unique_ptr<NPlatform::IWindowSystem> windows;
	std::unique_ptr<NPlatform::IGameWindow> window;
};

TEST_F(ConsoleKeysTest, TypedLinesHistoryAndCompletionByKeyPresses)
{
	ShowConsole();
	ASSERT_TRUE(console->GetEditLine()->HasFocus());
	NGlobal::SetVar("keys_var", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	// The grave accent is swallowed; the rest is typed and Enter runs it.
	ASSERT_TRUE(Press("type --delay 20 'keys_var` 42'", [&] { return EditText() == "keys_var 42"; })) << EditText();
	ASSERT_TRUE(Press("key Return", [&] { return HasLine("keys_var 42"); }));
	EXPECT_EQ(NGlobal::GetVar("keys_var", NGlobal::CValue(0)).GetFloat(), 42.0f);
	EXPECT_EQ(EditText(), "");
	// Up brings the line back.
	ASSERT_TRUE(Press("key Up", [&] { return EditText() == "keys_var 42"; })) << EditText();
	// Tab completes the only name that begins so.
	console->GetEditLine()->SetText(u"");
	ASSERT_TRUE(Press("type --delay 20 keys_v", [&] { return EditText() == "keys_v"; })) << EditText();
	ASSERT_TRUE(Press("key Tab", [&] { return EditText() == "keys_var "; })) << EditText();
	// Shown with no argument: the value comes out under the echo.
	ASSERT_TRUE(Press("key Return", [&] { return console->GetLines().size() >= 2 && HasLine("keys_var "); }));
	EXPECT_EQ(console->GetHistory().size(), 2u);
}
} // namespace
