#pragma once

#include "ne/object/so.h"

#include <cstdint>

class CAnimation;
class CCmAnimated;
struct SAnimationData;

constexpr int32_t kcidCameraDriver = 91;
constexpr int32_t kcidCameraDriverLast = 91;
constexpr int32_t kcidCameraDriverData = 801;

// An animated scene object carrying an animated camera mode: playing a camera animation on it
// hangs the camera at the driver's camera bone, attaches it to the world's first view and, when
// the animation ends, detaches it again. Main thread.
class CCameraDriver final : public CSo
{
public:
    CCameraDriver() = default;
    ~CCameraDriver() override;
    QM_CLASS_IDENTITY(kcidCameraDriver)

    // Creates an instance of the animation on the driver and plays it on the camera, blending
    // in over the seconds; nothing without a camera.
    void PlayAnimation(const SAnimationData *pdata, float dtBlendIn);
    // Starts an existing instance (not owned) and plays it on the camera.
    void PlayAnimationInstance(CAnimation *panim, float dtBlendIn);
    // Plays the animation of that name from the other object's definition table, or the
    // driver's own without one; nothing when the name is not an animation there.
    void TriggerByName(uint64_t hashName, const CLo *ploOther, float dtBlendIn);
    // As TriggerByName, but false when the name is not an animation there, when a camera
    // animation loses sight of the other object (else the driver), or when a path animation
    // placed by it is blocked; true after playing.
    bool FTryTrigger(uint64_t hashName, const CLo *ploOther, float dtBlendIn);
    // The same tests and play for a definition in hand, placed by the driver.
    bool FTryTriggerDefinition(const SAnimationData *pdata, float dtBlendIn);
    // The animation of that name, looked up as TriggerByName does; null when absent.
    const SAnimationData *PFindAnimation(uint64_t hashName, const CLo *ploOther) const;
    // Stops the playing animation with no blend-out, destroys it and forgets it.
    void StopAnimation();
    void SetCamera(CCmAnimated *pcm);
    CCmAnimated *PCamera() const;
    CAnimation *PAnimation() const;
    bool FIsTriggered() const { return m_panimPlaying != nullptr; }

private:
    bool FTryPlay(const SAnimationData *pdata, const CLo *ploPlacer, float dtBlendIn);

public:
    CBasic *m_panimPlaying = nullptr; // tracked: the playing CAnimation
    CBasic *m_pcmCamera = nullptr;    // tracked: the driver's CCmAnimated
    int32_t m_iBoneAttach = -1;       // the model bone the camera hangs at
    int32_t m_iChannelFov = -1;       // the model channel that carries the field of view
};
