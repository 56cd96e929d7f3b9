#include "ne/camera/cmfollow.h"

#include "ne/camera/view.h"
#include "ne/core/ptrset.h"

CCmFollow::~CCmFollow()
{
    SetTrackedRef(&m_ploFollow, nullptr);
}

void CCmFollow::Activate()
{
    RegisterListener();
    SetTrackedRef(&m_ploFollow, nullptr);
}

void CCmFollow::Deactivate(CCm *)
{
    UnregisterListener();
    SetTrackedRef(&m_ploFollow, nullptr);
}

void CCmFollow::SetTarget(CLo *plo)
{
    SetTrackedRef(&m_ploFollow, plo);
    const CXo *pxo = PXo(plo);
    if (pxo && m_pview)
        CXo::TransformMatrixBetween(m_xformOffset, nullptr, pxo, m_pview->m_xformWorld);
}

void CCmFollow::Apply()
{
    const CXo *pxo = PXo(static_cast<CLo *>(m_ploFollow));
    if (!FIsActiveMode() || !pxo)
        return;
    SXform xform;
    CXo::TransformMatrixBetween(xform, pxo, nullptr, m_xformOffset);
    m_pview->SetWorldMatrix(xform);
}
