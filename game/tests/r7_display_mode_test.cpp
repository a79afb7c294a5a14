// The game's window follows the graphics console variables: r7 run under a
// virtual X display opens its window at gfx_resolution, and "gfx_update" and
// "gfx_recreate" set a new size. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <string>

using namespace NR7Process;

namespace
{
class R7DisplayMode : public CR7Test
{
protected:
	R7DisplayMode() : CR7Test("/tmp/r7_mode_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1280x1024x24"); }

	void SetUp() override
	{
		CR7Test::SetUp();
		setenv("LP_NUM_THREADS", "2", 1);
	}

	// A windowed 800x600 profile; autoexec.cfg runs after the first mode set.
	void Run(const std::string &autoexec)
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "default" / "user.cfg",
			std::string(kPacedPresents) + "setvar gfx_fullscreen = 0\r\nsetvar gfx_resolution = 800x600\r\n");
		WriteFile(profiles / "autoexec.cfg", autoexec + "mainmenu\r\n");
		game = Spawn({R7_PATH}, bin);
	}

	// The size of the visible game window once it has the wanted one, or
	// the last size seen when it never does.
	std::string WaitForWindowSize(const std::string &wanted)
	{
		std::string size;
		WaitUntil([&] {
			const std::string window = FindGameWindow();
			if (window.empty())
				return false;
			const std::string geometry = RunForOutput("xdotool getwindowgeometry " + window + " 2>/dev/null");
			const size_t at = geometry.find("Geometry: ");
			if (at == std::string::npos)
				return false;
			size = geometry.substr(at + 10);
			size = size.substr(0, size.find('\n'));
			return size == wanted;
		});
		return size;
	}

	void Quit()
	{
		kill(game, SIGTERM);
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
	}
};

TEST_F(R7DisplayMode, WindowOpensAtTheConfiguredResolution)
{
	Run("");
	EXPECT_EQ(WaitForWindowSize("800x600"), "800x600");
	Quit();
	EXPECT_EQ(std::string::npos, Console().find("SetMode failed")) << Console();
	// The mode that worked is kept in the profile.
	EXPECT_NE(std::string::npos, ReadFile(profiles / "default" / "user.cfg").find("setvar gfx_resolution = 800x600"));
}

TEST_F(R7DisplayMode, UpdateResetsTheDeviceToTheNewResolution)
{
	Run("gfx_resolution 640x480\r\ngfx_update\r\n");
	EXPECT_EQ(WaitForWindowSize("640x480"), "640x480");
	Quit();
}

TEST_F(R7DisplayMode, RecreateMakesANewDeviceAtTheNewResolution)
{
	Run("gfx_resolution 1024x768\r\ngfx_recreate\r\n");
	EXPECT_EQ(WaitForWindowSize("1024x768"), "1024x768");
	Quit();
	// The shell's start-up and the console command each ran the detection
	// and mode set without a failure.
	EXPECT_EQ(std::string::npos, Console().find("ERROR: ")) << Console();
}
} // namespace
