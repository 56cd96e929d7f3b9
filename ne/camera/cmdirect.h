#pragma once

#include "ne/camera/cm.h"

// Priority 6: the view takes the mode's own transform and field of view.
class CCmDirect final : public CCm
{
public:
    static constexpr uint32_t s_priority = 6;
    CCmDirect() : CCm(s_priority) {}
    QM_CLASS_IDENTITY(kcidCmDirect)
    void Activate() override { RegisterListener(); }
    void Deactivate(CCm *) override { UnregisterListener(); }
    void Apply() override;

    float m_fov = 1.0f; // radians
};
