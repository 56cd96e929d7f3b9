#pragma once

#include "ne/camera/cm.h"
#include "ne/camera/cmtrack.h"

// Flag of the scripted moves: start from the view's current motion (the delay is not used).
constexpr uint32_t kfCmMoveFromViewMotion = 4;

// Priority 1: scripts cut, move, look and zoom the camera with smooth curves over a chosen
// clock. It keeps running from its trigger to its untrigger, so its moves advance while
// another mode drives the view, and it alone moves while the game is paused. Main thread.
class CCmInterpolated final : public CCm
{
public:
    static constexpr uint32_t s_priority = 1;
    CCmInterpolated();
    ~CCmInterpolated() override;
    QM_CLASS_IDENTITY(kcidCmInterpolated)
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    void UpdatePaused() override { Apply(); }
    void Apply() override;

    // The tracks settle at the mode's own placement, looking at nothing, field of view 1.
    void SettleAtOwnPlacement();
    void ApplyTransform(const SVec4 &pos, const SVec4 &ang, float fov);
    void CutTo(const SVec4 &pos, const SVec4 &ang, float fov);
    void CutToPlacement(const SVec4 &pos, const SVec4 &ang, float fov) { CutTo(pos, ang, fov); }
    // Cuts to the world's first view.
    void CutToView();
    void MoveToObjectPoint(CLo *plo, const SVec4 &pos, const SVec4 &ang, float fov, float delay,
                           float duration, uint32_t grf);
    void MoveTo(const SVec4 &pos, const SVec4 &ang, float fov, float delay, float duration, uint32_t grf)
    {
        MoveToObjectPoint(nullptr, pos, ang, fov, delay, duration, grf);
    }
    void FovTo(float fov, float duration, uint32_t grf);
    void LookAtObject(CLo *plo, const SVec4 &offset, float seconds, uint32_t grf);
    void LookAtNamed(int64_t nameid, const SVec4 &pos, float seconds, uint32_t grf);
    // Kinds above 3 are ignored.
    void SetClockKind(uint32_t kind);
    void SetNearClip(float dist);
    void SetSmoothToOnExit(CLo *plo);

    SCmLookAt m_lookat;
    SCmTrack m_trackInfluence; // 0 to 1: how much the look-at turns the camera
    SCmTrack m_trackOrient;    // Euler angles {roll, tilt, pan}
    SCmPointTrack m_trackPos;
    SCmTrack m_trackFov;
    float m_distNearSaved = 10.0f;
    float m_distNearClip = 10.0f; // NEAR_CLIP
    float m_fovReference = 1.0f;  // the render settings' reference at activation
    uint32_t m_clockKind = 0;
    CBasic *m_ploSmoothToOnExit = nullptr; // tracked

private:
    // The view's motion per second over the frame (zero without a step).
    float DtViewStep() const;
};
