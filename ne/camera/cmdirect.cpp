#include "ne/camera/cmdirect.h"

#include "ne/camera/view.h"

void CCmDirect::Apply()
{
    if (!FIsActiveMode())
        return;
    SXform xform;
    GetMatWorld(xform);
    m_pview->SetWorldMatrix(xform);
    m_pview->SetFov(m_fov);
}
