// The game's executable run end to end under a virtual X display: start-up
// order, the single-instance lock, keys and clicks arriving through X, and
// the ordered shutdown that writes the configuration files.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char R7_PATH[] = ENGINE_BINARY_DIR "/bin/r7";
const char DEMO_DATA[] = ENGINE_BINARY_DIR "/data";
// Generous: under the sanitizers on a loaded machine start-up takes many seconds.
constexpr auto START_TIMEOUT = std::chrono::seconds(120);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
// 0x40000000 | (7 << 15) | 5: the click at (5, 7) packed.
const char PACKED_CLICK[] = "1073971205";

bool IsOnPath(const char *program)
{
	const char *path = std::getenv("PATH");
	std::stringstream folders(path != nullptr ? path : "");
	std::string folder;
	while (std::getline(folders, folder, ':'))
	{
		if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

void WriteFile(const fs::path &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

// Starts a program; folder empty: the current one.
pid_t Spawn(const std::vector<std::string> &args, const fs::path &folder)
{
	const pid_t pid = fork();
	if (pid == 0)
	{
		if (!folder.empty() && chdir(folder.c_str()) != 0)
			_exit(126);
		std::vector<char *> argv;
		for (const std::string &arg : args)
			argv.push_back(const_cast<char *>(arg.c_str()));
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	return pid;
}

// The exit code, or -1 when the program did not end in time (it is killed then).
int WaitForExit(pid_t pid, std::chrono::seconds timeout)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now() > deadline)
		{
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(POLL_INTERVAL);
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunTool(const std::vector<std::string> &args)
{
	return WaitForExit(Spawn(args, {}), START_TIMEOUT);
}

std::string RunForOutput(const std::string &command)
{
	std::string output;
	if (FILE *pipe = popen(command.c_str(), "r"))
	{
		char buffer[256];
		while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
			output += buffer;
		pclose(pipe);
	}
	return output;
}

template <class TCondition> bool WaitUntil(TCondition condition)
{
	const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(POLL_INTERVAL);
	}
	return true;
}

class R7Run : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (!IsOnPath("Xvfb") || !IsOnPath("xdotool"))
			return;
		// Xvfb picks a free display and writes its number to the pipe.
		int fds[2];
		if (pipe(fds) != 0)
			return;
		xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
		close(fds[1]);
		char number[16] = {};
		const ssize_t length = read(fds[0], number, sizeof(number) - 1);
		close(fds[0]);
		if (length > 0)
			display = ":" + std::string(number, strcspn(number, "\n"));
	}
	static void TearDownTestSuite()
	{
		if (xvfb > 0)
		{
			kill(xvfb, SIGTERM);
			waitpid(xvfb, nullptr, 0);
		}
	}

	void SetUp() override
	{
		if (display.empty())
			GTEST_SKIP() << "Xvfb or xdotool is not installed";
		char pattern[] = "/tmp/r7_run_XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		root = pattern;
		bin = root / "bin";
		profiles = root / "Profiles";
		fs::create_directories(bin);
		fs::create_directories(profiles / "default");
		fs::create_directory_symlink(DEMO_DATA, root / "data");
		// The lock lives in the runtime folder: one of our own keeps parallel runs apart.
		setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
		setenv("DISPLAY", display.c_str(), 1);
		unsetenv("SDL_VIDEODRIVER");
	}
	void TearDown() override
	{
		if (game > 0)
		{
			kill(game, SIGKILL);
			waitpid(game, nullptr, 0);
		}
		if (!root.empty())
			fs::remove_all(root);
	}

	// The configuration files of a run: user.cfg binds G and input.cfg binds F
	// to the same command, with "unbindall" between them at start-up.
	void WriteConfiguration(const std::string &autoexec)
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "default" / "user.cfg", "setvar show_console = 0\r\nbind show_console 'G'\r\n");
		WriteFile(profiles / "default" / "input.cfg", "bind show_console 'F'\r\n");
		WriteFile(profiles / "autoexec.cfg", autoexec);
	}

	std::string Console() const { return ReadFile(bin / "console.txt"); }

	static inline pid_t xvfb = 0;
	static inline std::string display;
	fs::path root;
	fs::path bin;
	fs::path profiles;
	pid_t game = 0;
};

