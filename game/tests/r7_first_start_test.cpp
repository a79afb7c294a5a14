// The newcomer's path from the README: the first start of r7 on the demo
// data, with nothing in "Profiles" but the start-up file that opens the first
// screen, in the default full-screen mode under a virtual X display. The
// window covers the display with the main menu (its backdrop in many
// colours around the menu's panel), and nothing is reported as an error. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
class R7FirstStart : public CR7Test
{
protected:
	R7FirstStart() : CR7Test("/tmp/r7_first_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	static std::string Geometry(const std::string &window)
	{
		const std::string geometry = RunForOutput("xdotool getwindowgeometry " + window + " 2>/dev/null");
		const size_t at = geometry.find("Geometry: ");
		if (at == std::string::npos)
			return std::string();
		const std::string size = geometry.substr(at + 10);
		return size.substr(0, size.find('\n'));
	}
};

TEST_F(R7FirstStart, TheFirstScreenCoversTheDisplayWithoutAnErrorLine)
{
	fs::remove_all(profiles / "default");
	WriteFile(profiles / "autoexec.cfg", "mainmenu\r\n");
	setenv("LP_NUM_THREADS", "2", 1);
	game = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, bin);
	std::string window;
	std::string geometry;
	std::string centre;
	std::string corner;
	int colours = 0;
	const bool shown = WaitUntil([&] {
		window = FindGameWindow();
		if (window.empty())
			return false;
		geometry = Geometry(window);
		centre = DisplayColourAt(512, 384);
		corner = DisplayColourAt(1023, 767);
		colours = CountDisplayColours();
		return geometry == "1024x768" && colours > 100 && !corner.empty() && corner != "#000000" && centre != corner;
	});
	EXPECT_TRUE(shown) << "window " << window << " geometry " << geometry << " centre " << centre << " corner " << corner
					   << " colours " << colours;
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
	const std::string errors = ReadFile(bin / "stderr.txt");
	EXPECT_EQ(std::string::npos, errors.find("CreateFile() failed")) << errors;
	EXPECT_EQ(std::string::npos, errors.find("ERROR")) << errors;
	EXPECT_EQ(std::string::npos, Console().find("Can't open")) << Console();
}

// Started with an argument it does not know, or where its folders are not,
// r7 says so and ends with an error code before it opens a window; "--help"
// prints its usage.
TEST_F(R7FirstStart, ArgumentsAndMissingFoldersAreAnsweredBeforeTheGameStarts)
{
	struct SCase
	{
		std::vector<std::string> arguments;
		const char *removed; // a folder beside bin taken away first, or null
		int exitCode;
		const char *said;
	};
	const SCase cases[] = {
		{{"--help"}, nullptr, 0, "Usage: r7"},
		{{"--windowed"}, nullptr, 2, "unknown argument \"--windowed\""},
		{{}, "Profiles", 1, "no \"Profiles\" folder"},
		{{}, "data", 1, "no \"data\" folder"},
	};
	for (const SCase &test : cases)
	{
		if (test.removed != nullptr)
			fs::remove_all(root / test.removed);
		std::string command = "exec '" + std::string(R7_PATH) + "'";
		for (const std::string &argument : test.arguments)
			command += " '" + argument + "'";
		const pid_t run = Spawn({"sh", "-c", command + " >out.txt 2>err.txt"}, bin);
		EXPECT_EQ(test.exitCode, WaitForExit(run)) << test.said;
		const std::string said = ReadFile(bin / (test.exitCode == 0 ? "out.txt" : "err.txt"));
		EXPECT_NE(std::string::npos, said.find(test.said)) << said;
		EXPECT_EQ("", FindGameWindow()) << "no window opened: " << test.said;
	}
}
} // namespace
