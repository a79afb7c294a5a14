// The game window's pointer under a virtual X display (Xvfb) moved by
// xdotool, as the end-to-end runs move it: a move without any button, a
// second one, one followed by a click, and the game's own warp each come out
// as the window's move message at that point, and the cursor position the
// window reports is that point on the display. Skips without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/sdl_window_system.h"
#include "platform/window/tests/xvfb_display.h"

#ifdef ENGINE_SANITIZE
// SDL's video start on X11 opens a D-Bus connection whose library keeps one
// block past SDL_Quit; that block is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
#endif

using namespace NPlatform;

namespace
{
constexpr auto ANSWER_TIMEOUT = std::chrono::seconds(20);
constexpr auto SHOW_TIMEOUT = std::chrono::seconds(10);
const char TITLE[] = "R7 pointer";
// Off the display's corner, so that window and display points differ.
constexpr int32_t WINDOW_X = 48;
constexpr int32_t WINDOW_Y = 36;

class SdlWindowPointer : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
			GTEST_SKIP() << "Xvfb or xdotool is not installed";
		unsetenv("SDL_VIDEODRIVER");
		// Xvfb may lose the display it chose to a server started at the same
		// moment (the window then opens on a display that goes away): a few
		// tries.
		bool started = false;
		for (int attempt = 0; attempt < 5 && windowId.empty(); ++attempt)
		{
			window.reset();
			system.reset();
			StopServer();
			if (StartServer())
				system = CreateSdlWindowSystem();
			started = started || system != nullptr;
			if (system)
				OpenWindow();
		}
		if (!started)
			GTEST_SKIP() << "no virtual X display could be started";
		ASSERT_FALSE(windowId.empty()) << "the window never showed on the display";
	}
	// The window, shown, and its id on the display once xdotool finds it.
	void OpenWindow()
	{
		SWindowDesc desc;
		desc.title = TITLE;
		desc.x = WINDOW_X;
		desc.y = WINDOW_Y;
		desc.width = 320;
		desc.height = 240;
		window = system->CreateGameWindow(desc);
		if (window == nullptr)
			return;
		window->Show();
		PumpUntil(
			[&] {
				windowId = Run("xdotool search --onlyvisible --name '^" + std::string(TITLE) + "$' 2>/dev/null");
				windowId = windowId.substr(0, windowId.find('\n'));
				return !windowId.empty();
			},
			SHOW_TIMEOUT);
	}
	void TearDown() override
	{
		window.reset();
		system.reset();
		SDL_Quit();
		StopServer();
	}

	bool StartServer()
	{
		const std::string display = StartXvfb("640x480x24", &xvfb);
		if (display.empty())
			return false;
		setenv("DISPLAY", display.c_str(), 1);
		return true;
	}
	void StopServer()
	{
		if (xvfb > 0)
		{
			kill(xvfb, SIGTERM);
			waitpid(xvfb, nullptr, 0);
		}
		xvfb = 0;
	}

	static std::string Run(const std::string &command)
	{
		std::string output;
		if (FILE *pipe = popen(command.c_str(), "r"))
		{
			char buffer[256];
			size_t read = 0;
			while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
				output.append(buffer, read);
			pclose(pipe);
		}
		return output;
	}

	// Takes the window's messages, keeping the point of the last move, until
	// the condition holds (false when it never does).
	bool PumpUntil(const std::function<bool()> &condition, std::chrono::seconds timeout = ANSWER_TIMEOUT)
	{
		const auto deadline = std::chrono::steady_clock::now() + timeout;
		for (;;)
		{
			SWindowMessage message;
			while (system->TakeMessage(&message))
				if (message.id == WINDOW_MSG_MOUSEMOVE)
					lastMove = message.second;
			if (condition())
				return true;
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

	std::unique_ptr<IWindowSystem> system;
	std::unique_ptr<IGameWindow> window;
	std::string windowId;
	uint32_t lastMove = 0;
	pid_t xvfb = 0;
};

// How the pointer gets to its point.
enum class EMove
{
	XDOTOOL,
	XDOTOOL_AND_CLICK,
	OWN_WARP,
};

struct SPointerCase
{
	const char *name;
	int32_t x;
	int32_t y;
	EMove how;
};

TEST_F(SdlWindowPointer, EveryMoveReachesTheMessagesAndTheCursorPosition)
{
	const SPointerCase cases[] = {
		{"a move without a button", 200, 120, EMove::XDOTOOL},
		{"a second move without a button", 40, 200, EMove::XDOTOOL},
		{"a move and a click", 300, 30, EMove::XDOTOOL_AND_CLICK},
		{"a move after the click", 150, 150, EMove::XDOTOOL},
		{"the game's own warp", 90, 60, EMove::OWN_WARP},
		{"a move after the warp", 260, 210, EMove::XDOTOOL},
	};
	SWindowRect rect;
	ASSERT_TRUE(window->GetWindowRect(&rect));
	EXPECT_EQ(WINDOW_X, rect.left);
	EXPECT_EQ(WINDOW_Y, rect.top);
	for (const SPointerCase &entry : cases)
	{
		const std::string point = std::to_string(entry.x) + " " + std::to_string(entry.y);
		if (entry.how == EMove::OWN_WARP)
			window->SetCursorPosition(rect.left + entry.x, rect.top + entry.y);
		else
			Run("xdotool mousemove --window " + windowId + " " + point + (entry.how == EMove::XDOTOOL_AND_CLICK ? " click 1" : "") +
				" 2>/dev/null");
		int32_t x = -1;
		int32_t y = -1;
		const bool arrived = PumpUntil([&] {
			window->GetCursorPosition(&x, &y);
			return lastMove == PackWords(entry.x, entry.y) && x == rect.left + entry.x && y == rect.top + entry.y;
		});
		EXPECT_TRUE(arrived) << entry.name << ": the last move came at " << LowWord(lastMove) << ", " << HighWord(lastMove)
							 << ", the cursor stands at " << x - rect.left << ", " << y - rect.top << " of the window";
	}
}
} // namespace
