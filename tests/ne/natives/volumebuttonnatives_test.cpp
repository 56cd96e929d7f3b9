#include "ne/core/frameclock.h"
#include "ne/object/volumebutton.h"
#include "ne/script/splicethread.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidVolumeButtonData = 890;

struct VolumeButtonWait : SWorldObjectsFixture
{
    // The game clock runs, so that a thread the button lets go resumes at the next tick.
    VolumeButtonWait() { g_frameclock.m_aclk[CLOCKK_Game] = STickClock{14400, 1.0f / 30, 0, 1}; }
    ~VolumeButtonWait() override { g_frameclock.m_aclk[CLOCKK_Game] = m_clkSaved; }

    // Calls WAIT_FOR_TRIGGER on a script thread through the method's record; true when the
    // thread returned at once.
    static bool FCallWait(CVolumeButton *pbutton)
    {
        CNativeHarness harness(kcidVolumeButton, "WAIT_FOR_TRIGGER");
        return harness.FCallCompiled(pbutton, {}, kSpliceTypeVoid, nullptr, 0);
    }

    STickClock m_clkSaved = g_frameclock.m_aclk[CLOCKK_Game];
};

} // namespace

TEST_F(VolumeButtonWait, AWaitingScriptResumesWhenTheButtonTriggers)
{
    auto *pbutton = static_cast<CVolumeButton *>(PSpawn(kcidVolumeButtonData, 0x4b));
    ASSERT_EQ(pbutton->ClassId(), kcidVolumeButton);
    ASSERT_TRUE(pbutton->FAdded());
    EXPECT_EQ(pbutton->m_vbs, VBS_Untriggered);

    EXPECT_FALSE(FCallWait(pbutton));
    ASSERT_EQ(pbutton->m_waitable.m_aryidWaiting.C(), 1);
    const int32_t idThread = pbutton->m_waitable.m_aryidWaiting[0];
    CSpliceThread *pthread = PSpliceThreadFromId(idThread);
    ASSERT_NE(pthread, nullptr);
    pthread->AddRef();
    ResumeSpliceThreadsTick();
    EXPECT_EQ(pthread->m_runState, kSpliceRunSuspended); // nothing has triggered it yet

    pbutton->ForceTrigger();
    EXPECT_TRUE(pbutton->m_waitable.m_aryidWaiting.FEmpty());
    ResumeSpliceThreadsTick();
    EXPECT_EQ(pthread->m_endMode, kSpliceEndReturned);
    pthread->Release();
    // The next push is held off for the push delay (one second).
    EXPECT_EQ(pbutton->m_tickNextPush, 14400 + 1440);
    EXPECT_TRUE(pbutton->m_waitable.FPoll());

    // Triggered again, a new wait still waits for the next push.
    EXPECT_FALSE(FCallWait(pbutton));
    EXPECT_EQ(pbutton->m_waitable.m_aryidWaiting.C(), 1);
    pbutton->ForceUntrigger();
    EXPECT_FALSE(pbutton->m_waitable.FPoll());
    EXPECT_EQ(pbutton->m_waitable.m_aryidWaiting.C(), 1);
    pbutton->SetState(VBS_Triggered);
    EXPECT_TRUE(pbutton->m_waitable.m_aryidWaiting.FEmpty());
    ResumeSpliceThreadsTick();
}

TEST_F(VolumeButtonWait, AButtonOutOfTheWorldLetsTheScriptGoOnAtOnce)
{
    auto *pbutton = static_cast<CVolumeButton *>(PSpawn(kcidVolumeButtonData, 0x4c));
    pbutton->OnRemove();
    EXPECT_EQ(pbutton->m_vbs, -1);
    EXPECT_TRUE(FCallWait(pbutton));
    EXPECT_TRUE(pbutton->m_waitable.m_aryidWaiting.FEmpty());
}
