#pragma once
// Holds a synchronised present to the display's refresh where the driver does
// not: a virtual X display has no vertical retrace, so a swap that asked to
// wait for one returns at once and the game drew frames as fast as the
// software rasteriser allowed while nobody could see more than the display's
// refresh rate.
#include <chrono>
#include <cstdint>

namespace NGfxDevice::NGl
{
class CPresentPacer
{
public:
	using TClock = std::chrono::steady_clock;

	// refreshes: display refreshes per present (0 = immediate, no pacing);
	// refreshRate: the display's refreshes a second (0 or less: 60).
	void SetInterval(uint32_t refreshes, int refreshRate);
	// The earliest time the present after one that ended at `now` may end:
	// the last present's end plus the interval's refreshes. A frame that
	// took longer, or a driver that waited for the retrace itself, needs no
	// wait. Remembers the time it returns as the last present's end.
	TClock::time_point Due(TClock::time_point now);
	// Waits until Due(now) after a present that ended now.
	void Wait();

private:
	TClock::duration interval{};
	TClock::time_point last{};
	bool presented = false;
};
} // namespace NGfxDevice::NGl
