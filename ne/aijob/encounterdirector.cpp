#include "ne/aijob/encounterdirector.h"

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
