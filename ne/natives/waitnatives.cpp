// Script thread waits on time, clocks, threads, events, sounds, conversations, signals, task paths
// and the time of day, and the tick clock values. A wait hands the calling thread to a waitable or a
// clock wait and returns at once; a condition that already holds does not suspend.

#include "ne/converse/conversation.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/environ/timeofday.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/natives/event.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The timer clocks of the three sleeps: the game, Cm and real-time tick clocks.
constexpr int32_t kclkTimerGame = 0;
constexpr int32_t kclkTimerCm = 1;
constexpr int32_t kclkTimerReal = 2;

constexpr uint64_t khashLayoutTaskPath = 0xE15A686B0D8BB339ull; // STaskGraphPath

// Waits the calling thread (none: nothing) on a new timer due at tickDue on the clock.
void WaitOnTimer(int32_t tickDue, int32_t clk)
{
    CSpliceThread *pthread = PSpliceThreadCurrent();
    if (!pthread)
        return;
    auto *ptimer = new CSpliceWaitableTimer(pthread->m_pobjSelf, tickDue, clk);
    ptimer->AddRef(); // ours, while the thread is handed over
    RunWithCurrentSpliceThread(ptimer);
    ptimer->Release();
}

// The due tick of a timed sleep: now, or now moved on by a positive dt.
int32_t TickDue(int32_t tickNow, float dt)
{
    if (!(dt > 0.0f))
        return tickNow;
    return TickFromSeconds(double(tickNow) * (1.0 / TICKS_PER_SECOND) + double(dt));
}

void SleepOn(clockk clk, int32_t clkTimer, float dt, void (CSpliceThread::*pfnNextTick)())
{
    CSpliceThread *pthread = PSpliceThreadCurrent();
    if (!pthread)
        return;
    if (dt == 0.0f || std::isnan(dt)) {
        (pthread->*pfnNextTick)();
        return;
    }
    WaitOnTimer(TickDue(g_frameclock.m_aclk[clk].m_tick, dt), clkTimer);
}

// Hands the calling thread to a listed waitable unless it is already done; drops our reference.
void WaitListed(CSpliceWaitableListed *pwait)
{
    pwait->AddRef();
    RunWithCurrentSpliceThreadIf(pwait);
    // The list's reference goes too when the condition held at once.
    if (pwait->m_aryidWaiting.C() == 0)
        pwait->Unlist();
    pwait->Release();
}

void WaitForThreadIds(const int32_t *aid, int32_t cid, uint8_t mode, bool fAbortOthers)
{
    auto *pwait = new CSpliceWaitableMulti(aid, cid, mode, fAbortOthers);
    if (pwait->FPoll()) {
        // Done already: the end still aborts the others.
        pwait->AddRef();
        pwait->Complete(kSpliceOutcomeRunNow);
        pwait->Release();
        return;
    }
    WaitListed(pwait);
}

// A waitable over the task-graph nodes named by paths, done by a count rule.
class CTaskPathWaitable final : public CSpliceWaitableListed
{
public:
    CTaskPathWaitable(int32_t subsetk, int32_t count)
        : CSpliceWaitableListed(kSpliceWaitClock2), m_subsetk(subsetk), m_count(count)
    {
    }
    bool FPoll() override;

    std::vector<std::vector<uint64_t>> m_arypath;
    int32_t m_subsetk;
    int32_t m_count;
};

// A node is done when its live instance's run state is above 1, or, with no instance, when its
// static node's state is 2.
bool FTaskPathDone(const std::vector<uint64_t> &path)
{
    const CTaskGraphMgr *pmgr = PTaskGraphMgr();
    STaskPath taskpath;
    for (uint64_t oid : path) {
        if (taskpath.m_c < kcTaskPathMax)
            taskpath.m_ahash[taskpath.m_c++] = oid;
    }
    if (const STaskInst *pinst = pmgr->PTaskInstByPath(taskpath, nullptr, 0))
        return pmgr->RunStateOf(pinst) > 1;
    const STaskNode *pnode = pmgr->PTaskNodeByPath(taskpath);
    return pnode && pnode->GetPhase(pmgr) == 2;
}

bool CTaskPathWaitable::FPoll()
{
    const int32_t n = int32_t(m_arypath.size());
    int32_t c = 0;
    for (const std::vector<uint64_t> &path : m_arypath)
        c += FTaskPathDone(path) ? 1 : 0;
    switch (m_subsetk) {
    case 0:
        return c == n; // All
    case 1:
        return c > 0; // Any
    case 2:
        return c >= m_count; // AtLeast
    case 3:
        return c <= m_count; // AtMost
    case 4:
        return c == m_count; // Exactly
    case 5:
        return n - c <= m_count; // AllSlack
    default:
        return false;
    }
}

