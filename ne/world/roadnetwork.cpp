#include "ne/world/roadnetwork.h"

#include "ne/math/bounds.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <cfloat>

QM_DEFINE_OBJECT_FACTORY(CRoadNetwork)
QM_DEFINE_DATA_FACTORY(SRoadNetworkData, kcidRoadNetworkData)

namespace {

CRoadNetwork *g_proadnetworkCurrent = nullptr;

} // namespace

CRoadNetwork *PCurrentRoadNetwork()
{
    return g_proadnetworkCurrent;
}

void SRoadPoint::Reset()
{
    m_pos = m_dir = g_vecZero;
    m_dist = m_param = m_length = FLT_MAX;
    m_iRoad = -1;
    m_roadk = -1;
}

void CRoadNetwork::RefreshWorldState()
{
    CLo::RefreshWorldState();
    g_proadnetworkCurrent = this;
}

void CRoadNetwork::Despawn()
{
    CLo::Despawn();
    g_proadnetworkCurrent = nullptr;
}

const SRoadNetworkData *CRoadNetwork::PData() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidRoadNetworkData))
        return nullptr;
    return static_cast<const SRoadNetworkData *>(m_pdata);
}

bool CRoadNetwork::FFindNearestRoadPoint(const SVec4 &pos, float distMax, int32_t grfRoad, SRoadPoint *ppoint) const
{
    const SRoadNetworkData *pdata = PData();
    if (!pdata)
        return false;
    float distBest = FLT_MAX;
    SRoadPoint best;
    best.Reset();
    for (int32_t i = 0; i < pdata->m_croad; ++i) {
        const SRoadRecord &road = pdata->m_aroad[i];
        if (road.m_roadk < 0 || road.m_roadk > 31 || !(uint32_t(grfRoad) >> road.m_roadk & 1) || road.m_curve.count <= 0)
            continue;
        const SVec4 posClamped = VecMin(VecMax(pos, road.m_posMin), road.m_posMax);
        if (distMax * distMax < LengthSq(WithW(pos - posClamped, 0.0f)))
            continue;
        CCurve curve;
        curve.InitFrom(road.m_curve, nullptr);
        SVec4 posCurve, dirCurve;
        float t = 0.0f, distAlong = 0.0f;
        curve.ClosestPointCoarse(pos, nullptr, &posCurve, &dirCurve, &t, &distAlong);
        const float d = Length(WithW(pos - posCurve, 0.0f));
        if (d < distBest) {
            distBest = d;
            best.m_pos = posCurve;
            best.m_dir = dirCurve;
            best.m_dist = d;
            best.m_iRoad = i;
            best.m_param = distAlong;
            best.m_length = road.m_curve.dists ? road.m_curve.dists[road.m_curve.count - 1] : 0.0f;
            best.m_roadk = road.m_roadk;
        }
    }
    if (best.m_iRoad < 0 || distBest > distMax)
        return false;
    *ppoint = best;
    return true;
}

bool CRoadNetwork::FNearestRoadPoint(const SVec4 &pos, float distMax, int32_t grfRoad, SVec4 *pposOut,
                                     SVec4 *pdirOut, int32_t *proadkOut) const
{
    SRoadPoint point;
    point.Reset();
    if (!FFindNearestRoadPoint(pos, distMax, grfRoad, &point) || Length(WithW(pos - point.m_pos, 0.0f)) > distMax)
        return false;
    *pposOut = point.m_pos;
    if (pdirOut)
        *pdirOut = point.m_dir;
    if (proadkOut)
        *proadkOut = point.m_roadk;
    return true;
}

void CRoadNetwork::CollectRoadKeysNearSegment(const SVec4 &a, const SVec4 &b, float radius,
                                              std::vector<SVec4> *papos) const
{
    const SRoadNetworkData *pdata = PData();
    if (!pdata)
        return;
    const SVec4 vecRadius = {radius, radius, radius, 0.0f};
    const SVec4 posQueryMin = VecMin(a, b) - vecRadius, posQueryMax = VecMax(a, b) + vecRadius;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float dd = dx * dx + dy * dy;
    for (int32_t i = 0; i < pdata->m_croad; ++i) {
        const SRoadRecord &road = pdata->m_aroad[i];
        if (road.m_posMin.x > posQueryMax.x || road.m_posMax.x < posQueryMin.x || road.m_posMin.y > posQueryMax.y ||
            road.m_posMax.y < posQueryMin.y || road.m_posMin.z > posQueryMax.z || road.m_posMax.z < posQueryMin.z)
            continue;
        for (int k = 0; k < road.m_curve.count; ++k) {
            const SVec4 &posKey = road.m_curve.keys[k].pos;
            const float t = dd < 0.0001f ? 0.0f : std::clamp(((posKey.x - a.x) * dx + (posKey.y - a.y) * dy) / dd, 0.0f, 1.0f);
            const float ex = posKey.x - (a.x + t * dx), ey = posKey.y - (a.y + t * dy);
            if (ex * ex + ey * ey <= radius * radius)
                papos->push_back(WithW(posKey, 1.0f));
        }
    }
}
