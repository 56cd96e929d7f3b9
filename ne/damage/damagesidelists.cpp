#include "ne/damage/damagesidelists.h"

CDamageSideLists::CDamageSideLists()
{
    for (CAry<CBasic *> &ary : m_aary)
        ary.m_memk = MEMK_Object;
}

void CDamageSideLists::Clear()
{
    for (CAry<CBasic *> &ary : m_aary)
        ary.m_c = 0;
}
