#include "ne/script/splicewaitable.h"

#include "ne/core/frameclock.h"
#include "ne/core/scratchary.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/splicethread.h"

#include <cstring>

CSpliceWaitable::~CSpliceWaitable()
{
    // The list as it was when the teardown began: detaching threads leave it alone.
    m_fCompleting = 1;
    const int32_t cid = m_aryidWaiting.C();
    for (int32_t i = 0; i < cid && i < m_aryidWaiting.C(); ++i) {
        if (CSpliceThread *pthread = PSpliceThreadFromId(m_aryidWaiting[i]))
            pthread->DetachFromWaitable();
    }
    ClearResult();
    m_aryidWaiting.Free();
}

bool CSpliceWaitable::WaitOn(CSpliceThread *pthread)
{
    if (pthread)
        pthread->WaitOn(this);
    return false;
}

void CSpliceWaitable::AddWaiter(CSpliceThread *pthread)
{
    m_aryidWaiting.Append(pthread->m_id);
}

void CSpliceWaitable::RemoveWaiter(CSpliceThread *pthread)
{
    for (int32_t i = 0; i < m_aryidWaiting.C(); ++i) {
        if (m_aryidWaiting[i] != pthread->m_id)
            continue;
        m_aryidWaiting.RemoveAt(i);
        if (m_aryidWaiting.C() == 0)
            OnLastWaiterLeft();
        return;
    }
}

void CSpliceWaitable::SetResult(const void *pv, vark vk)
{
    ClearResult();
    const int cb = VarkSize(vk);
    if (cb <= 0 || cb > int(sizeof(m_abResult)))
        return;
    std::memcpy(m_abResult, pv, size_t(cb));
    m_vkResult = vk;
    if (FVarkIsRef(vk))
        ScriptValue::Retain(m_abResult, vk);
}

void CSpliceWaitable::ClearResult()
{
    if (m_vkResult && FVarkIsRef(m_vkResult))
        ScriptValue::Release(m_abResult, m_vkResult);
    m_vkResult = 0;
}

int32_t CSpliceWaitable::Complete(int32_t outcome)
{
    if (m_aryidWaiting.C() > 0) {
        m_fCompleting = 1;
        CAllocStackFrame frame;
        CScratchAry<CSpliceThread *> arythread(m_aryidWaiting.C());
        for (int32_t id : m_aryidWaiting) {
            if (CSpliceThread *pthread = PSpliceThreadFromId(id)) {
                pthread->AddRef();
                arythread.Append(pthread);
            }
        }
        m_aryidWaiting.Free();
        for (CSpliceThread *pthread : arythread) {
            if (pthread->FHasDeliverySlot())
                pthread->DeliverResult(m_abResult, m_vkResult);
            switch (outcome) {
            case kSpliceOutcomeRunNow:
                pthread->Resume();
                break;
            case kSpliceOutcomeGameClockRuns:
                pthread->WaitGameClockRuns();
                break;
            case kSpliceOutcomeClock2Runs:
                pthread->WaitClock2Runs();
                break;
            default:
                pthread->WaitNextTick();
                break;
            }
        }
        for (CSpliceThread *pthread : arythread)
            pthread->Release();
        m_fCompleting = 0;
    }
    ClearResult();
    return OnCompleted();
}

bool RunWithCurrentSpliceThread(CSpliceWaitable *pwaitable)
{
    if (!pwaitable)
        return false;
    CSpliceThread *pthread = PSpliceThreadCurrent();
    if (!pthread)
        return pwaitable->WaitOn(nullptr);
    pthread->AddRef();
    const bool f = pwaitable->WaitOn(pthread);
    pthread->Release();
    return f;
}

bool RunWithCurrentSpliceThreadIf(CSpliceWaitable *pwaitable)
{
    if (pwaitable->FPoll())
        return true;
    return RunWithCurrentSpliceThread(pwaitable);
}

// The timer kind.

namespace {

constexpr int32_t kclkGame = 0;
constexpr int32_t s_aoutcomeOfClock[] = {kSpliceOutcomeGameClockRuns, kSpliceOutcomeClock2Runs,
                                         kSpliceOutcomeNextTick, kSpliceOutcomeGameClockRuns};

} // namespace

CSpliceWaitableTimer::CSpliceWaitableTimer(void *pvData, int32_t tickDue, int32_t clk) : m_pvData(pvData)
{
    InitWorldTimer(this, tickDue, clk);
    if (tickDue <= g_frameclock.m_aclk[kclkGame].m_tick)
        m_outcome = kSpliceOutcomeRunNow;
    else
        m_outcome = clk >= 0 && clk <= 3 ? s_aoutcomeOfClock[clk] : kSpliceOutcomeGameClockRuns;
}
