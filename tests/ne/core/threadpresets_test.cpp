#include "ne/core/threadpresets.h"

#include <cstring>
#include <gtest/gtest.h>
#include <pthread.h>

using ksd::Platform::Thread;

TEST(ThreadPresets, RowsAreCopiedIntoTheThread)
{
    struct Case
    {
        int iPreset;
        uint64_t cbStack;
        int32_t priority;
        const char *pszName;
    };
    const Case aCase[] = {
        {0, 0x10000, 1, "Main"},    {1, 0x10000, 0, "JobWorker"},       {2, 0x10000, -1, "JobWorkerLow"},
        {5, 0, -2, "GameStateSys"}, {26, 0x4000, 0, "MatchDnsResolve"}, {39, 0x4000, 2, "SubmitThread"},
    };
    for (const Case &c : aCase) {
        Thread thread;
        ConfigurePlatformThread(&thread, c.iPreset);
        EXPECT_EQ(thread.params.stackSize, c.cbStack) << c.iPreset;
        EXPECT_EQ(thread.params.affinityMask, 0u) << c.iPreset;
        EXPECT_EQ(thread.params.priority, c.priority) << c.iPreset;
        EXPECT_STREQ(thread.params.name, c.pszName) << c.iPreset;
        EXPECT_EQ(GetThreadPresetPriority(c.iPreset), c.priority);
    }
}

TEST(ThreadPresets, PriorityRangeOfTheTable)
{
    int32_t priorityMax = -100;
    for (int i = 0; i < s_cThreadPreset; ++i) {
        const int32_t priority = GetThreadPresetPriority(i);
        EXPECT_GE(priority, -2) << i;
        EXPECT_LE(priority, 2) << i;
        if (priority > priorityMax)
            priorityMax = priority;
    }
    EXPECT_EQ(priorityMax, 2);
    EXPECT_EQ(GetThreadPresetPriority(39), 2);
}

TEST(ThreadPresets, StartedThreadCarriesThePresetName)
{
    Thread thread;
    ConfigurePlatformThread(&thread, 2);
    char szName[16] = {};
    StartPlatformThread(
        &thread,
        [](void *pv) -> int { return pthread_getname_np(pthread_self(), static_cast<char *>(pv), 16); },
        szName);
    thread.Join();
    EXPECT_STREQ(szName, "JobWorkerLow");
}

TEST(ThreadPresetsDeathTest, MisuseStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Thread thread;
            ConfigurePlatformThread(&thread, s_cThreadPreset);
        },
        "out of range");
    EXPECT_DEATH(
        {
            Thread thread;
            ConfigurePlatformThread(&thread, 1);
            StartPlatformThread(
                &thread,
                [](void *) -> int {
                    for (;;)
                        pause();
                },
                nullptr);
            ConfigurePlatformThread(&thread, 2);
        },
        "started thread");
}
