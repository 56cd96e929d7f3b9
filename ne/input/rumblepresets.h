#pragma once

#include <cstdint>

// The 21 preset rumbles (kinds 0 to 20). A preset plays its sound event on a
// pad with a haptics output, else its motor pattern; a running rumble copies
// the loop flag and scales both motor strengths of every step by its
// strength. Read-only, any thread.

inline constexpr int kcRumblePreset = 21;
inline constexpr int kcRumbleStepMax = 8;
// A step with this duration lasts until the rumble is stopped.
inline constexpr float g_dtRumbleEndless = 3.4028235e38f;

struct SRumbleStep
{
    uint8_t bMotorLeft;  // 0 to 255
    uint8_t bMotorRight; // 0 to 255
    float dtStep;        // seconds, > 0
};
static_assert(sizeof(SRumbleStep) == 8);

struct SRumblePattern
{
    uint8_t fLoop;
    SRumbleStep astep[kcRumbleStepMax];
    int32_t cstep; // 1 to kcRumbleStepMax; steps beyond it are zero
};
static_assert(sizeof(SRumblePattern) == 72);

struct SRumblePreset
{
    uint64_t hashSoundEvent;
    SRumblePattern pattern;
};

extern const SRumblePreset g_arumblepreset[kcRumblePreset];

// Null for a kind outside 0 to 20.
inline const SRumblePreset *PRumblePresetFromKind(int rumk)
{
    return rumk >= 0 && rumk < kcRumblePreset ? &g_arumblepreset[rumk] : nullptr;
}
