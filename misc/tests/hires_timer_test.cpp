#include "misc/hires_timer.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using NPlatform::CFakeClock;
using NPlatform::CScopedClock;

namespace
{
constexpr double TSC_RATE = 3e9;

class HiresTimer : public ::testing::Test
{
protected:
	HiresTimer() : fake(static_cast<uint64_t>(TSC_RATE), 0xFFFFFF00u), scope(&fake) { ResetTickCalibration(); }
	~HiresTimer() override { ResetTickCalibration(); }

	CFakeClock fake;
	CScopedClock scope;
};
} // namespace

TEST_F(HiresTimer, UncalibratedFrequencyIsOne)
{
	EXPECT_EQ(GetTickFrequency(), 1.0);
	UpdateTickCalibration(); // only starts the first interval
	EXPECT_EQ(GetTickFrequency(), 1.0);
}

// The start tick count sits just below the 32-bit wrap, so the intervals cross it.
TEST_F(HiresTimer, ShortIntervalKeepsGrowingUntilFiftyMilliseconds)
{
	UpdateTickCalibration();
	fake.AdvanceMs(30);
	UpdateTickCalibration();
	EXPECT_EQ(GetTickFrequency(), 1.0);
	fake.AdvanceMs(30); // 60 ms after the first call
	UpdateTickCalibration();
	EXPECT_NEAR(GetTickFrequency(), TSC_RATE, TSC_RATE * 1e-6);
}

TEST_F(HiresTimer, LongIntervalLeavesFactorAndRestarts)
{
	UpdateTickCalibration();
	fake.AdvanceMs(100);
	UpdateTickCalibration();
	ASSERT_NEAR(GetTickFrequency(), TSC_RATE, TSC_RATE * 1e-6);

	// The processor slows down while the window is inactive for 5 s.
	fake.SetTscRate(1000000000ull);
	fake.AdvanceMs(5000);
	UpdateTickCalibration();
	EXPECT_NEAR(GetTickFrequency(), TSC_RATE, TSC_RATE * 1e-6);

	// The next interval starts at that call and measures only the new rate.
	fake.AdvanceMs(60);
	UpdateTickCalibration();
	EXPECT_NEAR(GetTickFrequency(), 1e9, 1e9 * 1e-6);
}

TEST_F(HiresTimer, DisagreeingTickCountLeavesFactor)
{
	UpdateTickCalibration();
	fake.AdvanceMs(100);
	fake.SkewTickCount(60); // tick count says 160 ms, the counter 100 ms
	UpdateTickCalibration();
	EXPECT_EQ(GetTickFrequency(), 1.0);
}

TEST_F(HiresTimer, CalibrateSleepsUntilCalibrated)
{
	CalibrateTickTimer();
	EXPECT_EQ(fake.GetSleptMs(), 100u);
	EXPECT_NEAR(GetTickFrequency(), TSC_RATE, TSC_RATE * 1e-6);
}

namespace
{
// A clock on a starved machine: each sleep lasts as long as the next entry of
// its list says (the last entry repeats), whatever was asked for.
class COversleepingClock : public NPlatform::CFakeClock
{
public:
	COversleepingClock(uint64_t tscRate, std::vector<uint32_t> sleeps) : CFakeClock(tscRate), actualMs(std::move(sleeps)) {}

	void Sleep(uint32_t) override
	{
		AdvanceMs(actualMs[std::min(sleeps, actualMs.size() - 1)]);
		++sleeps;
	}

	std::vector<uint32_t> actualMs;
	size_t sleeps = 0;
};

struct SStarvedStart
{
	const char *name;
	uint64_t tscRate;
	std::vector<uint32_t> sleepsMs;
	size_t expectedSleeps;
	double expectedFrequency;
};

const SStarvedStart STARVED_STARTS[] = {
	// One sleep overran the agreement window, the next one calibrates.
	{"OneLongSleep", 3000000000ull, {2500, 100}, 2, 3e9},
	// Every sleep overran: the start still ends, with the shortest interval's factor.
	{"EverySleepTooLong", 3000000000ull, {2600, 2400, 5000}, 5, 3e9},
	// A counter that never moves gives nothing to measure: uncalibrated, but started.
	{"StillCounter", 0, {2500}, 5, 1.0},
};

class HiresTimerStarved : public ::testing::TestWithParam<SStarvedStart>
{
protected:
	HiresTimerStarved() { ResetTickCalibration(); }
	~HiresTimerStarved() override { ResetTickCalibration(); }
};
} // namespace

TEST_P(HiresTimerStarved, CalibrationEndsAfterAFewSleeps)
{
	const SStarvedStart &start = GetParam();
	COversleepingClock clock(start.tscRate, start.sleepsMs);
	CScopedClock scope(&clock);
	CalibrateTickTimer();
	EXPECT_EQ(clock.sleeps, start.expectedSleeps);
	EXPECT_NEAR(GetTickFrequency(), start.expectedFrequency, start.expectedFrequency * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Starts, HiresTimerStarved, ::testing::ValuesIn(STARVED_STARTS),
                         [](const ::testing::TestParamInfo<SStarvedStart> &info) { return info.param.name; });

// The shortest of the failed intervals gives the factor: the counter ran at a
// different rate during a longer one, which disagrees more.
TEST_F(HiresTimer, StarvedStartTakesTheIntervalThatDisagreedLeast)
{
	class CDriftingClock : public NPlatform::CFakeClock
	{
	public:
		CDriftingClock() : CFakeClock(1000000000ull) {}
		void Sleep(uint32_t) override
		{
			// The second interval is the shortest one; the counter runs at 2e9 only during it.
			SetTscRate(sleeps == 1 ? 2000000000ull : 1000000000ull);
			AdvanceMs(sleeps == 1 ? 2200 : 4000);
			++sleeps;
		}
		int sleeps = 0;
	} clock;
	CScopedClock drifting(&clock);
	CalibrateTickTimer();
	EXPECT_EQ(clock.sleeps, 5);
	EXPECT_NEAR(GetTickFrequency(), 2e9, 2e9 * 1e-6);
}

TEST_F(HiresTimer, LapAndToSecondsUseTheFactor)
{
	CalibrateTickTimer();
	TickTimer stamp;
	ReadTickCounter(&stamp);
	EXPECT_NEAR(stamp.ToSeconds(), static_cast<double>(stamp.value) / TSC_RATE, 1e-9);
	fake.AdvanceMs(250);
	EXPECT_NEAR(stamp.Lap(), 0.25, 1e-6);
	EXPECT_EQ(stamp.Lap(), 0.0);
}

TEST(HiresTimerRealClock, CalibratesAgainstTheMachine)
{
	ResetTickCalibration();
	CalibrateTickTimer();
	EXPECT_GT(GetTickFrequency(), 1e6);
	ResetTickCalibration();
}
