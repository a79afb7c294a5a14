// What the staged runs of r7 under a virtual X display share: the display's
// size, the parts of it a stage holds against its stored picture (the
// picture named by the run's prefix and the stage, written anew while the
// run's environment variable is 1), clicks into the game window, and the
// path of r7_headless that plays the run's replay back.
#pragma once

#include "game/tests/r7_process_helpers.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace NR7Process
{
// The world commands of a hero's walk, which every staged run causes.
inline constexpr uint32_t SET_WALK_PATH = 0x2014E4C0;
inline constexpr uint32_t START_MOVE_HERO = 0x2014E4C2;

inline constexpr int WIDTH = 1024;
inline constexpr int HEIGHT = 768;
inline const char R7_HEADLESS_PATH[] = ENGINE_BINARY_DIR "/bin/r7_headless";
inline const char REFERENCES[] = ENGINE_SOURCE_DIR "/game/tests/data/";
// A stage's picture may take this long to show (loading a scene on
// llvmpipe, the computer's turn).
inline constexpr auto STAGE_TIMEOUT = std::chrono::seconds(180);

class CR7StageTest : public CR7Test
{
protected:
	// prefix: the start of the run's picture names ("town_run_");
	// writeVariable: set to 1, the run's references are written anew.
	CR7StageTest(const char *pattern, const char *prefix, const char *writeVariable)
		: CR7Test(pattern), picturePrefix(prefix), writeVariable(writeVariable)
	{
	}
	// As the virtual base of stage sets that one run composes: the test
	// class, most derived, constructs it by default, and each set's
	// constructor names the run in turn; the run's own constructor names it
	// last.
	CR7StageTest() : CR7Test(nullptr) {}
	void NameRun(const char *pattern, const char *prefix, const char *variable)
	{
		folderPattern = pattern;
		picturePrefix = prefix;
		writeVariable = variable;
	}

	static void SetUpTestSuite() { StartDisplay("1024x768x24"); }

	// The display's pixels in a rectangle as A8R8G8B8 words; empty when the
	// display could not be read.
	static std::vector<uint32_t> Grab(const SRect &rect)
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

	NGfxTest::SPictureCheck Check(const std::string &stage, const SRect &rect, uint32_t shareDivisor) const
	{
		const std::string name = picturePrefix + stage + ".png";
		NGfxTest::SPictureCheck check{
			std::string(REFERENCES) + name, name, writeVariable, uint32_t(rect.Width()), uint32_t(rect.Height())};
		// The scenes live on llvmpipe (figures breathe, birds fly, fires
		// flicker): a stage matches while few of its pixels differ much.
		check.nChannelSteps = 40;
		check.nShareDivisor = shareDivisor;
		return check;
	}
	bool Writing() const
	{
		const char *write = std::getenv(writeVariable);
		return write != nullptr && std::string(write) == "1";
	}

	// Polls the display until the stage's part matches its reference (the
	// last mismatch when it never does). While the references are written
	// anew, or where one is missing, the part is written after `settle`.
	::testing::AssertionResult WaitForStage(
		const std::string &stage, const SRect &rect, uint32_t shareDivisor, std::chrono::seconds settle)
	{
		const NGfxTest::SPictureCheck check = Check(stage, rect, shareDivisor);
		std::vector<uint32_t> reference;
		if (Writing() || !NGfxTest::ReadPng(check.szReference, &reference, check.nWidth, check.nHeight))
		{
			std::this_thread::sleep_for(settle);
			return NGfxTest::MatchesReference(Grab(rect), check);
		}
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

	void Click(int x, int y, int button = 1)
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
			" click " + std::to_string(button) + " 2>/dev/null");
	}
	// Moves the pointer to the game window's point, no button pressed.
	void Hover(int x, int y)
	{
		RunForOutput("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null");
	}

	// The session's replay and how many commands of a class it holds.
	fs::path Replay() const { return profiles / "current.replay"; }
	int Count(uint32_t classId) const { return CountCommands(Replay(), classId); }

	// The game window, once r7 shows it.
	std::string window;

private:
	std::string picturePrefix;
	const char *writeVariable = nullptr;
};
} // namespace NR7Process
