#include "ne/phys/xp.h"

#include "ne/phys/physset.h"

#include <algorithm>

void CXp::SetQueryHold(bool fHold)
{
    const uint8_t fHoldNew = fHold ? 1 : 0;
    if (fHoldNew == m_fHold)
        return;
    m_fHold = fHoldNew;
    // Held bundles start here once bundles can be queued.
}

void CXp::RefitTree()
{
    ProcessQueuedBundles();
    // No shape set is registered in the tree yet, so nothing has changed.
}

void CXp::ProcessQueuedBundles()
{
    // No bundle can be queued yet, so none waits for delivery.
}

void CXp::AddQuerySet(const CPhysSet *pphysset)
{
    if (!pphysset ||
        std::find(m_apphyssetQuery.begin(), m_apphyssetQuery.end(), pphysset) != m_apphyssetQuery.end())
        return;
    m_apphyssetQuery.push_back(pphysset);
}

void CXp::RemoveQuerySet(const CPhysSet *pphysset)
{
    auto it = std::find(m_apphyssetQuery.begin(), m_apphyssetQuery.end(), pphysset);
    if (it != m_apphyssetQuery.end())
        m_apphyssetQuery.erase(it);
}

void CXp::CastRayBatch(int cseg, const SRaySegment *aseg, const SRaySetFilter *pfilter, float *auHit) const
{
    constexpr float kuNone = 2.0f;
    for (int i = 0; i < cseg; ++i) {
        auHit[i] = kuNone;
        for (const CPhysSet *pphysset : m_apphyssetQuery) {
            if (pfilter && pfilter->pfn && !pfilter->pfn(pfilter->pvContext, pphysset))
                continue;
            float u = kuNone;
            if (pphysset->CastRay(aseg[i].posStart, aseg[i].posEnd, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &u) &&
                u > 0.0f && u < auHit[i])
                auHit[i] = u;
        }
    }
}
