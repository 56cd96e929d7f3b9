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

namespace {

// Zone thresholds of the gun effect: start zones 2..7, end zones 3..8.
constexpr float kaposGunStart[] = {32.0f / 255,  64.0f / 255,  96.0f / 255,
                                   128.0f / 255, 160.0f / 255, 192.0f / 255};
constexpr float kaposGunEnd[] = {64.0f / 255,  96.0f / 255,  128.0f / 255,
                                 160.0f / 255, 192.0f / 255, 254.0f / 255};

uint8_t BZoneFrom(float pos, const float *apos, int cpos, uint8_t zoneFirst)
{
    uint8_t zone = zoneFirst;
    for (int i = 0; i < cpos; ++i)
        if (pos >= apos[i])
            zone = uint8_t(zoneFirst + i);
    return zone;
}

} // namespace

STriggerFeedback TriggerFeedbackGun(int32_t rumpref, float start, float end, float strength)
{
    start = std::clamp(start, 64.0f / 255, 253.0f / 255);
    end = std::clamp(end, 96.0f / 255, 254.0f / 255);
    if (start >= end)
        return {kTriggerModeOff, 0, 0, 0};
    const uint8_t a = BZoneFrom(start, kaposGunStart, int(std::size(kaposGunStart)), 2);
    uint8_t b = BZoneFrom(end, kaposGunEnd, int(std::size(kaposGunEnd)), 3);
    if (b <= a)
        b = uint8_t(a + 1);
    return {kTriggerModeGun, a, b, BTriggerStrength(rumpref, std::clamp(strength, 0.0f, 1.0f))};
}

bool STriggerFeedback::FSameEffect(const STriggerFeedback &other) const
{
    if (mode != other.mode)
        return false;
    switch (mode) {
    case kTriggerModeNormal:
        return a == other.a && b == other.b;
    case kTriggerModeGun:
    case kTriggerModeVibrate:
        return a == other.a && b == other.b && c == other.c;
    default:
        return true;
    }
}
