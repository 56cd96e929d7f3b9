#include "ne/core/frameclock.h"
#include "ne/core/walklist.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"

#include <cmath>

namespace {

// A thread resumed in the walk that waits again on a condition that still holds meets the
// walk again; compiled code does not loop on that, so resumptions of one thread per tick are
// bounded and the rest wait for the next tick.
constexpr uint32_t kcResumeOfThreadPerTickMax = 16;

// The suspended list, in the order threads entered it, and the walk's position, which an
// unlink of the thread it names moves on. Main thread.
TWalkList<CSpliceThread, &CSpliceThread::m_pNextSuspended, &CSpliceThread::m_pPrevSuspended> s_listSuspended;
uint32_t s_nResumeTick = 0;

void SuspendedAppend(CSpliceThread *pthread)
{
    s_listSuspended.Append(pthread);
}

void SuspendedUnlink(CSpliceThread *pthread)
{
    s_listSuspended.Unlink(pthread);
}

bool FKindInList(uint8_t kind)
{
    return kind >= kSpliceWaitGameClockRuns && kind <= kSpliceWaitClock3Tick;
}

const STickClock &Clock(clockk clk)
{
    return g_frameclock.m_aclk[clk];
}

// The tick count plus 1.5, truncated toward zero and clamped to the int range.
int32_t TickAfter(int32_t tick)
{
    const double d = std::trunc(double(tick) + 1.500000024214387);
    return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int32_t(d);
}

bool FWaitOver(const CSpliceThread *pthread)
{
    switch (pthread->m_waitKind) {
    case kSpliceWaitGameClockRuns:
        return Clock(CLOCKK_Game).m_dt > 0;
    case kSpliceWaitClock2Runs:
        return Clock(CLOCKK_Unslowed).m_dt > 0;
    case kSpliceWaitNextTick:
        return true;
    case kSpliceWaitGameTick:
        return Clock(CLOCKK_Game).m_tick >= pthread->m_tickWake;
    case kSpliceWaitClock2Tick:
        return Clock(CLOCKK_Unslowed).m_tick >= pthread->m_tickWake;
    case kSpliceWaitClock3Tick:
        return Clock(CLOCKK_Frame).m_tick >= pthread->m_tickWake;
    default:
        return false;
    }
}

} // namespace

uint8_t CSpliceThread::SetWaitKind(uint8_t kind, CSpliceWaitable *pwaitable)
{
    if (kind == m_waitKind)
        return m_runState;
    if (m_waitKind == kSpliceWaitWaitable) {
        // A completing waitable has already emptied its list.
        if (m_pwaitable && !m_pwaitable->m_fCompleting)
            m_pwaitable->RemoveWaiter(this);
        m_pwaitable = nullptr;
        m_pvDelivery = nullptr;
        m_vkDelivery = 0;
    } else if (FKindInList(m_waitKind)) {
        SuspendedUnlink(this);
    }
    m_waitKind = kind;
    m_fKeepRunning = kind == kSpliceWaitNone &&
                     (m_endMode == kSpliceEndNone || (m_fNested && m_endMode != kSpliceEndAbortFinished));
    if (kind == kSpliceWaitWaitable) {
        m_pwaitable = pwaitable;
        if (pwaitable)
            pwaitable->AddWaiter(this);
    } else if (FKindInList(kind))
        SuspendedAppend(this);
    if (m_runState == kSpliceRunNew) {
        SetRunState(kSpliceRunSuspended);
        return 0;
    }
    if (m_runState == kSpliceRunSuspended && kind == kSpliceWaitNone && m_endMode == kSpliceEndNone) {
        SetRunState(kSpliceRunRunning);
        return 0;
    }
    return m_runState;
}

void CSpliceThread::Cancel()
{
    if (m_runState < kSpliceRunEnding)
        SetWaitKind(kSpliceWaitCancelled);
}

void CSpliceThread::WaitNextFrame()
{
    const int32_t tick = Clock(CLOCKK_Game).m_tick;
    m_tickWake = tick == INT32_MAX ? tick : tick + 1;
    SetWaitKind(kSpliceWaitGameTick);
}

void CSpliceThread::WaitClock2Tick()
{
    m_tickWake = TickAfter(Clock(CLOCKK_Unslowed).m_tick);
    SetWaitKind(kSpliceWaitClock2Tick);
}

void CSpliceThread::WaitClock3Tick()
{
    m_tickWake = TickAfter(Clock(CLOCKK_Frame).m_tick);
    SetWaitKind(kSpliceWaitClock3Tick);
}

void ResumeSpliceThreadsTick()
{
    // An odd tick number marks a walk in progress (a walk never nests: threads it resumes
    // run their own code, not the frame).
    s_nResumeTick += 2;
    s_nResumeTick |= 1;
    const uint32_t nTick = s_nResumeTick;
    s_listSuspended.Walk([nTick](CSpliceThread *pthread) {
        if (!FWaitOver(pthread))
            return;
        if (pthread->m_nResumeTick != nTick) {
            pthread->m_nResumeTick = nTick;
            pthread->m_cResumeTick = 0;
        }
        if (++pthread->m_cResumeTick > kcResumeOfThreadPerTickMax)
            return;
        pthread->Resume();
    });
    s_nResumeTick &= ~1u;
}
