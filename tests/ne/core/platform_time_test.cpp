#include "ne/core/platform_time.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>

using namespace ksd::Platform;

namespace {
constexpr int64_t s_nsPerSecond = 1'000'000'000;
}

TEST(PlatformTime, CounterConversionsRoundTripAndTruncateTowardZero)
{
    const int64_t ticksPerSecond = TicksFromNs(s_nsPerSecond);
    ASSERT_GT(ticksPerSecond, 0);
    EXPECT_EQ(NsFromTicks(ticksPerSecond), s_nsPerSecond);

    const int64_t aNs[] = {0, 1, -1, 999, 1'000'000, -1'000'000, s_nsPerSecond * 3600 * 24 * 365 * 100};
    for (int64_t ns : aNs) {
        const int64_t ticks = TicksFromNs(ns);
        // Truncation toward zero never changes the sign and never overshoots.
        EXPECT_LE(std::abs(NsFromTicks(ticks)), std::abs(ns)) << ns;
        EXPECT_GE(ns >= 0 ? ticks : -ticks, 0) << ns;
        // Whole ticks survive the round trip exactly.
        EXPECT_EQ(TicksFromNs(NsFromTicks(ticks)), ticks) << ns;
    }
    // A century of nanoseconds converts without overflow or precision loss.
    const int64_t nsCentury = s_nsPerSecond * 3600 * 24 * 365 * 100;
    EXPECT_EQ(NsFromTicks(TicksFromNs(nsCentury)), nsCentury - nsCentury % (s_nsPerSecond / ticksPerSecond));
}

TEST(PlatformTime, MonotonicTicksNeverGoBack)
{
    int64_t prev = MonotonicTicks();
    for (int i = 0; i < 1000; ++i) {
        const int64_t cur = MonotonicTicks();
        ASSERT_GE(cur, prev);
        prev = cur;
    }
}

TEST(PlatformTime, WallClockCountsNanosecondsSince1970)
{
    const int64_t nsSystem = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const int64_t nsWall = int64_t(WallClockNs());
    EXPECT_LT(std::abs(nsWall - nsSystem), 60 * s_nsPerSecond);
}

TEST(PlatformTime, UtcTimeBreaksDownWholeSeconds)
{
    struct Case
    {
        uint64_t ns;
        int year, mon, mday, hour, min, sec, wday;
    };
    const Case aCase[] = {
        {0, 70, 0, 1, 0, 0, 0, 4},
        {946'684'800'000'000'000ull, 100, 0, 1, 0, 0, 0, 6},
        {946'684'799'999'999'999ull, 99, 11, 31, 23, 59, 59, 5},
        {951'782'400'000'000'000ull + 12 * 3600 * uint64_t(s_nsPerSecond), 100, 1, 29, 12, 0, 0, 2},
    };
    for (const Case &c : aCase) {
        struct tm tmOut = {};
        ASSERT_EQ(UtcTimeFromNs(c.ns, &tmOut), &tmOut);
        EXPECT_EQ(tmOut.tm_year, c.year) << c.ns;
        EXPECT_EQ(tmOut.tm_mon, c.mon) << c.ns;
        EXPECT_EQ(tmOut.tm_mday, c.mday) << c.ns;
        EXPECT_EQ(tmOut.tm_hour, c.hour) << c.ns;
        EXPECT_EQ(tmOut.tm_min, c.min) << c.ns;
        EXPECT_EQ(tmOut.tm_sec, c.sec) << c.ns;
        EXPECT_EQ(tmOut.tm_wday, c.wday) << c.ns;
    }
    EXPECT_EQ(UtcTimeFromNs(0, nullptr), nullptr);
}

TEST(PlatformTime, SleepsReachTheirTarget)
{
    // A target in the past still makes one short wait and reports the time on waking.
    const int64_t ticksPast = MonotonicTicks() - TicksFromNs(s_nsPerSecond);
    const int64_t ticksBefore = MonotonicTicks();
    EXPECT_GE(SleepUntilTicks(ticksPast), ticksBefore);

    const int64_t ticksTarget = MonotonicTicks() + TicksFromNs(2'000'000);
    EXPECT_GE(SleepUntilTicks(ticksTarget), ticksTarget);

    const int64_t ticksStart = MonotonicTicks();
    SleepMs(0);
    SleepMs(3);
    EXPECT_GE(MonotonicTicks() - ticksStart, TicksFromNs(3'000'000));
}

TEST(PlatformTimeDeathTest, NegativeSleepStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SleepMs(-1), "negative");
}
