#include "ne/input/padbuttons.h"

#include "ne/core/frameclock.h"

namespace {

constexpr float kdtFirstPressSeries = 0.4f; // presses closer than this continue a series
constexpr float kTriggerSpeed = 4.0f;       // trigger travel per second that counts as an edge
constexpr float kTriggerReleaseAt = 0.48f;
constexpr float kTriggerPressAt = 0.5f;

bool FWithin(int32_t tickThen, float dtWindow, int32_t tickNow)
{
    return static_cast<float>(tickNow - tickThen) <= dtWindow * TICKS_PER_SECOND;
}

bool FEdgeWithin(SBitSet128 *pgrf, const int32_t *atick, int32_t fbtn, float dtWindow, int32_t tickNow,
                 bool fClear)
{
    if (!pgrf->FIsSet(fbtn) || fbtn >= kcPadFbtn || !FWithin(*atick, dtWindow, tickNow))
        return false;
    if (fClear)
        pgrf->Clear(fbtn);
    return true;
}

} // namespace

void SPadButtons::Reset()
{
    grfDown = grfDownPrev = grfPressed = grfReleased = grfBlocked = {};
    for (auto &atick : aatick)
        for (int32_t &tick : atick)
            tick = TICK_NEVER;
}

void SPadButtons::BeginRead()
{
    grfDownPrev = grfDown;
    grfDown = {};
}

void SPadButtons::ApplyEdges(int32_t tickGame, int32_t tickUnscaled)
{
    for (int fbtn = 0; fbtn < kcPadFbtn; ++fbtn) {
        const bool fDown = grfDown.FIsSet(fbtn);
        if (fDown == grfDownPrev.FIsSet(fbtn))
            continue;
        int32_t *atick = aatick[fbtn];
        if (!fDown) {
            atick[BTNTIMEK_Release] = tickGame;
            atick[BTNTIMEK_ReleaseUnscaled] = tickUnscaled;
            grfReleased.Set(fbtn);
        } else {
            if (!FWithin(atick[BTNTIMEK_PressUnscaled], kdtFirstPressSeries, tickUnscaled))
                atick[BTNTIMEK_FirstPress] = tickGame;
            atick[BTNTIMEK_Press] = tickGame;
            atick[BTNTIMEK_PressUnscaled] = tickUnscaled;
            grfPressed.Set(fbtn);
        }
    }
    // A blocked button stays blocked until it is released.
    for (int w = 0; w < 2; ++w) {
        grfBlocked.aqw[w] &= grfDown.aqw[w];
        const uint64_t grfKeep = ~grfBlocked.aqw[w];
        grfDown.aqw[w] &= grfKeep;
        grfDownPrev.aqw[w] &= grfKeep;
        grfPressed.aqw[w] &= grfKeep;
        grfReleased.aqw[w] &= grfKeep;
    }
}

bool SPadButtons::FPressedWithin(int32_t fbtn, float dtWindow, int32_t tickUnscaled, bool fClear)
{
    return fbtn >= 0 && fbtn < kcPadFbtn &&
           FEdgeWithin(&grfPressed, &aatick[fbtn][BTNTIMEK_PressUnscaled], fbtn, dtWindow, tickUnscaled,
                       fClear);
}

bool SPadButtons::FReleasedWithin(int32_t fbtn, float dtWindow, int32_t tickUnscaled, bool fClear)
{
    return fbtn >= 0 && fbtn < kcPadFbtn &&
           FEdgeWithin(&grfReleased, &aatick[fbtn][BTNTIMEK_ReleaseUnscaled], fbtn, dtWindow, tickUnscaled,
                       fClear);
}

void SPadButtons::ClearPressed(int32_t fbtn)
{
    if (fbtn >= 0 && fbtn < kcPadFbtn)
        grfPressed.Clear(fbtn);
}

void SPadButtons::ClearReleased(int32_t fbtn)
{
    if (fbtn >= 0 && fbtn < kcPadFbtn)
        grfReleased.Clear(fbtn);
}

bool FTriggerDown(float u, float uPrev, bool fWasDown, float dtFrame)
{
    const float speed = dtFrame > 0.0f ? (u - uPrev) / dtFrame : 0.0f;
    if (fWasDown)
        return !(u == 0.0f || speed < -kTriggerSpeed ||
                 (uPrev > kTriggerReleaseAt && u <= kTriggerReleaseAt));
    return u == 1.0f || speed > kTriggerSpeed || (uPrev < kTriggerPressAt && u >= kTriggerPressAt);
}
