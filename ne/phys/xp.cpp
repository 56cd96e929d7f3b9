#include "ne/phys/xp.h"

#include "ne/environ/terrain.h"
#include "ne/phys/physset.h"

#include <algorithm>
#include <iterator>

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

void CXp::RunStepPass(uint32_t)
{
    // No body steps in the query world yet; the shape sets move with their objects.
}

void CXp::SolveIslands(uint32_t)
{
    // No contact island can form before bodies step here.
}

void CXp::Reset()
{
    m_fHold = 0;
    m_apphyssetQuery.clear();
}

int CXp::CastVerticalProbe(const SVec4 &pos, float zBelow, float zAbove, float *azHit, int czMax) const
{
    float az[64];
    int cz = 0;
    const SVec4 posTop = {pos.x, pos.y, zAbove, 1.0f};
    if (g_pterrain && g_pterrain->FRootResident()) {
        const int32_t id = g_pterrain->CellIdAt(posTop);
        const float z = id >= 0 ? g_pterrain->SampleHeight(id, posTop, 0) : zBelow - 1.0f;
        if (id >= 0 && z >= zBelow && z <= zAbove)
            az[cz++] = z;
    }
    const SVec4 posBottom = {pos.x, pos.y, zBelow, 1.0f};
    for (const CPhysSet *pphysset : m_apphyssetQuery) {
        float u = 2.0f;
        if (cz < int(std::size(az)) &&
            pphysset->CastRay(posTop, posBottom, nullptr, nullptr, nullptr, nullptr, nullptr, &u) && u <= 1.0f)
            az[cz++] = zAbove + (zBelow - zAbove) * u;
    }
    std::sort(az, az + cz, [](float a, float b) { return a > b; });
    const int czOut = std::min(cz, czMax);
    std::copy(az, az + czOut, azHit);
    return czOut;
}
