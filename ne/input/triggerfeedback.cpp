#include "ne/input/triggerfeedback.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr float kRumbleSubtleScale = 0.4f;
constexpr float kTriggerSubtleScale = 0.3f;
constexpr int kcTriggerStrengthStep = 8;

constexpr float kaposZone[] = {
    0.0f,         1.0f / 255,   32.0f / 255,  64.0f / 255,  96.0f / 255,
    128.0f / 255, 160.0f / 255, 192.0f / 255, 224.0f / 255, 1.0f,
};

// The "Subtle" curve: gentle at the top, keeps small strengths nearly as they are.
float SubtleCurve(float s, float scale)
{
    return (1.0f - (s - 1.0f) * (s - 1.0f)) * scale;
}

} // namespace

float RumbleStrengthForPref(int32_t rumpref, float s)
{
    switch (rumpref) {
    case RUMPREF_Subtle:
        return SubtleCurve(s, kRumbleSubtleScale);
    case RUMPREF_Off:
        return 0.0f;
    default:
        return s;
    }
}

uint8_t BTriggerStrength(int32_t rumpref, float s)
{
    if (rumpref == RUMPREF_Subtle)
        s = SubtleCurve(s, kTriggerSubtleScale);
    else if (rumpref == RUMPREF_Off)
        s = 0.0f;
    const float q = std::floor(s * kcTriggerStrengthStep + 0.5f);
    return static_cast<uint8_t>(std::clamp(q, 0.0f, static_cast<float>(kcTriggerStrengthStep)));
}

uint8_t BTriggerPositionZone(float pos)
{
    uint8_t zone = 0;
    for (uint8_t i = 0; i < std::size(kaposZone); ++i)
        if (pos >= kaposZone[i])
            zone = i;
    return zone;
}

STriggerFeedback TriggerFeedbackNormal(int32_t rumpref, float pos, float strength)
{
    return {kTriggerModeNormal, BTriggerPositionZone(std::clamp(pos, 0.0f, 1.0f)),
            BTriggerStrength(rumpref, std::clamp(strength, 0.0f, 1.0f)), 0};
}

STriggerFeedback TriggerFeedbackVibrate(int32_t rumpref, float pos, float amplitude, float frequency)
{
    const float freq = std::floor(std::clamp(frequency, 0.0f, 1.0f) * 255.0f + 0.5f);
    return {kTriggerModeVibrate, BTriggerPositionZone(std::clamp(pos, 0.0f, 1.0f)),
            BTriggerStrength(rumpref, std::clamp(amplitude, 0.0f, 1.0f)),
            static_cast<uint8_t>(std::clamp(freq, 0.0f, 255.0f))};
}
