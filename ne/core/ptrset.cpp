#include "ne/core/ptrset.h"

#include "ne/core/ary.h"
#include "ne/core/slotheap.h"
#include "ne/core/staticorder.h"

#include <cstring>

namespace {

constexpr int kcPageInitial = 1024;
constexpr int kcPageGrow = 1024;

bool FIsWatcher(const void *pv)
{
    return (reinterpret_cast<uintptr_t>(pv) & CPtrSet::kgrfWatcher) != 0;
}

} // namespace

namespace {

SSlotHeapNeverDestroyed s_heapPage = {MEMK_SlotHeap,    kcPageInitial,           kcPageGrow,
                                      "CPtrSet::SPage", alignof(CPtrSet::SPage), sizeof(CPtrSet::SPage),
                                      nullptr};
const SSlotHeapBuildEarly s_buildpage QM_INIT_EARLY(&s_heapPage);

} // namespace

CSlotHeap *CPtrSet::PSlotHeapPage()
{
    return s_heapPage.P();
}

void CPtrSet::Add(void *pv)
{
    if (!pv)
        return;
    if (!m_pvFirst) {
        m_pvFirst = pv;
        return;
    }
    if (m_pPage && m_pPage->cEntry < kcEntryPage) {
        m_pPage->apv[m_pPage->cEntry++] = pv;
        return;
    }
    void *pvSlot = PSlotHeapPage()->PvAlloc();
    if (!pvSlot)
        FatalOutOfMemory(sizeof(SPage), "CPtrSet::SPage");
    std::memset(pvSlot, 0, sizeof(SPage));
    SPage *pPage = static_cast<SPage *>(pvSlot);
    pPage->cEntry = 1;
    pPage->apv[0] = pv;
    pPage->pNext = m_pPage;
    m_pPage = pPage;
}

void CPtrSet::FreePage(SPage **ppPage)
{
    SPage *pPage = *ppPage;
    *ppPage = pPage->pNext;
    PSlotHeapPage()->Free(pPage);
}

void CPtrSet::RemoveAt(SPage **ppPage, int i)
{
    SPage *pPage = *ppPage;
    int iLast = --pPage->cEntry;
    pPage->apv[i] = pPage->apv[iLast];
    pPage->apv[iLast] = nullptr;
    if (pPage->cEntry == 0)
        FreePage(ppPage);
}

void CPtrSet::Remove(void *pv)
{
    if (m_pvFirst == pv) {
        m_pvFirst = nullptr;
        return;
    }
    for (SPage **ppPage = &m_pPage; *ppPage; ppPage = &(*ppPage)->pNext) {
        for (int i = (*ppPage)->cEntry - 1; i >= 0; --i) {
            if ((*ppPage)->apv[i] == pv) {
                RemoveAt(ppPage, i);
                return;
            }
        }
    }
}

bool CPtrSet::Replace(void *pvOld, void *pvNew)
{
    if (pvOld && m_pvFirst == pvOld) {
        m_pvFirst = pvNew;
        return true;
    }
    for (SPage *pPage = m_pPage; pPage; pPage = pPage->pNext) {
        for (int i = pPage->cEntry - 1; i >= 0; --i) {
            if (pPage->apv[i] == pvOld) {
                pPage->apv[i] = pvNew;
                return true;
            }
        }
    }
    return false;
}

void CPtrSet::Clear()
{
    m_pvFirst = nullptr;
    while (m_pPage)
        FreePage(&m_pPage);
}

void CPtrSet::DetachReferrers(void *pvTarget)
{
    // Entries are taken one at a time from the inline place, then from the
    // end of the head page, because a watcher's notice changes the set.
    for (;;) {
        bool fInline = m_pvFirst != nullptr;
        if (!fInline && !m_pPage)
            break;
        SPage *pPage = m_pPage;
        int iLast = fInline ? 0 : pPage->cEntry - 1;
        void *pv = fInline ? m_pvFirst : pPage->apv[iLast];
        if (FIsWatcher(pv)) {
            uintptr_t uWatcher = reinterpret_cast<uintptr_t>(pv) & ~kgrfWatcher;
            reinterpret_cast<IPtrSetWatcher *>(uWatcher)->OnTargetGone(pvTarget);
            // A watcher that failed to take its entry out must not hang the
            // loop: drop the entry when it still sits where it was.
            bool fStill = fInline ? m_pvFirst == pv
                                  : m_pPage == pPage && pPage->cEntry == iLast + 1 && pPage->apv[iLast] == pv;
            if (!fStill)
                continue;
        } else {
            *static_cast<void **>(pv) = nullptr;
        }
        if (fInline)
            m_pvFirst = nullptr;
        else
            RemoveAt(&m_pPage, iLast);
    }
    Clear();
}

bool CPtrSet::FContains(const void *pv) const
{
    if (!pv)
        return false;
    if (m_pvFirst == pv)
        return true;
    for (const SPage *pPage = m_pPage; pPage; pPage = pPage->pNext) {
        for (int i = 0; i < pPage->cEntry; ++i) {
            if (pPage->apv[i] == pv)
                return true;
        }
    }
    return false;
}

int CPtrSet::CEntry() const
{
    int c = m_pvFirst ? 1 : 0;
    for (const SPage *pPage = m_pPage; pPage; pPage = pPage->pNext)
        c += pPage->cEntry;
    return c;
}

constinit STrackedRefLinks g_trackedreflinks = {};

CPtrSet &ReferrersOf(CBasic *pbasic)
{
    return *g_trackedreflinks.pfnReferrers(pbasic);
}

void SetTrackedRef(CBasic **ppbasic, CBasic *pbasic)
{
    if (*ppbasic == pbasic)
        return;
    if (*ppbasic)
        ReferrersOf(*ppbasic).Remove(ppbasic);
    *ppbasic = pbasic;
    if (pbasic)
        ReferrersOf(pbasic).Add(ppbasic);
}