// The signal waitable of a signal wait: the numbers, argument 0 bound to the objects, the
// result mapped to the native's type; the calling thread waits on it.
void WaitForSignals(const SListView<int32_t> &sigs, const CBasic *const *apobj, int32_t cobj,
                    splicetype typeResult)
{
    auto *pwait = new CSpliceWaitableSignal;
    pwait->AddRef();
    pwait->AddSignals(sigs.m_c, sigs.m_a);
    if (cobj > 0)
        pwait->BindSignalArgs(apobj, cobj, 0);
    pwait->MapSignalArg(typeResult, 0);
    RunWithCurrentSpliceThread(pwait);
    pwait->Release();
}

// Done when the conversation is gone or has ended (completed, stopped or ending).
class CConversationEndWaitable final : public CSpliceWaitableListed
{
public:
    explicit CConversationEndWaitable(CConversation *pcnv)
        : CSpliceWaitableListed(kSpliceWaitClock2), m_pcnv(pcnv)
    {
        if (m_pcnv)
            m_pcnv->referrers.Add(&m_pcnv);
    }
    ~CConversationEndWaitable() override
    {
        if (m_pcnv)
            m_pcnv->referrers.Remove(&m_pcnv);
    }
    bool FPoll() override { return !m_pcnv || m_pcnv->m_state >= kcnvstateCompleted; }

    CConversation *m_pcnv; // weak: registered in the conversation's back-pointer set
};

// A waitable over the time of day: done when the day number lies in [day start, day end]
// and the time lies in one of the selected day periods, or, with no periods, in the window
// [start, end) (across midnight when start > end).
class CTodWaitable final : public CSpliceWaitableListed
{
public:
    CTodWaitable(uint32_t grfPeriod, float uStart, float uEnd, int32_t cdayStart, int32_t cdayEnd)
        : CSpliceWaitableListed(kSpliceWaitClockGame), m_grfPeriod(grfPeriod), m_atWindow{uStart, uEnd},
          m_cdayStart(cdayStart), m_cdayEnd(cdayEnd)
    {
    }
    bool FPoll() override
    {
        return m_grfPeriod ? g_timeofday.FInPeriods(m_grfPeriod, m_cdayStart, m_cdayEnd)
                           : g_timeofday.FInWindow(m_atWindow, m_cdayStart, m_cdayEnd);
    }

    uint32_t m_grfPeriod; // 0: the window
    float m_atWindow[2];
    int32_t m_cdayStart, m_cdayEnd;
};

} // namespace

void NativeSleep(const CGlobalNativeCtx *, float dt)
{
    SleepOn(CLOCKK_Game, kclkTimerGame, dt, &CSpliceThread::WaitNextFrame);
}

void NativeSleepCm(const CGlobalNativeCtx *, float dt)
{
    SleepOn(CLOCKK_Unslowed, kclkTimerCm, dt, &CSpliceThread::WaitClock2Tick);
}

void NativeSleepRealTime(const CGlobalNativeCtx *, float dt)
{
    SleepOn(CLOCKK_Frame, kclkTimerReal, dt, &CSpliceThread::WaitClock3Tick);
}

void NativeSleepUntil(const CGlobalNativeCtx *, int32_t syst)
{
    WaitOnTimer(syst, kclkTimerGame);
}

void NativeSuspend(const CGlobalNativeCtx *)
{
    if (CSpliceThread *pthread = PSpliceThreadCurrent())
        pthread->Cancel();
}

void NativeWaitForThread(const CGlobalNativeCtx *, int32_t cts)
{
    WaitForThreadIds(&cts, 1, CSpliceWaitableMulti::kmodeAllEnded, false);
}

void NativeWaitForThreads(const CGlobalNativeCtx *, const SListView<int32_t> *ctslist)
{
    WaitForThreadIds(ctslist->m_a, ctslist->m_c, CSpliceWaitableMulti::kmodeAllEnded, false);
}

void NativeWaitForAnyThread(const CGlobalNativeCtx *, const SListView<int32_t> *lcts, bool fretractall)
{
    WaitForThreadIds(lcts->m_a, lcts->m_c, CSpliceWaitableMulti::kmodeAnyEnded, fretractall);
}

void NativeWaitForEvent(const CGlobalNativeCtx *, CEvent *event)
{
    // A null event has nothing to wait for.
    if (event)
        RunWithCurrentSpliceThreadIf(event);
}

