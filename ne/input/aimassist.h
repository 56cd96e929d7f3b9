#pragma once

#include <cstdint>

// The aim-assist tuning that the aiming code reads; the profile's aim-assist style writes it.
// Main thread.
struct SAimAssistTuning
{
    float flTuning = -0.75f;
    uint8_t fAssist = 0;
    int32_t nWordA = 0;
    float flB = -1.0f;
    int32_t nWordB = 0;
};

constexpr int kcAimAssistPlayer = 4;

extern SAimAssistTuning g_aimassist;
// Set per player input record when the tuning changed; the aiming code clears it on re-reading.
extern bool g_afAimAssistReread[kcAimAssistPlayer];

// The end of the preview on the main pad's speaker that follows a change of its volume, in game
// ticks; TICK_NEVER while none runs.
extern int32_t g_tickPadSpeakerPreviewEnd;
