#pragma once

#include "ne/camera/cm.h"

// Priority 2: the view rides along with an object, keeping the offset it had when the object
// was given. The followed object is dropped whenever the mode is activated or deactivated.
class CCmFollow final : public CCm
{
public:
    static constexpr uint32_t s_priority = 2;
    CCmFollow() : CCm(s_priority) {}
    ~CCmFollow() override;
    QM_CLASS_IDENTITY(kcidCmFollow)
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    void Apply() override;
    // The view's current matrix, seen from the new object, becomes the offset.
    void SetTarget(CLo *plo);

    CBasic *m_ploFollow = nullptr; // tracked
    SXform m_xformOffset = g_xformIdentity;
};
