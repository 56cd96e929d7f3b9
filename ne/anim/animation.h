#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>

class CXo;
struct SAnimEvent;
struct SRaySetFilter;

constexpr int32_t kcidAnimation = 291;
constexpr int32_t kcidAnimationData = 1001;
constexpr int32_t kcidAnimCameraData = 1021;
constexpr int32_t kcidAnimPathData = 1022;

// The definition of an animation object (data class 1001 and its descendants): so far the names
// of its blend parameters.
struct SAnimationData : SLoData
{
    // The index of the parameter name, or -1 when it is absent or the list is empty.
    int FindParam(uint64_t hashName) const;

    const uint64_t *ahashParam = nullptr; // not owned
    int32_t cParam = 0;
};

// A camera sample of a camera animation: a value the clearance test does not read, then the
// point in the space of the character that plays the animation.
struct SAnimCameraSample
{
    SVec4 value;
    SVec4 pos;
};

// A camera animation played around a character: its camera sample points.
struct SAnimCameraData : SAnimationData
{
    // Whether the camera keeps sight of the character: true without sample points, false
    // without a character or when one sample point sees none of the character's body points.
    // The fraction (optional) receives the share of blocked sight lines.
    bool FTestClearance(const CXo *pxoCharacter, float *pfracBlocked) const;

    const SAnimCameraSample *asample = nullptr; // not owned
    int32_t cSample = 0;
};

// A point of an animation's path, in the owner's space, with its path parameter.
struct SAnimPathPoint
{
    float x, y, z;
    float param;
};

// An animation that moves along a path placed by its owner.
struct SAnimPathData : SAnimationData
{
    // True when the path has fewer than two points or one of its segments, placed by the
    // owner (none: world space), runs into the physics query world; the parameter (optional)
    // then receives the path parameter at the hit.
    static bool FIsPathBlocked(const SAnimPathData *pdata, const CXo *pxoOwner, const SRaySetFilter *pfilter,
                               float *pparamHit);

    const SAnimPathPoint *apoint = nullptr; // not owned
    int32_t cPoint = 0;
};

// Runs when an animation ends, for the object that registered it.
using PfnAnimationEnd = void (*)(CBasic *powner);

// An animation object (class 291 and its descendants), spawned as a child of the object it
// animates: its parameter values, mirroring request, playing state and end callback. Main thread.
class CAnimation : public CLo
{
public:
    CAnimation() = default;
    ~CAnimation() override { m_aflParam.FreeHeapBuffer(); }
    QM_CLASS_IDENTITY(kcidAnimation)
    bool FWeakRefs() const override { return true; }

    // Its definition; null before it is spawned.
    const SAnimationData *PData() const { return static_cast<const SAnimationData *>(m_pdata); }
    // Copies the values when their count is the definition's parameter count; else nothing.
    void SetParams(int cValue, const float *aflValue);
    void SetMirror(bool fMirror) { m_fMirrorRequested = fMirror; }

    // Starts it playing, again when it had stopped.
    void Start() { m_fPlaying = true; }
    // The callback that its end runs for the owner, replacing any earlier one.
    void SetEndCallback(CBasic *powner, PfnAnimationEnd pfn);
    // Forgets the end callback when it is that owner's pfn.
    void DropEndCallback(const CBasic *powner, PfnAnimationEnd pfn);
    // Stops it over the blend-out; the owner's pfn is dropped first, so the one stopping it is
    // not called back, while any other end callback runs.
    static void Stop(CAnimation *panim, float dtBlendOut, CBasic *powner, PfnAnimationEnd pfnDrop);
    // It reached its end: it stops playing and its end callback runs once.
    void End();

    // The object it animates: its parent.
    CLo *PAnimated() const { return m_pParent; }
    // Carries out a clip event: direction kdirAnimEvent*, phase 0 enter, 1 timed, 2 exit.
    // Types whose services are not built yet do nothing.
    void DispatchEvents(int32_t direction, const SAnimEvent &event, int32_t phase);
    // The object the event's target names designate, when its class id lies in
    // [cidFirst, cidLast]; else null.
    CLo *PFindEventTarget(const SAnimEvent &event, int32_t cidFirst, int32_t cidLast);

    CAry<float> m_aflParam{MEMK_Ary}; // one value per parameter of the definition
    CBasic *m_pownerEnd = nullptr;    // whom the end callback is for; not owned
    PfnAnimationEnd m_pfnEnd = nullptr;
    float m_dtBlendOut = 0.0f; // seconds, of the last stop
    int32_t m_idJolt = -1; // the looping jolt an event started
    bool m_fMirrorRequested = false;
    bool m_fPlaying = false;
};
