#include "ne/converse/conversestate.h"
#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/mission/task.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"
#include "ne/sound/rumblesound.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/ne/script/splicetest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int s_cMark = 0;
// What the wait native does with the running thread: makes a waitable, waits on it unless it
// is done already, and drops its own reference.
void (*s_pfnWait)() = nullptr;

void ThunkWait(void *, void *, uint32_t)
{
    s_pfnWait();
}

void ThunkMark(void *, void *, uint32_t)
{
    ++s_cMark;
}

// Never completes: a thread parked on it stays until it is aborted.
CSpliceWaitable s_waitablePark;

void ThunkPark(void *, void *, uint32_t)
{
    RunWithCurrentSpliceThread(&s_waitablePark);
}

// A thread that calls the wait native once, then the mark native, then parks.
CSpliceThread *PWaitingThread(CSpliceAsmImage *pimage, void (*pfnWait)())
{
    const SSpliceAsmThunk athunk[] = {{"wait", reinterpret_cast<const void *>(&ThunkWait)},
                                      {"mark", reinterpret_cast<const void *>(&ThunkMark)},
                                      {"park", reinterpret_cast<const void *>(&ThunkPark)}};
    splicetest::Assemble("gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &wait\n"
                         "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &mark\n"
                         "again:\n gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &park\n br yz=@again\n",
                         pimage, athunk, 3);
    s_pfnWait = pfnWait;
    return splicetest::PRun(*pimage, nullptr, 0);
}

// As natives do: a temporary reference beside the polled list's.
void WaitListed(CSpliceWaitableListed *pwait)
{
    pwait->AddRef();
    RunWithCurrentSpliceThreadIf(pwait);
    pwait->Release();
}

class SpliceWaitable : public testing::Test
{
protected:
    void SetUp() override
    {
        for (STickClock &clk : g_frameclock.m_aclk)
            clk = STickClock{1000, 1.0f / 30, 0, 1};
        s_cMark = 0;
        s_psound = new CSound;
    }
    void TearDown() override
    {
        for (CSpliceThread *pthread : m_apthread) {
            pthread->Abort();
            pthread->Release();
        }
        ReleaseSound(s_psound);
        EXPECT_EQ(CSpliceWaitablesListed(), 0);
    }
    CSpliceThread *PStart(void (*pfnWait)())
    {
        m_apimage.emplace_back(std::make_unique<CSpliceAsmImage>());
        CSpliceThread *pthread = PWaitingThread(m_apimage.back().get(), pfnWait);
        m_apthread.push_back(pthread);
        return pthread;
    }

    static inline CSound *s_psound = nullptr;
    std::vector<std::unique_ptr<CSpliceAsmImage>> m_apimage;
    std::vector<CSpliceThread *> m_apthread;
};

TEST_F(SpliceWaitable, SoundUntilEndOrPosition)
{
    const struct
    {
        const char *pszName;
        float secPosition;
    } acase[] = {{"UntilEnd", -1.0f}, {"UntilTwoAndAHalf", 2.5f}};
    for (const auto &c : acase) {
        static float s_secPosition;
        s_secPosition = c.secPosition;
        s_psound->m_fActive = true;
        s_psound->m_secPlay = 0.0f;
        s_cMark = 0;
        CSpliceThread *pthread =
            PStart([] { WaitListed(new CSpliceWaitableObject(s_psound, s_secPosition)); });
        EXPECT_EQ(pthread->m_waitKind, kSpliceWaitWaitable) << c.pszName;
        EXPECT_EQ(s_psound->m_fTrackPlayPosition, c.secPosition >= 0) << c.pszName;
        s_psound->m_secPlay = 2.4f;
        PollSpliceWaitablesTick();
        EXPECT_EQ(s_cMark, 0) << c.pszName;
        s_psound->m_secPlay = 2.5f;
        PollSpliceWaitablesTick();
        EXPECT_EQ(s_cMark, c.secPosition >= 0 ? 1 : 0) << c.pszName;
        s_psound->Stop();
        PollSpliceWaitablesTick(); // ends the wait on the sound that was not yet done
        EXPECT_EQ(s_cMark, 1) << c.pszName;
        s_psound->m_fTrackPlayPosition = false;
    }
}

TEST_F(SpliceWaitable, PollWaitsForItsClockToRun)
{
    g_conversestate.m_nWatched = 5;
    PStart([] { WaitListed(new CSpliceWaitableFlag); });
    g_conversestate.m_nWatched = -1;
    g_frameclock.m_aclk[CLOCKK_Frame].m_dt = 0.0f; // the flag kind polls on clock 2
    PollSpliceWaitablesTick();
    EXPECT_EQ(s_cMark, 0);
    g_frameclock.m_aclk[CLOCKK_Frame].m_dt = 1.0f / 30;
    PollSpliceWaitablesTick();
    EXPECT_EQ(s_cMark, 1);
}

TEST_F(SpliceWaitable, WeakTaskEndsOrDies)
{
    static CTask *s_ptask;
    for (bool fDestroy : {false, true}) {
        s_ptask = new CTask;
        s_cMark = 0;
        PStart([] { WaitListed(new CSpliceWaitableWeak(s_ptask)); });
        PollSpliceWaitablesTick();
        EXPECT_EQ(s_cMark, 0);
        if (fDestroy) {
            delete s_ptask;
        } else {
            s_ptask->m_state = ktaskstateFailed;
        }
        PollSpliceWaitablesTick();
        EXPECT_EQ(s_cMark, 1) << fDestroy;
        if (!fDestroy)
            delete s_ptask;
    }
}

