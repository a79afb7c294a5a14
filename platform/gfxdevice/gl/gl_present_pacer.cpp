#include "platform/gfxdevice/gl/gl_present_pacer.h"

#include <thread>

namespace NGfxDevice::NGl
{
void CPresentPacer::SetInterval(uint32_t refreshes, int refreshRate)
{
	const int rate = refreshRate > 0 ? refreshRate : 60;
	interval = std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(double(refreshes) / rate));
	presented = false;
}

CPresentPacer::TClock::time_point CPresentPacer::Due(TClock::time_point now)
{
	const TClock::time_point due = presented && now < last + interval ? last + interval : now;
	// The next interval counts from the end of this present, the wait
	// included: a late frame does not make the following ones come sooner.
	last = due;
	presented = true;
	return due;
}

void CPresentPacer::Wait()
{
	if (interval == TClock::duration::zero())
		return;
	const TClock::time_point due = Due(TClock::now());
	std::this_thread::sleep_until(due);
}
} // namespace NGfxDevice::NGl
