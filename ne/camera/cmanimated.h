#pragma once

#include "ne/camera/cm.h"
#include "ne/camera/cmtrack.h"
#include "ne/math/quat.h"

// A camera placement: world space, or relative to an object (its bone, or its own matrix for
// bone -1), with a field of view that a bone of that object may carry.
struct SCmPlacement
{
    SCmPlacement() = default;
    SCmPlacement(const SCmPlacement &) = delete;
    SCmPlacement &operator=(const SCmPlacement &) = delete;
    ~SCmPlacement() { SetObject(nullptr); }

    void SetObject(CLo *plo);
    // Position, rotation and field of view in world space.
    void Resolve(SVec4 *ppos, SQuat *prot, float *pfov) const;

    SVec4 pos = {};
    SQuat rot = g_quatIdentity;
    SVec4 fov = {0.9f, 0.9f, 0.9f, 0.9f};
    CBasic *plo = nullptr; // tracked
    int32_t iBone = -1;
    int32_t iBoneFov = -1;
};

// Flags of CCmAnimated.
constexpr uint32_t kfCmAnimCutPending = 0x1;
constexpr uint32_t kfCmAnimCutAtEnd = 0x2;
constexpr uint32_t kfCmAnimTimedTakeOver = 0x4;
constexpr uint32_t kfCmAnimSmoothToTarget = 0x8;
constexpr uint32_t kfCmAnimSpringTakeOver = 0x10;

// Engine signal fired when an animated camera cuts.
constexpr int32_t kSignalAnimatedCameraCut = 16;

// Priority 1: the view follows an animated camera bone (the mode hangs at the camera driver's
// bone), blending in from wherever the view was.
class CCmAnimated final : public CCm
{
public:
    static constexpr uint32_t s_priority = 1;
    CCmAnimated();
    QM_CLASS_IDENTITY(kcidCmAnimated)
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    void Apply() override;

    void StartBlendIn();
    // The placement the view gets now: the blend of the start and the animated placement.
    void EvaluatePlacement(SVec4 *ppos, SQuat *prot, float *pfov);
    // A field of view carried by a bone's angle.
    static float FovFromBoneAngle(float angle);
    // Script setters.
    void SetCutCameraAtEnd(bool fCut);
    void SetSmoothToTargetAtEnd(const SVec4 &vec);

    SCmTrack m_trackBlend;
    SCmPlacement m_placeStart;
    SVec4 m_vecSmoothToTarget = {};
    uint32_t m_grf = 0;
    float m_dtBlendIn = 1.0f; // seconds
    float m_fov = 0.9f;       // radians, when no model channel drives it
    int32_t m_iChannelFov = -1;
    float m_dtTakeOver = -1.0f; // seconds, with the timed take-over
    float m_rTakeOver = 0.0f;   // angular frequency, with the spring take-over
    uint8_t m_fAllowPhotoMode = 0;
};
