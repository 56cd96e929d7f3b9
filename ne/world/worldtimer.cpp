#include "ne/world/worldtimer.h"

#include "ne/core/frameclock.h"

namespace {

constexpr int32_t kclkTimerMax = 3;

// The due-now list and one list per clock (kinds 0 and 3 share the game clock's). Main thread.
SWorldTimer::SList s_listDueNow = {nullptr, nullptr};
SWorldTimer::SList s_alistClock[3] = {};
int32_t s_seqNext = 0;

int32_t TickOfClock(int32_t iList)
{
    return g_frameclock.m_aclk[iList].m_tick;
}

void Unlink(SWorldTimer *ptimer)
{
    SWorldTimer::SList *plist = ptimer->plist;
    (ptimer->pPrev ? ptimer->pPrev->pNext : plist->pHead) = ptimer->pNext;
    (ptimer->pNext ? ptimer->pNext->pPrev : plist->pTail) = ptimer->pPrev;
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

// Earlier due tick first; equal ticks keep creation order.
bool FBefore(const SWorldTimer *pa, const SWorldTimer *pb)
{
    return pa->tickDue != pb->tickDue ? pa->tickDue < pb->tickDue : pa->seq < pb->seq;
}

void FireOne(SWorldTimer *ptimer)
{
    ptimer->AddRef();
    CancelWorldTimer(ptimer);
    ptimer->Fire();
    ptimer->Release();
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
}

void InitWorldTimer(SWorldTimer *ptimer, int32_t tickDue, int32_t clk)
{
    ptimer->cRef = 1;
    ptimer->liveTag = kLiveTagWorldTimer;
    ptimer->tickDue = tickDue;
    ptimer->seq = s_seqNext++;
    if (clk < 0 || clk > kclkTimerMax)
        return;
    const int32_t iList = clk == kclkTimerMax ? 0 : clk;
    if (TickOfClock(iList) < tickDue) {
        SWorldTimer::SList *plist = &s_alistClock[iList];
        SWorldTimer *pBefore = plist->pHead;
        while (pBefore && !FBefore(ptimer, pBefore))
            pBefore = pBefore->pNext;
        InsertBefore(plist, ptimer, pBefore);
    } else {
        InsertBefore(&s_listDueNow, ptimer, nullptr);
    }
}

void CancelWorldTimer(SWorldTimer *ptimer)
{
    if (!ptimer->plist)
        return;
    ptimer->seq = -1;
    Unlink(ptimer);
    ptimer->Release();
}

void FireDueWorldTimers(CWorldManager *)
{
    // Each step re-reads the head, so a Fire may cancel or add timers; timers made due by a
    // Fire are reached by the same pass.
    while (SWorldTimer *ptimer = s_listDueNow.pHead)
        FireOne(ptimer);
    for (int32_t iList = 0; iList < kclkTimerMax; ++iList) {
        while (SWorldTimer *ptimer = s_alistClock[iList].pHead) {
            if (ptimer->tickDue > TickOfClock(iList))
                break;
            FireOne(ptimer);
        }
    }
}
