#include "ne/core/frameclock.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/telemetry.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(NetErrorQueue, EachCodeIsShownOnceWithinTwoMinutesAndTheProgramsOwnNever)
{
    const bool fEnabledSaved = g_telemetry.m_fEnabled;
    g_telemetry.m_fEnabled = true;
    g_telemetry.m_cEvent = 0;
    int32_t &tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickSaved = tick;
    tick = 10000;
    CNetErrorQueue queue;
    queue.Report(0x80550001u);
    queue.Report(0x80550001u); // waiting already
    queue.Report(0x8C000003u); // the program's own
    queue.Update();
    ASSERT_EQ(g_telemetry.m_cEvent, 1);
    EXPECT_NE(std::string(g_telemetry.m_aevent[0].strText.Psz())
                  .find(R"("msg":"0x80550001","cs1":"err","cs2":"err")"),
              std::string::npos);

    tick += 120 * TICKS_PER_SECOND - 1;
    queue.Report(0x80550001u);
    queue.Update();
    EXPECT_EQ(g_telemetry.m_cEvent, 1);
    tick += 1;
    queue.Report(0x80550001u);
    queue.Report(0x80550002u);
    queue.Update();
    EXPECT_EQ(g_telemetry.m_cEvent, 3);

    g_telemetry.m_cEvent = 0;
    g_telemetry.m_fEnabled = fEnabledSaved;
    tick = tickSaved;
}

} // namespace
