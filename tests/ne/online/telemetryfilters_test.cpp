#include "ne/damage/damageinfo.h"
#include "ne/online/telemetry.h"
#include "ne/script/signalargs.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Integer arguments 0, 1, 2, then the two the filters read.
void FillInts(CSignalArgs *pargs, int32_t n3, int32_t n4)
{
    for (int32_t n : {0, 0, 0, n3, n4})
        pargs->args[pargs->count++].AssignInt(n);
}

TEST(TelemetryFilters, ArgumentFiltersPassTheIncomingFlagOrSkip)
{
    struct SCase
    {
        int32_t n3, n4;
        int32_t fSkipPending, fSkipNoId; // with an incoming flag of 0
    };
    const SCase acase[] = {
        {0, 5, 0, 0},
        {1, 5, 1, 0},
        {0, -1, 1, 0},
        {-1, 5, 1, 1},
    };
    for (const SCase &c : acase) {
        CSignalArgs args;
        FillInts(&args, c.n3, c.n4);
        EXPECT_EQ(g_telemetry.FilterPending(&args, 0), c.fSkipPending) << c.n3 << " " << c.n4;
        EXPECT_EQ(g_telemetry.FilterNoId(&args, 0), c.fSkipNoId) << c.n3 << " " << c.n4;
        EXPECT_EQ(g_telemetry.FilterNoId(&args, 1), 1) << "an incoming skip stays";
        args.Release();
    }
    CSignalArgs args;
    args.AppendObject(nullptr, 15);
    EXPECT_EQ(g_telemetry.FilterObjectSignal(&args, 0), 1) << "no object is not the local hero";
    EXPECT_EQ(g_telemetry.FilterHeroSignal(&args, 0), 1);
    args.Release();
}

TEST(TelemetryFilters, DamageNeedsASourceTagsAndAnAmount)
{
    CDamageResult result;
    result.ahashTag = {7};
    result.flHealthDamage = 3.0f;
    EXPECT_EQ(g_telemetry.FilterDamageSignal(&result, 0), 1) << "no source";
    EXPECT_EQ(g_telemetry.FilterDamageSignal(nullptr, 0), 1);
}

} // namespace
