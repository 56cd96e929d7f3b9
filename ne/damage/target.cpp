#include "ne/damage/target.h"

CLo *CTarget::PObject() const
{
    switch (m_targetk) {
    case TARGETK_StepHit:
    case TARGETK_StepMiss:
    case TARGETK_StepParkour:
        return m_pObject;
    default:
        return nullptr;
    }
}

CLo *CTarget::PAnchorObject() const
{
    switch (m_targetk) {
    case TARGETK_Object:
    case TARGETK_RangedHit:
    case TARGETK_RangedMiss:
        return m_pObject;
    default:
        return nullptr;
    }
}

CLo *CTarget::PInteract() const
{
    return m_targetk == TARGETK_Interact ? m_pObject : nullptr;
}

CLo *CTarget::PMeleeTargetObject() const
{
    return m_targetk == TARGETK_MeleeTargetHit || m_targetk == TARGETK_MeleeTargetMiss ? m_pObject : nullptr;
}

SVec4 CTarget::PosGet() const
{
    return m_targetk == TARGETK_Point ? m_vec : g_vecZero;
}

SVec4 CTarget::RangedOffsetGet() const
{
    return m_targetk == TARGETK_RangedHit || m_targetk == TARGETK_RangedMiss ? m_vec : g_vecZero;
}
