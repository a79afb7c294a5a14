#pragma once
// Fine time measurement with the processor's time-stamp counter. Readings are
// turned into seconds by one global factor, calibrated against the
// performance counter with the millisecond tick count as a plausibility check.
#include <cstdint>

struct TickTimer
{
	uint64_t value = 0;

	// Seconds since the stored reading; the stamp then holds the new reading.
	double Lap();
	// The stored reading in seconds.
	double ToSeconds() const;
};

// Stores the current time-stamp counter in the stamp.
void ReadTickCounter(TickTimer *stamp);
// Counter ticks per second; 1.0 until the first successful calibration.
double GetTickFrequency();
// One calibration step over the interval since the previous restart; the main
// loop calls it once per pass so the factor follows the processor's clock.
void UpdateTickCalibration();
// Blocks until the factor is calibrated (at least one interval of 50 ms),
// sleeping 100 ms between steps. After five sleeps that all overslept the
// agreement window (a starved machine) it takes the interval that disagreed
// least; with no usable interval at all the factor stays 1.0 and the main
// loop's steps calibrate it later. The program entry calls it before the
// first frame; it sleeps, so it is not run during static initialisation.
void CalibrateTickTimer();
// Forgets the calibration, as at program start; for tests.
void ResetTickCalibration();
