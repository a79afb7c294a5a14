#include "misc/hires_timer.h"

#include "platform/clock.h"

namespace
{
// 1.0 also means "not calibrated yet".
double secondsPerTick = 1.0;

struct SCalibration
{
	bool started = false;
	uint32_t startTick = 0;
	uint64_t startCounter = 0;
	int64_t startValue = 0;
	int64_t frequency = 0;
	// The most plausible factor of the intervals that failed the agreement
	// test (the smallest disagreement): the start-up calibration's last resort.
	bool fallbackMeasured = false;
	double fallbackSecondsPerTick = 1.0;
	double fallbackDisagreement = 0.0;
};
SCalibration calibration;

// Shorter intervals are too coarse for the millisecond tick count.
constexpr uint32_t MIN_INTERVAL_MS = 50;
// How far the tick count and the performance counter may disagree, in seconds.
constexpr double MAX_DISAGREEMENT = 0.05;
// Start-up sleeps before the calibration settles for its best measurement. A
// starved machine may oversleep every one of them past the tick count's
// agreement window, and the program must start all the same.
constexpr int MAX_START_SLEEPS = 5;
constexpr uint32_t START_SLEEP_MS = 100;

void KeepFallback(double disagreement, uint64_t counterDelta, int64_t valueDelta)
{
	if (disagreement < 0)
		disagreement = -disagreement;
	if (calibration.fallbackMeasured && disagreement >= calibration.fallbackDisagreement)
		return;
	calibration.fallbackMeasured = true;
	calibration.fallbackDisagreement = disagreement;
	calibration.fallbackSecondsPerTick = static_cast<double>(valueDelta) / static_cast<double>(calibration.frequency) /
	                                     static_cast<double>(counterDelta);
}
} // namespace

double TickTimer::Lap()
{
	const uint64_t now = NPlatform::ReadTimeStampCounter();
	const double seconds = static_cast<double>(now - value) * secondsPerTick;
	value = now;
	return seconds;
}

double TickTimer::ToSeconds() const { return static_cast<double>(value) * secondsPerTick; }

void ReadTickCounter(TickTimer *stamp) { stamp->value = NPlatform::ReadTimeStampCounter(); }

double GetTickFrequency() { return 1.0 / secondsPerTick; }

void UpdateTickCalibration()
{
	if (!calibration.started)
		calibration.frequency = NPlatform::GetPerformanceFrequency();
	else
	{
		const uint64_t counterNow = NPlatform::ReadTimeStampCounter();
		const uint64_t counterDelta = counterNow - calibration.startCounter;
		const double tscSeconds = static_cast<double>(counterDelta) * secondsPerTick;
		const int64_t nowValue = NPlatform::GetPerformanceCounter();
		const uint32_t elapsed = NPlatform::GetTickCountMs() - calibration.startTick;
		if (elapsed < MIN_INTERVAL_MS)
			return; // let the interval grow
		// The tick count is taken in 1/1024 s, so intervals beyond about 2.1 s
		// never agree and only restart the interval.
		const double tickSeconds = elapsed * 0.0009765625;
		const int64_t valueDelta = nowValue - calibration.startValue;
		const double pcSeconds = static_cast<double>(valueDelta) / static_cast<double>(calibration.frequency);
		const double disagreement = tickSeconds - pcSeconds;
		// A counter that did not move would make the factor infinite or zero.
		if (counterDelta > 0 && valueDelta > 0)
		{
			if (disagreement < MAX_DISAGREEMENT && disagreement > -MAX_DISAGREEMENT)
				secondsPerTick = 1.0 / (tscSeconds * static_cast<double>(calibration.frequency) /
				                        static_cast<double>(valueDelta) / secondsPerTick);
			else
				KeepFallback(disagreement, counterDelta, valueDelta);
		}
	}
	calibration.started = true;
	calibration.startTick = NPlatform::GetTickCountMs();
	calibration.startCounter = NPlatform::ReadTimeStampCounter();
	calibration.startValue = NPlatform::GetPerformanceCounter();
}

void CalibrateTickTimer()
{
	UpdateTickCalibration();
	for (int sleeps = 0; secondsPerTick == 1.0 && sleeps < MAX_START_SLEEPS; ++sleeps)
	{
		NPlatform::SleepMs(START_SLEEP_MS);
		UpdateTickCalibration();
	}
	// Every interval overslept (or the counters stood still): take the most
	// plausible measurement, if any; otherwise the main loop's steps go on trying.
	if (secondsPerTick == 1.0 && calibration.fallbackMeasured)
		secondsPerTick = calibration.fallbackSecondsPerTick;
}

void ResetTickCalibration()
{
	secondsPerTick = 1.0;
	calibration = SCalibration();
}
