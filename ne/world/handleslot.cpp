#include "ne/world/handleslot.h"

#include "ne/world/worldmgr.h"

#include <cassert>

void CHandleSlot::Register()
{
    // A client made for no list (-1) never joins one; any other index outside 0..13 is a fault.
    assert(m_iList >= -1 && m_iList < kcStageList);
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
