// What the end-to-end runs of r7 share: starting and waiting for programs,
// reading and writing files, and a fixture that keeps a virtual X display for
// the suite and a throw-away game folder (bin, Profiles, data) for each test.
#pragma once

#include "game/tests/x_display.h"
#include "platform/window/tests/xvfb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace NR7Process
{
namespace fs = std::filesystem;

inline const char R7_PATH[] = ENGINE_BINARY_DIR "/bin/r7";
inline const char DEMO_DATA[] = ENGINE_BINARY_DIR "/data";
// Generous: under the sanitizers on a loaded machine start-up takes many seconds.
inline constexpr auto START_TIMEOUT = std::chrono::seconds(120);
inline constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
// A wait on a game that is seen to work toward what is waited for (it uses
// the processor, its replay grows) may take this long in all: a starved
// machine runs the game at a fraction of its pace.
inline constexpr auto PATIENCE_LIMIT = std::chrono::seconds(900);

inline bool IsOnPath(const char *program)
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

inline std::string ReadFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

inline void WriteFile(const fs::path &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

// Starts a program; folder empty: the current one.
inline pid_t Spawn(const std::vector<std::string> &args, const fs::path &folder)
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
inline int WaitForExit(pid_t pid, std::chrono::seconds timeout = START_TIMEOUT)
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

inline std::string RunForOutput(const std::string &command)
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

// Polls until the condition holds; false when it still does not after START_TIMEOUT.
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

// Polls until the condition holds for as long as the progress measure keeps
// changing: false once it has not changed for `stall`, or after
// PATIENCE_LIMIT in all. A slow machine gets the time it needs; a game that
// stands still fails as soon as with a plain deadline.
template <class TCondition, class TProgress>
bool WaitWhileGoing(TCondition condition, TProgress progress, std::chrono::seconds stall = START_TIMEOUT)
{
	const auto start = std::chrono::steady_clock::now();
	auto lastChange = start;
	auto last = progress();
	while (!condition())
	{
		const auto now = std::chrono::steady_clock::now();
		if (const auto current = progress(); current != last)
		{
			last = current;
			lastChange = now;
		}
		if (now - lastChange > stall || now - start > PATIENCE_LIMIT)
			return false;
		std::this_thread::sleep_for(POLL_INTERVAL);
	}
	return true;
}

// The processor time in clock ticks of a /proc stat file; -1 when there is
// none or the program has ended.
inline long StatTicks(pid_t pid, const std::string &statPath)
{
	const std::string stat = pid > 0 ? ReadFile(statPath) : std::string();
	// The name in parentheses may hold blanks: the fields are counted after it.
	const size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return -1;
	std::istringstream fields(stat.substr(close + 1));
	std::string state;
	fields >> state;
	if (state == "Z" || state == "X")
		return -1;
	// utime and stime are the 14th and 15th fields; the state was the 3rd.
	std::string skipped;
	for (int field = 4; field < 14; ++field)
		fields >> skipped;
	long user = 0, system = 0;
	fields >> user >> system;
	return fields ? user + system : -1;
}

// The processor time the program has used, in clock ticks; -1 once it has
// ended (gone, or a zombie not yet waited for).
inline long ProcessorTicks(pid_t pid) { return StatTicks(pid, "/proc/" + std::to_string(pid) + "/stat"); }

// The same for the program's main thread alone, the one that runs its frames
// and takes its input (its helpers, drawing or mixing, may work meanwhile).
inline long MainThreadTicks(pid_t pid)
{
	return StatTicks(pid, "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

// Polls until the condition holds while the program lives and works: false
// at once when it has ended, or once it has used no processor time for
// START_TIMEOUT (hung, or stopped), or after PATIENCE_LIMIT.
template <class TCondition> bool WaitWhileWorking(pid_t pid, TCondition condition)
{
	bool ended = false;
	const bool met = WaitWhileGoing(
		[&] {
			if (condition())
				return true;
			ended = ProcessorTicks(pid) < 0;
			return ended;
		},
		[&] { return ProcessorTicks(pid); });
	return met && !ended;
}

// Waits, while the program works, for it to end and reaps it: true with its
// wait status once it has. The main thread shows as a zombie as soon as it
// has ended, while the kernel may still be taking down the other threads and
// the address space (long for a sanitizer build's reserved gigabytes): only
// the reaping says that the program is over.
inline bool WaitForEnd(pid_t pid, int *status)
{
	WaitWhileWorking(pid, [] { return false; });
	if (ProcessorTicks(pid) >= 0)
		return false;
	const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
	while (waitpid(pid, status, WNOHANG) != pid)
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(POLL_INTERVAL);
	}
	return true;
}

// The bytes a shell command writes (a display capture, say).
inline std::string ReadBytes(const std::string &command)
{
	std::string output;
	if (FILE *pipe = popen(command.c_str(), "r"))
	{
		char buffer[65536];
		size_t count;
		while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			output.append(buffer, count);
		pclose(pipe);
	}
	return output;
}

// The replay file's records: a 4-byte length, then the record.
inline std::vector<std::string> ReplayRecords(const fs::path &path)
{
	const std::string file = ReadFile(path);
	std::vector<std::string> records;
	for (size_t at = 0; at + 4 <= file.size();)
	{
		const size_t length = uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
			uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
		if (at + 4 + length > file.size())
			break;
		records.push_back(file.substr(at + 4, length));
		at += 4 + length;
	}
	return records;
}

// How often a command of the class stands in the segment records (from the
// third record on: the game id and the start come first): its id as a
// little-endian word after the record's command count and checksum.
inline int CountCommands(const fs::path &path, uint32_t classId)
{
	const std::vector<std::string> records = ReplayRecords(path);
	const std::string id{char(classId & 0xFF), char(classId >> 8 & 0xFF), char(classId >> 16 & 0xFF), char(classId >> 24)};
	int count = 0;
	for (size_t i = 2; i < records.size(); ++i)
		for (size_t at = records[i].find(id, 8); at != std::string::npos; at = records[i].find(id, at + 4))
			++count;
	return count;
}

// The profile setting every run starts from: presents wait for the display's
// refresh. The virtual display has no retrace of its own, and an unpaced game
// drew on the software rasteriser as fast as it could while the test mostly
// waited; game logic runs on game time, so nothing a test checks changes.
inline constexpr const char *kPacedPresents = "setvar gfx_vsync = 1\r\n";

// The refresh the virtual display reports. Xvfb reports none, which paced
// presents take for 60 a second, and drawing on the software rasteriser was
// most of a run's processor time. No test needs more frames than this: each
// waits for what it looks for, and game logic runs on game time. At 10 the
// runs took as long as at 30, for 44% less processor time.
inline constexpr int DISPLAY_REFRESH = 10;

// Makes a mode of width x height refreshing `hz` times a second the current
// mode of the display in DISPLAY, through RandR; false when xrandr failed.
// The mode has no blanking, so its pixel clock alone gives the rate.
inline bool SetDisplayRefresh(int width, int height, int hz)
{
	const std::string w = std::to_string(width), h = std::to_string(height);
	const std::string name = w + "x" + h + "_" + std::to_string(hz);
	const std::string clock = std::to_string(double(width) * height * hz / 1e6);
	const std::string command = "xrandr --newmode " + name + " " + clock + " " + w + " " + w + " " + w + " " + w + " " + h +
		" " + h + " " + h + " " + h + " && xrandr --addmode screen " + name + " && xrandr --output screen --mode " + name;
	return std::system(command.c_str()) == 0;
}

// A region of the display, in pixels.
struct SRect
{
	int left, top, right, bottom;
	int Width() const { return right - left; }
	int Height() const { return bottom - top; }
};

// The id of the visible game window, empty while there is none.
inline std::string FindGameWindow() { return FindViewableWindow("R7"); }

// A connection to the display in DISPLAY, held for the test, whose mode now
// refreshes DISPLAY_REFRESH times a second (the game reads the rate as it
// opens its window); null when either failed. The X server starts afresh
// whenever its last client leaves: the test's own short looks at the display
// would each be the last before the game connects, and the server would
// spend the wait starting over, its mode forgotten. It does so once, after
// the test.
inline std::unique_ptr<CXConnection> HoldDisplay()
{
	auto hold = std::make_unique<CXConnection>();
	if (!hold->Open() || !SetDisplayRefresh(hold->Screen().width_in_pixels, hold->Screen().height_in_pixels, DISPLAY_REFRESH))
		return nullptr;
	return hold;
}

// Runs r7 under its own virtual X display: the suite starts Xvfb once
// (StartDisplay from SetUpTestSuite), each test gets a fresh game folder.
class CR7Test : public ::testing::Test
{
protected:
	// Xvfb picks a free display and writes its number to the pipe; without
	// Xvfb, xdotool or xrandr the display stays empty and the tests skip.
	static void StartDisplay(const char *screen)
	{
		if (!IsOnPath("Xvfb") || !IsOnPath("xdotool") || !IsOnPath("xrandr"))
			return;
		display = NPlatform::StartXvfb(screen, &xvfb);
	}
	static void TearDownTestSuite()
	{
		if (xvfb > 0)
		{
			kill(xvfb, SIGTERM);
			waitpid(xvfb, nullptr, 0);
		}
	}

	// pattern: the mkdtemp pattern of each test's game folder.
	explicit CR7Test(const char *pattern) : folderPattern(pattern) {}

	// Skips without a display; otherwise makes the game folder and points
	// the game at the display.
	void SetUp() override
	{
		if (display.empty())
			GTEST_SKIP() << "Xvfb, xdotool or xrandr is not installed";
		std::string name = folderPattern;
		ASSERT_NE(nullptr, mkdtemp(name.data()));
		root = name;
		bin = root / "bin";
		profiles = root / "Profiles";
		fs::create_directories(bin);
		fs::create_directories(profiles / "default");
		WriteFile(profiles / "default" / "user.cfg", kPacedPresents);
		fs::create_directory_symlink(DEMO_DATA, root / "data");
		// The lock lives in the runtime folder: one of our own keeps parallel runs apart.
		setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
		setenv("DISPLAY", display.c_str(), 1);
		unsetenv("SDL_VIDEODRIVER");
		displayHold = HoldDisplay();
		ASSERT_NE(nullptr, displayHold);
	}
	void TearDown() override
	{
		// With R7_KEEP_FAILED naming a folder, a failed run leaves there, in
		// a folder named as its game folder, what tells the cause: the display
		// as it stood, the game's replay and what it printed.
		if (const char *keep = std::getenv("R7_KEEP_FAILED"); keep != nullptr && *keep != 0 && HasFailure() && !root.empty())
		{
			const fs::path kept = fs::path(keep) / root.filename();
			std::error_code error;
			fs::create_directories(kept, error);
			RunForOutput("import -window root '" + (kept / "display.png").string() + "' 2>/dev/null");
			if (game > 0)
				RunForOutput("(cat /proc/" + std::to_string(game) + "/task/*/stat; gdb -p " + std::to_string(game) +
					" -batch -ex 'thread apply all bt') > '" + (kept / "stacks.txt").string() + "' 2>&1");
			for (const fs::path &file : {bin / "stderr.txt", bin / "console.txt", profiles / "current.replay"})
				fs::copy_file(file, kept / file.filename(), fs::copy_options::overwrite_existing, error);
		}
		if (game > 0)
		{
			kill(game, SIGKILL);
			waitpid(game, nullptr, 0);
		}
		displayHold.reset();
		// The game folder goes with the test: a failure shows what the game
		// said first, or a flake on a busy machine leaves nothing to read.
		if (HasFailure() && !root.empty())
			for (const char *name : {"stderr.txt", "console.txt"})
				if (const std::string text = ReadFile(bin / name); !text.empty())
					std::printf("--- the game's %s (its end) ---\n%s\n", name,
						text.substr(text.size() - std::min<size_t>(text.size(), 6000)).c_str());
		if (!root.empty())
			fs::remove_all(root);
	}

	std::string Console() const { return ReadFile(bin / "console.txt"); }

	static inline pid_t xvfb = 0;
	static inline std::string display;
	const char *folderPattern;
	fs::path root;
	fs::path bin;
	fs::path profiles;
	pid_t game = 0;
	std::unique_ptr<CXConnection> displayHold;
};
} // namespace NR7Process
