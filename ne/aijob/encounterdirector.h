#pragma once

#include <cstdint>

// The director of the world's encounters. So far only what the time of day tells it. One
// global object; main thread.
class CEncounterDirector
{
public:
    // The time of day in slots of 1/240 of a day; nothing happens while the slot is unchanged.
    void UpdateTimeOfDaySlot(float t);
    // The day period changed from todpOld; no encounter depends on periods yet.
    void OnDayPeriodChanged(int32_t todpOld) { m_todpLast = todpOld; }
    // The frame's pass after the first frame-stage list.
    void Update() { ++m_cUpdate; }

    int32_t m_mode = 0;      // 1: the time of day leaves the encounters alone
    int32_t m_iTodSlot = -1; // the last slot told, -1 before the first
    int32_t m_todpLast = -1; // the period left at the last change
    int32_t m_cUpdate = 0;   // frames updated
};

extern CEncounterDirector g_encounterdirector;
