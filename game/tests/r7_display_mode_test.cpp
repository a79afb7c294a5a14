// The game's window follows the graphics console variables: r7 run under a
// virtual X display opens its window at gfx_resolution, and "gfx_update" and
// "gfx_recreate" set a new size. Skips without Xvfb and xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
constexpr auto TIMEOUT = std::chrono::seconds(120);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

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

int WaitForExit(pid_t pid)
{
	const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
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

class R7DisplayMode : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (!IsOnPath("Xvfb") || !IsOnPath("xdotool"))
			return;
		int fds[2];
		if (pipe(fds) != 0)
			return;
		xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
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
		char pattern[] = "/tmp/r7_mode_XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		root = pattern;
		bin = root / "bin";
		profiles = root / "Profiles";
		fs::create_directories(bin);
		fs::create_directories(profiles / "default");
		fs::create_directory_symlink(DEMO_DATA, root / "data");
		setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
		setenv("DISPLAY", display.c_str(), 1);
		unsetenv("SDL_VIDEODRIVER");
		setenv("LP_NUM_THREADS", "2", 1);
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

	// A windowed 800x600 profile; autoexec.cfg runs after the first mode set.
	void Run(const std::string &autoexec)
	{
		WriteFile(profiles / "global.cfg", "game_writelog 1\r\n");
		WriteFile(profiles / "default" / "user.cfg", "setvar gfx_fullscreen = 0\r\nsetvar gfx_resolution = 800x600\r\n");
		WriteFile(profiles / "autoexec.cfg", autoexec + "mainmenu\r\n");
		game = Spawn({R7_PATH}, bin);
	}

	// The size of the visible game window once it has the wanted one, or
	// the last size seen when it never does.
	std::string WaitForWindowSize(const std::string &wanted)
	{
		const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
		std::string size;
		while (std::chrono::steady_clock::now() < deadline)
		{
			std::string window = RunForOutput("xdotool search --onlyvisible --name '^R7$' 2>/dev/null");
			window = window.substr(0, window.find('\n'));
			if (!window.empty())
			{
				const std::string geometry = RunForOutput("xdotool getwindowgeometry " + window + " 2>/dev/null");
				const size_t at = geometry.find("Geometry: ");
				if (at != std::string::npos)
				{
					size = geometry.substr(at + 10);
					size = size.substr(0, size.find('\n'));
					if (size == wanted)
						return size;
				}
			}
			std::this_thread::sleep_for(POLL_INTERVAL);
		}
		return size;
	}

	void Quit()
	{
		kill(game, SIGTERM);
		EXPECT_EQ(0, WaitForExit(game));
		game = 0;
	}

	std::string Console() const { return ReadFile(bin / "console.txt"); }

	static inline pid_t xvfb = 0;
	static inline std::string display;
	fs::path root;
	fs::path bin;
	fs::path profiles;
	pid_t game = 0;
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
