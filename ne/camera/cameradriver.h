#pragma once

#include "ne/object/so.h"

#include <cstdint>

class CAnimation;
class CCmAnimated;

constexpr int32_t kcidCameraDriver = 91;
constexpr int32_t kcidCameraDriverLast = 91;

// An animated scene object carrying an animated camera mode: playing a camera animation on it
// hangs the camera at the driver's camera bone, attaches it to the world's first view and, when
// the animation ends, detaches it again. Main thread.
class CCameraDriver final : public CSo
{
public:
    CCameraDriver() = default;
    ~CCameraDriver() override;
    QM_CLASS_IDENTITY(kcidCameraDriver)

    // Plays an animation instance (not owned) on the camera, blending in over the seconds.
    void PlayAnimationInstance(CAnimation *panim, float dtBlendIn);
    // The playing animation ended: the camera leaves the view.
    void OnAnimationEnd();
    // Stops the playing animation with no blend-out and forgets it.
    void StopAnimation();
    void SetCamera(CCmAnimated *pcm);
    CCmAnimated *PCamera() const;
    bool FIsTriggered() const { return m_panimPlaying != nullptr; }

    CAnimation *m_panimPlaying = nullptr; // not owned
    CBasic *m_pcmCamera = nullptr;        // tracked: the driver's CCmAnimated
    int32_t m_iBoneAttach = -1;           // the model bone the camera hangs at
    int32_t m_iChannelFov = -1;           // the model channel that carries the field of view
};
