// The system cursors over SDL2 under a virtual X display (Xvfb): a cursor
// file made by icotool becomes an SDL colour cursor that the window shows,
// and hiding brings the software cursor back. Skips without Xvfb.
#include <gtest/gtest.h>
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/sdl_system_cursors.h"
#include "platform/window/tests/xvfb_display.h"
#include "screens/cursor/cursor_file.h"
#include "screens/cursor/system_cursors.h"

#ifdef ENGINE_SANITIZE
// SDL's video start on X11 opens a D-Bus connection whose library keeps one
// block past SDL_Quit; that block is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
#endif

namespace
{
class SdlSystemCursorsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (std::system("command -v Xvfb >/dev/null") != 0)
			GTEST_SKIP() << "Xvfb is not installed";
		// Xvfb may lose the display it chose to a server started at the same
		// moment: a few tries.
		bool started = false;
		for (int attempt = 0; attempt < 5 && !started; ++attempt)
		{
			StopServer();
			started = StartServer() && SDL_Init(SDL_INIT_VIDEO) == 0;
		}
		if (!started)
			GTEST_SKIP() << "no virtual X display could be started";
		window = SDL_CreateWindow("R7", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
		NGame::InstallSdlSystemCursors();
	}
	void TearDown() override
	{
		NUI::SetSystemCursors(nullptr);
		if (window != nullptr)
			SDL_DestroyWindow(window);
		// SDL keeps what it set up (its D-Bus connection among it) until it quits.
		SDL_Quit();
		StopServer();
	}

	bool StartServer()
	{
		display = NPlatform::StartXvfb("640x480x24", &xvfb);
		if (display.empty())
			return false;
		setenv("DISPLAY", display.c_str(), 1);
		setenv("SDL_VIDEODRIVER", "x11", 1);
		return true;
	}
	void StopServer()
	{
		SDL_Quit();
		if (xvfb > 0)
		{
			kill(xvfb, SIGTERM);
			waitpid(xvfb, nullptr, 0);
		}
		xvfb = -1;
	}

	pid_t xvfb = -1;
	std::string display;
	SDL_Window *window = nullptr;
};

TEST_F(SdlSystemCursorsTest, AnIcotoolCursorBecomesTheShownSdlCursor)
{
	// Made by icotool from a 16 x 16 picture with the hot spot at (3, 5).
	NUI::SCursorImage image;
	std::string error;
	ASSERT_TRUE(NUI::LoadCursorFile(std::string(ENGINE_SOURCE_DIR) + "/fuzz/seeds/cursor_file/cursor_32bit.cur", &image, &error))
		<< error;
	EXPECT_EQ(image.hotSpotX, 3);
	EXPECT_EQ(image.hotSpotY, 5);
	NUI::ISystemCursors *cursors = NUI::GetSystemCursors();
	NUI::THWCursorHandle handle = cursors->Create(image);
	ASSERT_NE(handle, nullptr) << SDL_GetError();
	cursors->Show(handle);
	EXPECT_EQ(SDL_GetCursor(), static_cast<SDL_Cursor *>(handle));
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
	// None: the system cursor hides and the software cursor is drawn.
	cursors->Show(nullptr);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	cursors->Destroy(handle);
	EXPECT_EQ(cursors->Create(NUI::SCursorImage()), nullptr) << "an empty image makes no cursor";
}
} // namespace
