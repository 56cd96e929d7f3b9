#include "ne/phys/physset.h"

#include "ne/math/physhit.h"
#include "ne/phys/physshape.h"
#include "ne/world/worldmgr.h"

#include <cstring>

namespace {

// Where a collision definition keeps its body material id.
constexpr size_t kcbPhysSetDefBodyMaterial = 160;

} // namespace

namespace {

// Fraction reported when no shape is hit.
constexpr float kflMiss = 2.0f;

} // namespace

void CPhysSet::GetBounds(SAabb &out) const
{
    SAabb box = g_aabbEmpty;
    for (int i = 0; i < m_cShape; ++i) {
        if (m_ashape[i].fDisabled)
            continue;
        SAabb boxShape;
        m_ashape[i].GetWorldBox(boxShape);
        SAabb::Union(box, boxShape, box);
    }
    out = box;
}

void CPhysSet::GetBoxUnderMatrix(const SXform &f, SAabb &out) const
{
    SAabb box = g_aabbEmpty;
    for (int i = 0; i < m_cShape; ++i) {
        if (m_ashape[i].fDisabled)
            continue;
        SAabb boxShape;
        m_ashape[i].GetBoxUnderMatrix(f, boxShape);
        SAabb::Union(box, boxShape, box);
    }
    out = box;
}

bool CPhysSet::CastRay(const SVec4 &start, const SVec4 &end, const SPhysShapeFilter *pfilter, SVec4 *ppos,
                       SVec4 *pplane, const SPhysShape **ppshape, int32_t *pindex, float *pu) const
{
    float uBest = kflMiss;
    SVec4 planeBest = g_vecZero;
    const SPhysShape *pshapeBest = nullptr;
    int32_t indexBest = -1;
    for (int i = 0; i < m_cShape; ++i) {
        const SPhysShape &shape = m_ashape[i];
        if (!shape.fActive)
            continue;
        if (pfilter && pfilter->pfn && !pfilter->pfn(pfilter->pvContext, &shape))
            continue;
        // The local segment against the local box first: most shapes end here.
        SXform m, mInverse;
        shape.GetWorldMatrix(m);
        SXform::Inverse(mInverse, m);
        const SVec4 s = SXform::TransformPoint(start, mInverse);
        const SVec4 e = SXform::TransformPoint(end, mInverse);
        if (!SAabb::FIntersectsSegment(shape.pdata->LocalBox(), s, e, nullptr))
            continue;
        SPhysHit hit;
        if (shape.pdata->CastSegment(m, start, end, 1, &hit) > 0 && hit.uEntry < uBest) {
            uBest = hit.uEntry;
            planeBest = hit.planeEntry;
            pshapeBest = &shape;
            indexBest = hit.iEntry;
        }
    }
    if (ppos)
        *ppos = WithW(start + (end - start) * uBest, 1.0f);
    if (pplane)
        *pplane = planeBest;
    if (ppshape)
        *ppshape = pshapeBest;
    if (pindex)
        *pindex = indexBest;
    if (pu)
        *pu = uBest;
    return uBest < 1.5f;
}

void CPhysSet::Init(const SPhysSetDef *pdef, CSo *pso, const SSpawnArgs *pargs)
{
    (void)pargs;
    m_pdef = pdef;
    m_psoOwner = pso;
}

int32_t CPhysSet::IBodyMaterial() const
{
    if (!m_pdef)
        return 0;
    int32_t iMaterial;
    std::memcpy(&iMaterial, reinterpret_cast<const uint8_t *>(m_pdef) + kcbPhysSetDefBodyMaterial, sizeof(iMaterial));
    return iMaterial >= 0 && iMaterial < 8 ? iMaterial : 0;
}

void CPhysSet::SetShapesEnabled(int iBegin, int iEnd, bool fEnable)
{
    for (int i = iBegin < 0 ? 0 : iBegin; i < iEnd && i < m_cShape; ++i)
        m_ashape[i].fDisabled = fEnable ? 0 : 1;
}

void CPhysSet::AddToWorld()
{
    // Listed even when already marked in: a query-world reset forgets every set it had.
    m_fInWorld = true;
    g_worldmgr.m_xp.AddQuerySet(this);
}

void CPhysSet::RemoveFromWorld()
{
    if (!m_fInWorld)
        return;
    m_fInWorld = false;
    g_worldmgr.m_xp.RemoveQuerySet(this);
}

void CPhysSet::Release()
{
    // A despawned object's shapes must never be met by a query again.
    RemoveFromWorld();
    m_precord = nullptr;
    m_pdef = nullptr;
    m_psoOwner = nullptr;
}
