#include "ne/world/worldtimer.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/frameclock.h"
#include "ne/core/listcursor.h"
#include "ne/world/worldmgr.h"

#include <cassert>

namespace {

constexpr int32_t kclkTimerMax = 3; // kind 3 runs on the game clock's list
constexpr double kSecondsPerTick = 1.0 / 1440.0;

// Main thread: the counter, the open scopes and the running walks over every timer list.
int32_t s_seqNext = 0;
SDueTimerScope *s_pscopeHead = nullptr;
CListCursorChain s_curchain;

int32_t TickOfClock(int32_t iList)
{
    return g_frameclock.m_aclk[iList].m_tick;
}

void Unlink(SWorldTimer *ptimer)
{
    SWorldTimer::SList *plist = ptimer->plist;
    SWorldTimer **ppNextWordBefore = ptimer->pPrev ? &ptimer->pPrev->pNext : &plist->pHead;
    SWorldTimer **ppPrevWordAfter = ptimer->pNext ? &ptimer->pNext->pPrev : &plist->pTail;
    s_curchain.OnUnlink(&ptimer->pNext, ppNextWordBefore, &ptimer->pPrev, ppPrevWordAfter);
    *ppNextWordBefore = ptimer->pNext;
    *ppPrevWordAfter = ptimer->pPrev;
    ptimer->pNext = ptimer->pPrev = nullptr;
    ptimer->plist = nullptr;
}

void InsertBefore(SWorldTimer::SList *plist, SWorldTimer *ptimer, SWorldTimer *pBefore)
{
    ptimer->plist = plist;
    ptimer->pNext = pBefore;
    ptimer->pPrev = pBefore ? pBefore->pPrev : plist->pTail;
    (ptimer->pPrev ? ptimer->pPrev->pNext : plist->pHead) = ptimer;
    (pBefore ? pBefore->pPrev : plist->pTail) = ptimer;
}

void Append(SWorldTimer::SList *plist, SWorldTimer *ptimer)
{
    InsertBefore(plist, ptimer, nullptr);
}

// The due list that takes a timer due now: the active scope's, else the world's.
SWorldTimer::SList *PListDueNow()
{
    return s_pscopeHead ? &s_pscopeHead->list : &g_worldmgr.m_listTimerDue;
}

bool FFiresInPass(const SWorldTimer *ptimer, int32_t seqLast)
{
    return !ptimer->fCreatingPass || ptimer->seq <= seqLast;
}

void FireHeld(SWorldTimer *ptimer)
{
    ptimer->AddRef();
    CancelWorldTimer(ptimer);
    ptimer->Fire();
    ptimer->Release();
}

// Fires a due list from its head; timers appended meanwhile are reached by the same walk.
void FireDueList(SWorldTimer::SList *plist, int32_t seqLast)
{
    SListCursor cur;
    s_curchain.Push(&cur, &plist->pHead, false);
    while (SWorldTimer *ptimer = PCursorNext<SWorldTimer>(cur)) {
        cur.pvWord = &ptimer->pNext;
        if (FFiresInPass(ptimer, seqLast))
            FireHeld(ptimer);
    }
    s_curchain.Pop(&cur);
}

// Fires a clock list up to the first timer still ahead of the clock.
void FireClockList(SWorldTimer::SList *plist, int32_t iClock, int32_t seqLast)
{
    SListCursor cur;
    s_curchain.Push(&cur, &plist->pHead, false);
    while (SWorldTimer *ptimer = PCursorNext<SWorldTimer>(cur)) {
        if (ptimer->tickDue > TickOfClock(iClock))
            break;
        cur.pvWord = &ptimer->pNext;
        if (FFiresInPass(ptimer, seqLast))
            FireHeld(ptimer);
    }
    s_curchain.Pop(&cur);
}

void CancelList(SWorldTimer::SList *plist)
{
    SListCursor cur;
    s_curchain.Push(&cur, &plist->pHead, false);
    while (SWorldTimer *ptimer = PCursorNext<SWorldTimer>(cur)) {
        cur.pvWord = &ptimer->pNext;
        CancelWorldTimer(ptimer);
    }
    s_curchain.Pop(&cur);
}

} // namespace

