/*
 * Answers time queries and sleeps through one current clock. The free functions ask Current(),
 * which picks the clock installed with SetClock or, when there is none, the one backed by the
 * operating system. The installed pointer is swapped atomically and never deleted here, so a clock
 * must outlive its installation. The fake clock derives its readings from one elapsed-nanosecond
 * count, so they stay in step unless the tick count is skewed.
 */
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define ENGINE_HAS_RDTSC 1
#endif

namespace NPlatform
{
namespace
{
constexpr int64_t NS_PER_SECOND = 1000000000;

int64_t MonotonicNs()
{
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

class CRealClock : public IClock
{
public:
	uint32_t GetTickCount() override
	{
		// Truncating to 32 bits gives the same wrap-around as the original tick count.
		return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNs()) / 1000000u);
	}
	int64_t GetPerformanceCounter() override { return MonotonicNs(); }
	int64_t GetPerformanceFrequency() override { return NS_PER_SECOND; }
	uint64_t ReadTimeStampCounter() override
	{
#ifdef ENGINE_HAS_RDTSC
		return __rdtsc();
#else
		return static_cast<uint64_t>(MonotonicNs());
#endif
	}
	void Sleep(uint32_t milliseconds) override
	{
		// The wait is split because tv_nsec must stay below one second: 2500 ms becomes 2 s and
		// 500000000 ns.
		timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
		// Resume after signals until the whole interval has passed.
		while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
		{
		}
	}
};

constinit CRealClock realClock; // usable from other static initialisers
constinit std::atomic<IClock *> installedClock{nullptr};

IClock &Current()
{
	IClock *clock = installedClock.load(std::memory_order_acquire);
	return clock ? *clock : realClock;
}
} // namespace

IClock *SetClock(IClock *clock)
{
	// Swapping in one step returns exactly the clock that was replaced, which is what a scope has
	// to put back.
	return installedClock.exchange(clock, std::memory_order_acq_rel);
}

uint32_t GetTickCountMs() { return Current().GetTickCount(); }
int64_t GetPerformanceCounter() { return Current().GetPerformanceCounter(); }
int64_t GetPerformanceFrequency() { return Current().GetPerformanceFrequency(); }
uint64_t ReadTimeStampCounter() { return Current().ReadTimeStampCounter(); }
void SleepMs(uint32_t milliseconds) { Current().Sleep(milliseconds); }

CFakeClock::CFakeClock(uint64_t tscTicksPerSecond, uint32_t startTickCount)
	: tscRate(tscTicksPerSecond), tickStart(startTickCount)
{
}

uint32_t CFakeClock::GetTickCount()
{
	// The unsigned sum wraps at 32 bits, so a negative skew works too: start 0, skew -5 and 20 ms
	// elapsed give 15.
	return tickStart + tickSkew + static_cast<uint32_t>(elapsedNs / 1000000u);
}

int64_t CFakeClock::GetPerformanceCounter() { return static_cast<int64_t>(elapsedNs); }

int64_t CFakeClock::GetPerformanceFrequency() { return NS_PER_SECOND; }

uint64_t CFakeClock::ReadTimeStampCounter()
{
	// Whole seconds and the remainder apart, so the product cannot overflow.
	const uint64_t span = elapsedNs - rateSinceNs;
	const uint64_t seconds = span / NS_PER_SECOND;
	const uint64_t rest = span % NS_PER_SECOND;
	// At 3000000000 ticks per second, a span of 1.5 s adds 3000000000 for the whole second and
	// 1500000000 for the rest.
	return tscBase + seconds * tscRate + rest * tscRate / NS_PER_SECOND;
}

void CFakeClock::SetTscRate(uint64_t tscTicksPerSecond)
{
	// The count so far is taken while the old rate and start time are still in place; overwriting
	// either first would make the counter jump.
	tscBase = ReadTimeStampCounter();
	rateSinceNs = elapsedNs;
	tscRate = tscTicksPerSecond;
}

void CFakeClock::Sleep(uint32_t milliseconds)
{
	sleptMs += milliseconds;
	AdvanceMs(milliseconds);
}
} // namespace NPlatform
