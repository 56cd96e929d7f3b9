#pragma once

#include <cstdint>

// The director of the world's encounters. So far what the time of day tells it and its job-plan
// pass timing. One global object; main thread.
class CEncounterDirector
{
public:
    // The time of day in slots of 1/240 of a day; nothing happens while the slot is unchanged.
    void UpdateTimeOfDaySlot(float t);
    // The day period changed from todpOld; no encounter depends on periods yet.
    void OnDayPeriodChanged(int32_t todpOld) { m_todpLast = todpOld; }
    // The frame's pass after the first frame-stage list.
    void Update() { ++m_cUpdate; }
    // World unload: group ids start again and the alarm ends.
    void Reset();
    // World reset: the next update runs a job-plan pass, without working off a backlog.
    void StampNow();

    int32_t m_mode = 0;               // 1: the time of day leaves the encounters alone
    int32_t m_iTodSlot = -1;          // the last slot told, -1 before the first
    int32_t m_todpLast = -1;          // the period left at the last change
    int32_t m_cUpdate = 0;            // frames updated
    int32_t m_tNextPlanPass = -14400; // game tick of the next job-plan pass; never set: -14400
    int32_t m_idGroupLast = -1;       // the last role-group id given out
    uint8_t m_fEncounterAlarmed = 0;
};

extern CEncounterDirector g_encounterdirector;
