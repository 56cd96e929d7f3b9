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
    void CutToPlacement(const SVec4 &pos, const SVec4 &ang, float fov)
    {
        StopMoveAlongShape();
        CutTo(pos, ang, fov);
    }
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
    // Follows the shape's curve from its first key at speed (curve parameter units per second
    // on the mode's clock), cutting there first and keeping the field of view; nothing for an
    // object that is no shape with a curve.
    void MoveAlongShape(CLo *ploShape, float speed);
    // While following a shape: the tracks settle where the curve puts the camera now and the
    // shape is dropped. When the shape has died the camera settles where the curve last put it.
    void StopMoveAlongShape();
    bool FFollowingShape() const { return m_fFollowingShape; }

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
    CBasic *m_pbasicShape = nullptr;        // tracked: the shape being followed
    float m_speedAlongShape = 0.0f;         // MOVE_ALONG_SHAPE_SPEED
    float m_uShape = 0.0f;                  // the curve parameter reached

private:
    // The view's motion per second over the frame (zero without a step).
    float DtViewStep() const;
    // The next shape placement of the frame; false when the shape is gone (the move stopped).
    bool FAdvanceAlongShape(SVec4 *ppos, SVec4 *pang);

    bool m_fFollowingShape = false;
    SVec4 m_posShapeLast = {0.0f, 0.0f, 0.0f, 1.0f}; // where the curve last put the camera
    SVec4 m_angShapeLast = {};
};