TEST_F(R7Run, StartsInOrderAndEndsWhenNoScreenIsPushed)
{
	WriteConfiguration("// no screen\r\n");
	WriteFile(bin / "log.txt", "old");
	WriteFile(bin / "error.txt", "old");
	EXPECT_EQ(0, WaitForExit(Spawn({R7_PATH}, bin), START_TIMEOUT));

	// Lines after "global.cfg" switched the console dump on, in start-up order.
	const std::string console = Console();
	const size_t detected = console.find("AUTODETECTED: ");
	const size_t user = console.find("Executing ..\\Profiles\\default\\user.cfg");
	const size_t input = console.find("Executing ..\\Profiles\\default\\input.cfg");
	const size_t autoexec = console.find("Executing ..\\Profiles\\autoexec.cfg");
	ASSERT_NE(std::string::npos, detected) << console;
	ASSERT_NE(std::string::npos, user) << console;
	ASSERT_NE(std::string::npos, input) << console;
	ASSERT_NE(std::string::npos, autoexec) << console;
	EXPECT_LT(detected, user);
	EXPECT_LT(user, input);
	EXPECT_LT(input, autoexec);

	EXPECT_FALSE(fs::exists(bin / "log.txt"));
	EXPECT_FALSE(fs::exists(bin / "error.txt"));
	// Shutdown wrote both configuration files with the game's header.
	const std::string header = "// generated by the game, please do not modify";
	EXPECT_NE(std::string::npos, ReadFile(profiles / "global.cfg").find(header));
	const std::string userConfig = ReadFile(profiles / "default" / "user.cfg");
	EXPECT_NE(std::string::npos, userConfig.find(header));
	EXPECT_NE(std::string::npos, userConfig.find("setvar show_console = 0"));
}

TEST_F(R7Run, OneCopyRunsAndInputReachesTheGame)
{
	WriteConfiguration("mainmenu\r\n");
	game = Spawn({R7_PATH}, bin);
	// The window is ready once it is shown and takes the focus.
	std::string window;
	ASSERT_TRUE(WaitUntil([&] {
		window = RunForOutput("xdotool search --onlyvisible --name '^R7$' 2>/dev/null");
		window = window.substr(0, window.find('\n'));
		return !window.empty() && RunTool({"xdotool", "windowfocus", "--sync", window}) == 0;
	}));

	// A second copy finds the lock taken and leaves at once with 0.
	EXPECT_EQ(0, WaitForExit(Spawn({R7_PATH}, bin), START_TIMEOUT));

	// The window shows before the graphics device and the first screen are
	// up: click until the game reports a click, then type.
	ASSERT_TRUE(WaitUntil([&] {
		RunTool({"xdotool", "mousemove", "--window", window, "5", "7", "click", "1"});
		return Console().find("win_left_button_up") != std::string::npos;
	})) << Console();
	// G was bound in user.cfg and dropped by "unbindall"; F toggles the variable once.
	ASSERT_EQ(0, RunTool({"xdotool", "key", "g"}));
	ASSERT_EQ(0, RunTool({"xdotool", "key", "f"}));
	ASSERT_TRUE(WaitUntil([&] { return Console().find("win_char 102") != std::string::npos; })) << Console();

	// A termination request is a quit: exit command, empty stack, ordered shutdown.
	kill(game, SIGTERM);
	EXPECT_EQ(0, WaitForExit(game, START_TIMEOUT));
	game = 0;

	const std::string console = Console();
	const size_t down = console.find(std::string("win_left_button_down ") + PACKED_CLICK);
	const size_t up = console.find(std::string("win_left_button_up ") + PACKED_CLICK);
	ASSERT_NE(std::string::npos, down) << console;
	ASSERT_NE(std::string::npos, up) << console;
	EXPECT_LT(down, up);
	EXPECT_NE(std::string::npos, console.find("win_key 70"));
	EXPECT_NE(std::string::npos, ReadFile(profiles / "default" / "user.cfg").find("setvar show_console = 1"));
}
} // namespace