TEST_F(SpliceWaitable, MultiModeOneCompletesOnFirstEndAndAbortsTheOthers)
{
    static int32_t s_aid[2];
    g_conversestate.m_nWatched = 5; // A and B stay suspended
    CSpliceThread *pthreadA = PStart([] { WaitListed(new CSpliceWaitableFlag); });
    CSpliceThread *pthreadB = PStart([] { WaitListed(new CSpliceWaitableFlag); });
    s_aid[0] = pthreadA->m_id;
    s_aid[1] = pthreadB->m_id;
    CSpliceThread *pthreadWaiter = PStart(
        [] { WaitListed(new CSpliceWaitableMulti(s_aid, 2, CSpliceWaitableMulti::kmodeAnyEnded, true)); });
    PollSpliceWaitablesTick();
    EXPECT_EQ(pthreadWaiter->m_waitKind, kSpliceWaitWaitable);
    pthreadA->Abort();
    EXPECT_EQ(pthreadB->m_runState, kSpliceRunSuspended);
    PollSpliceWaitablesTick();
    EXPECT_EQ(s_cMark, 1); // the waiter ran on
    EXPECT_EQ(pthreadB->m_runState, kSpliceRunDead);
    g_conversestate.m_nWatched = -1;
}

TEST_F(SpliceWaitable, TimerOutcomeByClockAndDueTick)
{
    const struct
    {
        const char *pszName;
        int32_t clk;
        int32_t dtickDue; // after the game clock's tick
        int32_t outcome;
    } acase[] = {
        {"DueOnClockOne", 1, 0, kSpliceOutcomeRunNow},
        {"AheadOnClockOne", 1, 10, kSpliceOutcomeClock2Runs},
        {"AheadOnClockThree", 3, 10, kSpliceOutcomeGameClockRuns},
    };
    for (const auto &c : acase) {
        static CSpliceWaitableTimer *s_ptimer;
        static int32_t s_clk, s_tickDue;
        s_clk = c.clk;
        s_tickDue = g_frameclock.m_aclk[CLOCKK_Game].m_tick + c.dtickDue;
        s_cMark = 0;
        CSpliceThread *pthread = PStart([] {
            s_ptimer = new CSpliceWaitableTimer(nullptr, s_tickDue, s_clk);
            s_ptimer->AddRef(); // the creator's reference
            RunWithCurrentSpliceThreadIf(s_ptimer);
            s_ptimer->Release();
        });
        EXPECT_EQ(s_ptimer->m_outcome, c.outcome) << c.pszName;
        for (STickClock &clk : g_frameclock.m_aclk)
            clk.m_tick += c.dtickDue;
        FireDueWorldTimers(&g_worldmgr);
        EXPECT_EQ(s_cMark, c.outcome == kSpliceOutcomeRunNow ? 1 : 0) << c.pszName;
        if (c.outcome != kSpliceOutcomeRunNow) {
            EXPECT_NE(pthread->m_waitKind, kSpliceWaitWaitable) << c.pszName;
            ResumeSpliceThreadsTick();
            EXPECT_EQ(s_cMark, 1) << c.pszName;
        }
    }
}

TEST_F(SpliceWaitable, LastWaiterLeavingCancelsTheTimer)
{
    static CSpliceWaitableTimer *s_ptimer;
    CSpliceThread *pthread = PStart([] {
        s_ptimer = new CSpliceWaitableTimer(nullptr, g_frameclock.m_aclk[CLOCKK_Game].m_tick + 100, 0);
        s_ptimer->AddRef();
        RunWithCurrentSpliceThreadIf(s_ptimer);
    });
    EXPECT_EQ(s_ptimer->cRef, 2);
    pthread->Abort(); // leaves the wait: the timer leaves its list
    EXPECT_EQ(s_ptimer->cRef, 1);
    EXPECT_EQ(s_ptimer->plist, nullptr);
    s_ptimer->Release();
}

// A plain waitable that counts its completions.
class CCountingWaitable final : public CSpliceWaitable
{
public:
    int32_t OnCompleted() override { return ++m_cCompleted; }
    int32_t m_cCompleted = 0;
};

TEST_F(SpliceWaitable, CompletionWithoutWaitersReleasesResultAndCallsSlotFour)
{
    CCountingWaitable waitable;
    CStr str("held by the result");
    const int32_t cRefBefore = str.CRef();
    waitable.SetResult(&str, kVarkString);
    EXPECT_EQ(str.CRef(), cRefBefore + 1);
    EXPECT_EQ(waitable.Complete(kSpliceOutcomeRunNow), 1);
    EXPECT_EQ(str.CRef(), cRefBefore);
    EXPECT_EQ(waitable.m_vkResult, 0);
}

TEST_F(SpliceWaitable, DestroyedWaitableDetachesItsWaiters)
{
    static CCountingWaitable *s_pwaitable;
    s_pwaitable = new CCountingWaitable;
    CSpliceThread *pthread = PStart([] { RunWithCurrentSpliceThreadIf(s_pwaitable); });
    EXPECT_EQ(s_pwaitable->m_aryidWaiting.C(), 1);
    delete s_pwaitable;
    EXPECT_EQ(pthread->m_waitKind, kSpliceWaitWaitableGone);
    EXPECT_EQ(pthread->m_pwaitable, nullptr);
}

} // namespace
