#include "ne/object/so.h"

CSo *CSo::PAttachedController() const
{
    return m_physSet.m_precord ? m_physSet.m_precord->m_psoOwner : nullptr;
}

int32_t CSo::GetBodyMaterial() const
{
    constexpr int32_t kmaterialNoBody = 7;
    return m_physSet.m_pdef ? m_physSet.IBodyMaterial() : kmaterialNoBody;
}
