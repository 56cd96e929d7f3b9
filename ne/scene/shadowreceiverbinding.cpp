#include "ne/scene/shadowreceiverbinding.h"

void SShadowReceiverBinding::InitStencilStateDefaults()
{
    m_pfx = nullptr;
    m_grf = 0;
}

void SShadowReceiverBinding::Resolve(const CFx *pfx)
{
    m_pfx = pfx;
}
