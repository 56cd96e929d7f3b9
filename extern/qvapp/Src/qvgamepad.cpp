#include "extern/qvapp/Src/qvgamepad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv::Input {
namespace {

constexpr float kLevelEpsilon = std::numeric_limits<float>::epsilon();
constexpr float kTriggerTravelScale = 8.0f; // effect positions run 0..8

// The effect parameter that carries the strength of a mode; 0 for modes without one.
float LevelOf(const TriggerEffect &effect)
{
    switch (effect.mode) {
    case 1:
        return effect.b;
    case 2:
        return effect.c;
    case 3:
        return effect.a;
    default:
        return 0.0f;
    }
}

} // namespace

QvGamepad::QvGamepad()
{
    ResetEmulation(&triggerEmulation[0]);
    ResetEmulation(&triggerEmulation[1]);
    std::fill(std::begin(buttons), std::end(buttons), kgrfPadUp);
    std::fill(std::begin(axes), std::end(axes), 0.0f);
    std::fill(std::begin(deadZoneEnabled), std::end(deadZoneEnabled), uint8_t(1));
    std::fill(std::begin(rescaleEnabled), std::end(rescaleEnabled), uint8_t(1));
    std::fill(std::begin(motorStrength), std::end(motorStrength), 0.0f);
}

void QvGamepad::ResetEmulation(TriggerEmulationSlot *pslot)
{
    *pslot = TriggerEmulationSlot{};
    pslot->attackScale = 1.0f;
    pslot->releaseScale = 1.0f;
}

void QvGamepad::GetIdentity(uint8_t ab[16]) const
{
    std::memset(ab, 0, 16);
}

void QvGamepad::Reset()
{
    activity = 0;
    std::fill(std::begin(buttons), std::end(buttons), kgrfPadUp);
    std::fill(std::begin(axes), std::end(axes), 0.0f);
    std::fill(std::begin(deadZoneEnabled), std::end(deadZoneEnabled), uint8_t(1));
    std::fill(std::begin(rescaleEnabled), std::end(rescaleEnabled), uint8_t(1));
    std::fill(std::begin(motorStrength), std::end(motorStrength), 0.0f);
    motorsDirty = 0;
    ResetEmulation(&triggerEmulation[0]);
    ResetEmulation(&triggerEmulation[1]);
}

void QvGamepad::ClearButtonEdges()
{
    for (int32_t &state : buttons)
        state &= ~(kgrfPadPressed | kgrfPadReleased);
}

bool QvGamepad::UpdateButton(bool fPressed, int32_t code)
{
    const int32_t i = code - kCodePadFirst;
    if (i < 0 || i >= kcPadButton)
        return false;
    int32_t &state = buttons[i];
    const bool fDown = (state & kgrfPadDown) != 0;
    if (fPressed) {
        if (!fDown)
            state = kgrfPadPressed | kgrfPadDown;
        return true;
    }
    if (!fDown)
        return false;
    state = kgrfPadUp | kgrfPadReleased;
    return true;
}

void QvGamepad::SetTriggerEffect(const TriggerEffect &effect, int trigger)
{
    if (trigger < 0 || trigger > 1)
        return;
    TriggerEmulationSlot &slot = triggerEmulation[trigger];
    const bool fKeep = effect.mode == slot.effect.mode && std::fabs(LevelOf(slot.effect)) >= kLevelEpsilon &&
                       std::fabs(LevelOf(effect)) >= kLevelEpsilon;
    if (!fKeep)
        slot.active = 0;
    slot.effect = effect;
}

uint64_t QvGamepad::MsEmulationNow()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool QvGamepad::EvaluateTriggerEmulation(float aOut[2])
{
    const uint64_t now = MsEmulationNow();
    bool fResult = false;
    for (int t = 0; t < 2; ++t) {
        TriggerEmulationSlot &slot = triggerEmulation[t];
        const float p = axes[t] * kTriggerTravelScale;
        const TriggerEffect &e = slot.effect;
        bool fInZone = false;
        bool fBeyond = false;
        float level = 0.0f;
        switch (e.mode) {
        case 1:
            fInZone = p > e.a;
            level = e.b;
            break;
        case 2:
            fInZone = e.a < p && p < e.b;
            fBeyond = p > e.b;
            level = e.c;
            break;
        case 3:
            fInZone = p > e.c;
            level = e.a;
            break;
        default:
            break;
        }
        if (!fInZone && !fBeyond) {
            aOut[t] = 0.0f;
            if (slot.active)
                fResult = true;
            slot.active = 0;
            slot.startTime = slot.releaseTime = 0;
            continue;
        }
        if (fInZone && (!slot.active || slot.startTime == 0))
            slot.startTime = now;
        if (fBeyond) {
            if (slot.startTime == 0)
                slot.startTime = now;
            if (!slot.active || slot.releaseTime == 0) {
                const bool fAttackRunning =
                    double(slot.startTime) + double(slot.attackDuration) * 1000.0 >= double(now);
                slot.releaseTime = fAttackRunning ? slot.startTime : now;
            }
        }
        slot.active = 1;
        const bool fRelease = slot.releaseTime != 0;
        const uint64_t time = fRelease ? slot.releaseTime : slot.startTime;
        const float d = fRelease ? slot.releaseDuration : slot.attackDuration;
        const float scale = fRelease ? slot.releaseScale : slot.attackScale;
        if (d > 0.0f) {
            const float x = std::min(float(double(now - time) * 0.001 / double(d)), 1.0f);
            aOut[t] = std::exp(-x) * scale * (1.0f - x) * level;
        } else {
            aOut[t] = level * scale;
        }
        fResult = true;
    }
    return fResult;
}

bool FIsMakerPadKind(int32_t kind)
{
    return kind == kPadJolticor || kind == kPadHapticor || kind == kPadJolticorWgi || kind == kPadHapticorWgi;
}

bool FIsXboxPadKind(int32_t kind)
{
    return kind == kPadXInput || kind == kPadXbox360Wgi || kind == kPadXboxOneWgi || kind == kPadXboxOneSWgi;
}

} // namespace qv::Input
