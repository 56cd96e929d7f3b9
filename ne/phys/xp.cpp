#include "ne/phys/xp.h"

#include "ne/environ/terrain.h"
#include "ne/phys/physset.h"
#include "ne/phys/physshape.h"

#include <algorithm>
#include <climits>
#include <cmath>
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
    // One at a time, in queue order: a listener may queue or cancel others as it hears its own.
    while (!m_fHold && !m_aquery.empty()) {
        SQueuedQuery query = std::move(m_aquery.front());
        m_aquery.erase(m_aquery.begin());
        std::vector<float> auHit(query.m_aseg.size());
        CastRayBatch(int(query.m_aseg.size()), query.m_aseg.data(), &query.m_filter, auHit.data());
        if (query.m_plistener)
            query.m_plistener->OnQueryComplete(query.m_id, int(auHit.size()), auHit.data());
    }
}

int32_t CXp::QueueQuery(int32_t querykind, int cseg, const SRaySegment *aseg, const SRaySetFilter &filter,
                        uint32_t grf, CXpQueryListener *plistener)
{
    const int32_t id = m_idQueryNext;
    m_idQueryNext = m_idQueryNext >= INT32_MAX - 2 ? 2 : m_idQueryNext + 2;
    m_aquery.push_back({id, querykind, grf, std::vector<SRaySegment>(aseg, aseg + std::max(cseg, 0)), filter, plistener});
    return id;
}

void CXp::CancelQueuedQuery(int32_t idQuery)
{
    std::erase_if(m_aquery, [&](const SQueuedQuery &query) { return query.m_id == idQuery; });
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
    m_aquery.clear();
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
            pphysset->CastRay(posTop, posBottom, nullptr, nullptr, nullptr, nullptr, nullptr, &u) &&
            u <= 1.0f)
            az[cz++] = zAbove + (zBelow - zAbove) * u;
    }
    std::sort(az, az + cz, [](float a, float b) { return a > b; });
    const int czOut = std::min(cz, czMax);
    std::copy(az, az + czOut, azHit);
    return czOut;
}

namespace {

constexpr float kzWorldBottom = -100000.0f;

// The terrain's upward normal at p from its heights one unit to either side.
SVec4 TerrainNormal(const CTerrain &terrain, const SVec4 &p, float z)
{
    auto height = [&](float dx, float dy) {
        const SVec4 q = {p.x + dx, p.y + dy, p.z, 1.0f};
        const int32_t idAt = terrain.CellIdAt(q);
        return idAt >= 0 ? terrain.SampleHeight(idAt, q, 0) : z;
    };
    const float dzdx = (height(1.0f, 0.0f) - height(-1.0f, 0.0f)) * 0.5f;
    const float dzdy = (height(0.0f, 1.0f) - height(0.0f, -1.0f)) * 0.5f;
    const float len = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0f);
    return {-dzdx / len, -dzdy / len, 1.0f / len, 0.0f};
}

} // namespace

bool CXp::CastVerticalProbe(const SVec4 &pos, const SVec4 &extents, SVec4 *ppos, const SPhysShape **ppshape,
                            SVec4 *pnormal, int32_t *pmaterial, const SPhysShapeFilter *pfilter) const
{
    const float zTop = pos.z + extents.y;
    const float zBottom = pos.z + extents.x;
    if (!(zTop > zBottom))
        return false;
    const SVec4 posTop = {pos.x, pos.y, zTop, 1.0f};
    const SVec4 posBottom = {pos.x, pos.y, zBottom, 1.0f};
    float uBest = 2.0f;
    SVec4 posBest = posTop, normalBest = {0, 0, 1, 0};
    const SPhysShape *pshapeBest = nullptr;
    int32_t materialBest = -1;
    for (const CPhysSet *pphysset : m_apphyssetQuery) {
        SVec4 posHit, plane;
        const SPhysShape *pshape = nullptr;
        int32_t index = -1;
        float u = 2.0f;
        if (!pphysset->CastRay(posTop, posBottom, pfilter, &posHit, &plane, &pshape, &index, &u) ||
            u > 1.0f || u >= uBest)
            continue;
        uBest = u;
        posBest = posHit;
        normalBest = {plane.x, plane.y, plane.z, 0.0f};
        pshapeBest = pshape;
        materialBest = GetShapeMaterial(*pshape, index, posHit);
    }
    if (g_pterrain && g_pterrain->FRootResident()) {
        const int32_t id = g_pterrain->CellIdAt(posTop);
        const float z = id >= 0 ? g_pterrain->SampleHeight(id, posTop, 0) : zBottom - 1.0f;
        const float u = (zTop - z) / (zTop - zBottom);
        if (id >= 0 && u >= 0.0f && u <= 1.0f && u < uBest) {
            uBest = u;
            posBest = {pos.x, pos.y, z, 1.0f};
            normalBest = TerrainNormal(*g_pterrain, posBest, z);
            pshapeBest = nullptr;
            materialBest = g_pterrain->GetSurfaceMaterial(id, posBest);
        }
    }
    if (uBest > 1.0f)
        return false;
    if (ppos)
        *ppos = posBest;
    if (ppshape)
        *ppshape = pshapeBest;
    if (pnormal)
        *pnormal = normalBest;
    if (pmaterial)
        *pmaterial = materialBest;
    return true;
}

bool CXp::CastVerticalProbeUnbounded(const SVec4 &pos, SVec4 *ppos) const
{
    return CastVerticalProbe(pos, {kzWorldBottom - pos.z, 0.0f, 0.0f, 0.0f}, ppos, nullptr, nullptr, nullptr,
                             nullptr);
}
