#include "ne/camera/cm.h"

#include "ne/camera/view.h"

CCm::~CCm()
{
    DetachFromView();
}

void CCm::Despawn()
{
    DetachFromView();
    CXoSolve::Despawn();
}

void CCm::AttachToView(CView *pview)
{
    DetachFromView();
    m_pview = pview;
    if (pview)
        pview->AddCameraMode(this);
}

void CCm::DetachFromView()
{
    if (!m_pview)
        return;
    CView *pview = m_pview;
    m_pview = nullptr;
    pview->RemoveCameraMode(this);
}

bool CCm::FIsActiveMode() const
{
    return m_pview && m_pview->m_pcmActive == this;
}
