#pragma once

#include <cstdint>

struct tm;

// Clocks of the platform library. Every function is safe from any thread.
// A failing system call here is a programming or system fault and stops the process.
namespace ksd::Platform {

// The monotonic performance counter, in ticks.
int64_t MonotonicTicks();
// Conversions between counter ticks and nanoseconds, truncated toward zero.
int64_t TicksFromNs(int64_t ns);
int64_t NsFromTicks(int64_t ticks);

// Wall clock: nanoseconds since 1970-01-01 00:00 UTC.
uint64_t WallClockNs();

// Fills *ptm with the UTC calendar fields of ns / 1e9 seconds since 1970 and returns ptm;
// a null ptm is returned unchanged.
struct tm *UtcTimeFromNs(uint64_t ns, struct tm *ptm);

// Sleeps until MonotonicTicks() + TicksFromNs(ms * 1e6); a negative ms is fatal.
void SleepMs(int64_t ms);
// Sleeps until the counter reaches ticksTarget (at least one short wait even when it has
// passed) and returns the counter value on waking.
int64_t SleepUntilTicks(int64_t ticksTarget);

} // namespace ksd::Platform
