#include "misc/hires_timer.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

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
