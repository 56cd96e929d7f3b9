#pragma once

#include "ne/object/volume.h"

class CFill;

constexpr int32_t kcidFillVolume = 199;

// A placed volume that drives one fill by the camera's depth inside it, so that an area can
// change the lighting while the camera is in it. Listed from its on-add to its on-remove.
// Main thread.
class CFillVolume : public CVolume
{
public:
    QM_CLASS_IDENTITY(kcidFillVolume)
    ~CFillVolume() override;

    void OnAdd() override;
    void OnRemove() override;
    void SetFill(CFill *pfill);
    CFill *PFill() const;

    CFillVolume *m_pNext = nullptr; // the fill-volume list
    CFillVolume *m_pPrev = nullptr;
    CBasic *m_pbasicFill = nullptr;     // Fill: tracked reference, or null
    float FADE_DISTANCE = 100.0f;       // cm of depth over which the weight rises to full
    float CAMERA_FORWARD_OFFSET = 0.0f; // cm in front of the camera where depth is measured
    bool m_fListed = false;
};

// Per frame, right before the render parameters are resolved: activates and weighs the
// volumes' fills by the camera's depth, then gives every active fill its weight.
void UpdateFillVolumes();
