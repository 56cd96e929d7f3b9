#include "ne/scene/lightingbinding.h"

void SLightingBinding::Resolve(const CFx *pfx)
{
    m_pfx = pfx;
}
