#include "ne/nav/systemicbinding.h"

#include "ne/math/xform.h"
#include "ne/object/so.h"
#include "ne/world/systemicmgr.h"

#include <cmath>

namespace {

CSystemicBinding *g_pbindingFirst = nullptr;

} // namespace

CSystemicBinding *CSystemicBinding::PFirst()
{
    return g_pbindingFirst;
}

void CSystemicBinding::Present()
{
    CSoComponentOf::Present();
    Register();
}

void CSystemicBinding::Gone()
{
    Unregister();
    CSoComponentOf::Gone();
}

void CSystemicBinding::Release()
{
    Unregister();
    CSoComponentOf::Release();
}

void CSystemicBinding::Register()
{
    if (m_fRegistered || !m_pso)
        return;
    m_fRegistered = true;
    // Appended: the list keeps the order in which sites arrived.
    CSystemicBinding **ppnext = &g_pbindingFirst;
    CSystemicBinding *pprev = nullptr;
    while (*ppnext) {
        pprev = *ppnext;
        ppnext = &(*ppnext)->m_pbindingNext;
    }
    *ppnext = this;
    m_pbindingPrev = pprev;
    m_pbindingNext = nullptr;
    if (CSystemicManager *pmgr = PActiveSystemicManager())
        pmgr->QueueSiteVisit(this);
}

void CSystemicBinding::Unregister()
{
    if (!m_fRegistered)
        return;
    if (CSystemicManager *pmgr = PActiveSystemicManager())
        pmgr->ForgetSiteVisit(m_pso);
    (m_pbindingPrev ? m_pbindingPrev->m_pbindingNext : g_pbindingFirst) = m_pbindingNext;
    if (m_pbindingNext)
        m_pbindingNext->m_pbindingPrev = m_pbindingPrev;
    m_pbindingNext = m_pbindingPrev = nullptr;
    m_fRegistered = false;
}

void CSystemicBinding::GetOwnerMatrix(SXform &out) const
{
    if (m_pso)
        m_pso->GetMatWorld(out);
    else
        out = g_xformIdentity;
}

void CSystemicBinding::GetWorldBox(SVec4 *pposMin, SVec4 *pposMax) const
{
    SXform mat;
    GetOwnerMatrix(mat);
    const SVec4 centre = WithW((m_pdef->m_posMin + m_pdef->m_posMax) * 0.5f, 1.0f);
    const SVec4 half = (m_pdef->m_posMax - m_pdef->m_posMin) * 0.5f;
    const SVec4 centreWorld = SXform::TransformPoint(centre, mat);
    SVec4 extent = {};
    for (int axis = 0; axis < 3; ++axis) {
        const float h = (&half.x)[axis];
        extent = extent + VecAbs(mat.row[axis]) * std::fabs(h);
    }
    extent = WithW(extent, 0.0f);
    *pposMin = WithW(centreWorld - extent, 1.0f);
    *pposMax = WithW(centreWorld + extent, 1.0f);
}

SVec4 CSystemicBinding::GetSlotWorldPos(const SSystemicSpawnPoint &spawnpoint) const
{
    SXform mat;
    GetOwnerMatrix(mat);
    return SXform::TransformPoint(SVec4{spawnpoint.m_x, spawnpoint.m_y, spawnpoint.m_z, 1.0f}, mat);
}
