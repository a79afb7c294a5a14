// The adventure screen's resource bar run end to end in r7 under a virtual X
// display, driven by xdotool: "Single player" on the menu starts the game,
// and the resource bar along the bottom edge shows the player's pictures and
// amounts over the map. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
// "Single player" on the menu's panel (window screen 20 of the demo data).
constexpr int SINGLE_X = 220;
constexpr int SINGLE_Y = 262;
// The resource bar's placeholder (window 4703): the bottom 40 units, 784 wide.
constexpr int BAR_LEFT = 0, BAR_TOP = 728, BAR_RIGHT = 784, BAR_BOTTOM = 768;

class R7ResourceBar : public CR7Test
{
protected:
	R7ResourceBar() : CR7Test("/tmp/r7_resource_bar_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }
	static std::string Display() { return CaptureDisplayRgb(); }
	static bool Whole(const std::string &picture) { return picture.size() == size_t(WIDTH * HEIGHT * 3); }
	static int Differences(const std::string &a, const std::string &b, int left, int top, int right, int bottom)
	{
		if (!Whole(a) || !Whole(b))
			return -1;
		int count = 0;
		for (int y = std::max(top, 0); y < std::min(bottom, HEIGHT); ++y)
			for (int x = std::max(left, 0); x < std::min(right, WIDTH); ++x)
			{
				const size_t at = size_t((y * WIDTH + x) * 3);
				count += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
			}
		return count;
	}
	static int Colours(const std::string &picture, int left, int top, int right, int bottom)
	{
		if (!Whole(picture))
			return -1;
		std::set<uint32_t> seen;
		for (int y = top; y < bottom; ++y)
			for (int x = left; x < right; ++x)
			{
				const size_t at = size_t((y * WIDTH + x) * 3);
				seen.insert(uint32_t(uint8_t(picture[at])) << 16 | uint32_t(uint8_t(picture[at + 1])) << 8 | uint8_t(picture[at + 2]));
			}
		return int(seen.size());
	}
	void Tool(const std::vector<std::string> &args) { WaitForExit(Spawn(args, {})); }
	uintmax_t ReplaySize() const
	{
		std::error_code error;
		const uintmax_t size = fs::file_size(profiles / "current.replay", error);
		return error ? 0 : size;
	}
};

TEST_F(R7ResourceBar, TheBarShowsOverTheMapOnceTheGameRuns)
{
	WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
	WriteFile(profiles / "autoexec.cfg", "mainmenu 1\r\n");
	setenv("LP_NUM_THREADS", "2", 1);
	game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
	std::string window;
	ASSERT_TRUE(WaitUntil([&] { return !(window = FindGameWindow()).empty(); })) << Console();
	ASSERT_TRUE(WaitUntil([&] { return Colours(Display(), 0, 0, WIDTH, HEIGHT) > 100; })) << "the menu shows";
	const std::string menu = Display();
	// The window may show before the menu takes input: click until the game starts.
	ASSERT_TRUE(WaitUntil([&] {
		Tool({"xdotool", "mousemove", "--window", window, std::to_string(SINGLE_X), std::to_string(SINGLE_Y), "click", "1"});
		return fs::exists(profiles / "current.replay");
	})) << Console();
	// The adventure screen runs: its segments grow the replay, its bar is drawn.
	const uintmax_t first = ReplaySize();
	ASSERT_TRUE(WaitUntil([&] { return ReplaySize() > first; }));
	ASSERT_TRUE(WaitUntil([&] {
		const std::string shown = Display();
		return Colours(shown, BAR_LEFT, BAR_TOP, BAR_RIGHT, BAR_BOTTOM) > 20 &&
			Differences(menu, shown, BAR_LEFT, BAR_TOP, BAR_RIGHT, BAR_BOTTOM) > (BAR_RIGHT - BAR_LEFT) * (BAR_BOTTOM - BAR_TOP) / 4;
	})) << "the resource bar shows where the menu was";

	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
}
} // namespace
