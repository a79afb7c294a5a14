// The pacer of synchronised presents: after each present it names the
// earliest end of the next one, counted from the last present's end.
#include "platform/gfxdevice/gl/gl_present_pacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NGfxDevice::NGl;

namespace
{
using TMs = std::chrono::duration<double, std::milli>;

struct SPacingCase
{
	const char *name;
	uint32_t refreshes;
	int refreshRate;
	// When each present ended, in ms from the first; and how long each
	// present must then wait.
	std::vector<double> ends;
	std::vector<double> waits;
};

double WaitAt(CPresentPacer *pacer, CPresentPacer::TClock::time_point origin, double endMs)
{
	const CPresentPacer::TClock::time_point end = origin + std::chrono::duration_cast<CPresentPacer::TClock::duration>(TMs(endMs));
	return TMs(pacer->Due(end) - end).count();
}

TEST(PresentPacer, WaitsOutTheRestOfEachInterval)
{
	const std::vector<SPacingCase> cases = {
		// Quick frames at 60 Hz wait for the next refresh; the first present waits for nothing.
		{"quick frames", 1, 60, {0, 2, 20, 38}, {0, 14.667, 13.333, 12}},
		// A slow frame waits for nothing, and the next interval counts from its end.
		{"a slow frame", 1, 60, {0, 40, 41}, {0, 0, 15.667}},
		// A driver that waits for the retrace itself ends each present at the refresh.
		{"a waiting driver", 1, 60, {0, 16.667, 33.333}, {0, 0, 0}},
		{"two refreshes", 2, 50, {0, 10, 45}, {0, 30, 35}},
		// No refresh rate known: 60 Hz.
		{"unknown rate", 1, 0, {0, 1}, {0, 15.667}},
		{"immediate", 0, 60, {0, 1, 2}, {0, 0, 0}},
	};
	for (const SPacingCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		CPresentPacer pacer;
		pacer.SetInterval(c.refreshes, c.refreshRate);
		const CPresentPacer::TClock::time_point origin = CPresentPacer::TClock::now();
		for (size_t i = 0; i < c.ends.size(); ++i)
			EXPECT_NEAR(c.waits[i], WaitAt(&pacer, origin, c.ends[i]), 0.01) << "present " << i;
	}
}

TEST(PresentPacer, ANewIntervalStartsAfresh)
{
	CPresentPacer pacer;
	pacer.SetInterval(1, 60);
	const CPresentPacer::TClock::time_point origin = CPresentPacer::TClock::now();
	WaitAt(&pacer, origin, 0);
	// A reset (a new mode) forgets the last present: its first present waits for nothing.
	pacer.SetInterval(1, 30);
	EXPECT_NEAR(0, WaitAt(&pacer, origin, 1), 0.01);
	EXPECT_NEAR(32.333, WaitAt(&pacer, origin, 2), 0.01);
}
} // namespace
