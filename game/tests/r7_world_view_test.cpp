// The world view run end to end in r7 under a virtual X display: the console
// command "worldview" pushes the plain screen whose 3D view shows the demo
// map; the key bound to "showfps" lays the statistics overlay over the top
// left corner and takes it away again; the key bound to "screenshot" writes
// "..\screenshots\ScrnShot_*.tga", which ImageMagick reads as the picture on
// the display. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// A command's whole output, bytes included.
class R7WorldView : public CR7Test
{
protected:
	R7WorldView() : CR7Test("/tmp/r7_world_view_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	// The display's pixels as bytes red, green, blue.
	static std::vector<uint8_t> Display()
	{
		const std::string bytes = CaptureDisplayRgb();
		return std::vector<uint8_t>(bytes.begin(), bytes.end());
	}
	// Near-white pixels inside the overlay's corner of the display.
	static int OverlayPixels(const std::vector<uint8_t> &rgb)
	{
		int count = 0;
		for (int y = 30; y < 160 && size_t(y * WIDTH * 3) < rgb.size(); ++y)
			for (int x = 0; x < 300; ++x)
			{
				const uint8_t *p = &rgb[size_t((y * WIDTH + x) * 3)];
				count += p[0] > 200 && p[1] > 200 && p[2] > 200;
			}
		return count;
	}
	void Key(const std::string &window, const char *key)
	{
		RunForOutput("xdotool key --window " + window + " " + key + " 2>/dev/null");
	}
	std::vector<fs::path> Screenshots() const
	{
		std::vector<fs::path> files;
		if (fs::exists(root / "screenshots"))
			for (const fs::directory_entry &entry : fs::directory_iterator(root / "screenshots"))
				files.push_back(entry.path());
		return files;
	}
};

TEST_F(R7WorldView, WorldViewShowsTheMapTogglesStatisticsAndWritesScreenshots)
{
	WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
	WriteFile(profiles / "autoexec.cfg", "bind showfps 'F11'\r\nbind screenshot 'F12'\r\nworldview 46\r\n");
	setenv("LP_NUM_THREADS", "2", 1);
	game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);

	// The 3D view: the terrain's many colours over the view's grey.
	std::string window;
	std::vector<uint8_t> plain;
	const bool shown = WaitUntil([&] {
		window = FindGameWindow();
		if (window.empty())
			return false;
		return CountDisplayColours() > 500;
	});
	ASSERT_TRUE(shown) << Console();
	plain = Display();
	ASSERT_EQ(plain.size(), size_t(WIDTH * HEIGHT * 3));
	EXPECT_LT(OverlayPixels(plain), 20);

	Key(window, "F11");
	EXPECT_TRUE(WaitUntil([&] { return OverlayPixels(Display()) > 300; })) << "the statistics overlay appears";
	Key(window, "F11");
	EXPECT_TRUE(WaitUntil([&] { return OverlayPixels(Display()) < 20; })) << "and goes again";

	Key(window, "F12");
	ASSERT_TRUE(WaitUntil([&] { return Screenshots().size() == 1 && fs::file_size(Screenshots()[0]) >= 18 + WIDTH * HEIGHT * 4 + 26; }));
	const std::vector<uint8_t> shown2 = Display();
	const fs::path file = Screenshots()[0];
	EXPECT_EQ(file.filename().string().rfind("ScrnShot_", 0), 0u) << file;
	EXPECT_EQ(RunForOutput("identify -format '%w %h' '" + file.string() + "' 2>/dev/null"), "1024 768");
	const std::string read = ReadBytes("convert '" + file.string() + "' -depth 8 rgb:- 2>/dev/null");
	ASSERT_EQ(read.size(), size_t(WIDTH * HEIGHT * 3));
	// The file holds the display's picture through the gamma ramp (at gamma 1 the top step is 254).
	int close = 0;
	for (size_t i = 0; i < read.size(); i += 3)
	{
		bool same = true;
		for (size_t c = 0; c < 3; ++c)
			same = same && std::abs(int(uint8_t(read[i + c])) - int(shown2[i + c])) <= 2;
		close += same;
	}
	// The display is read a few frames after the file was written: the water,
	// its surf and the trees swaying in the map's wind have moved meanwhile.
	EXPECT_GT(close, WIDTH * HEIGHT * 95 / 100);

	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
}
} // namespace
