// The wispen records applied to a solid object.

#include "ne/object/so.h"
#include "ne/object/wispenparams.h"

#include <climits>

void CSo::ApplyWispenParams(CWispenParams *pwispen)
{
    if (!pwispen || pwispen->m_psoOwner || pwispen->m_pwispenNext || pwispen->m_pwispenPrev ||
        m_pwispenFirst == pwispen)
        return;
    pwispen->m_pwispenNext = m_pwispenFirst;
    (m_pwispenFirst ? m_pwispenFirst->m_pwispenPrev : m_pwispenLast) = pwispen;
    m_pwispenFirst = pwispen;
    pwispen->m_psoOwner = this;
    RefreshRenderPath();
}

void CSo::RetractWispenParams(CWispenParams *pwispen)
{
    if (!pwispen || pwispen->m_psoOwner != this)
        return;
    (pwispen->m_pwispenPrev ? pwispen->m_pwispenPrev->m_pwispenNext : m_pwispenFirst) = pwispen->m_pwispenNext;
    (pwispen->m_pwispenNext ? pwispen->m_pwispenNext->m_pwispenPrev : m_pwispenLast) = pwispen->m_pwispenPrev;
    pwispen->m_pwispenNext = pwispen->m_pwispenPrev = nullptr;
    pwispen->m_psoOwner = nullptr;
    RefreshRenderPath();
}

CWispenParams *CSo::PWispenParamsForKey(uint64_t keyGlob) const
{
    CWispenParams *pwispenBest = nullptr;
    int64_t nPriorityBest = int64_t(INT_MIN) - 1; // below every priority
    for (CWispenParams *pwispen = m_pwispenFirst; pwispen; pwispen = pwispen->m_pwispenNext) {
        const bool fCandidate = pwispen->m_keyGlob == ~uint64_t(0) || pwispen->m_keyGlob == keyGlob;
        if (fCandidate && pwispen->m_nPriority > nPriorityBest) {
            pwispenBest = pwispen;
            nPriorityBest = pwispen->m_nPriority;
        }
    }
    return pwispenBest;
}
