#include "ne/render/drawhook.h"

CDrawHookAry g_apDrawHookModel{MEMK_Ary};
CDrawHookAry g_apDrawHookModelAlt{MEMK_Ary};
CDrawHookAry g_apDrawHookParts{MEMK_Ary};

void CDrawHook::Register(CDrawHookAry *pary)
{
    if (m_index >= 0)
        return;
    m_index = pary->C();
    m_pary = pary;
    pary->Append(this);
}

void CDrawHook::Unregister()
{
    if (m_index >= 0 && m_pary && m_index < m_pary->C() && (*m_pary)[m_index] == this)
        (*m_pary)[m_index] = nullptr;
    m_index = -1;
    m_pary = nullptr;
}
