#pragma once

#include "ne/math/vec.h"
#include "ne/object/lohandle.h"

#include <cstdint>

class CLo;

// Flags of SCmTrack::Retarget.
constexpr uint32_t kfCmTrackKeepMotion = 1; // start from the current motion
constexpr uint32_t kfCmTrackEaseOut = 2;    // end with no velocity

// A cubic Hermite curve over one of the frame clock's tick clocks: kind 1 the camera clock,
// kind 2 the frame clock, any other kind the game clock. Tangents are already multiplied by
// the duration. Main thread.
struct SCmTrack
{
    // The current tick of the track's clock.
    int32_t TickNow() const;
    SVec4 Evaluate() const;
    // Lane 0 in all lanes, for scalar tracks.
    SVec4 EvaluateScalar() const;
    // Value and derivative with respect to the normalised time.
    void EvaluateWithRate(SVec4 *pvalue, SVec4 *prate) const;
    void SetImmediate(const SVec4 &value);
    // Moves toward target after a delay over a duration (seconds).
    void Retarget(const SVec4 &target, float delay, float duration, uint32_t grf);
    // The end tangent that ends the curve without acceleration (zero when easing out).
    SVec4 EndTangent(bool fEaseOut) const;
    bool FRunning(int32_t tickNow) const { return tickStart < tickNow && tickNow < tickEnd; }

    SVec4 valueStart = {};
    SVec4 tangentStart = {};
    SVec4 valueEnd = {};
    SVec4 tangentEnd = {};
    int32_t tickStart = -14400;
    int32_t tickEnd = -14400;
    int32_t clockKind = 0;
};

// The tick of a time in seconds: rounded, clamped to the 32-bit range.
int32_t CmTickFromSeconds(double seconds);

// A track whose end follows a point on an object while the curve runs.
struct SCmPointTrack : SCmTrack
{
    SCmPointTrack() = default;
    SCmPointTrack(const SCmPointTrack &) = delete;
    SCmPointTrack &operator=(const SCmPointTrack &) = delete;

    void SetImmediate(CLo *plo, const SVec4 &posLocal);
    void MoveTo(const SVec4 &vel, const SVec4 &posStart, CLo *plo, const SVec4 &posLocal, float duration,
                uint32_t grf);
    // Retargets the curve at the point's current position; the point becomes the target.
    void RetargetPoint(CLo *plo, const SVec4 &posLocal, float delay, float duration, uint32_t grf);
    // Refreshes the end from the target, then evaluates.
    SVec4 Evaluate();

    SObjectPoint target;
    uint8_t fEaseOut = 0;
};

// A look-at target: the look point blends from a start point to the target over a weight track.
struct SCmLookAt final : IPtrSetWatcher
{
    SCmLookAt() = default;
    SCmLookAt(const SCmLookAt &) = delete;
    SCmLookAt &operator=(const SCmLookAt &) = delete;
    ~SCmLookAt() { SetObject(nullptr); }

    SVec4 LookPoint() const;
    void SetTarget(CLo *plo, const SVec4 &offset, float seconds);
    // The target died: the look point freezes where it is.
    void FreezeAtCurrent();
    void OnTargetGone(void *pvTarget) override;

    CLo *plo = nullptr; // watched
    SVec4 posStart = {};
    SVec4 offset = {};
    SCmTrack weight;

private:
    void SetObject(CLo *ploNew);
};
