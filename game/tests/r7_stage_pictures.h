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
// A click the game has not answered after this many segments (a second of
// game time, a few frames) was lost and is repeated.
inline constexpr size_t ANSWER_RECORDS = 20;
inline constexpr auto ANSWER_STALL = std::chrono::seconds(20);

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
		const std::string rgb = CaptureDisplayRgb();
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

	// Until r7 (the game's process) shows its window with a picture drawn
	// (it may show black first). A starved machine takes long over the start
	// (the data, the device's programs): the wait lasts while r7 works and
	// ends at once when it has ended.
	bool WaitForDrawnWindow()
	{
		return WaitWhileWorking(game, [&] {
			window = FindGameWindow();
			if (window.empty())
				return false;
			return CountDisplayColours() > 100;
		});
	}

	// The session's replay and how many commands of a class it holds.
	fs::path Replay() const { return profiles / "current.replay"; }
	int Count(uint32_t classId) const { return CountCommands(Replay(), classId); }
	// Its records so far: one more for every segment the game runs.
	size_t Records() const { return ReplayRecords(Replay()).size(); }

	// What tells an unanswered click from a game that stands still, for a
	// failure's message: over two seconds, the segments the game ran and the
	// processor time of its main thread (frames, input) and of the rest
	// (the drawing threads). A frame that does not end runs no segment while
	// the drawing threads work and the main thread waits on them.
	std::string Progress() const
	{
		const size_t records = Records();
		const long all = ProcessorTicks(game), main = MainThreadTicks(game);
		std::this_thread::sleep_for(std::chrono::seconds(2));
		const long allAfter = ProcessorTicks(game), mainAfter = MainThreadTicks(game);
		if (all < 0 || allAfter < 0)
			return "r7 has ended";
		const double second = double(sysconf(_SC_CLK_TCK)) * 2;
		std::ostringstream text;
		text << "in two seconds r7 ran " << Records() - records << " segments (" << records
			 << " records before); its main thread used " << int(100 * (mainAfter - main) / second)
			 << "% of a processor, its other threads " << int(100 * ((allAfter - all) - (mainAfter - main)) / second) << "%";
		return text.str();
	}

	// After an action (a click): true once `done` holds; false once the game
	// has visibly gone on without it, so that the action may be repeated: at
	// least `pause` has passed and the game has run ANSWER_RECORDS segments
	// since (or has recorded none for ANSWER_STALL: a screen that runs no
	// segments), or it has ended. A starved game answers late, and a press
	// repeated before it answered would act twice (a second click on a
	// path sends the hero, a second key press closes the console again).
	template <class TDone> bool AwaitAnswer(TDone done, std::chrono::milliseconds pause)
	{
		const auto acted = std::chrono::steady_clock::now();
		const size_t recordsAtAction = Records();
		size_t records = recordsAtAction;
		auto lastGrowth = acted;
		for (;;)
		{
			if (done())
				return true;
			const auto now = std::chrono::steady_clock::now();
			if (const size_t current = Records(); current != records)
			{
				records = current;
				lastGrowth = now;
			}
			if (now - acted >= pause && (records >= recordsAtAction + ANSWER_RECORDS || now - lastGrowth > ANSWER_STALL))
				return done();
			if (ProcessorTicks(game) < 0)
				return done();
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
	}
	// Acts until `done` holds, again only when the game went on without it
	// (AwaitAnswer); the whole wait lasts while the game's replay grows.
	template <class TAction, class TDone> bool ActUntil(TAction action, TDone done, std::chrono::milliseconds pause)
	{
		return WaitWhileGoing(
			[&] {
				action();
				return AwaitAnswer(done, pause);
			},
			[&] { return Records(); });
	}

	// The game window, once r7 shows it.
	std::string window;

private:
	std::string picturePrefix;
	const char *writeVariable = nullptr;
};
} // namespace NR7Process
