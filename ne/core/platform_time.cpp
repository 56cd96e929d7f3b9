#include "ne/core/platform_time.h"

#include "ne/core/platform_fatal.h"

#include <cerrno>
#include <ctime>

namespace ksd::Platform {

namespace {

// CLOCK_MONOTONIC counts nanoseconds, so one tick is one nanosecond.
constexpr int64_t s_ticksPerSecond = 1'000'000'000;
constexpr int64_t s_nsPerSecond = 1'000'000'000;
// The shortest wait one sleep pass makes.
constexpr int64_t s_nsMinWait = 100;

int64_t NsFromTimespec(const timespec &ts)
{
    return int64_t(ts.tv_sec) * s_nsPerSecond + ts.tv_nsec;
}

int64_t ScaleTruncated(int64_t value, int64_t mul, int64_t div)
{
    // 128-bit intermediate: exact for every 64-bit input, truncated toward zero like the division.
    return int64_t(__int128(value) * mul / div);
}

} // namespace

int64_t MonotonicTicks()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        PlatformFatal("clock_gettime(CLOCK_MONOTONIC) failed");
    return ScaleTruncated(NsFromTimespec(ts), s_ticksPerSecond, s_nsPerSecond);
}

int64_t TicksFromNs(int64_t ns)
{
    return ScaleTruncated(ns, s_ticksPerSecond, s_nsPerSecond);
}

int64_t NsFromTicks(int64_t ticks)
{
    return ScaleTruncated(ticks, s_nsPerSecond, s_ticksPerSecond);
}

uint64_t WallClockNs()
{
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        PlatformFatal("clock_gettime(CLOCK_REALTIME) failed");
    return uint64_t(NsFromTimespec(ts));
}

struct tm *UtcTimeFromNs(uint64_t ns, struct tm *ptm)
{
    if (!ptm)
        return ptm;
    const time_t t = time_t(ns / uint64_t(s_nsPerSecond));
    if (!gmtime_r(&t, ptm))
        PlatformFatal("gmtime_r failed");
    return ptm;
}

void SleepMs(int64_t ms)
{
    if (ms < 0)
        PlatformFatal("SleepMs: negative time");
    SleepUntilTicks(MonotonicTicks() + TicksFromNs(ms * 1'000'000));
}

int64_t SleepUntilTicks(int64_t ticksTarget)
{
    int64_t ticksLeft = ticksTarget - MonotonicTicks();
    if (ticksLeft < 1)
        ticksLeft = 1;
    int64_t ticksNow;
    do {
        int64_t ns = NsFromTicks(ticksLeft);
        if (ns < s_nsMinWait)
            ns = s_nsMinWait;
        timespec ts;
        ts.tv_sec = time_t(ns / s_nsPerSecond);
        ts.tv_nsec = long(ns % s_nsPerSecond);
        // Relative wait; an interruption just ends this pass early and the loop waits again.
        const int err = clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
        if (err != 0 && err != EINTR)
            PlatformFatal("clock_nanosleep failed");
        ticksNow = MonotonicTicks();
        ticksLeft = ticksTarget - ticksNow;
    } while (ticksLeft > 0);
    return ticksNow;
}

} // namespace ksd::Platform
