#include "ne/aijob/encounterdirector.h"

#include "ne/core/frameclock.h"

namespace {

constexpr int32_t kcTodSlot = 240; // slots per day

} // namespace

CEncounterDirector g_encounterdirector;

void CEncounterDirector::UpdateTimeOfDaySlot(float t)
{
    const int32_t iSlot = int32_t(t * kcTodSlot);
    if (iSlot == m_iTodSlot)
        return;
    m_iTodSlot = iSlot;
}

void CEncounterDirector::Reset()
{
    m_idGroupLast = -1;
    m_fEncounterAlarmed = 0;
}

void CEncounterDirector::StampNow()
{
    m_tNextPlanPass = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}
