// What the runs of a battle in r7 under a virtual X display share: the class
// ids of the adventure and battle commands a stage waits for in the
// session's replay, counting them there, grabbing the display and holding a
// part of it against a stage's stored picture, and input to the game window
// through xdotool. A stage waits for its command or its picture, never for a
// fixed time alone.
#pragma once

#include "game/tests/r7_process_helpers.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NR7Battle
{
using namespace NR7Process;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
inline const char R7_HEADLESS_PATH[] = ENGINE_BINARY_DIR "/bin/r7_headless";
inline const char REFERENCES[] = ENGINE_SOURCE_DIR "/game/tests/data/";
// Set to 1, the stages' references are written anew from this run.
inline const char WRITE_VARIABLE[] = "R7_BATTLE_RUN_WRITE";
// A stage's picture may take this long to show (loading, the battle's clock).
constexpr auto STAGE_TIMEOUT = std::chrono::seconds(180);

// The class ids of the commands the stages wait for in the replay.
constexpr uint32_t SET_WALK_PATH = 0x2014E4C0;
constexpr uint32_t START_MOVE_HERO = 0x2014E4C2;
constexpr uint32_t ATTACK_HERO = 0x20116480;
constexpr uint32_t MOVE_ATTACK_CREATURE = 0x4E11EB80;
constexpr uint32_t CAST_COMBAT_SPELL = 0x4E125B00;
constexpr uint32_t FINISH_COMBAT = 0x75134CC0;
constexpr uint32_t CLOSE_COMBAT = 0x75134CC1;

struct SRect
{
	int left, top, right, bottom;
	int Width() const { return right - left; }
	int Height() const { return bottom - top; }
};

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

// Segment records (from the third record on: the game id and the start come
// first) that hold a command of the class: its id as a little-endian word
// after the record's command count and checksum.
inline int CountCommands(const fs::path &path, uint32_t classId)
{
	const std::vector<std::string> records = ReplayRecords(path);
	const char id[4] = {char(classId & 0xFF), char(classId >> 8 & 0xFF), char(classId >> 16 & 0xFF), char(classId >> 24)};
	int count = 0;
	for (size_t i = 2; i < records.size(); ++i)
		for (size_t at = records[i].find(std::string(id, 4), 8); at != std::string::npos;
			 at = records[i].find(std::string(id, 4), at + 4))
			++count;
	return count;
}

// The display's pixels in a rectangle as A8R8G8B8 words; empty when the
// display could not be read.
inline std::vector<uint32_t> Grab(const SRect &rect)
{
	const std::string rgb = ReadBytes("import -window root -depth 8 rgb:- 2>/dev/null");
	std::vector<uint32_t> pixels;
	if (rgb.size() != size_t(WIDTH * HEIGHT * 3))
		return pixels;
	for (int y = rect.top; y < rect.bottom; ++y)
		for (int x = rect.left; x < rect.right; ++x)
		{
			const size_t at = size_t((y * WIDTH + x) * 3);
			pixels.push_back(0xFF000000u | uint32_t(uint8_t(rgb[at])) << 16 | uint32_t(uint8_t(rgb[at + 1])) << 8 |
				uint32_t(uint8_t(rgb[at + 2])));
		}
	return pixels;
}

// Drives one r7 session: the window to send input to, the replay it records
// and the stored pictures of its stages ("battle_run_<stage>.png").
class CBattleStages
{
public:
	CBattleStages(std::string window, fs::path replay) : window(std::move(window)), replay(std::move(replay)) {}

	void Click(int x, int y, int button = 1) const
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click " +
			std::to_string(button) + " 2>/dev/null");
	}
	void Key(const std::string &key) const { RunForOutput("xdotool key --window " + window + " " + key + " 2>/dev/null"); }
	void Hold(int x, int y, int button, bool down) const
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
			(down ? " mousedown " : " mouseup ") + std::to_string(button) + " 2>/dev/null");
	}

	int Count(uint32_t classId) const { return CountCommands(replay, classId); }

	// Repeats the action (a click) until the replay holds one more command
	// of the class than before; a loaded machine may drop a press.
	bool ActUntilRecorded(uint32_t classId, const std::function<void()> &action, int pauseMs = 700) const
	{
		const int before = Count(classId);
		return WaitUntil([&] {
			action();
			const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
			while (std::chrono::steady_clock::now() < until)
			{
				if (Count(classId) > before)
					return true;
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
			}
			return Count(classId) > before;
		});
	}
	// Waits, without acting, until the replay holds at least this many commands of the class.
	bool WaitForCommands(uint32_t classId, int atLeast, std::chrono::seconds timeout = STAGE_TIMEOUT) const
	{
		const auto deadline = std::chrono::steady_clock::now() + timeout;
		while (Count(classId) < atLeast)
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
		}
		return true;
	}

	static bool Writing()
	{
		const char *write = std::getenv(WRITE_VARIABLE);
		return write != nullptr && std::string(write) == "1";
	}
	static NGfxTest::SPictureCheck Check(const std::string &stage, const SRect &rect, uint32_t shareDivisor)
	{
		NGfxTest::SPictureCheck check{std::string(REFERENCES) + "battle_run_" + stage + ".png", "battle_run_" + stage + ".png",
			WRITE_VARIABLE, uint32_t(rect.Width()), uint32_t(rect.Height())};
		// The scenes are drawn by llvmpipe while they live (creatures breathe,
		// the camera's shots ease): a stage matches while few pixels differ much.
		check.nChannelSteps = 40;
		check.nShareDivisor = shareDivisor;
		return check;
	}

	// Polls the display until the stage's part matches its reference (the
	// last mismatch when it never does). While the references are written
	// anew, the part is written after `settle` instead.
	::testing::AssertionResult WaitForStage(
		const std::string &stage, const SRect &rect, uint32_t shareDivisor, std::chrono::seconds settle) const
	{
		const NGfxTest::SPictureCheck check = Check(stage, rect, shareDivisor);
		if (Writing())
		{
			std::this_thread::sleep_for(settle);
			return NGfxTest::MatchesReference(Grab(rect), check);
		}
		std::vector<uint32_t> reference;
		if (!NGfxTest::ReadPng(check.szReference, &reference, check.nWidth, check.nHeight))
			return NGfxTest::MatchesReference(Grab(rect), check);
		const auto deadline = std::chrono::steady_clock::now() + STAGE_TIMEOUT;
		::testing::AssertionResult last = ::testing::AssertionFailure() << "the display could not be read";
		while (std::chrono::steady_clock::now() < deadline)
		{
			const std::vector<uint32_t> frame = Grab(rect);
			if (!frame.empty())
			{
				last = NGfxTest::MatchesReference(frame, check);
				if (last)
					return last;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
		}
		return last << " (stage " << stage << ")";
	}

	// Whether the part matches the stage's stored picture now (nothing written).
	bool Shows(const std::string &stage, const SRect &rect, uint32_t shareDivisor) const
	{
		const NGfxTest::SPictureCheck check = Check(stage, rect, shareDivisor);
		std::vector<uint32_t> reference;
		const std::vector<uint32_t> frame = Grab(rect);
		if (frame.empty() || !NGfxTest::ReadPng(check.szReference, &reference, check.nWidth, check.nHeight))
			return false;
		return uint32_t(NGfxTest::CountDiffering(frame, reference, check.nChannelSteps)) <=
			check.nWidth * check.nHeight / check.nShareDivisor;
	}

	const std::string window;
	const fs::path replay;
};
} // namespace NR7Battle
