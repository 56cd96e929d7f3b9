#pragma once

#include <cstdint>

// Rumble preference (profile option): scales what rumbles and trigger effects play.
enum rumpref : int32_t
{
    RUMPREF_Default = 0,
    RUMPREF_Subtle = 1,
    RUMPREF_Off = 2,
};

// Trigger effect modes.
constexpr uint8_t kTriggerModeOff = 0;
constexpr uint8_t kTriggerModeNormal = 1;
constexpr uint8_t kTriggerModeGun = 2;
constexpr uint8_t kTriggerModeVibrate = 3;

// What one CJoy wants of one trigger, in the pad's quantised form.
struct STriggerFeedback
{
    uint8_t mode;
    uint8_t a;
    uint8_t b;
    uint8_t c;

    // Equal in the mode and the bytes the mode uses.
    bool FSameEffect(const STriggerFeedback &other) const;
};

// A rumble's strength after the preference.
float RumbleStrengthForPref(int32_t rumpref, float s);
// A trigger strength 0..1 after the preference, quantised to 0..8.
uint8_t BTriggerStrength(int32_t rumpref, float s);
// Zone 0..9 of a trigger position 0..1.
uint8_t BTriggerPositionZone(float pos);

STriggerFeedback TriggerFeedbackNormal(int32_t rumpref, float pos, float strength);
// Mode off when start is not below end.
STriggerFeedback TriggerFeedbackGun(int32_t rumpref, float start, float end, float strength);
STriggerFeedback TriggerFeedbackVibrate(int32_t rumpref, float pos, float amplitude, float frequency);
