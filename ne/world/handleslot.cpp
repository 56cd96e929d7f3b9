#include "ne/world/handleslot.h"

#include "ne/world/worldmgr.h"

void CHandleSlot::Register()
{
    if (m_iSlot >= 0 || m_iList < 0 || m_iList >= kcStageList)
        return;
    CAry<CHandleSlot *> &ary = g_worldmgr.m_aapslotStage[m_iList];
    m_iSlot = ary.C();
    ary.Append(this);
}

void CHandleSlot::ReleaseSlot()
{
    if (m_iList < 0 || m_iList >= kcStageList || m_iSlot < 0)
        return;
    CAry<CHandleSlot *> &ary = g_worldmgr.m_aapslotStage[m_iList];
    if (m_iSlot < ary.C() && ary[m_iSlot] == this)
        ary[m_iSlot] = nullptr;
    m_iSlot = -1;
}
