#include "ne/object/wispenparams.h"

#include "ne/object/so.h"

extern const uint32_t g_cbCWispenParams = sizeof(CWispenParams);

CWispenParams::~CWispenParams()
{
    if (m_psoOwner)
        m_psoOwner->RetractWispenParams(this);
}

void CWispenParams::Reset()
{
    m_color = {0.5f, 1.0f, 0.5f, 0.5f};
    m_gStrength = 1.0f;
    m_gInternal0 = 0.0f;
    m_gA = 2.5f;
    m_gB = 1.0f;
    m_agFurther[0] = 4.0f;
    m_agFurther[1] = 1.0f;
    m_agFurther[2] = 1.0f;
    m_agFurther[3] = 2.0f;
    m_gInternal1 = 1.0f;
    m_fGlobEnable = 0;
    m_bInternal = 0;
    m_fEffectEnable = 0;
    m_nInternal = -1;
    m_nPriority = 0;
    m_keyGlob = ~uint64_t(0);
}