void NativeWaitForCnv(const CGlobalNativeCtx *, CConversation *cnv)
{
    WaitListed(new CConversationEndWaitable(cnv));
}

void NativeWaitForSnd(const CGlobalNativeCtx *, CSound *snd)
{
    auto *pwait = new CSpliceWaitableObject(snd, -1.0f);
    WaitListed(pwait);
}

void NativeWaitForSndTime(const CGlobalNativeCtx *, CSound *snd, float tcue)
{
    auto *pwait = new CSpliceWaitableObject(snd, tcue);
    WaitListed(pwait);
}

void NativeWaitForTodInterval(const CGlobalNativeCtx *, float ghourstart, float ghourend, int32_t cdaystart,
                              int32_t cdayend)
{
    const auto fHour = [](float g) { return g >= 0.0f && g <= 24.0f; };
    if (!fHour(ghourstart) || !fHour(ghourend) || ghourstart == ghourend || cdayend < cdaystart)
        return;
    constexpr float krDayPerHour = 0.041666668f;
    auto *pwait = new CTodWaitable(0, ghourstart * krDayPerHour, ghourend * krDayPerHour, cdaystart, cdayend);
    WaitListed(pwait);
}

void NativeWaitForNamedTodPeriod(const CGlobalNativeCtx *, int32_t grftodp, int32_t cdaystart,
                                 int32_t cdayend)
{
    // All periods: the whole day.
    constexpr uint32_t kgrftodpAll = 15;
    const uint32_t grf = uint32_t(grftodp) & kgrftodpAll;
    auto *pwait = grf == kgrftodpAll ? new CTodWaitable(0, 0.0f, 1.0f, cdaystart, cdayend)
                                     : new CTodWaitable(grf, 0.0f, 0.0f, cdaystart, cdayend);
    WaitListed(pwait);
}

void NativeWaitForTasks(const CGlobalNativeCtx *, const SListView<CSpliceStruct *> *ltgp, int32_t subsetk,
                        int32_t count)
{
    auto *pwait = new CTaskPathWaitable(subsetk, count);
    const int ibPath = SLayout::GetFieldOffset(PSpliceStructDescFromHash(khashLayoutTaskPath),
                                               uint64_t(HashName("m_loidTaskPath")));
    for (int32_t i = 0; i < ltgp->m_c; ++i) {
        std::vector<uint64_t> path;
        const CSpliceStruct *pstruct = ltgp->m_a[i];
        if (pstruct && pstruct->data) {
            const CSpliceList *plist = nullptr;
            std::memcpy(&plist, static_cast<const uint8_t *>(pstruct->data) + (ibPath < 0 ? 0 : ibPath),
                        sizeof(plist));
            for (int32_t j = 0; plist && j < plist->count; ++j) {
                const uint64_t oid = static_cast<const uint64_t *>(plist->data)[j];
                if (oid != ~uint64_t(0))
                    path.push_back(oid);
            }
        }
        pwait->m_arypath.push_back(std::move(path));
    }
    WaitListed(pwait);
}

int32_t NativeWaitForSignal(const CGlobalNativeCtx *, const SListView<int32_t> *sigs, CBasic *basic)
{
    const CBasic *apobj[] = {basic};
    WaitForSignals(*sigs, apobj, basic ? 1 : 0, kSpliceResultSignalNumber);
    return -1;
}

CSignalArgsThunk *NativeWaitForSignalArgs(const CGlobalNativeCtx *, const SListView<int32_t> *sigs,
                                          const SListView<CBasic *> *lbasic)
{
    WaitForSignals(*sigs, lbasic->m_a, lbasic->m_c, kSpliceResultSignalArgs);
    return nullptr;
}

void NativeSyst(const CGlobalNativeCtx *, int32_t *presult)
{
    *presult = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

void NativeSystCm(const CGlobalNativeCtx *, int32_t *presult)
{
    *presult = g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick;
}

void NativeSystMin(const CGlobalNativeCtx *, int32_t *presult)
{
    *presult = INT32_MIN;
}

void NativeSystMax(const CGlobalNativeCtx *, int32_t *presult)
{
    *presult = INT32_MAX;
}

void NativeSystInvalid(const CGlobalNativeCtx *, int32_t *presult)
{
    *presult = TICK_NEVER;
}

void NativeSystFromT(const CGlobalNativeCtx *, int32_t *presult, float t)
{
    *presult = TickFromSeconds(double(t));
}

float NativeTFromSyst(const CGlobalNativeCtx *, int32_t syst)
{
    return float(double(syst) * (1.0 / TICKS_PER_SECOND));
}