void SWorldTimer::Release()
{
    if (--cRef == 0) {
        liveTag = 0;
        delete this;
    }
}

void DestroyWorldTimer(SWorldTimer *ptimer)
{
    ptimer->liveTag = 0;
    ptimer->referrers.DetachReferrers(ptimer);
}

int32_t SeqNextWorldTimer()
{
    return s_seqNext;
}

int CompareWorldTimers(const SWorldTimer *pa, const SWorldTimer *pb)
{
    const float dt = float(double(pa->tickDue) * kSecondsPerTick - double(pb->tickDue) * kSecondsPerTick);
    if (dt < 0.0f)
        return -1;
    if (dt > 0.0f)
        return 1;
    return pa->seq - pb->seq;
}

void InsertWorldTimerSorted(SWorldTimer::SList *plist, SWorldTimer *ptimer,
                            int (*pfnCompare)(const SWorldTimer *, const SWorldTimer *))
{
    // The list is sorted, so the first timer that compares after the new one is found as
    // well from the tail; new timers are mostly due after the pending ones.
    SWorldTimer *pAfter = plist->pTail;
    while (pAfter && pfnCompare(ptimer, pAfter) < 0)
        pAfter = pAfter->pPrev;
    InsertBefore(plist, ptimer, pAfter ? pAfter->pNext : plist->pHead);
}

void InitWorldTimer(SWorldTimer *ptimer, int32_t tickDue, int32_t clk)
{
    ptimer->cRef = 1;
    ptimer->liveTag = kLiveTagWorldTimer;
    ptimer->tickDue = tickDue;
    ptimer->seq = s_seqNext++;
    ptimer->pNext = ptimer->pPrev = nullptr;
    if (clk < 0 || clk > kclkTimerMax) {
        assert(!"world timer on a clock kind outside 0..3");
        qv::LogChannel("World", "InitWorldTimer: clock kind %d is not 0..3; the timer never fires\n", clk);
        Append(&g_worldmgr.m_listTimerUnscheduled, ptimer);
        return;
    }
    const int32_t iClock = clk == kclkTimerMax ? 0 : clk;
    if (TickOfClock(iClock) < tickDue)
        InsertWorldTimerSorted(&g_worldmgr.m_alistTimerClock[iClock], ptimer, CompareWorldTimers);
    else
        Append(PListDueNow(), ptimer);
}

void CancelWorldTimer(SWorldTimer *ptimer)
{
    if (!ptimer->plist)
        return;
    ptimer->seq = -1;
    Unlink(ptimer);
    ptimer->referrers.DetachReferrers(ptimer);
    ptimer->Release();
}

void FireDueWorldTimers(CWorldManager *pworld)
{
    const int32_t seqLast = s_seqNext - 1;
    FireDueList(&pworld->m_listTimerDue, seqLast);
    for (int32_t iClock = 0; iClock < kclkTimerMax; ++iClock)
        FireClockList(&pworld->m_alistTimerClock[iClock], iClock, seqLast);
}

void CWorldManager::CancelAllTimers()
{
    CancelList(&m_listTimerDue);
    for (SWorldTimer::SList &list : m_alistTimerClock)
        CancelList(&list);
    CancelList(&m_listTimerUnscheduled);
}

void SDueTimerScope::Push()
{
    cActive = 0;
    if (s_pscopeHead)
        return;
    list = {nullptr, nullptr};
    pNext = s_pscopeHead;
    s_pscopeHead = this;
    cActive = 1;
}

void SDueTimerScope::FireAll()
{
    if (!cActive)
        return;
    FireDueList(&list, s_seqNext - 1);
}

void SDueTimerScope::Pop()
{
    if (!cActive)
        return;
    s_pscopeHead = pNext;
    SWorldTimer::SList *plistTo = pNext ? &pNext->list : &g_worldmgr.m_listTimerDue;
    while (SWorldTimer *ptimer = list.pHead) {
        Unlink(ptimer);
        Append(plistTo, ptimer);
    }
    cActive = 0;
}
