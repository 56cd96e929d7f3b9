#include "ne/core/datetime.h"
#include "ne/core/str.h"
#include "tests/ne/core/tzscope.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint64_t s_nsPerSecond = 1'000'000'000;
constexpr uint64_t s_nsPerHour = 3600 * s_nsPerSecond;
constexpr uint64_t s_ns2021Jan15Noon = 1'610'712'000 * s_nsPerSecond;
constexpr uint64_t s_ns2021Jul15Noon = 1'626'350'400 * s_nsPerSecond;

TEST(DateTime, UnixEpochFileTimeIsTheFileTimeOf1970)
{
    EXPECT_EQ(UnixEpochFileTime(), 116'444'736'000'000'000);
}

TEST(DateTime, LocalFromUtcShiftsByTheZoneInForceAtThatMoment)
{
    struct SCase
    {
        const char *pszTz;
        uint64_t ns;
        int mode;
        uint64_t nsExpected;
    };
    const SCase acase[] = {
        {"QMT-2", 123'456'789, 0, 123'456'789}, // only mode 1 converts
        {"QMT-2", 123'456'789, 7, 123'456'789},
        {"QMT-2", 0, 1, 2 * s_nsPerHour},
        {"QMT-2", 123'456'789, 1, 2 * s_nsPerHour + 123'456'789}, // sub-second digits survive
        {"QMT-5:30", 0, 1, 5 * s_nsPerHour + 1800 * s_nsPerSecond},
        {"EST5EDT,M3.2.0,M11.1.0", s_ns2021Jan15Noon, 1, s_ns2021Jan15Noon - 5 * s_nsPerHour},
        {"EST5EDT,M3.2.0,M11.1.0", s_ns2021Jul15Noon, 1, s_ns2021Jul15Noon - 4 * s_nsPerHour},
        {"QMT+5", s_nsPerHour, 1, 0}, // a local time before 1970 cannot be held
    };
    for (const SCase &c : acase) {
        CTzScope tz(c.pszTz);
        EXPECT_EQ(LocalFromUtcNs(c.ns, c.mode), c.nsExpected) << c.pszTz << " " << c.ns << " mode " << c.mode;
    }
}

TEST(DateTime, FormatTimeNsWritesLocalOrUtcFields)
{
    CTzScope tz("QMT-2");
    struct SCase
    {
        uint64_t ns;
        const char *pszFormat;
        int mode;
        const char *pszExpected;
    };
    const SCase acase[] = {
        {0, "%Y/%m/%d %H:%M", 1, "1970/01/01 02:00"},
        {0, "%Y/%m/%d %H:%M", 0, "1970/01/01 00:00"},
        {s_ns2021Jul15Noon + 59 * s_nsPerSecond, "%Y-%m-%d %H:%M:%S", 1, "2021-07-15 14:00:59"},
        {0, "", 1, ""},
    };
    for (const SCase &c : acase) {
        CStr str("stale");
        EXPECT_EQ(FormatTimeNs(&c.ns, &str, c.pszFormat, c.mode), &str);
        EXPECT_STREQ(str.Psz(), c.pszExpected) << c.pszFormat << " mode " << c.mode;
    }
}

TEST(DateTime, FormatTimeNsGivesEmptyTextWhenTheResultDoesNotFit)
{
    const uint64_t ns = 0;
    CStr str;
    const std::string strFits(127, 'x');
    FormatTimeNs(&ns, &str, strFits.c_str(), 0);
    EXPECT_EQ(str.Cch(), 127);
    const std::string strTooLong(128, 'x');
    FormatTimeNs(&ns, &str, strTooLong.c_str(), 0);
    EXPECT_TRUE(str.FEmpty());
}

TEST(DateTime, FormatTimeNsRejectsMissingArgumentsWithEmptyText)
{
    const uint64_t ns = 0;
    CStr str("stale");
    FormatTimeNs(nullptr, &str, "%Y", 1);
    EXPECT_TRUE(str.FEmpty());
    str = CStr("stale");
    FormatTimeNs(&ns, &str, nullptr, 1);
    EXPECT_TRUE(str.FEmpty());
}

} // namespace
