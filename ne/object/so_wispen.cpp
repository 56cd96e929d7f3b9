// The wispen records and outline blocks applied to a solid object.

#include "ne/core/frameclock.h"
#include "ne/object/outlineparams.h"
#include "ne/object/so.h"
#include "ne/object/wispenparams.h"

#include <climits>

void CSo::ApplyWispenParams(CWispenParams *pwispen)
{
    if (!pwispen || pwispen->m_psoOwner || pwispen->m_pwispenNext || pwispen->m_pwispenPrev ||
        m_wispenList.m_pFirst == pwispen)
        return;
    pwispen->m_pwispenNext = m_wispenList.m_pFirst;
    (m_wispenList.m_pFirst ? m_wispenList.m_pFirst->m_pwispenPrev : m_wispenList.m_pLast) = pwispen;
    m_wispenList.m_pFirst = pwispen;
    pwispen->m_psoOwner = this;
    RefreshRenderPath();
}

void CSo::RetractWispenParams(CWispenParams *pwispen)
{
    if (!pwispen || pwispen->m_psoOwner != this)
        return;
    (pwispen->m_pwispenPrev ? pwispen->m_pwispenPrev->m_pwispenNext : m_wispenList.m_pFirst) =
        pwispen->m_pwispenNext;
    (pwispen->m_pwispenNext ? pwispen->m_pwispenNext->m_pwispenPrev : m_wispenList.m_pLast) =
        pwispen->m_pwispenPrev;
    pwispen->m_pwispenNext = pwispen->m_pwispenPrev = nullptr;
    pwispen->m_psoOwner = nullptr;
    RefreshRenderPath();
}

CWispenParams *CSo::PWispenParamsForKey(uint64_t keyGlob) const
{
    CWispenParams *pwispenBest = nullptr;
    int64_t nPriorityBest = int64_t(INT_MIN) - 1; // below every priority
    for (CWispenParams *pwispen = m_wispenList.m_pFirst; pwispen; pwispen = pwispen->m_pwispenNext) {
        const bool fCandidate = pwispen->m_keyGlob == ~uint64_t(0) || pwispen->m_keyGlob == keyGlob;
        if (fCandidate && pwispen->m_nPriority > nPriorityBest) {
            pwispenBest = pwispen;
            nPriorityBest = pwispen->m_nPriority;
        }
    }
    return pwispenBest;
}

void CSo::ApplyOutline(SOutlineBlock *pblock)
{
    if (!pblock || pblock->m_psoOwner || pblock->m_pblockNext || pblock->m_pblockPrev ||
        m_outlineList.m_pFirst == pblock)
        return;
    pblock->m_pblockNext = m_outlineList.m_pFirst;
    (m_outlineList.m_pFirst ? m_outlineList.m_pFirst->m_pblockPrev : m_outlineList.m_pLast) = pblock;
    m_outlineList.m_pFirst = pblock;
    pblock->m_psoOwner = this;
    pblock->m_tickApplied = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    RefreshRenderPath();
}

void CSo::RetractOutline(SOutlineBlock *pblock)
{
    if (!pblock || pblock->m_psoOwner != this)
        return;
    (pblock->m_pblockPrev ? pblock->m_pblockPrev->m_pblockNext : m_outlineList.m_pFirst) =
        pblock->m_pblockNext;
    (pblock->m_pblockNext ? pblock->m_pblockNext->m_pblockPrev : m_outlineList.m_pLast) =
        pblock->m_pblockPrev;
    pblock->m_pblockNext = pblock->m_pblockPrev = nullptr;
    pblock->m_psoOwner = nullptr;
    pblock->m_tickApplied = TICK_NEVER;
    RefreshRenderPath();
}

void CSo::ApplyOutlineParams(COutlineParams *poutline)
{
    if (poutline)
        ApplyOutline(&poutline->m_block);
}

void CSo::RetractOutlineParams(COutlineParams *poutline)
{
    if (poutline)
        RetractOutline(&poutline->m_block);
}

SOutlineBlock *CSo::PBestOutline() const
{
    SOutlineBlock *pblockBest = nullptr;
    int64_t nPriorityBest = int64_t(INT_MIN) - 1;
    for (SOutlineBlock *pblock = m_outlineList.m_pFirst; pblock; pblock = pblock->m_pblockNext) {
        if (pblock->m_nPriority > nPriorityBest) {
            pblockBest = pblock;
            nPriorityBest = pblock->m_nPriority;
        }
    }
    return pblockBest;
}
