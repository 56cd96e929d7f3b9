#pragma once

#include "ne/camera/cm.h"

// The gameplay camera mode: priority 0, the lowest. So far it keeps a fixed place behind and
// above the object it follows and records how the next cut enters (a timed or a spring entry);
// threat framing is not done yet. Main thread.
class CCmIntegrated final : public CCm
{
public:
    static constexpr uint32_t s_priority = 0;
    CCmIntegrated() : CCm(s_priority) {}
    ~CCmIntegrated() override;
    QM_CLASS_IDENTITY(kcidCmIntegrated)
    void Activate() override;
    void Deactivate(CCm *pcmNew) override;
    bool FFollowsTarget() const override { return true; }
    void Apply() override;

    void SetTarget(CLo *plo);
    // The next entry eases in over a time (cut kind, direction source, stored direction or
    // none, seconds).
    void SetTimedEntry(int32_t cutk, int32_t dirsrc, const SVec4 *pdir, float dt);
    // The next entry springs in (direction source, angular frequency, damping ratio, direction).
    void SetSpringEntry(int32_t dirsrc, float frequency, float damping, const SVec4 *pdir);
    bool FIsThreatFramingZone() const { return false; }

    CBasic *m_ploTarget = nullptr; // tracked
    int32_t m_cutk = 1;
    int32_t m_dirsrc = 0;
    float m_aflSpring[2] = {6.0f, 1.0f}; // angular frequency, damping ratio
    float m_dtCut = 1.0f;                // seconds
    SVec4 m_dirStored = {};
    float m_rViewToFocusListener = 0.0f; // the listener's place between view and focus
};
