#pragma once
// The program's time sources: a millisecond tick count that wraps at 32 bits,
// a nanosecond performance counter with its frequency, and the processor's
// time-stamp counter. All of them, and sleeping, go through one replaceable
// clock so that tests can drive time by hand with a fake.
#include <cstdint>

namespace NPlatform
{
class IClock
{
public:
	virtual ~IClock() = default;
	// Milliseconds since an arbitrary start; wraps around after about 49.7 days.
	virtual uint32_t GetTickCount() = 0;
	virtual int64_t GetPerformanceCounter() = 0;
	// Performance-counter units per second.
	virtual int64_t GetPerformanceFrequency() = 0;
	virtual uint64_t ReadTimeStampCounter() = 0;
	virtual void Sleep(uint32_t milliseconds) = 0;
};

// The clock the functions below read; a null clock restores the real one.
// Returns the previous clock (null when it was the real one).
IClock *SetClock(IClock *clock);

uint32_t GetTickCountMs();
int64_t GetPerformanceCounter();
int64_t GetPerformanceFrequency();
uint64_t ReadTimeStampCounter();
void SleepMs(uint32_t milliseconds);

// A clock that only moves when told to. All three sources advance together;
// sleeping advances them by the requested time. The performance counter
// counts nanoseconds, like the real one.
class CFakeClock : public IClock
{
public:
	// tscTicksPerSecond: the rate of the simulated time-stamp counter.
	explicit CFakeClock(uint64_t tscTicksPerSecond = 3000000000ull, uint32_t startTickCount = 0);

	uint32_t GetTickCount() override;
	int64_t GetPerformanceCounter() override;
	int64_t GetPerformanceFrequency() override;
	uint64_t ReadTimeStampCounter() override;
	void Sleep(uint32_t milliseconds) override;

	void AdvanceNs(uint64_t nanoseconds) { elapsedNs += nanoseconds; }
	void AdvanceMs(uint64_t milliseconds) { elapsedNs += milliseconds * 1000000ull; }
	// Moves only the tick count, so it disagrees with the other sources.
	void SkewTickCount(int32_t milliseconds) { tickSkew += static_cast<uint32_t>(milliseconds); }
	// Changes the time-stamp counter's rate from now on, as a processor
	// changing its clock would; the counter keeps counting from where it is.
	void SetTscRate(uint64_t tscTicksPerSecond);
	uint32_t GetSleptMs() const { return sleptMs; }

private:
	uint64_t tscRate;
	uint64_t tscBase = 0;   // counter value when the rate was last set
	uint64_t rateSinceNs = 0; // time when the rate was last set
	uint32_t tickStart;
	uint32_t tickSkew = 0;
	uint64_t elapsedNs = 0;
	uint32_t sleptMs = 0;
};

// Installs a clock for the lifetime of a scope and restores the previous one.
class CScopedClock
{
public:
	explicit CScopedClock(IClock *clock) : previous(SetClock(clock)) {}
	~CScopedClock() { SetClock(previous); }
	CScopedClock(const CScopedClock &) = delete;
	CScopedClock &operator=(const CScopedClock &) = delete;

private:
	IClock *previous;
};
} // namespace NPlatform
