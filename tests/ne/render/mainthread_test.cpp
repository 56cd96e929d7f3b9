#include "ne/core/platform_thread.h"
#include "ne/render/mainthread.h"

#include <gtest/gtest.h>
#include <thread>

TEST(MainThread, RegisteredThreadAloneCountsAsMain)
{
    RegisterMainThread();
    EXPECT_TRUE(FIsMainThread());
    EXPECT_EQ(MainThreadId(), ksd::Platform::CurrentThreadId());

    bool fOtherIsMain = true;
    uint32_t threadIdSeen = 0;
    std::thread other([&] {
        fOtherIsMain = FIsMainThread();
        threadIdSeen = MainThreadId();
    });
    other.join();
    EXPECT_FALSE(fOtherIsMain);
    EXPECT_EQ(threadIdSeen, ksd::Platform::CurrentThreadId());
}

TEST(MainThread, PresetAppliesWithoutPrivilegeToRaisePriority)
{
    RegisterMainThread();
    // Raising a priority needs rights a game lacks here; the thread keeps running as it was.
    ApplyMainThreadPreset();
    EXPECT_TRUE(FIsMainThread());
}
