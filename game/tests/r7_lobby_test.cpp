// The multiplayer lobby run end to end by two r7 processes, each under a
// virtual X display and in a game folder of its own (a program whose window
// is not the active one pauses its game, and one display has one active
// window): the host opens the lobby with
// "server" over the main menu, the client joins with "connect" and the
// loopback address, a click on the lobby's "Start" (driven by xdotool) starts
// the game on both, each opens the adventure map and records the game; the
// two replay files hold the same segments for the length of a played day,
// world checksums included, and neither console reports a divergence. Skips without Xvfb and xdotool.
#include "game/tests/r7_process_helpers.h"

#include <string>
#include <vector>

using namespace NR7Process;

namespace
{
// The centre of the lobby's "Start" button in a 1024 x 768 window (window
// screen 9 of the demo data: the dialog at 262, 184, the button at 60, 330
// in it, 160 x 40).
constexpr int START_X = 262 + 60 + 80;
constexpr int START_Y = 184 + 330 + 20;
// Segments both machines must have recorded: 50 s of game time, more than
// the first day of map 46 lasts (about 180 segments when the computer plays
// both players), which two programs drawing on llvmpipe take minutes to play
// on a loaded machine.
constexpr size_t SEGMENTS = 250;
constexpr auto PLAY_LIMIT = std::chrono::seconds(600);

class R7Lobby : public CR7Test
{
protected:
	R7Lobby() : CR7Test("/tmp/r7_lobby_XXXXXX") {}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	void SetUp() override
	{
		CR7Test::SetUp();
		if (IsSkipped())
			return;
		// The client's own folder: its profile, its replay and its instance lock.
		std::string name = "/tmp/r7_lobby_client_XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(name.data()));
		clientRoot = name;
		fs::create_directories(clientRoot / "bin");
		fs::create_directories(clientRoot / "Profiles" / "default");
		fs::create_directory_symlink(DEMO_DATA, clientRoot / "data");
		clientDisplay = NPlatform::StartXvfb("1024x768x24", &clientXvfb);
		ASSERT_FALSE(clientDisplay.empty());
		setenv("DISPLAY", clientDisplay.c_str(), 1);
		clientHold = HoldDisplay();
		setenv("DISPLAY", display.c_str(), 1);
		ASSERT_NE(nullptr, clientHold);
	}
	void TearDown() override
	{
		if (client > 0)
		{
			kill(client, SIGKILL);
			waitpid(client, nullptr, 0);
		}
		clientHold.reset();
		if (clientXvfb > 0)
		{
			kill(clientXvfb, SIGTERM);
			waitpid(clientXvfb, nullptr, 0);
		}
		if (!clientRoot.empty())
			fs::remove_all(clientRoot);
		CR7Test::TearDown();
	}
	pid_t Start(const fs::path &folder, const std::string &autoexec, const std::string &onDisplay)
	{
		setenv("DISPLAY", onDisplay.c_str(), 1);
		WriteFile(folder / "Profiles" / "global.cfg", "game_writelog 1\r\n");
		WriteFile(folder / "Profiles" / "default" / "user.cfg", kPacedPresents);
		WriteFile(folder / "Profiles" / "autoexec.cfg", autoexec);
		setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
		setenv("LP_NUM_THREADS", "2", 1);
		const pid_t pid = Spawn({"sh", "-c", "exec '" + std::string(R7_PATH) + "' 2>stderr.txt"}, folder / "bin");
		// xdotool works on the host's display.
		setenv("DISPLAY", display.c_str(), 1);
		return pid;
	}
	std::string WindowOf(pid_t pid)
	{
		std::string window;
		WaitUntil([&] {
			window = FindViewableWindowOf(pid);
			return !window.empty();
		});
		return window;
	}

	fs::path clientRoot;
	pid_t client = 0;
	pid_t clientXvfb = 0;
	std::unique_ptr<CXConnection> clientHold;
	std::string clientDisplay;
};

TEST_F(R7Lobby, TheClientJoinsTheLobbyAndBothPlayTheSameGame)
{
	game = Start(root, "mainmenu 1\r\nserver\r\n", display);
	const std::string hostWindow = WindowOf(game);
	ASSERT_FALSE(hostWindow.empty()) << Console();
	const auto clickStart = [&] {
		RunForOutput("xdotool mousemove --window " + hostWindow + " " + std::to_string(START_X) + " " +
			std::to_string(START_Y) + " click 1 2>/dev/null");
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
	};
	// The client asks for a while only: it starts once the lobby hosts, which
	// a "Start" without a client shows.
	ASSERT_TRUE(WaitUntil([&] {
		clickStart();
		return Console().find("no player has joined yet") != std::string::npos;
	})) << Console();
	client = Start(clientRoot, "mainmenu 1\r\nconnect 127.0.0.1\r\n", clientDisplay);

	// The host's replay file appears once the lobby started the game: click
	// "Start" until it did (the lobby refuses while no client has joined).
	const fs::path hostReplay = profiles / "current.replay";
	const fs::path clientReplay = clientRoot / "Profiles" / "current.replay";
	ASSERT_TRUE(WaitUntil([&] {
		clickStart();
		return fs::exists(hostReplay);
	})) << Console() << ReadFile(clientRoot / "bin" / "console.txt");

	// Both run the game's segments on the adventure map, in lock-step.
	const auto deadline = std::chrono::steady_clock::now() + PLAY_LIMIT;
	while (ReplayRecords(hostReplay).size() <= SEGMENTS + 2 || ReplayRecords(clientReplay).size() <= SEGMENTS + 2)
	{
		ASSERT_LT(std::chrono::steady_clock::now(), deadline)
			<< ReplayRecords(hostReplay).size() << " " << ReplayRecords(clientReplay).size();
		std::this_thread::sleep_for(std::chrono::seconds(1));
	}
	const std::vector<std::string> hostRecords = ReplayRecords(hostReplay);
	const std::vector<std::string> clientRecords = ReplayRecords(clientReplay);
	// Record 1 is each file's own game id; from the start parameters on they are one game.
	for (size_t i = 1; i < SEGMENTS + 2; ++i)
		ASSERT_EQ(hostRecords[i], clientRecords[i]) << "record " << i + 1;

	kill(client, SIGTERM);
	EXPECT_EQ(0, WaitForExit(client));
	client = 0;
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game));
	game = 0;
	for (const std::string &console : {Console(), ReadFile(clientRoot / "bin" / "console.txt")})
		EXPECT_EQ(console.find("diverged"), std::string::npos) << console;
}
} // namespace
