// The main menu run end to end in r7 under a virtual X display, driven by
// xdotool: r7 starts on the menu (its panel of buttons over the backdrop);
// a click on "Single player" starts the single-player game, whose screen
// replaces the menu and writes the game's replay file segment by segment;
// in a second run, "Quit" asks the question, which the display shows, and
// its OK button ends the program with 0; in a third, the pointer resting on
// a button shows the button's tooltip above it. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
// The buttons' centres on the menu's panel (window screen 20 of the demo data).
constexpr int BUTTON_X = 220;
constexpr int SINGLE_Y = 262;
constexpr int QUIT_Y = 542;

int RunTool(const std::vector<std::string> &args)
{
	return WaitForExit(Spawn(args, {}));
}

// The exit code once the program ended within a second; -2 while it runs on.
int ExitedWithin1s(pid_t pid)
{
	int status = 0;
	for (int poll = 0; poll < 20; ++poll)
	{
		if (waitpid(pid, &status, WNOHANG) == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		std::this_thread::sleep_for(POLL_INTERVAL);
	}
	return -2;
}

class R7MainMenu : public CR7Test
{
protected:
	R7MainMenu() : CR7Test("/tmp/r7_main_menu_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	static std::string Display() { return CaptureDisplayRgb(); }
	// Pixels of the rectangle whose colour moved by more than the limit in
	// some channel: a light text appearing, not the turning backdrop that the
	// menu panel lets through faintly.
	static int StrongChanges(const std::string &a, const std::string &b, int left, int top, int right, int bottom, int limit)
	{
		if (a.size() != size_t(WIDTH * HEIGHT * 3) || b.size() != a.size())
			return -1;
		int count = 0;
		for (int y = top; y < bottom; ++y)
			for (int x = left; x < right; ++x)
			{
				const size_t at = size_t((y * WIDTH + x) * 3);
				for (int c = 0; c < 3; ++c)
					if (std::abs(int(uint8_t(a[at + c])) - int(uint8_t(b[at + c]))) > limit)
					{
						++count;
						break;
					}
			}
		return count;
	}
	// Pixels that differ between two pictures of the display inside a rectangle.
	static int Differences(const std::string &a, const std::string &b, int left, int top, int right, int bottom)
	{
		return StrongChanges(a, b, left, top, right, bottom, 0);
	}
	std::string StartOnTheMenu()
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
		setenv("LP_NUM_THREADS", "2", 1);
		game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
		std::string window;
		const bool shown = WaitUntil([&] {
			window = FindGameWindow();
			if (window.empty())
				return false;
			return CountDisplayColours() > 100;
		});
		EXPECT_TRUE(shown) << Console();
		return window;
	}
	void MoveTo(const std::string &window, int x, int y)
	{
		RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
	}
	void Click(const std::string &window, int x, int y)
	{
		RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
	}
	uintmax_t ReplaySize() const
	{
		const fs::path file = profiles / "current.replay";
		std::error_code error;
		const uintmax_t size = fs::file_size(file, error);
		return error ? 0 : size;
	}
};

TEST_F(R7MainMenu, SingleStartsTheGameInPlaceOfTheMenu)
{
	const std::string window = StartOnTheMenu();
	ASSERT_FALSE(window.empty());
	EXPECT_FALSE(fs::exists(profiles / "current.replay"));
	// The window may show before the menu takes input: click until the game starts.
	ASSERT_TRUE(WaitUntil([&] {
		Click(window, BUTTON_X, SINGLE_Y);
		return fs::exists(profiles / "current.replay");
	})) << Console();
	// The adventure screen replaced the menu: it runs the game's segments, and
	// the replay file grows with them.
	const uintmax_t first = ReplaySize();
	EXPECT_TRUE(WaitUntil([&] { return ReplaySize() > first; })) << first;
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
}

TEST_F(R7MainMenu, QuitAsksAndOkEndsTheProgram)
{
	const std::string window = StartOnTheMenu();
	ASSERT_FALSE(window.empty());
	// The middle of the display, where the question box opens.
	const int left = 312, top = 300, right = 712, bottom = 468;
	std::string before = Display();
	ASSERT_TRUE(WaitUntil([&] {
		Click(window, BUTTON_X, QUIT_Y);
		return Differences(before, Display(), left, top, right, bottom) > 2000;
	})) << "the question shows";
	// The OK button lies left of the middle under the question: click down
	// that line until the program ends.
	int code = -2;
	for (int y = HEIGHT / 2; y < HEIGHT / 2 + 80 && code == -2; y += 4)
	{
		Click(window, WIDTH / 2 - 58, y);
		code = ExitedWithin1s(game);
	}
	EXPECT_EQ(code, 0);
	if (code != -2)
		game = 0;
	EXPECT_FALSE(fs::exists(profiles / "current.replay")) << "no game was started";
}
TEST_F(R7MainMenu, ThePointerRestingOnAButtonShowsItsTooltip)
{
	const std::string window = StartOnTheMenu();
	ASSERT_FALSE(window.empty());
	// The menu's panel above the first button, where its tooltip opens.
	const int left = BUTTON_X + 4, top = SINGLE_Y - 60, right = BUTTON_X + 156, bottom = SINGLE_Y - 24;
	MoveTo(window, WIDTH - 40, HEIGHT - 40);
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const std::string before = Display();
	MoveTo(window, BUTTON_X, SINGLE_Y);
	EXPECT_TRUE(WaitUntil([&] { return StrongChanges(before, Display(), left, top, right, bottom, 80) > 60; }))
		<< "the tooltip shows once the pointer rested" << Console();
	// Away from the button it goes again.
	MoveTo(window, WIDTH - 40, HEIGHT - 40);
	EXPECT_TRUE(WaitUntil([&] { return StrongChanges(before, Display(), left, top, right, bottom, 80) < 10; }));
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
}
} // namespace
